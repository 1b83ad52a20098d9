#pragma once
// The base package: its global table `default` and its load function.
#include <functional>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/defs.h"

namespace engine {
class Api;
}

namespace default_ {

// A tree grower: grows one tree at a sapling position. It may move the position it is given
// (to the trunk's top), so a caller that needs it afterwards passes a copy.
using TreeGrower = std::function<void(engine::Pos& pos, bool is_apple)>;
using SimpleGrower = std::function<void(engine::Pos& pos)>;
using SoundFn = std::function<engine::SoundSet(engine::SoundSet partial)>;

// A biome as a row of a table (the base package's and the biome pack's): its surface, their
// depths, its height range and its climate point.
struct BiomeRow {
  const char* name;
  const char* top;
  int depth_top;
  const char* filler;
  int depth_filler;
  int y_min, y_max;
  double heat, humidity;
};

// A player model: default animation speed (frames per second), default textures, visual size
// and named frame ranges, registered by model file name.
struct FrameRange {
  int x = 0, y = 0;  // first and last frame
};
struct ModelDef {
  std::optional<double> animation_speed;
  std::vector<std::string> textures;
  std::optional<std::array<double, 2>> visual_size;
  std::map<std::string, FrameRange> animations;
};
// What player_get_animation reports; each part may be absent.
struct PlayerAnimationState {
  std::optional<std::string> model;
  std::optional<std::vector<std::string>> textures;
  std::optional<std::string> animation;
};

struct Default {
  int LIGHT_MAX = 14;
  std::string gui_bg, gui_bg_img, gui_slots;
  std::function<std::string(double x, double y)> get_hotbar_bg;
  std::string gui_survival_form;

  // Shared base functions: sound sets (a partial set's entries win), the leaves' after-place
  // callback, the column dig-up callback.
  SoundFn node_sound_defaults, node_sound_stone_defaults, node_sound_dirt_defaults, node_sound_sand_defaults,
      node_sound_wood_defaults, node_sound_leaves_defaults, node_sound_glass_defaults;
  std::function<bool(engine::Pos, engine::ObjectPtr, const engine::ItemStack&, const engine::PointedThing&)>
      after_place_leaves;
  std::function<void(engine::Pos, engine::Node, engine::ObjectPtr digger)> dig_up;

  // Terrain registration for the engine's own generators.
  std::function<void()> register_ores, register_biomes, register_decorations, register_v6_decorations;
  // Rainbow-cat structures and the scripted ore scatter.
  std::function<void(engine::Pos minp, engine::Pos maxp, int64_t seed)> generate_rainbowcats;
  std::function<void(engine::Pos pos, int facedir, int length)> make_rainbowcat;
  // chunks_per_volume: ore cubes per node of volume, a fraction.
  std::function<void(const std::string& ore, const std::string& wherein, engine::Pos minp, engine::Pos maxp,
                     int64_t seed, double chunks_per_volume, int chunk_size, int ore_per_chunk, int height_min,
                     int height_max)>
      generate_ore;

  // Tree growers; a package loaded later may replace them (the later assignment holds).
  TreeGrower grow_tree;
  SimpleGrower grow_jungle_tree, grow_pine_tree;
  // Further growers by name (grow_new_*, grow_mangrove_tree, ...).
  std::map<std::string, SimpleGrower> growers;

  // Form entries that other packages replace. The active furnace's form may act on the furnace
  // at pos; percent (0 to 100) is how much of the fuel has burnt.
  std::function<std::string(engine::Pos pos, int percent)> get_furnace_active_formspec;
  std::string furnace_inactive_formspec;
  std::string chest_formspec;
  std::function<std::string(engine::Pos pos)> get_locked_chest_formspec;

  // Player-model functions (supplied by the player-model script; a later package may replace them).
  std::map<std::string, ModelDef> registered_player_models;
  std::map<std::string, bool> player_attached;  // player name -> held attached by a package
  std::function<void(const std::string& model, ModelDef def)> player_register_model;
  std::function<void(engine::ObjectPtr player, const std::string& model)> player_set_model;
  std::function<void(engine::ObjectPtr player, const std::vector<std::string>& textures)> player_set_textures;
  std::function<void(engine::ObjectPtr player, const std::string& anim, std::optional<double> speed)>
      player_set_animation;
  std::function<PlayerAnimationState(engine::ObjectPtr player)> player_get_animation;
};

// Reach into the per-player state behind the installed functions, for the package that drives
// them: forget all of a player's entries, or only the running animation's name.
struct PlayerModelHooks {
  std::function<void(const std::string& name)> forget, forget_animation;
};
// Installs the player-model functions into `d`, with a fresh per-player state; the registry
// itself is the table's and is left as it is.
PlayerModelHooks install_player_model(Default& d);

// The shared form pieces. The survival barrel and the fire package assign the same texts again.
inline constexpr const char* kGuiBg = "bgcolor[#080808BB;true]";
inline constexpr const char* kGuiBgImg = "background[5,5;1,1;gui_formbg.png;true]";
inline constexpr const char* kGuiSlots = "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]";
std::string hotbar_bg(double x, double y);

void load(engine::Api& api);

// The scripts the start-up runs, in order (each in its own source file).
void load_functions(engine::Api& api, Default& d);   // sound sets, leaves callback, dig-up
void load_nodes(engine::Api& api, Default& d);       // the block catalogue
void load_furnace(engine::Api& api, Default& d);
void load_tools(engine::Api& api, Default& d);
void load_craftitems(engine::Api& api, Default& d);
void load_crafting(engine::Api& api, Default& d);    // the recipe table
void load_mapgen(engine::Api& api, Default& d);      // terrain registration, rainbow cats
void load_player(engine::Api& api, Default& d);
void load_trees(engine::Api& api, Default& d);
void load_aliases(engine::Api& api, Default& d);
void load_legacy(engine::Api& api, Default& d);

}  // namespace default_
