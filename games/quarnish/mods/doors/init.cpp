// Entry of the door package: the table `doors`, then the stock doors and the trapdoor.
#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"
#include "games/quarnish/mods/doors/doors.h"

namespace doors {

namespace {

using SoundOf = default_::SoundFn default_::Default::*;

// Calls the sound function that `which` points to within the table. Without the table, or with
// that function unset, the result is an empty set, so the doors still register.
engine::SoundSet sound_set(const default_::Default* d, SoundOf which) {
  return d && d->*which ? (d->*which)({}) : engine::SoundSet{};
}

// One row of the table in load. Each image pair is front first, then side, the order DoorDef
// expects.
struct StockDoor {
  const char* name;
  const char* description;
  const char* image;
  engine::Groups groups;
  const char* tiles_bottom[2];
  const char* tiles_top[2];
  bool locked;
  // A pointer to a member of the default table, not a function: it is looked up in the actual
  // table while load runs.
  SoundOf sounds;
  bool sunlight;
  const char* ingredient;
};

const engine::Groups kGlassDoorGroups{{"snappy", 1}, {"cracky", 1}, {"oddly_breakable_by_hand", 3}, {"door", 1}};

}  // namespace

void load(engine::Api& api) {
  // Comes first because the stock doors and the trapdoor below are registered through this table,
  // the same way another package would do it.
  Doors& t = api.tables().create<Doors>("doors");
  t.register_door = [&api](const std::string& name, DoorDef& def) { register_door(api, name, def); };
  t.register_trapdoor = [&api](const std::string& name, const TrapdoorDef& def) {
    register_trapdoor(api, name, def);
  };

  // May be null, which sound_set accepts. The sound functions must already be set at this point,
  // since they are called during load and not when a door is used.
  const default_::Default* d = api.tables().find<default_::Default>("default");
  using D = default_::Default;
  // Doors and their recipes are registered in the order of these rows. Steel is the one locked
  // door, and it takes the wood sounds.
  const StockDoor stock[] = {
      {"doors:door_wood", "Wooden Door", "doors_wood.png",
       {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}, {"door", 1}},
       {"doors_wood_b.png", "doors_brown.png"}, {"doors_wood_a.png", "doors_brown.png"}, false,
       &D::node_sound_wood_defaults, false, "group:wood"},
      {"doors:door_steel", "Steel Door", "doors_steel.png",
       {{"snappy", 1}, {"bendy", 2}, {"cracky", 1}, {"melty", 2}, {"level", 2}, {"door", 1}},
       {"doors_steel_b.png", "doors_grey.png"}, {"doors_steel_a.png", "doors_grey.png"}, true,
       &D::node_sound_wood_defaults, false, "default:steel_ingot"},
      {"doors:door_glass", "Glass Door", "doors_glass.png", kGlassDoorGroups,
       {"doors_glass_b.png", "doors_glass_side.png"}, {"doors_glass_a.png", "doors_glass_side.png"}, false,
       &D::node_sound_glass_defaults, true, "default:glass"},
      {"doors:door_obsidian_glass", "Obsidian Glass Door", "doors_obsidian_glass.png", kGlassDoorGroups,
       {"doors_obsidian_glass_b.png", "doors_obsidian_glass_side.png"},
       {"doors_obsidian_glass_a.png", "doors_obsidian_glass_side.png"}, false, &D::node_sound_glass_defaults, true,
       "default:obsidian_glass"},
  };
  for (const StockDoor& s : stock) {
    // A fresh record for each row, because register_door writes defaults and an extra group into
    // the one it gets.
    DoorDef def;
    def.description = s.description;
    def.inventory_image = s.image;
    def.groups = s.groups;
    def.tiles_bottom = {s.tiles_bottom[0], s.tiles_bottom[1]};
    def.tiles_top = {s.tiles_top[0], s.tiles_top[1]};
    def.only_placer_can_open = s.locked;
    def.sounds = sound_set(d, s.sounds);
    def.sunlight = s.sunlight;
    t.register_door(s.name, def);

    engine::CraftDef recipe;
    recipe.output = s.name;
    // Three rows of two, so six of the ingredient make one door.
    recipe.recipe = {{s.ingredient, s.ingredient}, {s.ingredient, s.ingredient}, {s.ingredient, s.ingredient}};
    api.register_craft(std::move(recipe));
  }

  TrapdoorDef trapdoor;
  trapdoor.description = "Trapdoor";
  trapdoor.inventory_image = trapdoor.wield_image = trapdoor.tile_front = "doors_trapdoor.png";
  trapdoor.tile_side = "doors_trapdoor_side.png";
  trapdoor.groups = {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}, {"door", 1}};
  trapdoor.sounds = sound_set(d, &D::node_sound_wood_defaults);
  // Set here because the header promises defaults for a door's unset sounds but names none for a
  // trapdoor's.
  trapdoor.sound_open = kDoorOpenSound;
  trapdoor.sound_close = kDoorCloseSound;
  t.register_trapdoor("doors:trapdoor", trapdoor);

  engine::CraftDef recipe;
  recipe.output = "doors:trapdoor 2";
  // Six wood in two full rows make two trapdoors; the third row is spelled out as empty.
  recipe.recipe = {{"group:wood", "group:wood", "group:wood"}, {"group:wood", "group:wood", "group:wood"}, {"", "", ""}};
  api.register_craft(std::move(recipe));
}

}  // namespace doors
