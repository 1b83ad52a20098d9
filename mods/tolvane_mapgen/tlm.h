#pragma once
// The valley generator's table `tlm`, kept in the table store under "tlm", and its load function.
//
// Positions: a two-dimensional position (x, y) names the column at world x and world z = y; a
// three-dimensional one is an engine::Vec3.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/pos.h"
#include "engine/core/worker.h"
#include "engine/core/settings.h"
#include "engine/map/voxel.h"
#include "engine/mapgen/noise.h"
#include "engine/players/player.h"

namespace engine {
class Api;
}

namespace tlm {

struct Pos2d {
  double x = 0, y = 0;  // y is the world's z
  bool operator==(const Pos2d&) const = default;
};

// What pos2d and pos3d accept: a number, a two- or a three-dimensional position.
using PosArg = std::variant<double, Pos2d, engine::Vec3>;
Pos2d pos2d(const PosArg& p);
engine::Vec3 pos3d(const PosArg& p, double height = 0);
// Seconds as milliseconds with at most three decimals: 0.0123456 -> "12.346 ms".
std::string displaytime(double seconds);

// Noise sets as text: "offset, scale, (sx,sy,sz), seed, octaves, persistence, lacunarity".
// string_to_noise gives the first nine numbers found (a field without a number has none).
using NoiseFields = std::array<std::optional<double>, 9>;
std::string noise_to_string(const engine::NoiseParams& np);
NoiseFields string_to_noise(std::string_view text);
// The set that `fields` describe; a field without a usable value (none, a spread not above 0, octaves
// outside 1..64) is taken from `fallback`. `taken` receives how many were.
// The built-in noise set i (1 to 20).
const engine::NoiseParams& builtin_noise(int i);
engine::NoiseParams complete_noise(const NoiseFields& fields, const engine::NoiseParams& fallback,
                                   int* taken = nullptr);

// The generator's parameters, fixed once the generator script has loaded.
struct Params {
  double river_depth = 4;   // river_depth + 1
  double river_size = 0.05;  // river_size / 100
  double caves_size = 0.07;  // caves_size / 100
  double lava_depth = 2000;
  double lava_max_height = -1;
  double altitude_chill = 90;
  bool caves = true, simple_caves = false, cave_stuff = false;
  double dirt_reduction = 0;  // sqrt(average_stone_level) / (offset of noise 7 - 0.5)
  double snow_threshold = 0;  // offset of noise 17 * 0.5 ^ (average_snow_level / altitude_chill)
  double dry_threshold = 0.6;
  double player_max_distance = 450;
  double clay_threshold = 1, silt_threshold = 1, sand_threshold = 0.75, dirt_threshold = 0.5;
  double water_level = 1;
  bool river_water = true, ores = true, stone_ores = true;
  bool leaves_colors = true, plants = true, trees = true;
};

// Durations in seconds, one per generated chunk.
struct Timings {
  std::vector<double> preparation, noises, collecting, writing, total;
};

struct Elevation {
  double level = 0;    // the first open level above the ground
  bool river = false;  // a river column: the level is its base ground rounded up
};

using NoisePos = std::variant<Pos2d, engine::Vec3>;

// The optional outside stone hook, found in the table store under "grismoke_mapgen". It may
// change the buffer's blocks, not its size.
using StoneHook = std::function<void(std::span<engine::content_t> data, const engine::IndexArea& area,
                                     engine::Pos minp, engine::Pos maxp, uint64_t seed)>;

// The noise values and climate of one soil surface node, handed to every plant's check and grow.
// v1 to v18 but v6, v8 to v12, v17, v19 and v20 are taken at the column; v6, v8 to v12, v19 and
// v20 at the surface node itself; v17 at the node above it. v2 is the river distance (never
// below 0 here), v3 noise 3 squared.
struct Conditions {
  double v1 = 0, v2 = 0, v3 = 0, v4 = 0, v5 = 0, v6 = 0, v7 = 0;
  double v8 = -1, v9 = -1, v10 = -1, v11 = -1, v12 = -1;  // -1 unless the four-noise caves are computed
  double v13 = 0, v14 = 0, v15 = 0, v16 = 0, v17 = 0, v18 = 0;
  std::optional<double> v19, v20;  // only with the simple caves
  double temp = 0;  // at the node above the surface
  double humidity = 0;
  double sea_water = 0, river_water = 0, water = 0;
  double thickness = 0;  // the dirt thickness, above 0 wherever a record is made
};

// What a plant record places. A name places one block. A list places one of its entries, chosen
// at random, stacked `n` high. Roles (trunk, leaves, fruit, roots, air, ignore ...; a role may hold
// a list of names) are for a grow function. The names become block ids at the first chunk.
struct PlantNodes {
  enum class Kind { name, list, roles };
  Kind kind = Kind::name;
  std::vector<std::string> names;  // name: one entry; list: the entries
  int n = 1;
  std::vector<std::pair<std::string, std::vector<std::string>>> roles;
  // Filled at the first chunk: ids[i] is the block of names[i], role_ids[i] those of roles[i].
  std::vector<engine::content_t> ids;
  std::vector<std::vector<engine::content_t>> role_ids;

  static PlantNodes one(std::string name);
  static PlantNodes list(std::vector<std::string> entries, int n = 1);
  static PlantNodes of_roles(std::vector<std::pair<std::string, std::vector<std::string>>> roles);
  // The block ids of a role (empty when there is no such role or before the first chunk), and
  // the first of them (ignore when there is none).
  std::span<const engine::content_t> role(std::string_view name) const;
  engine::content_t first(std::string_view name) const;
};

// One ground plant or tree that the chunk generator may place on a soil surface. Among the nodes
// that reach a record and that its check accepts, the share `cover` ends the walk there and the
// share `density` (at most `cover`) gets the plant.
struct PlantDef {
  PlantNodes nodes;
  double cover = 0;
  double density = 0;
  // Only the whole part counts; registration makes it floor(priority) + 1 / n, n being the
  // record's place in the registry.
  double priority = 0;
  // Given the conditions of the soil node and the position of the node above it.
  std::function<bool(const Conditions&, engine::Pos)> check;
  // Places the plant itself instead of the plain placement: the converted nodes, the position
  // and buffer index of the node above the soil, the chunk's buffer and index area.
  using Grow = std::function<void(const PlantNodes& nodes, engine::Pos pos, std::span<engine::content_t> data,
                                  const engine::IndexArea& area, int64_t index, const Conditions& c)>;
  Grow grow;
};

// One tree species of `treelist`: trunk, planks, sapling, leaves and maybe a fruit.
struct TreeSpecies {
  std::string name, desc;
  std::string leaf, leaf_desc, leaf_tile;  // leaves block tolvane_mapgen:<name>_<leaf>, image tlm_<leaf_tile>.png
  std::string fruit, fruit_desc;           // empty: no fruit
  int drop_rarity = 20;                    // the sapling one leaves dig in drop_rarity
  engine::Box selbox;                      // the fruit's selection box
  int health = 0;                          // what eating the fruit gives
  double trunk_dia = 1;                    // 1: a full cube
};

// One plant of `plantlist`.
enum class PlantGroups { plantnodye, flowernodye, flowerpinkdye, flowerwhitedye };
struct PlantSpecies {
  std::string name, description;
  int waving = 0;
  bool sunlight_propagates = false;
  PlantGroups groups = PlantGroups::plantnodye;
  engine::Box selection_box;
};

struct Tlm {
  explicit Tlm(engine::Api& api);
  engine::Api* api;

  std::string version = "2.3";
  std::string path;
  double loglevel = 0;
  // One line to standard output, after the tag, when the log level reaches `level`.
  void say(double level, std::string_view line) const;

  // First-chunk hooks: gone after the first chunk of a run (register then answers false).
  std::optional<std::vector<std::function<void()>>> registered_on_first_mapgen{std::in_place};
  bool register_on_first_mapgen(std::function<void()> f);
  void run_first_mapgen_hooks();

  // The per-world store on <world>/tlm.conf. `define` looks a key up in the store, then in the
  // engine setting tlm_<key>, then takes the default, and records what it used.
  engine::Settings settings;
  bool settings_readable = true;  // false: the file could not be parsed and is left alone
  std::string define(std::string_view key, const std::string& def);
  std::string define(std::string_view key, const char* def) { return define(key, std::string(def)); }
  double define(std::string_view key, double def);
  double define(std::string_view key, int def) { return define(key, (double)def); }
  bool define(std::string_view key, bool def);
  engine::NoiseParams define(std::string_view key, const engine::NoiseParams& def);

  // The generator of the world's recorded version; empty while it is off.
  std::function<void(engine::Pos minp, engine::Pos maxp, uint64_t seed)> generate;
  std::function<bool(engine::PlayerPtr)> spawnplayer;

  // Noise sets 1 to 20 (noises[i - 1] is noise i) and their maps.
  std::vector<engine::NoiseParams> noises;
  uint64_t world_seed() const;
  std::span<const double> noisemap(int i, Pos2d origin, Pos2d size);
  std::span<const double> noisemap(int i, engine::Vec3 origin, engine::Pos size);

  // Jobs that run after a chunk's walk (tree roots); a job queued while they run runs too. Each
  // generation worker has its own queue.
  engine::PerWorker<std::vector<std::function<void()>>> after_mapgen;
  template <class F, class... Args>
  void register_after_mapgen(F f, Args... args) {
    after_mapgen.local().emplace_back([f = std::move(f), ... args = std::move(args)]() mutable { f(args...); });
  }
  void execute_after_mapgen();

  // The plant registry: registration order until the first chunk, then highest priority first.
  // register_plant answers false (with a warning) once the first chunk has sorted it.
  std::vector<PlantDef> registered_plants;
  bool plants_sorted = false;
  bool register_plant(PlantDef def);
  // Sorts the registry and turns its names into block ids; records naming a block that nothing
  // registers are dropped with a warning. Runs as a first-chunk hook.
  void sort_plants();
  // Chooses and places the plant (if any) of one soil surface; `pos` and `index` are those of
  // the node above the soil.
  void choose_generate_plant(const Conditions& c, engine::Pos pos, std::span<engine::content_t> data,
                             const engine::IndexArea& area, int64_t index);

  // The valley's tree species and plants, in registration order.
  std::vector<TreeSpecies> treelist;
  std::vector<PlantSpecies> plantlist;
  // A copy of a registered block's definition, to change and register under a new name;
  // nothing when no block is registered under that name.
  std::optional<engine::NodeDef> clone_node(std::string_view name) const;

  Timings timings;
  Params params;
  double waterflow = 3;  // flowing range of river water

  // Queries of the current version; empty in a world of another version.
  std::function<double(const NoisePos& p, int i)> get_noise;
  std::function<double(Pos2d)> get_humidity_raw;
  std::function<double(engine::Vec3)> get_humidity;
  std::function<bool(engine::Vec3)> test_dry;
  std::function<double(engine::Vec3)> get_temperature;
  std::function<bool(engine::Vec3)> test_snow;
  std::function<Elevation(Pos2d)> get_elevation;

  // Fills a chunk's buffer and writes it out (ores, light, liquids); `generate` runs it on the
  // engine's buffer of the chunk being generated.
  void generate_in(engine::VoxelBuffer& vm, engine::Pos minp, engine::Pos maxp, uint64_t seed);

  // Tree builders of the tree_builder form: the trunk's base, the buffer's block array and its
  // index area, the trunk's height, the crown's radius, then block ids; fruit (apple, banana) or
  // roots (mangrove) only where the builder takes them. Nodes outside the area or the array are
  // left out, so a buffer that holds only part of a tree gets that part and nothing elsewhere.
  // Jungle and mangrove trees queue their roots on `after_mapgen`: the buffer must outlive the
  // next execute_after_mapgen.
  using Blocks = std::span<engine::content_t>;
  void make_tree(engine::Pos pos, Blocks data, const engine::IndexArea& area, int height, double radius,
                 engine::content_t trunk, engine::content_t leaves, engine::content_t air, engine::content_t ignore);
  void make_apple_tree(engine::Pos pos, Blocks data, const engine::IndexArea& area, int height, double radius,
                       engine::content_t trunk, engine::content_t leaves, engine::content_t fruit,
                       engine::content_t air, engine::content_t ignore);
  void make_banana_tree(engine::Pos pos, Blocks data, const engine::IndexArea& area, int height, double radius,
                        engine::content_t trunk, engine::content_t leaves, engine::content_t fruit,
                        engine::content_t air, engine::content_t ignore);
  void make_birch_tree(engine::Pos pos, Blocks data, const engine::IndexArea& area, int height, double radius,
                       engine::content_t trunk, engine::content_t leaves, engine::content_t air,
                       engine::content_t ignore);
  void make_cherry_blossom_tree(engine::Pos pos, Blocks data, const engine::IndexArea& area, int height,
                                double radius, engine::content_t trunk, engine::content_t leaves,
                                engine::content_t air, engine::content_t ignore);
  void make_willow_tree(engine::Pos pos, Blocks data, const engine::IndexArea& area, int height, double radius,
                        engine::content_t trunk, engine::content_t leaves, engine::content_t air,
                        engine::content_t ignore);
  void make_jungle_tree(engine::Pos pos, Blocks data, const engine::IndexArea& area, int height, double radius,
                        engine::content_t trunk, engine::content_t leaves, engine::content_t air,
                        engine::content_t ignore);
  void make_mangrove_tree(engine::Pos pos, Blocks data, const engine::IndexArea& area, int height, double radius,
                          engine::content_t trunk, engine::content_t leaves, engine::content_t roots,
                          engine::content_t air, engine::content_t ignore);
  void make_fir_tree(engine::Pos pos, Blocks data, const engine::IndexArea& area, int height, double radius,
                     engine::content_t trunk, engine::content_t leaves, engine::content_t air,
                     engine::content_t ignore);
  void make_pine_tree(engine::Pos pos, Blocks data, const engine::IndexArea& area, int height, double radius,
                      engine::content_t trunk, engine::content_t leaves, engine::content_t air,
                      engine::content_t ignore);
  // A noise-shaped crown around `centre` (reals allowed) with the given semi-axes: leaves (or,
  // with chance `fruit_chance`, fruit) go into air and "ignore" only. The noise set's seed is
  // drawn anew for every blob.
  void make_leavesblob(engine::Vec3 centre, Blocks data, const engine::IndexArea& area, engine::content_t leaves,
                       engine::content_t air, engine::content_t ignore, engine::Vec3 semi_axes,
                       engine::NoiseParams noise, double fruit_chance = 0,
                       engine::content_t fruit = engine::CONTENT_IGNORE);

  // Tree growers of the table (the tree_grower form without the apple flag): they read the box
  // around the sapling from the map, build and write it back. The sapling actions look them up
  // when they run.
  using Grower = std::function<void(engine::Pos& pos)>;
  Grower grow_banana_tree, grow_birch, grow_cherry_blossom_tree, grow_willow_tree, grow_fir_tree;

  // Block names that nothing registers, warned about once per run.
  std::set<std::string> missing_blocks;

 private:
  struct MapCache {
    int i = 0;
    engine::Pos size;
    bool three_d = false;
    std::unique_ptr<engine::NoiseMap> map;
  };
  engine::NoiseMap& map_for(int i, engine::Pos size, bool three_d);
  engine::PerWorker<std::vector<MapCache>> maps_;  // each generation worker has its own
};

void load(engine::Api& api);
// The timing statistics of this run (nothing before the first chunk or at log level 0).
void print_statistics(const Tlm& t);
// The table of this run, or null.
Tlm* find(engine::Api& api);

// The scripts of the start-up, in the order it runs them (one source file each).
void load_settings(engine::Api& api, Tlm& t);   // the store, `define`, the version's generator
void load_noises(engine::Api& api, Tlm& t);     // noise sets, queue, timing lists, parameters, sheet ores
void load_generate(engine::Api& api, Tlm& t);   // the chunk generator
void load_stats(engine::Api& api, Tlm& t);      // statistics at shutdown
void load_trees(engine::Api& api, Tlm& t);      // tree growers and builders
void load_plant_table(engine::Api& api, Tlm& t);  // the ground plants and trees of new chunks
void load_plants(engine::Api& api, Tlm& t);     // plant registry and plant table
void load_functions(engine::Api& api, Tlm& t);  // climate and elevation queries
void load_spawn(engine::Api& api, Tlm& t);      // the spawn search
void load_nodes(engine::Api& api, Tlm& t);      // the valley's blocks

}  // namespace tlm
