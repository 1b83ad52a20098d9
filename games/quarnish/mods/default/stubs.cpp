// Scripts not written yet; each moves to its own file when it is.
#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {
void load_functions(engine::Api&, Default&) {}
void load_nodes(engine::Api&, Default&) {}
void load_furnace(engine::Api&, Default&) {}
void load_tools(engine::Api&, Default&) {}
void load_craftitems(engine::Api&, Default&) {}
void load_crafting(engine::Api&, Default&) {}
void load_mapgen(engine::Api&, Default&) {}
void load_player(engine::Api&, Default&) {}
void load_trees(engine::Api&, Default&) {}
void load_aliases(engine::Api&, Default&) {}
void load_legacy(engine::Api&, Default&) {}
}  // namespace default_
