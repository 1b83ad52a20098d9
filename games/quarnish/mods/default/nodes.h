#pragma once
// Inside the base package: the row form of the block catalogue and the helpers its callbacks
// share. Other packages use default.h.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/defs.h"
#include "engine/core/random.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {

enum class Sound { none, plain, stone, dirt, sand, wood, leaves, glass };
enum class Ground { unset, yes, no };
// Shapes shared by several rows; what one block alone has goes into its `special`.
enum class Shape {
  cube,
  trunk,    // facing set by the rotating placement
  leaves,   // drop: `drop` one time in 20, else itself
  sapling,
  herb,     // low waving plant: dry shrub, jungle grass, grass stages
};

struct Row {
  const char* name;
  const char* description;
  std::vector<engine::Tile> tiles;
  engine::Groups groups;
  const char* drop = nullptr;  // nullptr: itself
  Sound sound = Sound::plain;
  engine::SoundSet partial_sound = {};
  Ground ground = Ground::unset;
  Shape shape = Shape::cube;
  int light = 0;  // a light source also lets light pass
  std::function<void(engine::NodeDef&, engine::Api&, Default&)> special = {};
};

// Registers the rows in order.
void register_rows(engine::Api& api, Default& d, std::span<const Row> rows);
engine::SoundSet sounds_of(const Default& d, Sound s, const engine::SoundSet& partial = {});

// The four parts of the catalogue, in the order they register.
void register_terrain_nodes(engine::Api& api, Default& d);
void register_liquids_and_torch(engine::Api& api, Default& d);
void register_storage_nodes(engine::Api& api, Default& d);
void register_building_nodes(engine::Api& api, Default& d);

// Property groups several blocks share.
void facing_simple(engine::NodeDef& def);  // one of 24 facings, with the legacy simple-facing flag
void wall_mounted(engine::NodeDef& def, const std::string& image);  // mounted on the side placed against
// A constructor that fills the new block's metadata.
std::function<void(engine::Pos)> meta_constructor(engine::Api& api, std::function<void(engine::NodeMeta&)> fill);

// Sets a node again with param2 = 1: the mark of fruit and leaves a player placed.
void set_player_placed_mark(engine::Api& api, engine::Pos pos, engine::content_t id);

// Grass stage placement: draws a stage 1..5, places one item of it through `place` (which
// returns the stack left of that one item), and returns the stack for the hand.
engine::ItemStack place_grass_stage(const engine::ItemStack& held, engine::Random& rnd,
                                    const std::function<engine::ItemStack(engine::ItemStack)>& place);

// Forms of the storage blocks, from the pieces given.
std::string chest_form(const Default& d);
std::string locked_chest_form(const Default& d, engine::Pos pos);
std::string bookshelf_form(const Default& d);

// Sign text as kept and logged: control characters dropped, at most kSignTextMax bytes, cut
// on a character boundary.
inline constexpr size_t kSignTextMax = 512;
std::string clean_sign_text(std::string_view text);


}  // namespace default_
