#pragma once
// The door package: its global table `doors` and its load function.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/defs.h"

namespace engine {
class Api;
}

namespace doors {

// What register_door makes a door of. Unset boxes and sounds get the defaults below.
struct DoorDef {
  std::string description;
  std::string inventory_image;
  engine::Groups groups;
  std::vector<std::string> tiles_bottom;  // front image, side image of the lower half
  std::vector<std::string> tiles_top;     // front image, side image of the upper half
  std::optional<std::vector<engine::Box>> node_box_bottom, node_box_top;
  std::optional<std::vector<engine::Box>> selection_box_bottom, selection_box_top;
  std::optional<std::string> sound_close_door, sound_open_door;
  bool only_placer_can_open = false;
  engine::SoundSet sounds;
  bool sunlight = false;
};

// A plate 1.5/16 thick on the -z side of the block.
inline const engine::Box kDoorBox{-0.5, -0.5, -0.5, 0.5, 0.5, -0.5 + 1.5 / 16};
inline constexpr const char* kDoorOpenSound = "doors_door_open";
inline constexpr const char* kDoorCloseSound = "doors_door_close";

struct TrapdoorDef {
  std::string description;
  std::string inventory_image, wield_image;
  engine::Groups groups;
  engine::SoundSet sounds;
  std::string tile_front, tile_side;
  std::optional<std::string> sound_open, sound_close;
};

struct Doors {
  // Registers the door item `name` and its four halves. Fills the record's unset boxes and
  // sounds and adds not_in_creative_inventory to its groups, as the halves get them.
  std::function<void(const std::string& name, DoorDef& def)> register_door;
  // Registers the closed form `name` and the open form `name`_open.
  std::function<void(const std::string& name, const TrapdoorDef& def)> register_trapdoor;
};

void load(engine::Api& api);

// Parts of the load function, each in its own source file.
void register_door(engine::Api& api, const std::string& name, DoorDef& def);
void register_trapdoor(engine::Api& api, const std::string& name, const TrapdoorDef& def);

}  // namespace doors
