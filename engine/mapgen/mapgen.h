#pragma once
// World generation: registered ores, biomes and decorations, the generator kind, the chunk
// handler list, and the chunk pipeline that drives them.
//
// Chunks are chunksize^3 blocks (80^3 nodes with the usual chunksize 5) aligned at
// -16 * (chunksize / 2) + side * k, that is at -32 + 80k. A chunk is generated in a buffer with a
// 16-node margin (112^3) whose index area is x fastest, then y, then z.
//
// The road of one chunk:
//   1. The buffer is read from the map: what the map holds, "ignore" where nothing is generated.
//   2. The generator kind fills the chunk's nodes that the map did not hold (so what a
//      neighbour's generation wrote into this chunk stays): shape, composition, caves, ores,
//      decorations (stages.h), then liquids and light (unless the kind was asked for "nolight"),
//      see finishers.h.
//   3. The result is stored: every node of the buffer that is not "ignore" and differs from the
//      map, so margin writes into not-yet-generated neighbours survive (their blocks are created
//      as not generated) and a generated neighbour is never overwritten with "ignore". The
//      chunk's blocks are marked generated now, before the handlers run, so that single-node
//      writes of handlers (Map::set_node) land in the map and a handler cannot start the same
//      chunk again. Light at the seams with generated neighbours is brought up to date and
//      liquids that may still flow go to the runtime flow.
//   4. The chunk handlers run in list order with (minp, maxp, chunk seed). chunk_buffer() gives
//      the chunk's buffer as the map holds it when the handler first asks (earlier handlers'
//      single-node writes and write-backs included). A handler that changes the buffer stores
//      it with write_buffer() (or VoxelBuffer::write_to_map); changes it does not store are
//      dropped.
//   5. A timing record is kept; beyond a cap of blocks in memory, the map stores its blocks and
//      drops the least recently used ones between chunks.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/map/voxel.h"
#include "engine/mapgen/noise.h"

namespace engine {

class Api;
struct Schematic;
struct GeneratorKind;
class Finishers;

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
  std::vector<std::string> flags;  // "nolight", "nocaves", "nodecorations"
  bool has_flag(const std::string& f) const;
};

// How long one chunk took, in milliseconds of wall time.
struct ChunkTiming {
  Pos chunk;            // chunk position (chunk units)
  Pos minp, maxp;       // its nodes
  double generate_ms = 0;  // the generator kind's stages, light and liquids
  double handlers_ms = 0;  // the chunk handlers
  double total_ms = 0;     // all of it, reading and storing included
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
  // A schematic decoration with a path and no schematic has its file loaded here; one that cannot
  // be read is kept and places nothing (the error is logged).
  void register_decoration(DecorationDef def);
  void clear_decorations();
  const std::vector<DecorationDef>& decorations() const { return decorations_; }

  // Chunk handlers, called with (minp, maxp, chunk seed) in list order.
  using GeneratedHandler = std::function<void(Pos minp, Pos maxp, uint64_t seed)>;
  void register_on_generated(GeneratedHandler h, bool at_head = false);
  // The terrain set-up event: handlers may ask for another generator kind and flags.
  void register_on_mapgen_init(std::function<void(MapgenParams&)> h);
  // The generator kind of this world as map_meta.txt gives it (readable while loading), and after
  // loading as the terrain set-up event left it.
  const MapgenParams& params() const { return params_; }

  // During a chunk handler: the chunk's buffer and the box it covers (chunk plus margin); null
  // outside generation. See step 4 above.
  VoxelBuffer* chunk_buffer();
  // Places every registered ore, in registration order, into the buffer between minp and maxp
  // (ores.h tells how).
  void place_ores(VoxelBuffer& vm, Pos minp, Pos maxp, uint64_t seed);
  // Stores a buffer as step 3 above does; returns the number of nodes written.
  int64_t write_buffer(const VoxelBuffer& vm);

  // Generates every chunk that touches the box and is not generated yet, x fastest, then y, then
  // z. `on_chunk` (may be empty) hears of each chunk as it is done, with its place in the count
  // and the count of chunks to generate. Returns the number generated.
  using ChunkDone = std::function<void(const ChunkTiming&, int done, int total)>;
  int ensure_generated(Pos p1, Pos p2, const ChunkDone& on_chunk);
  void ensure_generated(Pos p1, Pos p2) { ensure_generated(p1, p2, nullptr); }
  bool is_generated(Pos chunkpos);
  // While a package that would make this world's land cannot (its settings were refused), no
  // chunk is generated or stored: ensure_generated does nothing and logs the reason.
  void refuse_generation(std::string reason) { refused_ = std::move(reason); }
  const std::string& generation_refused() const { return refused_; }
  const std::vector<ChunkTiming>& timings() const { return timings_; }

  // Chunk geometry. The static forms take the chunk size; the members use this world's.
  static Pos chunk_of(Pos node, int chunksize = 5);
  static Pos chunk_min(Pos chunkpos, int chunksize = 5);
  int chunk_side() const { return params_.chunksize * 16; }
  Pos chunk_of_node(Pos node) const { return chunk_of(node, params_.chunksize); }
  Pos chunk_min_of(Pos chunkpos) const { return chunk_min(chunkpos, params_.chunksize); }

  // Blocks kept in memory between chunks; beyond this the map stores and drops the oldest.
  void set_block_cap(size_t blocks) { block_cap_ = blocks; }
  size_t block_cap() const { return block_cap_; }

  void on_loaded();

 private:
  ChunkTiming generate_chunk(Pos chunkpos);
  GeneratorKind& kind();

  Api& api_;
  MapgenParams params_;
  std::vector<OreDef> ores_;
  std::vector<BiomeDef> biomes_;
  std::vector<DecorationDef> decorations_;
  std::vector<GeneratedHandler> handlers_;
  std::vector<std::function<void(MapgenParams&)>> init_handlers_;
  VoxelBuffer* current_ = nullptr;
  bool current_stale_ = false;  // the map may have changed since current_ was read
  std::unique_ptr<GeneratorKind> kind_;
  std::unique_ptr<Finishers> finishers_;
  std::unordered_set<Pos, PosHash> generated_;  // chunks known to be generated
  std::vector<ChunkTiming> timings_;
  size_t block_cap_ = 4096;
  std::string refused_;
  std::vector<Pos> kept_;  // blocks of the chunk in generation that were stored already
};

}  // namespace engine
