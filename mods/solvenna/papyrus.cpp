// Papyrus made solid, and the column growth of papyrus and bamboo beside water.
#include "engine/map/area_search.h"
#include "engine/map/nodequery.h"
#include "engine/world/world.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

void load_papyrus(Api& api, Solvenna&) {
  api.override_node("default:papyrus", [](NodeDef& d) {
    d.walkable = true;
    d.sunlight_propagates = true;
  });
  Api* a = &api;
  // Built once and shared: the callback holds the pointer, so the group is not resolved anew at
  // each run.
  auto water = std::make_shared<NodeFilter>(std::vector<std::string>{"group:water"});
  register_action(api, "column growth", {"default:papyrus", "solvenna:bamboo"}, {"group:soil"}, 50, 20,
                  [a, water](Pos p, Node n) {
    // The greatest column height: 4 for papyrus, 5 for bamboo.
    const int limit = a->registry().node_name(n.content) == "default:papyrus" ? 4 : 5;
    const Pos u = p - Pos{0, 1, 0};
    const NodeDef* under = node_def_at(a->map(), u);
    // Soil must be directly below, so only the lowest node of a column makes it grow.
    if (!under || get_group(under->groups, "soil") < 1) return;
    if (!find_node_near(a->map(), u, 3, *water)) return;
    int count = 0;
    // Counts upward from the bottom. Three papyrus give count 3 and a fourth goes into the air
    // above; at four the limit ends it.
    Pos q = p;
    while (count < limit && a->map().get_node(q).content == n.content) {
      ++count;
      q.y += 1;
    }
    if (count < limit && a->map().get_node(q).content == CONTENT_AIR) a->map().set_node(q, Node(n.content));
  });
}

}  // namespace solvenna
