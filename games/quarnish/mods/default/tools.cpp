// The hand and the base tools: pick, shovel, axe and sword in six materials. Each kind digs one dig group;
// wooden tools its ratings 2 and 3, the others all three; better materials dig faster, reach higher
// `level`s and last longer. What a tool cannot dig, or digs slower, the engine leaves to the hand.
#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {

using namespace engine;

namespace {

struct Kind {
  const char* name;   // default:<name>_<material>
  const char* noun;   // "Pickaxe"
  const char* group;  // the dig group it is made for
  double times[3];    // seconds at levels 1 (hardest) to 3, for a material of speed 1
  int damage;         // fleshy damage of the wooden one
  double punch_interval;
};

struct Material {
  const char* name;
  const char* adjective;
  double speed;       // dig times are divided by it
  int hardest;        // the hardest group rating it digs (1 is the hardest, 3 the softest)
  int maxlevel;       // the highest `level` group it digs
  int uses;
  int extra_damage;
};

constexpr Kind kKinds[] = {
    {"pick", "Pickaxe", "cracky", {4.0, 1.6, 0.8}, 2, 1.0},
    {"shovel", "Shovel", "crumbly", {1.8, 1.2, 0.5}, 1, 1.0},
    {"axe", "Axe", "choppy", {3.0, 2.0, 1.0}, 2, 1.0},
    {"sword", "Sword", "snappy", {2.5, 1.2, 0.35}, 3, 0.8},
};

constexpr Material kMaterials[] = {
    {"wood", "Wooden", 1.0, 2, 1, 10, 0},   {"stone", "Stone", 1.3, 1, 1, 20, 1},
    {"steel", "Steel", 2.0, 1, 2, 30, 2},   {"bronze", "Bronze", 2.0, 1, 2, 35, 2},
    {"mese", "Mese", 3.0, 1, 3, 40, 3},     {"diamond", "Diamond", 3.5, 1, 3, 50, 4},
};

ToolCaps caps_of(const Kind& k, const Material& m) {
  ToolCaps caps;
  caps.full_punch_interval = k.punch_interval;
  caps.max_drop_level = m.maxlevel - 1;
  ToolGroupCap g;
  for (int rating = m.hardest; rating <= 3; ++rating) g.times[rating] = k.times[rating - 1] / m.speed;
  g.uses = m.uses;
  g.maxlevel = m.maxlevel;
  caps.groupcaps[k.group] = g;
  caps.damage_groups["fleshy"] = k.damage + m.extra_damage;
  return caps;
}

}  // namespace

void load_tools(Api& api, Default&) {
  // The bare hand digs soil, plants and what breaks by hand, slowly; a package loaded later may
  // register another hand (the later registration holds).
  ItemDef hand;
  hand.wield_image = "wieldhand.png";
  ToolCaps caps;
  caps.full_punch_interval = 0.9;
  caps.groupcaps["crumbly"] = ToolGroupCap{{{2, 3.00}, {3, 0.70}}, 0, 1};
  caps.groupcaps["snappy"] = ToolGroupCap{{{3, 0.40}}, 0, 1};
  caps.groupcaps["oddly_breakable_by_hand"] = ToolGroupCap{{{1, 3.50}, {2, 2.00}, {3, 0.70}}, 0};
  caps.damage_groups = {{"fleshy", 1}};
  hand.tool_capabilities = caps;
  api.registry().register_item(":", std::move(hand));
  for (const Kind& k : kKinds)
    for (const Material& m : kMaterials) {
      ItemDef def;
      def.description = std::string(m.adjective) + " " + k.noun;
      def.inventory_image = std::string("default_tool_") + m.name + "_" + k.name + ".png";
      def.tool_capabilities = caps_of(k, m);
      if (std::string_view(m.name) == "wood") def.groups["flammable"] = 2;
      api.register_tool(std::string("default:") + k.name + "_" + m.name, std::move(def));
    }
}

}  // namespace default_
