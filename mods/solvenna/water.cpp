// Moss on cobble by water, freezing by cold blocks, melting by heat, and dried dirt wetted again.
#include "engine/map/area_search.h"
#include "engine/world/world.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

namespace {

struct Melt {
  const char* from;
  const char* to;
};
// Gives both the nodes the melting action watches and what each becomes. Thin snow leaves flowing
// water, not a lasting source.
constexpr Melt kMelts[] = {
    {"default:ice", "default:water_source"},          {"default:snowblock", "default:water_source"},
    {"default:snow", "default:water_flowing"},        {"default:dirt_with_snow", "default:dirt_with_grass"},
    {"solvenna:snowbrick", "default:water_source"},   {"solvenna:icebrick", "default:water_source"},
};


}  // namespace

// The callbacks keep a plain pointer to api, so it must outlive the actions registered here.
void load_water(Api& api, Solvenna&) {
  Api* a = &api;
  register_action(api, "moss", {"default:cobble"}, {"default:water_source"}, 30, 10,
                  [a](Pos p, Node) { a->map().set_node(p, "default:mossycobble"); });

  // Built once and shared with the callback, which keeps the filter alive after this function
  // returns.
  auto water = std::make_shared<NodeFilter>(std::vector<std::string>{"default:water_source"});
  register_action(api, "freezing",
                  {"solvenna:crystal_spike", "solvenna:crystal_dirt", "default:snow", "default:snowblock",
                   "solvenna:snowbrick"},
                  {"default:water_source"}, 15, 2, [a, water](Pos p, Node) {
                    // Searches the 27 nodes of the cube around the cold block, diagonals included.
                    // One run freezes one source, and the cold block stays. front() needs the
                    // check for an empty result.
                    auto found = find_nodes_in_area(a->map(), p - Pos{1, 1, 1}, p + Pos{1, 1, 1}, *water);
                    if (!found.empty()) a->map().set_node(found.front(), "default:ice");
                  });

  std::vector<std::string> melting;
  for (const Melt& m : kMelts) melting.push_back(m.from);
  register_action(api, "melting", melting,
                  {"fire:basic_fire", "default:lava_source", "default:lava_flowing", "default:furnace_active",
                   "default:torch"},
                  1, 2, [a](Pos p, Node n) {
    const std::string& name = a->registry().node_name(n.content);
    for (const Melt& m : kMelts)
      if (name == m.from) {
        a->map().set_node(p, m.to);
        // A solid block may have turned to liquid, so whatever rested on it has to be checked for
        // falling. The return then ends the search at the first match.
        a->world().check_for_falling(p);
        return;
      }
  });
  register_action(api, "wetting", {"solvenna:dry_dirt"}, {"group:water"}, 15, 2,
                  [a](Pos p, Node) { a->map().set_node(p, "default:dirt"); });
}

}  // namespace solvenna
