#pragma once
// A player: name, position, look, controls, health and breath, physics factors, inventory lists,
// hotbar, forms, model and appearance, armor groups, attachment. Handles stay valid objects after
// the player left, but valid() is false and changes through them do nothing.
#include <map>
#include <string>
#include <vector>

#include "engine/content/object.h"
#include "engine/map/inventory.h"

namespace engine {

struct PlayerControls {
  bool up = false, down = false, left = false, right = false, jump = false, aux1 = false, sneak = false,
       dig = false, place = false;
};

struct PhysicsOverride {
  double speed = 1, jump = 1, gravity = 1;
};

struct Animation {
  int start = 0, end = 0;
  double speed = 0, blend = 0;
  bool operator==(const Animation&) const = default;
};

struct PlayerAppearance {
  std::string visual = "mesh";  // "mesh" or "upright_sprite"
  std::string mesh;
  std::vector<std::string> textures;
  std::array<double, 3> visual_size{1, 1, 1};
};

class Player : public Object {
 public:
  explicit Player(std::string name, const Registry* reg);
  bool is_player() const override { return true; }
  std::string get_player_name() const override { return name_; }
  const std::string& name() const { return name_; }

  // Look: pitch and yaw in radians. yaw 0 looks toward +z; the horizontal look direction is
  // (-sin yaw, 0, cos yaw); pitch > 0 looks down. look_dir() is the unit look direction.
  double pitch = 0, yaw = 0;
  Vec3 look_dir() const;
  // The yaw an entity turned by it takes to face the player's look: the angle a with
  // (cos a, 0, sin a) the horizontal look direction, that is yaw + pi/2.
  double look_yaw() const;
  PlayerControls controls;
  int hp = 20, hp_max = 20;  // set through Players::set_hp to have death reported
  // Health changes are whole points; the eat action keeps the fraction it could not apply
  // here, so that four changes of 0.25 heal one point.
  double hp_remainder = 0;
  int breath = 10, breath_max = 10;
  // The world's breath clock: time toward the next breath lost or regained, and toward the next
  // drowning hit once breath is out.
  double breath_timer = 0, drowning_timer = 0;
  PhysicsOverride physics;
  int wield_index = 0;  // slot of "main" held
  ItemStack wielded_item() const;
  bool set_wielded_item(ItemStack s);

  Inventory inventory;  // main (32), craft (3x3), craftpreview, craftresult
  std::string inventory_formspec;
  int hotbar_itemcount = 8;
  std::string hotbar_image, hotbar_selected_image;
  PlayerAppearance appearance;
  Animation animation;
  std::map<std::string, int> armor_groups{{"fleshy", 100}};
  // Armor groups are whole numbers: each value is rounded to the nearest.
  void set_armor_groups(const std::map<std::string, double>& groups);
  double last_punch_time = -1e9;  // game time of the last punch it took
  Vec3 eye_offset_first, eye_offset_third;
  std::map<std::string, Animation> local_animation;
  double local_animation_speed = 0;

  // Forms shown to this player, last first.
  struct ShownForm {
    std::string formname, formspec;
  };
  std::vector<ShownForm> shown_forms;
  // True from the join on which this world first saw the player.
  bool new_player = false;

 private:
  std::string name_;
};

using PlayerPtr = std::shared_ptr<Player>;

}  // namespace engine
