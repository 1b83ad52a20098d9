#pragma once
// The armor package `tarvick`: its settings, the table `armor` with its replaceable operations,
// and the tables of the optional packages it reads.
//
// Settings are global values (kept in the table store as "armor_settings"); "armor.conf" in the
// package folder and then in the world folder may reassign them. Those files are read as typed
// assignments: only the ARMOR_* names below (with their types) and ARMOR_MATERIALS.<key> =
// "text" | nil are taken; anything else is a warning and is skipped; nothing is ever run.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/defs.h"
#include "engine/core/assign.h"
#include "engine/map/inventory.h"

namespace engine {
class Api;
}

namespace tarvick {

struct ArmorSettings {
  double ARMOR_INIT_DELAY = 1;
  int ARMOR_INIT_TIMES = 1;
  double ARMOR_BONES_DELAY = 1;
  double ARMOR_UPDATE_TIME = 1;
  bool ARMOR_DROP = false;  // true when the bones package is installed
  bool ARMOR_DESTROY = false;
  double ARMOR_LEVEL_MULTIPLIER = 1;
  double ARMOR_HEAL_MULTIPLIER = 1;
  // Material key -> craft ingredient, in order.
  std::vector<std::pair<std::string, std::string>> ARMOR_MATERIALS;
};

// The default materials, in table order (mithril is dropped without the extra-ores package).
std::vector<std::pair<std::string, std::string>> default_materials();

// Applies one configuration file's text to `s`; every skipped line is logged as a warning with
// file and line. Returns the warnings.
std::vector<std::string> apply_armor_conf(ArmorSettings& s, std::string_view text, const std::string& file);
std::vector<std::string> apply_armor_conf(ArmorSettings& s, const engine::AssignmentFile& parsed,
                                          const std::string& file);

struct TextureRecord {
  std::string skin, armor, wielditem, preview;
};

struct ArmorRecord {
  double state = 0;
  int count = 0;
  double level = 0, heal = 0;
  double jump = 1, speed = 1, gravity = 1;
};

// What get_valid_player hands back.
struct ValidPlayer {
  std::string name;
  engine::Inventory* inventory = nullptr;
  engine::Inventory* armor_inventory = nullptr;  // the detached "<name>_armor"
  engine::Vec3 pos;
};

struct Armor {
  std::map<std::string, int> player_hp;
  std::vector<std::string> elements{"head", "torso", "legs", "feet"};
  std::vector<std::string> physics{"jump", "speed", "gravity"};
  std::string formspec;
  std::map<std::string, TextureRecord> textures;
  std::string default_skin = "character";
  std::string version = "0.4.3";
  std::map<std::string, ArmorRecord> def;

  // Called with the table first; callers always go through these members, so a wrapper put in
  // their place runs.
  std::function<void(Armor&, engine::ObjectPtr player)> set_player_armor, update_player_visuals, update_armor,
      update_inventory;
  std::function<std::string(Armor&, const std::string& name)> get_player_skin, get_armor_formspec;
  std::function<std::optional<std::string>(Armor&, const std::string& name)> get_preview;
  std::function<std::optional<ValidPlayer>(Armor&, engine::ObjectPtr player, const std::string& context)>
      get_valid_player;
  // Throws one stack; null when no entity was created. Defined only with the death handling.
  std::function<engine::ObjectPtr(engine::Vec3 pos, engine::ItemStack stack)> drop_armor;
};

// The material of a piece: in the name after the colon, the text after the last underscore that
// has a character before and after it; nothing when there is none.
std::optional<std::string> material_of(std::string_view item_name);

// Tables of the optional packages, as far as the armor reads them.
struct Tessaly {
  std::function<void(const std::string& name, const std::string& image)> register_button;
  std::function<void(const std::string& name, std::function<std::string(engine::ObjectPtr)> get_formspec)>
      register_page;
  std::map<std::string, std::string> current_page;
  std::function<void(engine::ObjectPtr player, const std::string& page)> set_inventory_formspec;
};
struct SkinType {
  int MODEL = 1;
};
// "skins" (the packages skins and brannow).
struct SkinTable {
  std::map<std::string, std::string> skins;
  std::function<int(const std::string& skin)> get_type;
  SkinType type;
};
struct Vorrel {
  std::map<std::string, std::string> vorrel;
  std::function<int(const std::string& skin)> get_type;
  SkinType type;
};
struct Wardrobe {
  std::map<std::string, std::string> playerSkins;
};

// The armor module; the entry script runs it first.
void load_armor(engine::Api& api);
void load(engine::Api& api);

}  // namespace tarvick
