// Machetes, foods, the food-sand rule, the craft items and the salt ore placement.
#include "engine/api/api.h"
#include "engine/mapgen/mapgen.h"
#include "engine/players/player.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/thirsty/thirsty.h"
#include "mods/survival-master/survival.h"

namespace survival {

using engine::ItemStack;
using engine::ObjectPtr;
using engine::Pos;

namespace {

// The three times are for group levels 1 to 3; uses and maxlevel are handed to the engine's cap
// unchanged by group_cap.
struct GroupCap {
  double t1, t2, t3;  // dig times by group level; 0: the level is not dug
  int uses, maxlevel;
};

struct Machete {
  const char* name;
  const char* description;
  double punch_interval;
  int max_drop_level, fleshy;
  GroupCap crumbly, choppy, snappy;
};

constexpr Machete kMachetes[] = {
    {"wood", "wooden machete", 1.2, 0, 2, {3.00, 1.60, 0.60, 10, 1}, {0, 3.00, 1.60, 10, 1}, {0, 1.6, 0.40, 10, 1}},
    {"steel", "steel machete", 1.1, 1, 5, {1.50, 0.90, 0.40, 30, 2}, {2.50, 1.40, 1.00, 20, 2}, {2.50, 1.20, 0.35, 30, 2}},
    {"bronze", "bronze machete", 1, 1, 5, {1.50, 0.90, 0.40, 40, 2}, {2.50, 1.40, 1.00, 30, 2}, {2.5, 1.20, 0.35, 40, 2}},
    {"diamond", "diamond machete", 1, 1, 6, {1.10, 0.50, 0.30, 30, 3}, {2.10, 0.90, 0.50, 30, 2}, {1.90, 0.90, 0.30, 40, 3}},
    {"mese", "mese machete", 1, 3, 7, {1.20, 0.60, 0.30, 20, 3}, {2.20, 1.00, 0.60, 20, 3}, {2.0, 1.00, 0.35, 30, 3}},
};

// A time of 0 leaves its level out of the map instead of storing a zero time. The wooden machete's
// choppy row {0, 3.00, 1.60, 10, 1} becomes times {2: 3.00, 3: 1.60} with 10 uses and maxlevel 1.
engine::ToolGroupCap group_cap(const GroupCap& g) {
  engine::ToolGroupCap c;
  for (auto [level, t] : {std::pair{1, g.t1}, {2, g.t2}, {3, g.t3}})
    if (t > 0) c.times[level] = t;
  c.uses = g.uses;
  c.maxlevel = g.maxlevel;
  return c;
}

// Both amounts are signed: health goes to item_eat and thirst to the drink hook, so the energy bar
// gives 10 health but takes 4 from thirst, and a raw milipede costs 4 health.
struct Food {
  const char* name;
  const char* description;
  double health, thirst;
};

constexpr Food kFoods[] = {
    {"slug_cooked", "cooked slug", 0.25, 0.1},          {"cricket_raw", "cricket", 0.25, 0.1},
    {"cricket_cooked", "cooked cricket", 0.125, 0.125}, {"worm_raw", "worm", 0.25, 0.2},
    {"worm_cooked", "cooked worm", 0.125, 0.1},         {"centipede_raw", "centipede", 0.25, 0.15},
    {"centipede_cooked", "cooked centipede", 0.25, 0.1}, {"milipede_raw", "milipede", -4, 0.1},
    {"milipede_cooked", "cooked milipede", -3, 0},      {"oyster_raw", "raw oyster", 0.5, 0.45},
    {"oyster_cooked", "cooked oyster", 0.6, 0.35},      {"mussel_raw", "raw mussel", -0.7, 0.6},
    {"mussel_cooked", "cooked mussel", 0.6, 0.35},      {"sugar", "sugar", 0.1, -1},
    {"raw_kabob", "uncooked seafood kabob", 1, 1.5},    {"cooked_kabob", "seafood kabob", 2.5, 1},
    {"energy_bar", "energy bar", 10, -4},
};

// Takes the name without the package prefix and leaves on_use unset, so each caller must add its
// own handler before registering the item.
engine::ItemDef food_item(const std::string& name, const char* description) {
  engine::ItemDef d;
  d.description = description;
  d.inventory_image = "survival_" + name + ".png";
  return d;
}

}  // namespace

void load_tools(engine::Api& api) {
  for (const Machete& m : kMachetes) {
    engine::ItemDef d;
    d.description = m.description;
    d.inventory_image = std::string("survival_machete_") + m.name + ".png";
    engine::ToolCaps caps;
    caps.full_punch_interval = m.punch_interval;
    caps.max_drop_level = m.max_drop_level;
    caps.groupcaps = {{"crumbly", group_cap(m.crumbly)}, {"choppy", group_cap(m.choppy)}, {"snappy", group_cap(m.snappy)}};
    caps.damage_groups = {{"fleshy", m.fleshy}};
    d.tool_capabilities = caps;
    api.register_tool(std::string("survival:machete_") + m.name, std::move(d));
  }
}

void load_foods(engine::Api& api) {
  // The handlers keep this pointer and run after the function has returned, so the Api must
  // outlive the registered items.
  engine::Api* a = &api;
  // The raw slug: a whole number of health from -4 to 1, no drink; it is used up like the rest.
  engine::ItemDef slug = food_item("slug_raw", "slug");
  slug.on_use = [a](ItemStack stack, ObjectPtr user, const engine::PointedThing&) -> std::optional<ItemStack> {
    // The check has to come before the cast below, which is valid only for a player. Anything
    // else, or an empty stack, ends here with no number drawn and nothing taken.
    if (!engine::is_player(user) || stack.empty()) return std::nullopt;
    auto& p = static_cast<engine::Player&>(*user);
    // One of six whole numbers, 0 included. From 10 health a draw of -4 leaves 6, and a draw of 1
    // after that gives 7.
    int change = (int)a->random().integer(-4, 1);
    a->players().set_hp(p, p.hp + change);
    stack.take(1);
    return stack;
  };
  api.register_craftitem("survival:slug_raw", std::move(slug));
  for (const Food& f : kFoods) {
    engine::ItemDef d = food_item(f.name, f.description);
    double health = f.health, thirst = f.thirst;
    d.on_use = [a, health, thirst](ItemStack stack, ObjectPtr user,
                                   const engine::PointedThing&) -> std::optional<ItemStack> {
      // The table and its hook are looked up at each use, so a hook replaced after loading takes
      // effect, and without the thirst package the food still feeds. Drinking comes first because
      // the next line gives the stack away.
      if (auto* t = a->tables().find<thirsty::Thirsty>("thirsty"); t && t->drink) t->drink(user, thirst, 20);
      return a->world().item_eat(health, "", std::move(stack), user);
    };
    api.register_craftitem(std::string("survival:") + f.name, std::move(d));
  }
}

// Registers one world rule whose action checks the node and the nearby water itself, so it also
// gives the right answer when called directly, as the test does.
void load_actions(engine::Api& api) {
  engine::Api* a = &api;
  engine::AbmDef d;
  d.label = "sand turns to food sand";
  d.nodenames = {"default:sand"};
  d.neighbors = {"group:water"};
  d.interval = 30;
  d.chance = 75;
  d.action = [a](Pos p, engine::Node, int, int) {
    engine::Registry& reg = a->registry();
    // Reads the map again instead of relying on the node passed in, so a cell that is no longer
    // plain sand is left alone.
    if (reg.node_name(a->map().get_node(p).content) != "default:sand") return;
    // Collected on each run rather than once at load, because blocks registered after this
    // function would be absent from a list made then. Each registered node type with a non-zero
    // water group counts.
    std::vector<engine::content_t> water;
    for (size_t id = 0; id < reg.content_count(); ++id)
      if (engine::get_group(reg.node((engine::content_t)id).groups, "water") != 0) water.push_back((engine::content_t)id);
    // Searches up to 3 nodes away: with sand at (0,0,0), a water source at (0,3,0) is still near
    // enough.
    if (a->map().find_node_near(p, 3, water)) a->map().set_node(p, "survival:sand_with_food");
  };
  api.world().register_abm(std::move(d));
}

void load_craftitems(engine::Api& api) {
  struct Craft {
    const char* name;
    const char* description;
    int stack_max;
  };
  // The sap bucket does not stack, while the other three go up to 99. It is the input of the sugar
  // recipe, which gives an empty bucket back.
  const Craft items[] = {{"shell", "old shell", 99}, {"bucket_sap", "bucket with sap", 1},
                         {"salt_lump", "chunk of salt", 99}, {"salt", "salt", 99}};
  for (const Craft& c : items) {
    engine::ItemDef d;
    d.description = c.description;
    d.inventory_image = std::string("survival_") + c.name + ".png";
    d.stack_max = c.stack_max;
    api.register_craftitem(std::string("survival:") + c.name, std::move(d));
  }
}

// Names the salt block without registering it; load_blocks does that earlier in the start-up
// order. Ore replaces plain stone between y -3100 and 200, laid out as sheets shaped by the noise
// below.
void load_ore(engine::Api& api) {
  engine::OreDef o;
  o.type = engine::OreDef::Type::sheet;
  o.ore = "survival:stone_with_salt";
  o.wherein = {"default:stone"};
  o.clust_size = 6;
  o.y_min = -3100;
  o.y_max = 200;
  engine::NoiseParams np;
  np.offset = 0;
  np.scale = 7;
  np.spread = {250, 250, 250};
  np.seed = 23;
  np.octaves = 6;
  np.persistence = 0.70;
  o.noise_params = np;
  api.mapgen().register_ore(std::move(o));
}

}  // namespace survival
