#pragma once
// World generation: registered ores, biomes and decorations, the generator kind, the chunk
// handler list, and the chunk pipeline that drives them.
//
// Chunks are 80^3 nodes (5^3 blocks) aligned at -32 + 80k. A chunk is generated in a buffer with a
// 16-node margin (112^3). The buffer starts as what the map holds ("ignore" where nothing has been
// generated), the selected generator kind fills it, the handlers run in list order, and every node
// that is not "ignore" is stored, so what a handler wrote into a not-yet-generated neighbour
// survives and a generated neighbour is never overwritten with "ignore".
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/map/voxel.h"
#include "engine/mapgen/noise.h"

namespace engine {

class Api;
struct Schematic;

struct OreDef {
  enum class Type { scatter, sheet, blob, puff, vein, stratum } type = Type::scatter;
  std::string ore;
  int ore_param2 = 0;
  std::vector<std::string> wherein;
  int clust_scarcity = 8 * 8 * 8;
  int clust_num_ores = 8;
  int clust_size = 3;
  int y_min = -31000, y_max = 31000;
  double noise_threshold = 0;
  std::optional<NoiseParams> noise_params;
  double random_factor = 1.0;
  std::vector<std::string> biomes;
};

struct BiomeDef {
  std::string name;
  std::string node_dust;
  std::string node_top;
  int depth_top = 0;
  std::string node_filler;
  int depth_filler = 0;
  std::string node_stone;
  std::string node_water_top;
  int depth_water_top = 0;
  std::string node_water;
  std::string node_river_water;
  std::string node_riverbed;
  int depth_riverbed = 0;
  int y_min = -31000, y_max = 31000;
  double heat_point = 50, humidity_point = 50;
};

struct DecorationDef {
  enum class Type { simple, schematic } type = Type::simple;
  std::string name;
  std::vector<std::string> place_on;
  int sidelen = 8;
  double fill_ratio = 0.02;
  std::optional<NoiseParams> noise_params;  // when set, replaces fill_ratio
  std::vector<std::string> biomes;          // empty: every biome
  int y_min = -31000, y_max = 31000;
  // simple
  std::vector<std::string> decoration;  // one picked at random per placement
  int height = 1, height_max = 0;       // column of height..height_max (0: height)
  std::vector<std::string> spawn_by;    // neighbour condition
  int num_spawn_by = -1;                // -1: none
  int param2 = 0;
  // schematic
  std::string schematic_path;
  std::shared_ptr<Schematic> schematic;
  bool place_center_x = false, place_center_y = false, place_center_z = false;
  bool force_placement = false;
  std::string rotation = "0";  // "0", "90", "180", "270" or "random"
  std::vector<std::pair<std::string, std::string>> replacements;
};

// What the terrain set-up event may change: the generator kind and its flags.
struct MapgenParams {
  std::string mg_name = "v7";
  uint64_t seed = 0;
  int chunksize = 5;
  std::vector<std::string> flags;  // "nolight", ...
  bool has_flag(const std::string& f) const;
};

class Mapgen {
 public:
  explicit Mapgen(Api& api);
  ~Mapgen();

  // Registration (while loading, and by packages later).
  void register_ore(OreDef def);
  void clear_ores();
  const std::vector<OreDef>& ores() const { return ores_; }
  void register_biome(BiomeDef def);
  void clear_biomes();
  const std::vector<BiomeDef>& biomes() const { return biomes_; }
  void register_decoration(DecorationDef def);
  void clear_decorations();
  const std::vector<DecorationDef>& decorations() const { return decorations_; }

  // Chunk handlers, called with (minp, maxp, chunk seed) in list order.
  using GeneratedHandler = std::function<void(Pos minp, Pos maxp, uint64_t seed)>;
  void register_on_generated(GeneratedHandler h, bool at_head = false);
  // The terrain set-up event: handlers may ask for another generator kind and flags.
  void register_on_mapgen_init(std::function<void(MapgenParams&)> h);
  // The generator kind of this world as map_meta.txt gives it (readable while loading).
  const MapgenParams& params() const { return params_; }

  // During a chunk handler: the chunk's buffer and the box it covers (chunk plus margin).
  VoxelManip* chunk_buffer();
  // Places every registered ore, in registration order, into the buffer between minp and maxp.
  void place_ores(VoxelManip& vm, Pos minp, Pos maxp, uint64_t seed);

  // Generates every chunk that touches the box and is not generated yet.
  void ensure_generated(Pos p1, Pos p2);
  bool is_generated(Pos chunkpos);
  static Pos chunk_of(Pos node, int chunksize = 5);
  static Pos chunk_min(Pos chunkpos, int chunksize = 5);

  void on_loaded();

 private:
  Api& api_;
  MapgenParams params_;
  std::vector<OreDef> ores_;
  std::vector<BiomeDef> biomes_;
  std::vector<DecorationDef> decorations_;
  std::vector<GeneratedHandler> handlers_;
  std::vector<std::function<void(MapgenParams&)>> init_handlers_;
  VoxelManip* current_ = nullptr;
};

}  // namespace engine
