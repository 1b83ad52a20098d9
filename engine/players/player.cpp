/*
 * Sets up the inventory lists that wielding and crafting use, turns yaw and pitch into look
 * directions, and guards the setters with valid_.
 */
#include "engine/players/player.h"

#include <cmath>

namespace engine {

Player::Player(std::string name, const Registry* reg) : inventory(reg), name_(std::move(name)) {
  inventory.set_size("main", 32);
  inventory.set_size("craft", 9);
  inventory.set_width("craft", 3);
  inventory.set_size("craftpreview", 1);
  inventory.set_size("craftresult", 1);
}

Vec3 Player::look_dir() const {
  // With yaw and pitch 0 this gives (0, 0, 1); pitch pi/2 gives straight down.
  return {-std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

double Player::look_yaw() const { return yaw + 1.5707963267948966; }

void Player::set_armor_groups(const std::map<std::string, double>& groups) {
  if (!valid_) return;
  // Replaces the whole set, so groups not named are gone; 2.5 rounds to 3.
  armor_groups.clear();
  for (const auto& [name, value] : groups) armor_groups[name] = (int)std::lround(value);
}

ItemStack Player::wielded_item() const { return inventory.get_stack("main", wield_index); }

bool Player::set_wielded_item(ItemStack s) {
  if (!valid_) return false;
  return inventory.set_stack("main", wield_index, std::move(s));
}

}  // namespace engine
