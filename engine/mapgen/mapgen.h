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
//      see finishers.h. When a package replaced the generator (register_chunk_generator) and the
//      kind is the empty one, the chunk's unknown nodes just become air in the buffer and the
//      package's generator gets it at once: it hands the chunk back through finish_chunk, which
//      does the rest of this step and step 3 (and the engine does so itself if it does not).
//   3. The result is stored: every node of the buffer that is not "ignore" and differs from the
//      map, so margin writes into not-yet-generated neighbours survive (their blocks are created
//      as not generated) and a generated neighbour is never overwritten with "ignore". The
//      chunk's blocks are marked generated now, before the other handlers run, so that
//      single-node writes of handlers (Map::set_node) land in the map and a handler cannot start
//      the same chunk again. Light at the seams with generated neighbours and liquids that may
//      still flow are taken up once the chunks running beside this one are done (see below).
//   4. The chunk handlers run in list order with (minp, maxp, chunk seed). chunk_buffer() gives
//      the chunk's buffer as the map holds it when the handler first asks (earlier handlers'
//      single-node writes and write-backs included). A handler that changes the buffer stores
//      it with write_buffer() (or VoxelBuffer::write_to_map); changes it does not store are
//      dropped. Everything a handler draws comes from chunk_random(), a generator seeded from
//      the world seed and the chunk's position; while handlers run, the thread's shared random
//      source is that generator too. A world therefore depends on its seed and on which chunks
//      were generated, not on the order in which they were asked for or on the thread count.
//   5. A timing record is kept; beyond a cap of blocks in memory, the map stores its blocks and
//      drops the least recently used ones between batches of chunks.
//
// Many cores: the chunks of a request run in eight phases by the parity of their chunk
// coordinates (x, y, z each even or odd), so no two chunks of a phase share a node of their
// buffers; the set_threads() workers take a phase's chunks one after the other. Each
// worker owns its buffer, its generator kind (with its noise maps) and its finishers. Reading a
// buffer from the map and writing it back are serialised; handlers registered with
// register_on_generated run one at a time, while the package generator of
// register_chunk_generator runs on several chunks at once (it touches its buffer and the engine's
// calls only). After each phase the seams are relit and unsettled liquids go to the runtime
// flow, in position order. The phases are the same for one thread or many, and within a phase no
// chunk sees another's work, so the stored world is the same too. The blocks of a buffer are
// pinned while its chunk runs: the map is trimmed meanwhile, around them. First-chunk hooks run once, before the first chunk of a run.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/random.h"
#include "engine/map/voxel.h"
#include "engine/mapgen/noise.h"

namespace engine {

class Map;
class Registry;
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

// A chunk whose generation failed (a handler or the generator threw).
struct ChunkFailure {
  Pos chunk;
  std::string what;
};

// What finish_chunk does beyond liquids and storing.
struct FinishOptions {
  bool ores = true;   // place the registered ores first
  bool light = true;  // compute the chunk's light
  // Bring the chunk's liquids to rest in the buffer before storing it. False: nothing flows
  // before the chunk is stored; the cells where a liquid would move go to the runtime flow.
  bool settle_liquids = true;
};

class Mapgen {
 public:
  // Generates into `map` with the blocks of `reg`; `params` as the world folder gives them.
  // `loading` tells whether packages are loading (nothing is generated then).
  Mapgen(Map& map, Registry& reg, MapgenParams params, std::function<bool()> loading);
  // Where liquids that may still flow go once their chunk is stored (the runtime flow).
  void set_liquid_sink(std::function<void(Pos)> sink) { liquids_ = std::move(sink); }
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
  // The generator of a package that replaces the engine's (it asks for "singlenode"): it runs
  // first, may run on several chunks at once, and hands its chunk back through finish_chunk.
  void register_chunk_generator(GeneratedHandler h);
  bool has_chunk_generator() const { return (bool)chunk_generator_; }
  // Runs once, on the calling thread, before the first chunk of this run is generated.
  void register_on_first_chunk(std::function<void()> h);
  // The terrain set-up event: handlers may ask for another generator kind and flags.
  void register_on_mapgen_init(std::function<void(MapgenParams&)> h);
  // The generator kind of this world as map_meta.txt gives it (readable while loading), and after
  // loading as the terrain set-up event left it.
  const MapgenParams& params() const { return params_; }
  // The package whose set-up handler replaced the engine's terrain (the world folder records it),
  // or empty.
  const std::string& generator_package() const { return generator_; }

  // During a chunk handler: the chunk's buffer and the box it covers (chunk plus margin); null
  // outside generation. See step 4 above.
  VoxelBuffer* chunk_buffer();
  // During a chunk handler: the chunk's generator (see step 4); the shared source otherwise.
  Random& chunk_random();
  // The finishing steps of a chunk that a package generator filled: ores when asked, liquids,
  // light, then storing as step 3 does, the seams and unsettled liquids included. Outside
  // generation (a buffer of a test) the seams and liquids are taken up at once.
  void finish_chunk(VoxelBuffer& vm, Pos minp, Pos maxp, FinishOptions opt = {});
  // Places every registered ore, in registration order, into the buffer between minp and maxp
  // (ores.h tells how).
  void place_ores(VoxelBuffer& vm, Pos minp, Pos maxp, uint64_t seed);
  // The same, given the buffer alone: the chunk's buffer gets ores only within the chunk (never
  // in the margin, which may belong to a generated neighbour), any other buffer within its own
  // area; the seed is that of the chunk being generated (of the buffer's corner outside it).
  void place_ores(VoxelBuffer& vm);
  // Stores a buffer as step 3 above does; returns the number of nodes written.
  int64_t write_buffer(const VoxelBuffer& vm);

  // Worker threads for generating (1: everything runs on the calling thread).
  void set_threads(int n);
  int threads() const { return threads_; }
  // Chunks that failed since the last call (logged as they fail); their blocks are not marked
  // generated by the failing step.
  std::vector<ChunkFailure> take_failures();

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

  // After loading: runs the terrain set-up handlers. `recorded_generator` is the package the world
  // recorded as its generator; it stays named while it runs (its handler finds the kind set).
  void on_loaded(const std::string& recorded_generator = "");
  // Names the package that registers a set-up handler (the loader's current package).
  void set_package_source(std::function<std::string()> f) { registering_package_ = std::move(f); }

 private:
  struct Worker;
  struct Batch;
  struct ChunkContext;
  static thread_local ChunkContext* current_chunk;
  ChunkTiming generate_chunk(Pos chunkpos, Worker& w, Batch& out);
  void run_phase(const std::vector<Pos>& chunks, const ChunkDone& on_chunk, int& done, int total);
  void settle(Batch& b);
  void mark_generated(Pos minp);
  void store(Worker& w);
  void trim_blocks();
  Worker& worker(size_t i);
  void run_first_chunk_hooks();

  Map& map_;
  Registry& reg_;
  std::function<bool()> loading_;
  std::function<void(Pos)> liquids_;
  MapgenParams params_;
  std::vector<OreDef> ores_;
  std::vector<BiomeDef> biomes_;
  std::vector<DecorationDef> decorations_;
  std::vector<GeneratedHandler> handlers_;
  std::vector<std::pair<std::string, std::function<void(MapgenParams&)>>> init_handlers_;  // (package, handler)
  std::function<std::string()> registering_package_;
  std::string generator_;
  GeneratedHandler chunk_generator_;
  std::vector<std::function<void()>> first_chunk_hooks_;
  bool first_chunk_done_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  int threads_ = 1;
  size_t pinned_ = 0;  // blocks the workers hold (under map_mutex_)
  std::recursive_mutex map_mutex_;  // the map, generated_, timings_ and failures_ while workers run
  std::unordered_set<Pos, PosHash> generated_;  // chunks known to be generated (or under way)
  std::vector<ChunkTiming> timings_;
  std::vector<ChunkFailure> failures_;
  size_t block_cap_ = 4096;
  std::string refused_;
};

}  // namespace engine
