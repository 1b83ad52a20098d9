// The crystal family: spike, ingot, block, and five tools, among them the shovel that lifts
// loose blocks whole and the staff that refills breath.
#include "engine/map/nodequery.h"
#include "engine/players/player.h"
#include "engine/world/world.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

namespace {

constexpr const char* kIngot = "solvenna:crystal_ingot";
constexpr const char* kSteel = "default:steel_ingot";
constexpr const char* kMese = "default:mese_crystal";

struct Tool {
  const char* name;
  const char* description;
  const char* image;
  double interval;
  int max_drop_level;
  const char* group;
  double t1, t2, t3;
  int uses, maxlevel;
  int fleshy;
};
// The three numbers after the group are its times for ratings 1, 2 and 3, followed by uses, top
// level and fleshy damage. The sword takes 1.70 at rating 1 and 0.25 at rating 3.
constexpr Tool kTools[] = {
    {"solvenna:sword_crystal", "Crystal Sword", "crystal_sword.png", 0.6, 1, "snappy", 1.70, 0.70, 0.25, 50, 3, 10},
    {"solvenna:axe_crystal", "Crystal Axe", "crystal_axe.png", 0.8, 1, "choppy", 2.00, 0.80, 0.40, 30, 2, 7},
    {"solvenna:pick_crystal", "Crystal Pickaxe", "crystal_pick.png", 0.7, 3, "cracky", 1.8, 0.8, 0.40, 40, 3, 7},
};

// Lifts a crumbly block into the user's main list as itself. The list is asked for room first:
// a block it cannot take stays in the ground, and the shovel takes no wear.
std::optional<ItemStack> soft_touch(Api& api, ItemStack stack, const ObjectPtr& user, const PointedThing& pt) {
  if (pt.type != PointedThing::Type::node) return std::nullopt;
  // A missing user and one that is not a player both give a null pointer here, so one test turns
  // them away together with players that are no longer valid.
  auto player = std::dynamic_pointer_cast<Player>(user);
  if (!player || !player->valid()) return std::nullopt;
  const Pos p = pt.under;
  if (api.world().is_protected(p, player->name())) return std::nullopt;
  const NodeDef* def = node_def_at(api.map(), p);
  if (!def) return std::nullopt;
  const int crumbly = get_group(def->groups, "crumbly");
  if (crumbly < 1 || crumbly > 3) return std::nullopt;
  // The item is made from the block's own name and the drop table is not consulted, which is what
  // lifts the block whole.
  ItemStack lifted(def->name, 1);
  if (!player->inventory.room_for_item("main", lifted)) return std::nullopt;
  // The room check has to come before this line: once the node is gone, a full list would lose it.
  // The falling check comes after, because neighbours lose their support when the position is
  // empty.
  api.map().remove_node(p);
  api.world().check_for_falling(p);
  player->inventory.add_item("main", lifted);
  // Wear is added after the last refusal. stack is this function's own copy, so the worn tool has
  // to be returned; the early exits return nullopt and report no changed stack.
  stack.add_wear(wear_share(100));
  SoundParams sp;
  sp.pos = Vec3(p);
  sp.gain = 0.35;
  api.world().sound_play("default_dirt_footstep", sp);
  return stack;
}

}  // namespace

void load_crystal(Api& api, Solvenna&) {
  NodeDef spike = plant("Crystal Spike", "crystal_spike.png");
  // Two light levels dimmer than the crystal block, which uses below_max(5).
  spike.light_source = below_max(7);
  spike.sunlight_propagates = false;
  spike.walkable = false;
  spike.damage_per_second = 1;
  spike.selection_box = low_box();
  spike.groups = {{"cracky", 1}, {"falling_node", 1}, {"puts_out_fire", 1}};
  spike.sounds = sounds(api, Snd::glass);
  api.register_node("solvenna:crystal_spike", std::move(spike));

  api.register_craftitem(kIngot, craftitem("Crystal Ingot", "crystal_ingot.png"));

  NodeDef block;
  block.description = "Crystal Block";
  block.tiles = {"crystal_block.png"};
  block.light_source = below_max(5);
  block.groups = {{"cracky", 1}, {"level", 2}, {"puts_out_fire", 1}};
  block.sounds = sounds(api, Snd::glass);
  api.register_node("solvenna:crystal_block", std::move(block));

  for (const Tool& t : kTools) {
    ItemDef d;
    d.description = t.description;
    d.inventory_image = t.image;
    ToolCaps caps;
    caps.full_punch_interval = t.interval;
    caps.max_drop_level = t.max_drop_level;
    ToolGroupCap g;
    g.times = {{1, t.t1}, {2, t.t2}, {3, t.t3}};
    g.uses = t.uses;
    g.maxlevel = t.maxlevel;
    // A tool gets a single entry, keyed by its own group, so these capabilities cover one kind of
    // block.
    caps.groupcaps[t.group] = g;
    caps.damage_groups = {{"fleshy", t.fleshy}};
    d.tool_capabilities = caps;
    api.register_tool(t.name, std::move(d));
  }

  // The shovel's callback runs after this function has returned, so it keeps a pointer to the Api,
  // which must outlive the registered tool.
  Api* a = &api;
  ItemDef shovel;
  shovel.description = "Crystal (soft touch) Shovel";
  shovel.inventory_image = "crystal_shovel.png";
  shovel.wield_image = "crystal_shovel.png^[transformR90";
  shovel.on_use = [a](ItemStack stack, ObjectPtr user, const PointedThing& pt) {
    return soft_touch(*a, std::move(stack), user, pt);
  };
  api.register_tool("solvenna:shovel_crystal", std::move(shovel));

  ItemDef staff;
  staff.description = "Crystal Gilly Staff";
  staff.inventory_image = staff.wield_image = "crystal_gilly_staff.png";
  staff.on_use = [](ItemStack, ObjectPtr user, const PointedThing&) -> std::optional<ItemStack> {
    auto player = std::dynamic_pointer_cast<Player>(user);
    // Breath is raised to 10, and a value already there or higher is left alone. The staff gets no
    // wear and is not used up.
    if (player && player->valid() && player->breath < 10) player->breath = 10;
    return std::nullopt;
  };
  api.register_tool("solvenna:crystal_gilly_staff", std::move(staff));

  const std::string spike_name = "solvenna:crystal_spike", block_name = "solvenna:crystal_block";
  shaped(api, kIngot, {{kMese, spike_name, ""}, {spike_name, kMese, ""}, {"", "", ""}});
  shaped(api, block_name, {{kIngot, kIngot, kIngot}, {kIngot, kIngot, kIngot}, {kIngot, kIngot, kIngot}});
  // Reverses the recipe above: nine ingots make a block and a block gives nine back, so converting
  // gains and loses nothing.
  shaped(api, std::string(kIngot) + " 9", {{block_name}});
  shaped(api, "solvenna:sword_crystal", {{"", kIngot, ""}, {"", kIngot, ""}, {"", kSteel, ""}});
  shaped(api, "solvenna:axe_crystal", {{kIngot, kIngot}, {kIngot, kSteel}, {"", kSteel}});
  shaped(api, "solvenna:pick_crystal", {{kIngot, kIngot, kIngot}, {"", kSteel, ""}, {"", kSteel, ""}});
  shaped(api, "solvenna:shovel_crystal", {{"", kIngot, ""}, {"", kSteel, ""}, {"", kSteel, ""}});
  // Takes five different mosses and two ingots but no steel, unlike the other four tools.
  shaped(api, "solvenna:crystal_gilly_staff",
         {{"solvenna:green_moss", "solvenna:gray_moss", "solvenna:fiery_moss"},
          {"solvenna:crystal_moss", kIngot, "solvenna:mushroom_moss"},
          {"", kIngot, ""}});
}

}  // namespace solvenna
