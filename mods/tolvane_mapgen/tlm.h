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
#include "mods/tolvane_mapgen/canvas.h"
#include "mods/tolvane_mapgen/noise_sets.h"
#include "mods/tolvane_mapgen/plant_registry.h"
#include "mods/tolvane_mapgen/queries.h"
#include "mods/tolvane_mapgen/settings_store.h"
#include "mods/tolvane_mapgen/versions.h"

namespace engine {
class Api;
}

namespace tlm {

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
// Whether the engine can sample the set everywhere on the map: finite fields and a finest octave
// whose lattice stays within exact whole numbers.
bool noise_in_range(const engine::NoiseParams& np);
// The set that `fields` describe; a field without a usable value (none, a spread not above 0, octaves
// outside 1..64) is taken from `fallback`. `taken` receives how many were; `out_of_range` the
// names of those that were there but unusable ("octaves", "spread x", ...).
engine::NoiseParams complete_noise(const NoiseFields& fields, const engine::NoiseParams& fallback,
                                   int* taken = nullptr, std::vector<std::string>* out_of_range = nullptr);

// The generator's parameters, fixed once the package has loaded.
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

// The optional outside stone hook, found in the table store under "grismoke_mapgen". It may
// change the buffer's blocks, not its size.
using StoneHook = std::function<void(std::span<engine::content_t> data, const engine::IndexArea& area,
                                     engine::Pos minp, engine::Pos maxp, uint64_t seed)>;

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

// While one lives, the lines Tlm::say prints on this thread are held and then written together,
// in order, when it ends: the lines of one chunk, whatever other chunks print meanwhile.
class ChunkLines {
 public:
  ChunkLines();
  ~ChunkLines();
  ChunkLines(const ChunkLines&) = delete;
  ChunkLines& operator=(const ChunkLines&) = delete;

 private:
  std::string lines_;
  std::string* outer_;
};

// The package's table: the small parts above under one name, with the generator's state.
struct Tlm : NoiseSets, SettingsStore, PlantRegistry, Queries {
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

  // The generator of the world's recorded version; empty while it is off.
  std::function<void(engine::Pos minp, engine::Pos maxp, uint64_t seed)> generate;
  std::function<bool(engine::PlayerPtr)> spawnplayer;

  // Jobs that run after a chunk's walk (tree roots); a job queued while they run runs too. Each
  // generation worker has its own queue.
  engine::PerWorker<std::vector<std::function<void()>>> after_mapgen;
  template <class F, class... Args>
  void register_after_mapgen(F f, Args... args) {
    after_mapgen.local().emplace_back([f = std::move(f), ... args = std::move(args)]() mutable { f(args...); });
  }
  void execute_after_mapgen();
  // The chunk each worker is generating, while it does (see Canvas::own).
  engine::PerWorker<std::optional<ChunkBox>> generating;

  // The valley's tree species and plants, in registration order.
  std::vector<TreeSpecies> treelist;
  std::vector<PlantSpecies> plantlist;
  // A copy of a registered block's definition, to change and register under a new name;
  // nothing when no block is registered under that name.
  std::optional<engine::NodeDef> clone_node(std::string_view name) const;

  Timings timings;
  Params params;
  double waterflow = 3;  // flowing range of river water

  // Fills a chunk's buffer and writes it out (ores, light, liquids); `generate` runs it on the
  // engine's buffer of the chunk being generated.
  void generate_in(engine::VoxelBuffer& vm, engine::Pos minp, engine::Pos maxp, uint64_t seed);

  // Tree builders, all of one form: the trunk's base, the canvas, the tree. Jungle and mangrove
  // trees queue their roots on `after_mapgen`: the canvas's array must outlive the next
  // execute_after_mapgen.
  using Builder = void(engine::Pos pos, const Canvas& canvas, const TreeParts& tree);
  Builder make_tree, make_apple_tree, make_banana_tree, make_birch_tree, make_cherry_blossom_tree, make_willow_tree,
      make_jungle_tree, make_mangrove_tree, make_fir_tree, make_pine_tree, make_ring_pine_tree;
  // A noise-shaped crown around `centre` (reals allowed) with the given semi-axes: leaves (or,
  // with chance `fruit_chance`, fruit) go into air and "ignore" only. The noise set's seed is
  // drawn anew for every blob.
  void make_leavesblob(engine::Vec3 centre, const Canvas& canvas, engine::content_t leaves, engine::Vec3 semi_axes,
                       engine::NoiseParams noise, double fruit_chance = 0,
                       engine::content_t fruit = engine::CONTENT_IGNORE);

  // Tree growers of the table (the tree_grower form without the apple flag): they read the box
  // around the sapling from the map, build and write it back. The sapling actions look them up
  // when they run.
  using Grower = std::function<void(engine::Pos& pos)>;
  Grower grow_banana_tree, grow_birch, grow_cherry_blossom_tree, grow_willow_tree, grow_fir_tree;

  // Versions 1.0 to 1.3: what sets the world's version apart; none in the later ones.
  std::optional<EarlyProfile> early;
  // Versions 2.0 and 2.1: the current generator with switches; none in the current version.
  std::optional<LaterProfile> later;
  // 2.0's leaves blobs take their box from the semi-axes rounded up and their noise from its
  // whole-number corner.
  bool whole_blob_box = false;
  // Block names that nothing registers, warned about once per run.
  std::set<std::string> missing_blocks;
};

void load(engine::Api& api);
// The timing statistics of this run (nothing before the first chunk or at log level 0).
void print_statistics(const Tlm& t);
// The table of this run, or null.
Tlm* find(engine::Api& api);

// The parts of the start-up, in the order it runs them (one source file each).
void load_settings(engine::Api& api, Tlm& t);   // the store, `define`, the version's generator
void load_noises(engine::Api& api, Tlm& t);     // noise sets, queue, timing lists, parameters, sheet ores
void load_generate(engine::Api& api, Tlm& t);   // the chunk generator
void load_stats(engine::Api& api, Tlm& t);      // statistics at shutdown
void load_trees(engine::Api& api, Tlm& t);      // tree growers and builders
void load_plant_table(engine::Api& api, Tlm& t);  // the ground plants and trees of new chunks
void load_plants(engine::Api& api, Tlm& t);     // plant registry and plant table
void load_functions(engine::Api& api, Tlm& t);  // climate and elevation queries
void load_spawn(engine::Api& api, Tlm& t);      // the spawn search
void load_early_queries(Tlm& t);                // versions 1.0 to 1.3: point query, elevation, spawn
void load_early_spawn(Tlm& t);
void load_later_queries(Tlm& t, int minor);     // versions 2.0, 2.1: climate and elevation queries, spawn
void install_later_growers(engine::Api& api, Tlm& t, int minor);
void load_nodes(engine::Api& api, Tlm& t);      // the valley's blocks

}  // namespace tlm
