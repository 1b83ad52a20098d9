// The valley's saplings grow into trees through periodic block actions, on soil only.
#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/tolvane_mapgen/trees.h"

namespace tlm {

namespace {

struct SaplingDef {
  const char* block;
  double interval;
  const char* text;
  Tlm::Grower Tlm::*own;       // a grower of `tlm`, or
  const char* default_grower;  // one of `default`'s further growers
};

constexpr SaplingDef kSaplings[] = {
    {"tolvane_mapgen:fir_sapling", 14, "A fir sapling grows into a tree at ", &Tlm::grow_fir_tree, nullptr},
    {"tolvane_mapgen:banana_sapling", 10, "A banana sapling grows into a tree at ", &Tlm::grow_banana_tree, nullptr},
    {"tolvane_mapgen:birch_sapling", 20, "A birch sapling grows into a tree at ", &Tlm::grow_birch, nullptr},
    {"tolvane_mapgen:cherry_blossom_sapling", 20, "A cherry blossom sapling grows into a tree at ",
     &Tlm::grow_cherry_blossom_tree, nullptr},
    {"tolvane_mapgen:mangrove_sapling", 20, "A mangrove sapling grows into a tree at ", nullptr,
     "grow_mangrove_tree"},
    {"tolvane_mapgen:willow_sapling", 20, "A willow sapling grows into a tree at ", &Tlm::grow_willow_tree, nullptr},
};

// The grower as the tables hold it when the action runs.
Tlm::Grower grower_of(engine::Api& api, const SaplingDef& s) {
  if (s.own) {
    Tlm* t = find(api);
    return t ? t->*s.own : nullptr;
  }
  auto* d = api.tables().find<default_::Default>("default");
  if (!d) return nullptr;
  auto it = d->growers.find(s.default_grower);
  return it == d->growers.end() ? nullptr : it->second;
}

}  // namespace

void register_saplings(engine::Api& api, Tlm&, size_t count) {
  engine::Api* a = &api;
  for (const SaplingDef& s : std::span(kSaplings).first(std::min(count, std::size(kSaplings)))) {
    engine::AbmDef def;
    def.label = std::string(s.block) + " grows";
    def.nodenames = {s.block};
    def.interval = s.interval;
    def.chance = 50;
    def.action = [a, &s](engine::Pos pos, engine::Node, int, int) {
      // The node below must be loaded soil; otherwise the sapling waits for a later run.
      auto below = a->map().get_node_or_nothing(pos - engine::Pos{0, 1, 0});
      if (!below || engine::get_group(a->registry().node(below->content).groups, "soil") == 0) return;
      a->log().action(s.text + engine::pos_to_string(pos));
      if (Tlm::Grower g = grower_of(*a, s)) g(pos);
    };
    api.world().register_abm(std::move(def));
  }
}

}  // namespace tlm
