// Seaweed, corals and the undersea sand they grow from.
#include "engine/mapgen/mapgen.h"
#include "engine/world/world.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

namespace {

// Limits the walk over one column, sand included: above a single sandy node at most 13 seaweeds
// grow.
constexpr int kSeaweedWalk = 14;

// One draw in five tends the seaweed; 2 to 5 choose a coral, and the number is also the end of its
// node name.
void sea_life(Api& api, Pos p) {
  const int k = (int)api.random().integer(1, 5);
  if (k == 1) {
    Pos q = p;
    int counted = 0;
    // Climbs through sand and weed to the first other node. From sand at y -20 with three weeds,
    // counted is 4 and q stops at -16.
    for (;;) {
      const std::string n = name_at(api, q);
      if (!(n == "solvenna:seaweed" || (n == "solvenna:sandy" && counted < kSeaweedWalk))) break;
      ++counted;
      q.y += 1;
    }
    // Grows only into a water source below y 0, so the weed never leaves that range.
    if (counted < kSeaweedWalk && q.y < 0 && name_at(api, q) == "default:water_source")
      api.map().set_node(q, "solvenna:seaweed");
    return;
  }
  const Pos above = p + Pos{0, 1, 0};
  if (name_at(api, above) == "default:water_source") api.map().set_node(above, "solvenna:coral" + std::to_string(k));
}

}  // namespace

void load_sealife(Api& api, Solvenna&) {
  NodeDef weed = plant("Seaweed", "seaweed.png");
  weed.walkable = false;
  weed.climbable = true;
  weed.drowning = 1;
  weed.selection_box = NodeBox::fixed_box({{-0.3, -0.5, -0.3, 0.3, 0.5, 0.3}});
  weed.post_effect_color = {64, 100, 100, 200};
  weed.groups = {{"snappy", 3}};
  weed.sounds = sounds(api, Snd::leaves);
  weed.on_use = api.world().eat_callback(1);
  api.register_node("solvenna:seaweed", std::move(weed));

  struct Coral {
    const char* colour;
    const char* dye;
  };
  // The order fixes the names: the first entry becomes solvenna:coral2. Reordering would give
  // existing corals another colour and dye.
  const Coral corals[] = {{"Blue", "cyan"}, {"Orange", "orange"}, {"Pink", "pink"}, {"Green", "green"}};
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 2);
    NodeDef d = plant(std::string(corals[i].colour) + " Coral", "coral" + n + ".png");
    d.wield_image.clear();
    d.selection_box = low_box();
    d.light_source = 3;
    d.groups = {{"snappy", 3}};
    d.sounds = sounds(api, Snd::leaves);
    api.register_node("solvenna:coral" + n, std::move(d));
  }

  NodeDef sandy;
  sandy.description = "Sandy";
  sandy.tiles = {"default_sand.png"};
  sandy.set_ground_content(true);
  // Uses the sand texture and gives ordinary sand when dug, so the item does not come from
  // digging.
  sandy.drop = Drops::of("default:sand");
  sandy.groups = {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}, {"soil", 1}, {"not_in_creative_inventory", 1}};
  sandy.sounds = sounds(api, Snd::sand);
  api.register_node("solvenna:sandy", std::move(sandy));

  shapeless(api, "dye:dark_green 3", {"solvenna:seaweed"});
  for (int i = 0; i < 4; ++i)
    shapeless(api, std::string("dye:") + corals[i].dye + " 3", {"solvenna:coral" + std::to_string(i + 2)});

  OreDef ore;
  ore.type = OreDef::Type::scatter;
  ore.ore = "solvenna:sandy";
  ore.wherein = {"default:sand"};
  // Scarcity 1000, with 24 nodes to a cluster of side 4, which has 64 cells.
  ore.clust_scarcity = 10 * 10 * 10;
  ore.clust_num_ores = 24;
  ore.clust_size = 4;
  ore.y_min = -100;
  // From sand at -14, thirteen weeds reach y -1, the highest level sea_life allows.
  ore.y_max = -14;
  api.mapgen().register_ore(std::move(ore));

  Api* a = &api;
  // Each run handles one sandy node and adds at most one plant.
  register_action(api, "sea life", {"solvenna:sandy"}, {"group:water"}, 15, 10, [a](Pos p, Node) { sea_life(*a, p); });
}

}  // namespace solvenna
