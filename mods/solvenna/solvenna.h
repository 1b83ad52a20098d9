#pragma once
// The biome pack: its table `solvenna`, the global `gate_rightclick`, and the scripts its start-up
// runs in order (one source file each).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/defs.h"
#include "engine/map/area_search.h"
#include "engine/mapgen/schematic_cache.h"

namespace engine {
class Api;
}

namespace solvenna {

struct Solvenna {
  // 0 draws the leaves as plants, anything else as see-through cubes.
  int leaftype = 1;
  // The biome switches in registration order; a biome is registered only while its switch is 1.
  std::vector<std::pair<std::string, int>> biome_switches{
      {"bamboo", 1},    {"mesa", 1},      {"alpine", 1},     {"healing", 1}, {"snowy", 1},    {"frost", 1},
      {"grassy", 1},    {"caves", 1},     {"grayness", 1},   {"grassytwo", 1}, {"prairie", 1}, {"jumble", 1},
      {"junglee", 1},   {"desert", 1},    {"grove", 1},      {"mushroom", 1}, {"desertstone", 1},
      {"quicksand", 1}, {"lake", 1},      {"plains", 1},     {"fiery", 1},   {"sandclay", 1}};
  // A switch by name; an unknown name reads 0 and cannot be set.
  int biome_switch(const std::string& name) const;
  bool set_biome_switch(const std::string& name, int value);

  // Registers `solvenna:<type>_moss` and its recipe (dirt beside the recipe item).
  std::function<void(const std::string& type, const std::string& description, const std::string& texture,
                     const std::string& recipe_item)>
      add_moss;
  // Registers a sapling block unless the name is registered already.
  std::function<void(const std::string& name, const std::string& description, const std::string& image)>
      register_sapling;
  // Grows the named schematic with its corner at pos - (x offset, 0, z offset).
  std::function<void(engine::Pos pos, int offset_x, int offset_z, const std::string& schematic)> place_tree;

  // The pack's schematic files, each read once and shared by the saplings, the decorations and
  // the palm handler; `schematic_dir` is the pack folder's "schematics".
  std::string schematic_dir;
  std::shared_ptr<engine::SchematicCache> schematics = std::make_shared<engine::SchematicCache>();
  // The named file (a name of [a-z0-9_] only), or null when the name is refused or it cannot be read.
  std::shared_ptr<engine::Schematic> schematic(engine::Api& api, const std::string& name);

  // What the chunk handlers search for.
  engine::NodeFilter water_source{{"default:water_source"}}, coal{{"default:stone_with_coal"}};
};

// The global right-click handler of every gate, kept in the table store as "gate_rightclick".
struct GateRightclick {
  std::function<void(engine::Pos pos, engine::Node node)> fn;
};

void load(engine::Api& api);

// The chunk handlers: glowing mushrooms on the air above the chunk's coal ore (registered by the
// extra script), and palms on beaches (registered by the generation script).
void cave_mushrooms(engine::Api& api, engine::Pos minp, engine::Pos maxp);
void palms(engine::Api& api, engine::Pos minp, engine::Pos maxp, uint64_t seed);

// The scripts, in the order the start-up runs them.
void load_plantlife(engine::Api& api, Solvenna& s);
void load_mushroom(engine::Api& api, Solvenna& s);
void load_onion(engine::Api& api, Solvenna& s);
void load_crystal(engine::Api& api, Solvenna& s);
void load_papyrus(engine::Api& api, Solvenna& s);
void load_flowers(engine::Api& api, Solvenna& s);
void load_water(engine::Api& api, Solvenna& s);
void load_dirt(engine::Api& api, Solvenna& s);
void load_leaves(engine::Api& api, Solvenna& s);
void load_wood(engine::Api& api, Solvenna& s);
void load_sapling(engine::Api& api, Solvenna& s);
void load_strawberry(engine::Api& api, Solvenna& s);
void load_fishing(engine::Api& api, Solvenna& s);
void load_extra(engine::Api& api, Solvenna& s);
void load_sealife(engine::Api& api, Solvenna& s);
void load_fences(engine::Api& api, Solvenna& s);
void load_gates(engine::Api& api, Solvenna& s);
void load_stairs(engine::Api& api, Solvenna& s);
void load_mapgen_v7n(engine::Api& api, Solvenna& s);

}  // namespace solvenna
