#pragma once
// The bed package: its global table `beds` and its load function.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/content/defs.h"

namespace engine {
class Api;
}

namespace beds {

struct BedDef {
  std::string description;
  std::string inventory_image, wield_image;
  struct {
    std::vector<engine::Tile> bottom, top;
  } tiles;
  struct {
    std::vector<engine::Box> bottom, top;
  } nodebox;
  std::vector<engine::Box> selectionbox;  // of the lower block
  std::vector<std::vector<std::string>> recipe;
};

struct Beds {
  // Registers `name`_bottom and `name`_top, the alias `name` and the recipe.
  std::function<void(const std::string& name, const BedDef& def)> register_bed;
  // The sleeping logic, given the lower block's position and the player who right-clicked it.
  std::function<void(engine::Pos pos, engine::ObjectPtr player)> on_rightclick;
  // Players lying in a bed, by name, with the position the bed was clicked at. At night a click
  // lies down, the next gets up; dying, respawning and leaving get up too, and when every
  // connected player lies the time jumps to the morning and all get up.
  std::map<std::string, engine::Pos> sleeping;
};

void load(engine::Api& api);

// Parts of the load function, each in its own source file.
void register_bed(engine::Api& api, const std::string& name, const BedDef& def);
void load_sleeping(engine::Api& api, Beds& beds);
void load_beds(engine::Api& api, Beds& beds);

}  // namespace beds
