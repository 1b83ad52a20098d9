#pragma once
// The thirst package (a small stand-in): its global table `thirsty` keeps one water level per
// player and offers `drink`, which foods and drinks call.
#include <functional>
#include <map>
#include <string>

#include "engine/content/defs.h"

namespace engine {
class Api;
}

namespace thirsty {

struct Thirsty {
  // Water level by player name, within 0 .. the largest `max` a drink gave; absent is 0.
  std::map<std::string, double> level;
  // Adds `amount` (which may be 0 or negative) to the player's level, kept within 0 .. max.
  // Does nothing for an object that is not a player.
  std::function<void(engine::ObjectPtr player, double amount, double max)> drink;
};

void load(engine::Api& api);

}  // namespace thirsty
