#pragma once
// What the runtime parts (players, entities, the world) take from the engine layers below them.
// They are handed these references, never the package interface: the world, which drives the
// others, lends them its clock and its item drops through the two functions.
#include <functional>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/pos.h"
#include "engine/core/settings.h"
#include "engine/content/itemstack.h"
#include "engine/map/map.h"
#include "engine/mapgen/mapgen.h"

namespace engine {

struct Services {
  Registry& registry;
  CraftRegistry& craft;
  Map& map;
  Mapgen& mapgen;
  Settings& settings;
  const std::string& world_path;
  std::function<std::string()> current_package;  // the package loading now, or ""
  std::function<double()> game_time;             // the world's clock
  std::function<void(Vec3, ItemStack)> drop_item;  // an item dropped into the world at a position
};

}  // namespace engine
