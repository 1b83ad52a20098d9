#include "engine/content/damage.h"

#include <algorithm>
#include <cmath>

namespace engine {

int punch_damage(const ToolCaps& caps, const std::map<std::string, int>& armor_groups, double time_from_last_punch) {
  if (auto it = armor_groups.find("immortal"); it != armor_groups.end() && it->second > 0) return 0;
  double interval = caps.full_punch_interval;
  // A punch that comes before anything was punched, or an interval of 0, counts as full strength.
  double strength = (interval > 0 && std::isfinite(time_from_last_punch))
                        ? std::clamp(time_from_last_punch / interval, 0.0, 1.0)
                        : 1.0;
  double sum = 0;
  for (const auto& [group, damage] : caps.damage_groups) {
    auto a = armor_groups.find(group);
    if (a == armor_groups.end()) continue;
    sum += damage * (a->second / 100.0) * strength;
  }
  return static_cast<int>(std::lround(sum));
}

}  // namespace engine
