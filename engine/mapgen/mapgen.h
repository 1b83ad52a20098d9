#pragma once
// World generation: registered ores, biomes and decorations, the generator kind, the chunk
// handler list, and the chunk pipeline that drives them.
//
// Chunks are chunksize^3 blocks (80^3 nodes with the usual chunksize 5) aligned at
// -16 * (chunksize / 2) + side * k, that is at -32 + 80k. A chunk is generated in a buffer with a
// 16-node margin (112^3) whose index area is x fastest, then y, then z.
//
// The road of one chunk (each a named step of generate_chunk):
//   1. The buffer is neutral: the chunk's nodes are all to be generated and the 16-node margin is
//      "ignore", whatever the map holds, so nothing decided in steps 2 and 3 depends on what was
//      generated before.
//   2. The generator kind fills the chunk: shape, composition, caves, ores, decorations
//      (stages.h). When packages replaced it (register_chunk_generator) and the kind is the empty
//      one, the chunk's nodes start as air and the package generators run, in registration
//      order, on the same buffer; one that calls finish_chunk gets the registered ores placed
//      then and chooses whether the chunk is lit.
//   3. The chunk handlers run in list order with (minp, maxp, chunk seed), on the worker, with
//      chunk_buffer() and chunk_random() (a generator seeded from the world seed and the chunk's
//      position; the thread's shared random source meanwhile). Node access through the map from
//      that thread goes to the buffer (ChunkView in map.h): outside it, reads see nothing and
//      writes are refused.
//   4. Own content: the liquids settle inside the chunk. Every margin node that is no longer
//      "ignore" is a spill into the neighbour that holds it (spills.h): soft, or forced where
//      written with set_node_forced or by a forced schematic. The records of neighbours
//      generated before land in the chunk by the canonical composition.
//   5. Light: the margin now shows the stored generated neighbours, and the chunk's light is
//      computed inside it; seams where it should reach into a neighbour are noted.
//   6. The chunk is stored (blocks of a partly stored chunk that were stored already keep what
//      they hold) and marked generated; its spills join the log in the same step.
//   7. After the phase, serially: spills into neighbours stored before land there (only where
//      generation left the node as it was), what changed and the seams are relit, unsettled
//      liquids go to the runtime flow. The log and the seams still to relight are kept with the
//      blocks in each save point, so a killed run leaves nothing half done.
// A world therefore depends on its seed and on which chunks were generated, not on the order in
// which they were asked for or on the thread count.
//
// Many cores: the chunks of a request run in eight phases by the parity of their chunk
// coordinates (x, y, z each even or odd), so no two chunks of a phase share a node of their
// buffers; the set_threads() workers take a phase's chunks one after the other, each with its
// buffer, its generator kind (with its noise maps) and its finishers, the handlers included.
// The blocks of a buffer are pinned while its chunk runs: the map is trimmed meanwhile, around
// them. First-chunk hooks run once, before the first chunk of a run.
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
#include "engine/mapgen/spills.h"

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
  bool schematic_read = false;  // the package read the file itself: null means it could not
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
  // A generator of a package that replaces the engine's (it asks for "singlenode"): they run
  // first, in registration order, on the same buffer, on several chunks at once.
  void register_chunk_generator(GeneratedHandler h);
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

  // During a chunk generator or handler: the chunk's buffer and the box it covers (chunk plus
  // margin); null outside generation. See steps 1 to 3 above.
  VoxelBuffer* chunk_buffer();
  // During a chunk generator or handler: the chunk's generator (see step 3); the shared source
  // otherwise.
  Random& chunk_random();
  // During a chunk generator or handler: writes a node of the buffer as a forced spill (step 4)
  // when it lies in the margin; false outside the buffer or outside generation.
  bool set_node_forced(Pos p, Node n);
  // For the chunk's buffer during generation: places the ores when asked and chooses whether the
  // chunk is lit; the engine does the rest once the generators and handlers are done. Outside
  // generation (a buffer of a test): ores, liquids, light, then storing, the seams and unsettled
  // liquids taken up at once.
  void finish_chunk(VoxelBuffer& vm, Pos minp, Pos maxp, FinishOptions opt = {});
  // Places every registered ore, in registration order, into the buffer between minp and maxp
  // (ores.h tells how).
  void place_ores(VoxelBuffer& vm, Pos minp, Pos maxp, uint64_t seed);
  // The same, given the buffer alone: the chunk's buffer gets ores only within the chunk (never
  // in the margin, which may belong to a generated neighbour), any other buffer within its own
  // area; the seed is that of the chunk being generated (of the buffer's corner outside it).
  void place_ores(VoxelBuffer& vm);
  // Stores a buffer: every node that is not "ignore" and differs from the map; returns the
  // number of nodes written. During generation, a buffer other than the chunk's is copied into
  // the chunk's buffer (the chunk's own is stored at step 6 anyway).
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
  // Chunks of a phase generated and settled before the next ones of it (0: a number fixed per
  // thread); what a request holds in memory depends on it, not on the size of the box.
  void set_phase_window(size_t chunks) { phase_window_ = chunks; }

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
  // The steps of generate_chunk, in their order.
  void load_neighbourhood(Worker& w, Pos minp, Pos maxp);
  void neutral_buffer(Worker& w, Pos minp, Pos maxp, bool replaced);
  void run_generator_kind(Worker& w, ChunkContext& ctx);
  bool run_chunk_generators(ChunkContext& ctx);
  bool run_handlers(ChunkContext& ctx);
  std::vector<std::pair<Pos, Spills>> take_spills(Worker& w, Pos chunkpos);
  void compose_incoming(Worker& w, Pos chunkpos);
  void light_chunk(Worker& w, Pos minp, Pos maxp);
  void commit_chunk(Worker& w, Pos chunkpos, Batch& out, std::vector<std::pair<Pos, Spills>> spills);
  // Step 7: the spills waiting for stored targets land; returns the nodes they changed.
  std::vector<Pos> apply_pending_spills();
  void hook_save_points();
  void finish_left_work();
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
  std::vector<GeneratedHandler> handlers_;  // under handlers_mutex_: a handler may register another
  std::mutex handlers_mutex_;
  std::vector<std::pair<std::string, std::function<void(MapgenParams&)>>> init_handlers_;  // (package, handler)
  std::function<std::string()> registering_package_;
  std::string generator_;
  std::vector<GeneratedHandler> chunk_generators_;
  std::vector<std::function<void()>> first_chunk_hooks_;
  bool first_chunk_done_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  int threads_ = 1;
  size_t pinned_ = 0;  // blocks the workers hold (under map_mutex_)
  std::recursive_mutex map_mutex_;
  std::mutex trim_mutex_;  // one trim at a time  // the map, generated_, timings_ and failures_ while workers run
  std::unordered_set<Pos, PosHash> generated_;  // chunks known to be generated (or under way)
  // Chunks of the request under way that had no block in memory or in the store when it began
  // and are not generated yet (under map_mutex_): their blocks are not looked for in the store.
  std::unordered_set<Pos, PosHash> unstored_;
  std::vector<ChunkTiming> timings_;
  std::vector<ChunkFailure> failures_;
  size_t block_cap_ = 4096;
  size_t phase_window_ = 0;
  std::string refused_;
  std::unique_ptr<SpillLog> spills_;
  Batch* phase_ = nullptr;            // of the phase under way (under map_mutex_), for save points
  std::vector<Pos> stored_seams_;     // seams a killed run left, relit before the next chunk
  bool hooked_ = false;
  int meta_part_ = 0;
  bool pending_stored_ = false;       // the store holds a record of work still to do
};

}  // namespace engine
