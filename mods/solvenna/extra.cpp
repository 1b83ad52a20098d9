// Vines and stone ladders, the paper wall, glow stone and the staff of light, quicksand, the
// illumishrooms, charcoal and the richer ladder and sign recipes.
#include "engine/map/area_search.h"
#include "engine/map/nodequery.h"
#include "engine/mapgen/mapgen.h"
#include "engine/players/player.h"
#include "engine/entities/object.h"
#include "engine/world/world.h"
#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

namespace {

// Shared shape of the vine and the stone ladder: a flat image on the face it is attached to, which
// players pass through and climb. The two callers differ only in texts, image, groups and sounds.
NodeDef climbable(const std::string& description, const std::string& image, Groups groups, SoundSet snd) {
  NodeDef d;
  d.description = description;
  d.drawtype = DrawType::signlike;
  d.tiles = {image};
  d.inventory_image = d.wield_image = image;
  d.paramtype = ParamType::light;
  d.paramtype2 = ParamType2::wallmounted;
  d.legacy_wallmounted = true;
  d.selection_box.type = NodeBox::Type::wallmounted;
  d.walkable = false;
  d.climbable = true;
  d.set_ground_content(false);
  d.groups = std::move(groups);
  d.sounds = std::move(snd);
  return d;
}

// Builds either quicksand variant. They behave alike as liquids and differ only in that the
// glasslike one gets its own draw type and lets light into its cell.
NodeDef quicksand(Api& api, bool glasslike) {
  // Has to match the name load_extra registers the variant under, since the liquid fields below
  // refer back to it.
  const std::string self = glasslike ? "solvenna:quicksand2" : "solvenna:quicksand";
  NodeDef d;
  d.description = "Quicksand";
  d.tiles = {"default_sand.png"};
  if (glasslike) {
    d.drawtype = DrawType::glasslike;
    d.paramtype = ParamType::light;
  }
  // Its own source and flowing form, range 0 and not renewable: the flow never moves it.
  d.liquidtype = LiquidType::source;
  d.liquid_alternative_source = d.liquid_alternative_flowing = self;
  d.liquid_viscosity = 15;
  d.liquid_renewable = false;
  d.liquid_range = 0;
  d.drowning = 1;
  d.walkable = false;
  d.climbable = false;
  d.post_effect_color = {245, 230, 210, 160};
  // Digging yields plain sand, so quicksand itself is not gained this way.
  d.drop = Drops::of("default:sand");
  d.groups = {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}, {"liquid", 3}, {"disable_jump", 1}};
  d.sounds = sounds(api, Snd::sand);
  return d;
}

// Stone and glow stone swap; the staff wears on every use that reaches a block, unless in
// creative mode; a protected block is reported and left alone.
std::optional<ItemStack> light_staff(Api& api, ItemStack stack, const ObjectPtr& user, const PointedThing& pt) {
  // Both early returns come before the wear step, so pointing at nothing or at a protected node
  // costs the staff nothing.
  if (pt.type != PointedThing::Type::node) return std::nullopt;
  const std::string who = player_name_of(user);
  if (api.world().is_protected(pt.under, who)) {
    api.world().record_protection_violation(pt.under, who);
    return std::nullopt;
  }
  // The definition is read once, before any change, and the branches exclude each other, so one
  // use swaps a node once and does not turn it straight back. Any other node stays as it is, yet
  // the use still wears the staff.
  const NodeDef* def = node_def_at(api.map(), pt.under);
  if (def && def->name == "default:stone") api.map().set_node(pt.under, "solvenna:glostone");
  else if (def && def->name == "solvenna:glostone") api.map().set_node(pt.under, "default:stone");
  if (!api.settings().get_bool_or("creative_mode", false)) stack.add_wear(wear_share(99));
  return stack;
}

// The mushroom for the air block's height, in strict bands; null outside them.
const char* cave_mushroom(int y) {
  // The limits themselves belong to no band: -1999 gives the second mushroom and -2001 the third,
  // but -2000 gives null.
  if (y > -3000 && y < -2000) return "solvenna:illumishroom3";
  if (y > -2000 && y < -1000) return "solvenna:illumishroom2";
  if (y > -1000 && y < -30) return "solvenna:illumishroom";
  return nullptr;
}

}  // namespace

// Puts a mushroom on each coal node with air directly above it, the kind chosen by the height of
// that air. No random draw is involved, so the same terrain gets the same mushrooms.
void cave_mushrooms(Api& api, Pos minp, Pos maxp) {
  // A chunk from -32 to 47 passes this test, but only its lowest layer counts: ground at -32 has
  // its air at -31, inside the top band, while ground at -31 has its air at -30, outside it.
  if (minp.y >= -30 || maxp.y <= -3001) return;  // no air block of this chunk lies in a band
  Solvenna* s = api.tables().find<Solvenna>("solvenna");
  if (!s) return;
  // The chunk's own nodes only: the one above its top layer belongs to the chunk above.
  // Outside generation (a test, a command): the same on a copy of the box and its border.
  engine::VoxelBuffer local;
  // During generation the nodes are edited in place in the generator's buffer. A null pointer
  // selects the local copy, which must outlive the loop because vm then points to it.
  engine::VoxelBuffer* vm = api.mapgen().chunk_buffer();
  if (!vm) {
    local.read_from_map(api.map(), minp - Pos{16, 16, 16}, maxp + Pos{16, 16, 16});
    vm = &local;
  }
  const engine::IndexArea& a = vm->area();
  // By name: the filter's cached table is not for several workers at once.
  std::vector<bool> coal;
  for (const std::string& n : s->coal.names())
    if (auto c = api.registry().content_id(n)) {
      // The table is indexed by content id and grows just far enough for the largest coal id. Ids
      // past its end are not coal, so every lookup has to check the size first.
      if (coal.size() <= *c) coal.resize((size_t)*c + 1);
      coal[*c] = true;
    }
  for (int z = minp.z; z <= maxp.z; ++z)
    for (int y = minp.y; y < maxp.y; ++y) {
      // The band is judged by the air cell, not by the coal below it. One lookup serves the whole
      // layer, as the kind depends on height alone.
      const char* m = cave_mushroom(y + 1);
      if (!m) continue;
      for (int x = minp.x; x <= maxp.x; ++x) {
        // One ystride further is the node directly above. The layer loop stops before maxp.y, so
        // this index stays within the chunk's own layers.
        const size_t i = (size_t)a.index(x, y, z), up = i + (size_t)a.ystride();
        const content_t c = vm->data[i];
        // The size check must stay in front of the table access. Only air is replaced, so water or
        // rock over coal stays, and a mushroom name without an id leaves the air alone.
        if (c < coal.size() && coal[c] && vm->data[up] == CONTENT_AIR)
          if (auto id = api.registry().content_id(m)) vm->data[up] = *id;
      }
    }
  // Only the local copy needs writing back.
  if (vm == &local) api.mapgen().write_buffer(local);
}

void load_extra(Api& api, Solvenna&) {
  api.register_node("solvenna:vine", climbable("Vine", "vine.png", {{"choppy", 3}, {"oddly_breakable_by_hand", 1}},
                                               sounds(api, Snd::leaves)));
  api.register_node("solvenna:stone_ladder",
                    climbable("Stone Ladder", "stone_ladder.png", {{"cracky", 3}, {"oddly_breakable_by_hand", 1}},
                              sounds(api, Snd::stone)));

  NodeDef wall;
  wall.description = "Paper Wall";
  wall.drawtype = DrawType::nodebox;
  wall.tiles = {"paper_wall.png"};
  wall.paramtype = ParamType::light;
  wall.paramtype2 = ParamType2::facedir;
  // A thin slab against one side of the cell, 0.5 - 5/11 = 1/22 of a node thick; facedir turns it
  // to the other sides.
  wall.node_box = wall.selection_box = NodeBox::fixed_box({{-0.5, -0.5, 5.0 / 11, 0.5, 0.5, 0.5}});
  wall.groups = {{"snappy", 3}};
  wall.sounds = sounds(api, Snd::wood);
  api.register_node("solvenna:paper_wall", std::move(wall));

  NodeDef glo;
  glo.description = "Glo Stone";
  glo.tiles = {"glostone.png"};
  glo.light_source = below_max(1);
  glo.groups = {{"cracky", 3}};
  glo.sounds = sounds(api, Snd::stone);
  api.register_node("solvenna:glostone", std::move(glo));

  api.register_node("solvenna:quicksand", quicksand(api, false));
  api.register_node("solvenna:quicksand2", quicksand(api, true));

  // The names must match those cave_mushroom returns, or the chunk pass finds no id and places
  // nothing.
  struct Shroom {
    const char* name;
    const char* description;
    const char* image;
  };
  for (Shroom m : {Shroom{"solvenna:illumishroom", "Red Illumishroom", "illumishroom.png"},
                   Shroom{"solvenna:illumishroom2", "Green Illumishroom", "illumishroom2.png"},
                   Shroom{"solvenna:illumishroom3", "Cyan Illumishroom", "illumishroom3.png"}}) {
    NodeDef d = plant(m.description, m.image);
    d.light_source = 5;
    d.walkable = false;
    d.selection_box = low_box();
    d.groups = {{"dig_immediate", 3}, {"attached_node", 1}, {"flammable", 3}};
    d.sounds = sounds(api, Snd::leaves);
    api.register_node(m.name, std::move(d));
  }

  api.register_craftitem("solvenna:charcoal_lump", craftitem("Lump of Charcoal", "charcoal_lump.png"));

  // The staff and the generation callback keep this pointer, so the Api object has to outlive both
  // registrations.
  Api* a = &api;
  ItemDef staff;
  staff.description = "Staff of Light";
  staff.inventory_image = "light_staff.png";
  staff.stack_max = 1;
  staff.on_use = [a](ItemStack stack, ObjectPtr user, const PointedThing& pt) {
    return light_staff(*a, std::move(stack), user, pt);
  };
  api.register_tool("solvenna:light_staff", std::move(staff));

  // No node of its own: the name resolves to the base game's obsidian brick.
  api.register_alias("solvenna:obsidian_brick", "default:obsidianbrick");

  // The third argument is dropped, as the placement follows from the terrain alone.
  api.mapgen().register_on_generated([a](Pos minp, Pos maxp, uint64_t) { cave_mushrooms(*a, minp, maxp); });

  const std::string L = "group:leaves", C = "default:cobble", S = "default:stick", P = "default:paper";
  const std::string G = "group:stick", W = "group:wood", Q = "solvenna:charcoal_lump";
  shaped(api, "solvenna:vine 2", {{L, L, ""}, {L, L, ""}, {L, L, ""}});
  shaped(api, "solvenna:stone_ladder 4", {{C, "", C}, {C, C, C}, {C, "", C}});
  shaped(api, "solvenna:paper_wall", {{S, P, S}, {S, P, S}, {S, P, S}});
  shaped(api, "solvenna:glostone", {{"default:torch", "default:stone", "dye:yellow"}, {"", "", ""}, {"", "", ""}});
  shaped(api, "default:ladder 2", {{G, "", G}, {G, G, G}, {G, "", G}});
  shaped(api, "default:sign_wall 4", {{W, W, W}, {W, W, W}, {"", G, ""}});
  shaped(api, "solvenna:charcoal_lump 2", {{"solvenna:scorched_tree"}});
  // Cooking a tree node gives 4 lumps, twice what the scorched tree gives in the crafting grid.
  cooking(api, "solvenna:charcoal_lump 4", "group:tree", 4);
  fuel(api, Q, 10);
  shaped(api, "default:torch 4", {{Q}, {S}});
  const std::string I1 = "solvenna:illumishroom", I2 = "solvenna:illumishroom2", I3 = "solvenna:illumishroom3";
  // Takes two of each mushroom, and cave_mushrooms places the three kinds in separate depth bands.
  shaped(api, "solvenna:light_staff",
         {{I1, "default:mese_crystal", I1}, {I2, "default:steel_ingot", I2}, {I3, "default:steel_ingot", I3}});
}

}  // namespace solvenna
