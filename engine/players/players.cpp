// Provisional: the runtime replaces this.
#include "engine/players/players.h"

#include <cmath>

#include "engine/api/api.h"

namespace engine {

bool valid_player_name(std::string_view name) {
  if (name.empty() || name.size() > 20) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

Player::Player(std::string name, const Registry* reg) : inventory(reg), name_(std::move(name)) {
  inventory.set_size("main", 32);
  inventory.set_size("craft", 9);
  inventory.set_width("craft", 3);
  inventory.set_size("craftpreview", 1);
  inventory.set_size("craftresult", 1);
}

Vec3 Player::look_dir() const {
  return {-std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

ItemStack Player::wielded_item() const { return inventory.get_stack("main", wield_index); }
bool Player::set_wielded_item(ItemStack s) {
  if (!valid_) return false;
  return inventory.set_stack("main", wield_index, std::move(s));
}

Players::Players(Api& api) : api_(api) {}
Players::~Players() = default;
void Players::on_loaded() {}
PlayerPtr Players::join(const std::string&) { return nullptr; }
void Players::leave(const std::string&) {}
void Players::die(const std::string&) {}
void Players::respawn(const std::string&) {}
PlayerPtr Players::get(const std::string&) const { return nullptr; }
std::vector<PlayerPtr> Players::connected() const { return {}; }
void Players::register_on_newplayer(std::function<void(PlayerPtr)>) {}
void Players::register_on_joinplayer(std::function<void(PlayerPtr)>) {}
void Players::register_on_leaveplayer(std::function<void(PlayerPtr)>) {}
void Players::register_on_dieplayer(std::function<void(PlayerPtr)>) {}
void Players::register_on_respawnplayer(std::function<bool(PlayerPtr)>) {}
void Players::register_on_player_receive_fields(std::function<void(PlayerPtr, const std::string&, const Fields&)>) {}
void Players::show_formspec(const std::string&, const std::string&, const std::string&) {}
void Players::receive_fields(const std::string&, const std::string&, const Fields&) {}
Inventory& Players::create_detached_inventory(const std::string&, DetachedCallbacks) {
  static Inventory dummy;
  return dummy;
}
Inventory* Players::detached_inventory(const std::string&) { return nullptr; }
Inventory* Players::inventory_at(const InvLocation&) { return nullptr; }
int Players::move_item(PlayerPtr, const InvLocation&, const std::string&, int, const InvLocation&, const std::string&,
                       int, int) {
  return 0;
}

}  // namespace engine
