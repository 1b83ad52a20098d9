// The temporary saplings grow through the base table's tree growers, looked up at each call so
// that whichever package last put a grower there is the one that runs.
#include "engine/api/api.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/rusketh/rusketh.h"

namespace rusketh {

void load_abms(engine::Api& api) {
  engine::Api* a = &api;
  auto add = [&](const char* sapling, std::function<void(Pos)> grow) {
    engine::AbmDef def;
    def.label = std::string("grow ") + sapling;
    def.nodenames = {sapling};
    def.interval = 2;
    def.chance = 3;
    def.action = [grow](Pos pos, engine::Node, int, int) { grow(pos); };
    api.world().register_abm(std::move(def));
  };
  add("rusketh:sapling", [a](Pos pos) {
    const bool apple = a->random().integer(1, 4) == 1;
    auto* d = a->tables().find<default_::Default>("default");
    if (!d || !d->grow_tree) return;
    Pos copy = pos;
    d->grow_tree(copy, apple);
  });
  add("rusketh:junglesapling", [a](Pos pos) {
    auto* d = a->tables().find<default_::Default>("default");
    if (!d || !d->grow_jungle_tree) return;
    Pos copy = pos;
    d->grow_jungle_tree(copy);
  });
  add("rusketh:pine_sapling", [a](Pos pos) {
    auto* d = a->tables().find<default_::Default>("default");
    if (!d || !d->grow_pine_tree) return;
    Pos copy = pos;
    d->grow_pine_tree(copy);
  });
}

}  // namespace rusketh
