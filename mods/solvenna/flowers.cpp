// Flora spreading over soil, and crystal spikes growing among crowded crystal grass.
#include "engine/map/area_search.h"
#include "engine/world/world.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

namespace {

// Spreads flora to nearby soil and, where flora is already crowded, may turn crystal grass into a
// spike instead. The action calls spread for a flora block, which makes one area search with these
// shared filters and then follows one of the two paths.
struct Filters {
  NodeFilter flora{{"group:flora"}}, crystalgrass{{"solvenna:crystalgrass"}}, spike{{"solvenna:crystal_spike"}},
      soil{{"group:soil"}};
};

constexpr int kSpreadLight = 13;

void spread(Api& api, const Filters& f, Pos p, Node n) {
  auto light = api.world().get_node_light(p);
  if (!light || *light < kSpreadLight) return;
  const Pos lo = p - Pos{4, 2, 4}, hi = p + Pos{4, 2, 4};
  // Results come back in the order of the filters, which the next line relies on.
  auto found = find_nodes_in_area(api.map(), lo, hi, {&f.flora, &f.crystalgrass, &f.spike, &f.soil});
  const auto &flora = found[0], &grass = found[1], &spikes = found[2], &soil = found[3];
  // The count includes the plant at p itself, so three others nearby are enough to stop spreading.
  if (flora.size() > 3) {
    if (grass.size() > 6 && spikes.empty()) {
      const Pos g = grass[(size_t)api.random().integer(0, (int64_t)grass.size() - 1)];
      if (name_at(api, g - Pos{0, 1, 0}) == "solvenna:crystal_dirt") api.map().set_node(g, "solvenna:crystal_spike");
    }
    return;
  }
  if (soil.empty()) return;
  // One random spot is tried per run; if it is dark or occupied, nothing spreads this time.
  const Pos s = soil[(size_t)api.random().integer(0, (int64_t)soil.size() - 1)] + Pos{0, 1, 0};
  auto slight = api.world().get_node_light(s);
  if (!slight || *slight < kSpreadLight) return;
  if (api.map().get_node(s).content == CONTENT_AIR) api.map().set_node(s, Node(n.content));
}

}  // namespace

void load_flowers(Api& api, Solvenna&) {
  auto filters = std::make_shared<Filters>();
  Api* a = &api;
  register_action(api, "flora spreading", {"group:flora"}, {"group:soil"}, 50, 25,
                  [a, filters](Pos p, Node n) { spread(*a, *filters, p, n); });
}

}  // namespace solvenna
