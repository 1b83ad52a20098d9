#pragma once
// The damage one punch deals to a player or an entity.
#include <map>
#include <string>

#include "engine/content/defs.h"

namespace engine {

// Per damage group of the puncher's tool (or hand): damage x armor group / 100 x
// min(1, time since the target's last punch / the tool's full punch interval), summed and
// rounded to the nearest whole point. A target whose `immortal` armor group is set takes none;
// a group the target has no armor value for deals nothing.
int punch_damage(const ToolCaps& caps, const std::map<std::string, int>& armor_groups, double time_from_last_punch);

}  // namespace engine
