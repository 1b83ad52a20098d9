#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {
void load_player(engine::Api&, Default&) {}
}  // namespace default_
