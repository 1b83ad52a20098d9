#include "engine/mapgen/mapgen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <thread>

#include "engine/core/log.h"
#include "engine/map/bytes.h"
#include "engine/map/map.h"
#include "engine/core/numtext.h"
#include "engine/core/worker.h"
#include "engine/map/storage.h"
#include "engine/core/stop.h"
#include "engine/mapgen/decorations.h"
#include "engine/mapgen/finishers.h"
#include "engine/mapgen/ores.h"
#include "engine/mapgen/schematic.h"
#include "engine/mapgen/terrain.h"

namespace engine {

namespace {

constexpr int kMargin = 16;

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

int chunk_offset(int chunksize) { return -16 * (chunksize / 2); }

}  // namespace

// What the chunks of one phase leave for after the phase.
struct Mapgen::Batch {
  std::vector<Pos> seams, unsettled;
};

bool MapgenParams::has_flag(const std::string& f) const {
  return std::find(flags.begin(), flags.end(), f) != flags.end();
}

Mapgen::Mapgen(Map& map, Registry& reg, MapgenParams params, std::function<bool()> loading)
    : map_(map), reg_(reg), loading_(std::move(loading)), params_(std::move(params)) {
  if (params_.chunksize < 1 || params_.chunksize > 10) {
    log().warning("mapgen: chunk size " + std::to_string(params_.chunksize) + " is out of range 1..10; using 5");
    params_.chunksize = 5;
  }
  spills_ = std::make_unique<SpillLog>(reg_, chunk_side());
}
Mapgen::~Mapgen() {
  if (meta_part_) map_.remove_save_point_meta(meta_part_);
}

namespace {
// Targets of the spill log kept in memory once the store holds them.
constexpr size_t kSpillWindow = 512;
// The named record of work a run left: seams still to relight, targets with spills still to land.
const char* const kPendingKey = "gen:pending";

std::string encode_pending(const std::vector<Pos>& seams, const std::vector<Pos>& targets) {
  bytes::Writer w;
  for (const auto* list : {&seams, &targets}) {
    w.u32((uint32_t)list->size());
    for (Pos p : *list) {
      w.u32((uint32_t)p.x);
      w.u32((uint32_t)p.y);
      w.u32((uint32_t)p.z);
    }
  }
  return std::move(w.data());
}

bool decode_pending(std::string_view in, std::vector<Pos>& seams, std::vector<Pos>& targets) {
  bytes::Reader r(in);
  for (auto* list : {&seams, &targets}) {
    const uint32_t n = r.count(12, "position");
    for (uint32_t k = 0; k < n && r.ok(); ++k) {
      Pos p;
      p.x = (int32_t)r.u32();
      p.y = (int32_t)r.u32();
      p.z = (int32_t)r.u32();
      list->push_back(p);
    }
  }
  return r.ok() && r.at_end();
}
}  // namespace

namespace {
// The nodes that landed spills changed which the runtime flow should look at. It looks at a
// position and its six neighbours, each of which can move only with a liquid beside it, so a node
// with no liquid within two steps (along the axes) would only fill its queue.
std::vector<Pos> near_liquid(Map& map, const Registry& reg, const std::vector<Pos>& changed) {
  std::vector<Pos> out;
  for (Pos p : changed) {
    bool near = false;
    for (int z = -2; z <= 2 && !near; ++z)
      for (int y = -2; y <= 2 && !near; ++y)
        for (int x = -2; x <= 2 && !near; ++x)
          near = std::abs(x) + std::abs(y) + std::abs(z) <= 2 &&
                 reg.node(map.get_node(p + Pos{x, y, z}).content).liquidtype != LiquidType::none;
    // The runtime flow looks at the cells it is given: a node that changed matters to the
    // liquids beside it as much as to itself.
    if (near) {
      out.push_back(p);
      for (Pos d : {Pos{-1, 0, 0}, Pos{1, 0, 0}, Pos{0, -1, 0}, Pos{0, 1, 0}, Pos{0, 0, -1}, Pos{0, 0, 1}})
        out.push_back(p + d);
    }
  }
  return out;
}
}  // namespace

// The seams and spills a killed run left (kept with the blocks in each save point) are taken up
// before anything else is generated, as the run would have done.
void Mapgen::finish_left_work() {
  std::lock_guard lock(map_mutex_);
  std::vector<Pos> changed = apply_pending_spills();
  std::vector<Pos> seams = std::exchange(stored_seams_, {});
  seams.insert(seams.end(), changed.begin(), changed.end());
  if (seams.empty()) return;
  std::vector<Pos> unsettled = near_liquid(map_, reg_, changed);
  engine::settle(map_, reg_, liquids_, seams, unsettled);
}

// The spill log and the work still to do go into every save point with the blocks, so that the
// store never holds a chunk without its spills, or a chunk whose seams were lost with a killed run.
void Mapgen::hook_save_points() {
  if (hooked_) return;
  hooked_ = true;
  spills_->set_loader([this](const std::vector<std::string>& keys) { return map_.load_meta_many(keys); });
  if (auto bytes = map_.load_meta(kPendingKey)) {
    std::vector<Pos> seams, targets;
    if (!decode_pending(*bytes, seams, targets)) {
      log().error("mapgen: the record of generation work left to do is damaged; it is ignored");
    } else {
      pending_stored_ = true;
      stored_seams_ = std::move(seams);
      std::lock_guard slock(spills_->mutex());
      for (Pos t : targets) spills_->target(t);  // read in: their pending spills land first
    }
  }
  meta_part_ = map_.add_save_point_meta(
      [this] {
        // Under the map's lock when a trim collects, as are the phase's seams.
        MetaRecords out;
        std::vector<Pos> seams = stored_seams_, targets;
        if (phase_) seams.insert(seams.end(), phase_->seams.begin(), phase_->seams.end());
        {
          std::lock_guard slock(spills_->mutex());
          out = spills_->collect();
          targets = spills_->pending_targets();
        }
        if (!seams.empty() || !targets.empty()) out.emplace_back(kPendingKey, encode_pending(seams, targets));
        else if (pending_stored_) out.emplace_back(kPendingKey, std::nullopt);
        return out;
      },
      [this](const MetaRecords& written) {
        for (const auto& [k, v] : written)
          if (k == kPendingKey) pending_stored_ = v.has_value();
        std::lock_guard slock(spills_->mutex());
        spills_->committed(written);
        spills_->trim(kSpillWindow);
      });
}

void Mapgen::register_ore(OreDef def) { ores_.push_back(std::move(def)); }
void Mapgen::clear_ores() { ores_.clear(); }
void Mapgen::register_biome(BiomeDef def) { biomes_.push_back(std::move(def)); }
void Mapgen::clear_biomes() { biomes_.clear(); }
void Mapgen::register_decoration(DecorationDef def) {
  if (def.type == DecorationDef::Type::schematic && !def.schematic && !def.schematic_read &&
      !def.schematic_path.empty()) {
    std::string err;
    if (auto s = load_schematic(def.schematic_path, &err)) def.schematic = std::make_shared<Schematic>(std::move(*s));
    else log().error("mapgen: decoration schematic " + def.schematic_path + ": " + err + "; it places nothing");
  }
  if (!parse_rotation(def.rotation)) {
    std::string msg = "mapgen: decoration rotation \"";
    msg += def.rotation;
    msg += "\" is not one of 0, 90, 180, 270, random; 0 it is";
    log().warning(msg);
    def.rotation.assign(1, '0');  // not = "0": GCC 12 warns falsely (-Wrestrict) on that
  }
  decorations_.push_back(std::move(def));
}
void Mapgen::clear_decorations() { decorations_.clear(); }

void Mapgen::register_on_generated(GeneratedHandler h, bool at_head) {
  std::lock_guard lock(handlers_mutex_);
  if (at_head) handlers_.insert(handlers_.begin(), std::move(h));
  else handlers_.push_back(std::move(h));
}

void Mapgen::register_on_mapgen_init(std::function<void(MapgenParams&)> h) {
  init_handlers_.emplace_back(registering_package_ ? registering_package_() : "", std::move(h));
}

void Mapgen::on_loaded(const std::string& recorded_generator) {
  const std::string recorded_mg_name = params_.mg_name;
  generator_.clear();
  bool recorded_owner_runs = false;
  for (auto& [owner, h] : init_handlers_) {
    std::string before = params_.mg_name;
    h(params_);
    if (params_.mg_name != before) generator_ = owner;
    if (!owner.empty() && owner == recorded_generator) recorded_owner_runs = true;
  }
  // A world that recorded its replacing package keeps naming it while that package still runs.
  if (generator_.empty() && recorded_owner_runs && params_.mg_name == recorded_mg_name) generator_ = recorded_generator;
  workers_.clear();  // built for the kind the set-up event left
  // Without its base content a generator would store chunks of unknown nodes, which stay after
  // the packages are mended.
  if (params_.mg_name != "singlenode" && refused_.empty()) {
    const TerrainNodes base = TerrainNodes::resolve(reg_);
    if (base.stone == CONTENT_UNKNOWN || base.water == CONTENT_AIR)
      refuse_generation("the world's packages give the generator no stone or water (mapgen_stone, "
                        "mapgen_water_source): is the base game turned off?");
  }
}

// One worker's own things, reused from chunk to chunk.
struct Mapgen::Worker {
  GeneratorKind kind;
  Finishers finishers;
  VoxelBuffer vm;
  BlockSet blocks;  // of vm's box, fetched when it was read
  std::vector<uint8_t> fresh;
  std::vector<Pos> kept;  // blocks of the chunk at hand that were stored already (kept as they are)
  std::vector<MapBlock*> written;  // its stored blocks that are not generated (written into from outside)
  std::vector<MapBlock*> pinned;  // blocks it writes without the map's lock, while its chunk runs
};

// The chunk a thread is generating, while its generators and handlers run.
struct Mapgen::ChunkContext {
  Mapgen* owner;
  Worker* worker;
  VoxelBuffer* vm;
  Pos chunk;
  Pos minp, maxp;
  uint64_t seed;
  PcgSource rng;
  bool lit = false;       // the chunk's light is computed
  bool finished = false;  // a generator handed the chunk back (finish_chunk)
  ChunkView view;
  bool settle_liquids = true;  // its liquids settle before it is stored (else the runtime flow's)
};

thread_local Mapgen::ChunkContext* Mapgen::current_chunk = nullptr;

namespace {
// Chunks between two trims of the map on one thread.
constexpr size_t kBatchChunks = 24;
// With several workers: the map is trimmed once it holds, beside the buffers the workers hold,
// the blocks of this many buffers, down to the block cap.
constexpr size_t kParallelTrimChunks = 4;
constexpr size_t kParallelBlockCap = 1024;
// Past this many times the trim threshold, a worker trims itself before its next chunk.
constexpr size_t kParallelBehindFactor = 3;
// The chunks of a phase settled at once: a phase's seams load the blocks around all of its chunks.
constexpr size_t kPhaseWindowPerThread = 8;
constexpr size_t kPhaseWindowMin = 64;
constexpr size_t kRecordMissingChunks = 512;
}  // namespace

Mapgen::Worker& Mapgen::worker(size_t i) {
  while (workers_.size() <= i)
    workers_.push_back(std::make_unique<Worker>(Worker{make_generator_kind(params_, biomes_), {}, {}, {}, {}, {}, {}, {}}));
  return *workers_[i];
}

void Mapgen::set_threads(int n) {
  threads_ = std::clamp(n, 1, 256);
  map_.set_threads(threads_);
}

std::vector<ChunkFailure> Mapgen::take_failures() {
  std::lock_guard lock(map_mutex_);
  return std::exchange(failures_, {});
}

void Mapgen::register_chunk_generator(GeneratedHandler h) { chunk_generators_.push_back(std::move(h)); }

void Mapgen::register_on_first_chunk(std::function<void()> h) { first_chunk_hooks_.push_back(std::move(h)); }

void Mapgen::run_first_chunk_hooks() {
  if (first_chunk_done_) return;
  first_chunk_done_ = true;
  auto hooks = std::move(first_chunk_hooks_);
  first_chunk_hooks_.clear();
  for (auto& h : hooks) h();
}

VoxelBuffer* Mapgen::chunk_buffer() {
  ChunkContext* c = current_chunk;
  if (!c || c->owner != this) return nullptr;
  return c->vm;
}

Random& Mapgen::chunk_random() {
  ChunkContext* c = current_chunk;
  if (!c || c->owner != this) return shared_random();
  return c->rng;
}

bool Mapgen::set_node_forced(Pos p, Node n) {
  ChunkContext* c = current_chunk;
  if (!c || c->owner != this || !c->vm->area().contains(p)) return false;
  c->vm->set_node_forced(p, n);
  return true;
}

void Mapgen::finish_chunk(VoxelBuffer& vm, Pos minp, Pos maxp, FinishOptions opt) {
  ChunkContext* c = current_chunk;
  const bool ours = c && c->owner == this && c->vm == &vm;
  const Registry& reg = reg_;
  if (opt.ores) place_ore_list(ores_, reg, vm, minp, maxp, ours ? c->seed : chunk_seed(params_.seed, minp), params_.seed);
  if (ours) {
    // The engine finishes the chunk once every generator and handler is done.
    c->lit = opt.light;
    c->settle_liquids = opt.settle_liquids;
    c->finished = true;
    return;
  }
  Finishers f;
  f.finish(vm, reg, minp, maxp, opt.light, opt.settle_liquids);
  std::lock_guard lock(map_mutex_);
  write_buffer(vm);
  f.after_store(map_, reg_, liquids_);
}

void Mapgen::place_ores(VoxelBuffer& vm, Pos minp, Pos maxp, uint64_t seed) {
  place_ore_list(ores_, reg_, vm, minp, maxp, seed, params_.seed);
}

void Mapgen::place_ores(VoxelBuffer& vm) {
  const ChunkContext* c = current_chunk;
  if (c && &vm == c->vm) return place_ores(vm, c->minp, c->maxp, c->seed);
  const IndexArea& a = vm.area();
  place_ores(vm, a.min, a.max, c ? c->seed : chunk_seed(params_.seed, a.min));
}

// Blocks of a partly stored chunk that were stored already keep what they hold: their nodes are
// taken out of what is written.
static void mask_kept(VoxelBuffer& vm, const std::vector<Pos>& kept) {
  const IndexArea& a = vm.area();
  for (Pos bpos : kept) {
    Pos o = block_origin(bpos);
    for (int z = 0; z < 16; ++z)
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          if (a.contains(o + Pos{x, y, z})) vm.data[(size_t)a.index(o + Pos{x, y, z})] = CONTENT_IGNORE;
  }
}

int64_t Mapgen::write_buffer(const VoxelBuffer& vm) {
  const ChunkContext* c = current_chunk;
  if (c && c->owner == this) {
    if (&vm == c->vm) return 0;  // stored with its chunk
    return vm.write_to_map(map_);  // into the chunk's buffer, through the thread's view
  }
  std::lock_guard lock(map_mutex_);
  return vm.write_to_map(map_);
}

Pos Mapgen::chunk_of(Pos n, int cs) {
  int side = cs * 16, off = chunk_offset(cs);
  return {floor_div(n.x - off, side), floor_div(n.y - off, side), floor_div(n.z - off, side)};
}

Pos Mapgen::chunk_min(Pos c, int cs) {
  int side = cs * 16, off = chunk_offset(cs);
  return {c.x * side + off, c.y * side + off, c.z * side + off};
}

bool Mapgen::is_generated(Pos chunkpos) {
  Map::ViewScope engine_side(nullptr);  // a handler may ask: the answer comes from the map itself
  std::lock_guard lock(map_mutex_);
  if (generated_.count(chunkpos)) return true;
  Pos b0 = block_of(chunk_min_of(chunkpos));
  int n = params_.chunksize;
  bool whole = true;
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        MapBlock* b = map_.get_block(b0 + Pos{x, y, z});
        // Never generated over a damaged block: that would change its healthy neighbours.
        if (!b && map_.is_damaged(b0 + Pos{x, y, z})) return true;
        if (!b || !b->generated) whole = false;
      }
  if (!whole) return false;
  generated_.insert(chunkpos);
  return true;
}

void Mapgen::store(Worker& w) {
  // Blocks of a partly stored chunk that were stored already keep what they hold.
  if (!w.kept.empty()) mask_kept(w.vm, w.kept);
  // The chunk's blocks were fetched when its buffer was read; only new blocks need the map. They
  // are made in one hold of the lock (one each would queue the workers), as writing would make
  // them: where the buffer holds a node, "ignore" elsewhere, not generated until the chunk is
  // marked (which makes the others).
  const IndexArea& a = w.vm.area();
  const IndexArea chunk(a.min + Pos{kMargin, kMargin, kMargin}, a.max - Pos{kMargin, kMargin, kMargin});
  auto holds_nodes = [&](Pos bpos) {
    const Pos o = block_origin(bpos);
    unsigned any = 0;
    for (int z = 0; z < 16 && !any; ++z)
      for (int y = 0; y < 16; ++y) {
        const content_t* row = &w.vm.data[(size_t)a.index(o.x, o.y + y, o.z + z)];
        for (int x = 0; x < 16; ++x) any |= (unsigned)(row[x] != CONTENT_IGNORE);
      }
    return any != 0;
  };
  std::vector<std::pair<Pos, std::unique_ptr<MapBlock>>> fresh;
  const Pos cb0 = block_of(chunk.min), cb1 = block_of(chunk.max);
  for (int z = cb0.z; z <= cb1.z; ++z)
    for (int y = cb0.y; y <= cb1.y; ++y)
      for (int x = cb0.x; x <= cb1.x; ++x)
        if (!w.blocks.get({x, y, z}) && holds_nodes({x, y, z})) {
          auto b = std::make_unique<MapBlock>(Pos{x, y, z}, Node(CONTENT_IGNORE));
          b->generated = false;
          fresh.emplace_back(Pos{x, y, z}, std::move(b));
        }
  if (!fresh.empty()) {
    std::lock_guard lock(map_mutex_);
    for (auto& [bpos, block] : fresh)
      if (MapBlock* b = map_.create_block(bpos, std::move(block))) {
        ++b->pins;
        w.pinned.push_back(b);
        ++pinned_;
        w.blocks.put(bpos, b);
      }
  }
  // Every block with a node to write is there now, but one the map refused (a damaged one), which
  // stays as it is stored.
  w.vm.write_to_blocks(
      w.blocks, [](void*, Pos) -> MapBlock* { return nullptr; }, nullptr, &chunk);
}

void Mapgen::mark_generated(Pos minp) {
  Map& map = map_;
  Pos b0 = block_of(minp);
  for (int z = 0; z < params_.chunksize; ++z)
    for (int y = 0; y < params_.chunksize; ++y)
      for (int x = 0; x < params_.chunksize; ++x) {
        MapBlock* b = map.create_block(b0 + Pos{x, y, z});
        if (b && !b->generated) {
          b->generated = true;
          b->mark_changed();
        }
      }
}

// Step 0: the stored blocks of the buffer's box are read (outside the lock, so that workers load
// side by side), fetched and pinned; the kept blocks of a partly stored chunk are noted.
void Mapgen::load_neighbourhood(Worker& w, Pos minp, Pos maxp) {
  Map& map = map_;
  const Pos margin{kMargin, kMargin, kMargin};
  const Pos blo = block_of(minp - margin), bhi = block_of(maxp + margin);
  Map::Loaded stored;
  {
    std::lock_guard lock(map_mutex_);
    stored = map.blocks_to_read(blo, bhi);
    // Blocks of chunks known to hold none are answered here: most of a new world's lookups.
    if (!unstored_.empty())
      std::erase_if(stored.want, [&](Pos b) {
        if (!unstored_.count(chunk_of_node(block_origin(b)))) return false;
        stored.absent.push_back(b);
        return true;
      });
  }
  // Outside the lock: workers read side by side.
  if (!stored.want.empty() || !stored.copies.empty()) map.read_blocks(stored, 1);
  std::lock_guard lock(map_mutex_);  // once for taking in what was read and for fetching
  map.take_loaded(std::move(stored));
  w.blocks.fetch(map, blo, bhi);
  for (int z = blo.z; z <= bhi.z; ++z)
    for (int y = blo.y; y <= bhi.y; ++y)
      for (int x = blo.x; x <= bhi.x; ++x)
        if (MapBlock* b = w.blocks.get({x, y, z})) {
          ++b->pins;
          w.pinned.push_back(b);
          ++pinned_;
        }
  w.kept.clear();
  w.written.clear();
  const Pos kb0 = block_of(minp);
  for (int z = 0; z < params_.chunksize; ++z)
    for (int y = 0; y < params_.chunksize; ++y)
      for (int x = 0; x < params_.chunksize; ++x)
        if (MapBlock* b = w.blocks.get(kb0 + Pos{x, y, z})) (b->generated ? w.kept.push_back(b->bpos) : w.written.push_back(b));
}

// What was written into the chunk's blocks before it was generated (a tree grown at its border,
// a world made before spills were kept apart) stays over its generated content.
static void overlay_written(VoxelBuffer& vm, const std::vector<MapBlock*>& written) {
  const IndexArea& a = vm.area();
  for (const MapBlock* b : written) {
    const Pos o = block_origin(b->bpos);
    for (int z = 0; z < 16; ++z)
      for (int y = 0; y < 16; ++y) {
        const size_t vi = (size_t)a.index(o.x, o.y + y, o.z + z);
        const Node* src = &b->nodes[(size_t)block_index({0, y, z})];
        for (int x = 0; x < 16; ++x)
          if (src[x].content != CONTENT_IGNORE) {
            vm.data[vi + x] = src[x].content;
            vm.param2[vi + x] = src[x].param2;
          }
      }
  }
}

// Step 1: every node "ignore", the chunk's air when package generators fill it.
void Mapgen::neutral_buffer(Worker& w, Pos minp, Pos maxp, bool replaced) {
  const Pos margin{kMargin, kMargin, kMargin};
  VoxelBuffer& vm = w.vm;
  vm.reset(IndexArea(minp - margin, maxp + margin));
  vm.track_forced = true;
  vm.forced.clear();
  if (!replaced) return;
  const IndexArea& a = vm.area();
  for (int z = minp.z; z <= maxp.z; ++z)
    for (int y = minp.y; y <= maxp.y; ++y) std::fill_n(&vm.data[(size_t)a.index(minp.x, y, z)], chunk_side(), CONTENT_AIR);
}

// Step 2, the engine's kinds.
void Mapgen::run_generator_kind(Worker& w, ChunkContext& ctx) {
  const Registry& reg = reg_;
  VoxelBuffer& vm = w.vm;
  ChunkJob job(reg, vm, ctx.minp, ctx.maxp);
  job.world_seed = params_.seed;
  job.seed = ctx.seed;
  job.nodes = TerrainNodes::resolve(reg);
  job.fresh = std::move(w.fresh);
  job.fresh.assign((size_t)job.sx() * job.sy() * job.sz(), 1);
  GeneratorKind& k = w.kind;
  k.shape->shape(job);
  if (k.composition) k.composition->compose(job);
  if (k.caves) k.caves->carve(job);
  if (k.ores) place_ore_list(ores_, reg, vm, ctx.minp, ctx.maxp, job.seed, params_.seed);
  if (k.decorations) place_decorations(job, decorations_, biomes_);
  w.fresh = std::move(job.fresh);
  ctx.lit = !params_.has_flag("nolight");
  ctx.finished = true;
}

namespace {
// Runs one package function for a chunk; a throw fails the chunk (the message is returned).
template <class F>
std::optional<std::string> guarded(F&& f, const char* what) {
  try {
    f();
  } catch (const std::exception& e) {
    return std::string(what) + e.what();
  } catch (...) {
    return std::string(what) + "unknown error";
  }
  return std::nullopt;
}
}  // namespace

// Step 2, package generators. False when one failed.
bool Mapgen::run_chunk_generators(ChunkContext& ctx) {
  for (const GeneratedHandler& g : chunk_generators_) {
    if (auto err = guarded([&] { g(ctx.minp, ctx.maxp, ctx.seed); }, "")) {
      std::lock_guard lock(map_mutex_);
      log().error("mapgen: chunk " + pos_to_string(ctx.chunk) + " failed: " + *err);
      failures_.push_back({ctx.chunk, *err});
      return false;
    }
  }
  return true;
}

// Step 3. False when a handler failed.
bool Mapgen::run_handlers(ChunkContext& ctx) {
  std::vector<GeneratedHandler> handlers;
  {
    std::lock_guard lock(handlers_mutex_);
    handlers = handlers_;  // a handler may register another
  }
  for (const GeneratedHandler& h : handlers) {
    if (auto err = guarded([&] { h(ctx.minp, ctx.maxp, ctx.seed); }, "a chunk handler failed: ")) {
      std::lock_guard lock(map_mutex_);
      log().error("mapgen: chunk " + pos_to_string(ctx.chunk) + " failed: " + *err);
      failures_.push_back({ctx.chunk, *err});
      return false;
    }
  }
  return true;
}

// Step 4, first half: the margin's writes become records into the neighbours, by target chunk.
// A soft air record never changes anything (it lands only on air) and is left out.
std::vector<std::pair<Pos, Spills>> Mapgen::take_spills(Worker& w, Pos chunkpos) {
  const VoxelBuffer& vm = w.vm;
  const IndexArea& a = vm.area();
  const int side = chunk_side();
  const Pos minp = chunk_min_of(chunkpos), maxp = minp + Pos{side - 1, side - 1, side - 1};
  std::vector<std::pair<Pos, Spills>> out;
  Spills by_target[27];
  const content_t* data = vm.data.data();
  std::vector<uint32_t> forced_at = vm.forced;
  std::sort(forced_at.begin(), forced_at.end());
  // A span of a row: most margin nodes are "ignore", passed over in a tight loop.
  auto scan = [&](int x0, int x1, int y, int z) {
    const size_t row = (size_t)a.index(a.min.x, y, z);
    {
      // A span of nothing but "ignore", most of them, is told by a loop the compiler vectorises.
      const content_t* d = data + row + (size_t)(x0 - a.min.x);
      unsigned any = 0;
      for (int i = 0, n = x1 - x0 + 1; i < n; ++i) any |= (unsigned)(d[i] != CONTENT_IGNORE);
      if (!any) return;
    }
    for (int x = x0; x <= x1; ++x) {
      const size_t i = row + (size_t)(x - a.min.x);
      const content_t c = data[i];
      if (c == CONTENT_IGNORE) continue;
      const bool forced = !forced_at.empty() && std::binary_search(forced_at.begin(), forced_at.end(), (uint32_t)i);
      if (c == CONTENT_AIR && !forced) continue;
      const Pos d{x < minp.x ? 0 : x > maxp.x ? 2 : 1, y < minp.y ? 0 : y > maxp.y ? 2 : 1,
                  z < minp.z ? 0 : z > maxp.z ? 2 : 1};
      const Pos target = chunkpos + d - Pos{1, 1, 1};
      by_target[d.z * 9 + d.y * 3 + d.x].push_back(
          Spill{spills_->index_in(chunk_min_of(target), {x, y, z}), c, vm.param2[i], forced});
    }
  };
  for (int z = a.min.z; z <= a.max.z; ++z)
    for (int y = a.min.y; y <= a.max.y; ++y) {
      if (z >= minp.z && z <= maxp.z && y >= minp.y && y <= maxp.y) {
        scan(a.min.x, minp.x - 1, y, z);  // the chunk's own nodes lie between
        scan(maxp.x + 1, a.max.x, y, z);
      } else {
        scan(a.min.x, a.max.x, y, z);
      }
    }
  for (int k = 0; k < 27; ++k) {
    if (by_target[k].empty()) continue;
    Spills& s = by_target[k];
    std::sort(s.begin(), s.end(), [](const Spill& l, const Spill& r) { return l.index < r.index; });
    out.emplace_back(chunkpos + Pos{k % 3, k / 3 % 3, k / 9} - Pos{1, 1, 1}, std::move(s));
  }
  return out;
}

// Step 4, second half: the records of neighbours generated before land in the chunk's buffer;
// the chunk's own node under each is kept for records that come later.
void Mapgen::compose_incoming(Worker& w, Pos chunkpos) {
  VoxelBuffer& vm = w.vm;
  const IndexArea& a = vm.area();
  const Pos minp = chunk_min_of(chunkpos);
  std::lock_guard lock(spills_->mutex());
  SpillTarget& t = spills_->target(chunkpos);
  if (t.from.empty()) return;
  std::vector<uint32_t> at;
  for (const auto& s : t.from)
    for (const Spill& r : s.spills) at.push_back(r.index);
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  t.base.clear();
  for (uint32_t idx : at) {
    const size_t i = (size_t)a.index(spills_->position(minp, idx));
    const Node own(vm.data[i], 0, vm.param2[i]);
    t.base[idx] = own;
    const Node n = t.compose(idx, own);
    vm.data[i] = n.content;
    vm.param2[i] = n.param2;
  }
  for (auto& s : t.from) s.pending = false;
  ++t.version;
}

// Step 5.
void Mapgen::light_chunk(Worker& w, Pos minp, Pos maxp) {
  w.vm.read_margin_from_blocks(w.blocks, IndexArea(minp, maxp));
  w.finishers.light(w.vm, reg_, minp, maxp);
}

// Step 6. The spills join the log in the same step as the chunk is marked, so a save point holds
// both or neither.
void Mapgen::commit_chunk(Worker& w, Pos chunkpos, Batch& out, std::vector<std::pair<Pos, Spills>> spills) {
  store(w);
  std::lock_guard lock(map_mutex_);
  unstored_.erase(chunkpos);
  mark_generated(chunk_min_of(chunkpos));
  w.finishers.take(out.seams, out.unsettled);
  // Neighbours of a chunk are never in its phase: one generated now was stored before. The block
  // of the first record tells; it lies in the margin, fetched with the buffer.
  std::vector<bool> stored;
  for (auto& [target, s] : spills) {
    const MapBlock* b = w.blocks.get(block_of(spills_->position(chunk_min_of(target), s.front().index)));
    stored.push_back(generated_.count(target) || (b && b->generated));
  }
  std::lock_guard slock(spills_->mutex());
  for (size_t k = 0; k < spills.size(); ++k) spills_->add(spills[k].first, chunkpos, std::move(spills[k].second), stored[k]);
}

ChunkTiming Mapgen::generate_chunk(Pos chunkpos, Worker& w, Batch& out) {
  auto t0 = std::chrono::steady_clock::now();
  ChunkTiming timing;
  timing.chunk = chunkpos;
  const Pos minp = chunk_min_of(chunkpos);
  const Pos maxp = minp + Pos{chunk_side() - 1, chunk_side() - 1, chunk_side() - 1};
  timing.minp = minp;
  timing.maxp = maxp;
  // The buffer's blocks stay in memory and out of save points until the chunk is done.
  struct Unpin {
    Mapgen& mg;
    Worker& w;
    ~Unpin() {
      std::lock_guard lock(mg.map_mutex_);
      for (MapBlock* b : w.pinned) --b->pins;
      mg.pinned_ -= w.pinned.size();
      w.pinned.clear();
    }
  } unpin{*this, w};
  load_neighbourhood(w, minp, maxp);
  const bool replaced = !chunk_generators_.empty() && params_.mg_name == "singlenode";
  neutral_buffer(w, minp, maxp, replaced);

  const uint64_t seed = chunk_seed(params_.seed, minp);
  ChunkContext ctx{this, &w, &w.vm, chunkpos, minp, maxp, seed, PcgSource(seed ^ 0x9E3779B97F4A7C15ull), false, false, {}};
  ctx.view.vm = &w.vm;
  bool ok = true;
  {
    ChunkContext* outer = current_chunk;
    current_chunk = &ctx;
    ThreadRandom draws(&ctx.rng);
    Map::ViewScope view(&ctx.view);
    auto tg = std::chrono::steady_clock::now();
    if (replaced) ok = run_chunk_generators(ctx);
    else run_generator_kind(w, ctx);
    timing.generate_ms = ms_since(tg);
    auto th = std::chrono::steady_clock::now();
    if (ok) ok = run_handlers(ctx);
    timing.handlers_ms = ms_since(th);
    current_chunk = outer;
  }
  if (!ctx.view.refused.empty())
    log().warning("mapgen: chunk " + pos_to_string(chunkpos) + ": refused " + ctx.view.refused);
  if (ok) {
    // Without finish_chunk, a package generator's chunk is stored as its buffer holds it.
    if (!w.written.empty()) overlay_written(w.vm, w.written);
    if (ctx.finished) w.finishers.liquids(w.vm, reg_, minp, maxp, ctx.settle_liquids);
    auto spills = take_spills(w, chunkpos);
    {
      // The store's records of these targets are read here, not under the log's lock.
      std::vector<Pos> targets{chunkpos};
      for (const auto& [t, s] : spills) targets.push_back(t);
      spills_->prefetch(targets);
    }
    compose_incoming(w, chunkpos);
    if (ctx.finished && ctx.lit) light_chunk(w, minp, maxp);
    commit_chunk(w, chunkpos, out, std::move(spills));
    // Encoded here, on the worker, a save point need not encode the chunk under the map's lock.
    if (threads_ > 1)
      for (MapBlock* b : w.pinned) map_.encode_ahead(*b);
  }
  timing.total_ms = ms_since(t0);
  return timing;
}

std::vector<Pos> Mapgen::apply_pending_spills() {
  std::vector<Pos> changed;
  std::lock_guard slock(spills_->mutex());
  for (Pos tc : spills_->pending_targets()) {
    SpillTarget& t = spills_->target(tc);
    const Pos tmin = chunk_min_of(tc);
    for (auto& src : t.from) {
      if (!src.pending) continue;
      for (const Spill& r : src.spills) {
        const Pos p = spills_->position(tmin, r.index);
        MapBlock* b = map_.get_block(block_of(p));
        if (!b || !b->generated) continue;  // the target's generation composes it
        Node& slot = b->nodes[(size_t)block_index_of(p)];
        auto base = t.base.find(r.index);
        // No record reached this node before: what is stored is the chunk's own node.
        if (base == t.base.end()) base = t.base.emplace(r.index, Node(slot.content, 0, slot.param2)).first;
        const Node own = base->second;
        const Node before = t.compose(r.index, own, [](const SpillTarget::Source& s) { return s.pending; });
        const Node after = t.compose(r.index, own, [&](const SpillTarget::Source& s) { return s.pending && &s != &src; });
        if (after == before) continue;
        if (slot.content != before.content || slot.param2 != before.param2) continue;  // a player's edit stays
        slot = Node(after.content, slot.param1, after.param2);
        if (slot.content != before.content) {
          const int bi = block_index_of(p);
          b->meta.erase(bi);
          b->timers.erase(bi);
        }
        b->mark_changed();
        changed.push_back(p);
      }
      src.pending = false;
      ++t.version;
    }
  }
  return changed;
}

void Mapgen::trim_blocks() {
  // One trim at a time, from begin to end: save points must reach the store in the order their
  // records were collected.
  std::lock_guard trimming(trim_mutex_);
  std::optional<Map::Unload> out;
  {
    std::lock_guard lock(map_mutex_);
    // Many workers hold their buffers at once, and the map is trimmed while they run: it then
    // keeps fewer blocks, which bounds the peak; one thread keeps the full cap, which it reuses.
    const size_t cap = threads_ > 1 ? std::min(block_cap_, kParallelBlockCap) : block_cap_;
    if (map_.loaded_block_count() <= cap) return;
    // Changed blocks leave memory only in a save point, with everything else changed and the
    // players: stored alone they could pair newer blocks with older players.
    out = map_.begin_unload(cap * 3 / 4);
  }
  if (!out) return;
  const bool stored = map_.write_unload(*out);  // the workers go on meanwhile
  std::lock_guard lock(map_mutex_);
  map_.end_unload(*out, stored);
}

void Mapgen::settle(Batch& b) {
  std::lock_guard lock(map_mutex_);
  engine::settle(map_, reg_, liquids_, b.seams, b.unsettled);
}

void Mapgen::run_phase(const std::vector<Pos>& chunks, const ChunkDone& on_chunk, int& done, int total) {
  Batch phase;
  {
    std::lock_guard lock(map_mutex_);
    phase_ = &phase;
  }
  auto run_one = [&](Pos c, Worker& w) {
    ChunkTiming t;
    t.chunk = c;
    try {
      t = generate_chunk(c, w, phase);
    } catch (const std::exception& e) {
      // Outside the handlers (reading, the generator kind, storing): the chunk fails alone.
      log().error("mapgen: chunk " + pos_to_string(c) + " failed: " + e.what());
      std::lock_guard lock(map_mutex_);
      failures_.push_back({c, e.what()});
    } catch (...) {
      log().error("mapgen: chunk " + pos_to_string(c) + " failed");
      std::lock_guard lock(map_mutex_);
      failures_.push_back({c, "unknown error"});
    }
    return t;
  };
  auto claim = [&](Pos c) {
    std::lock_guard lock(map_mutex_);
    return generated_.insert(c).second;  // else generated meanwhile, or under way
  };
  auto report = [&](const ChunkTiming& t) {
    {
      std::lock_guard lock(map_mutex_);
      timings_.push_back(t);
    }
    ++done;
    if (on_chunk) on_chunk(t, done, total);
  };
  auto halted = [&] { return stop_requested() || map_.store_failed(); };
  const size_t n = std::min<size_t>((size_t)threads_, chunks.size());
  if (n <= 1) {
    Worker& w = worker(0);
    size_t since_trim = 0;
    for (Pos c : chunks) {
      if (halted()) break;
      if (!claim(c)) continue;
      report(run_one(c, w));
      if (++since_trim == kBatchChunks) {
        trim_blocks();
        since_trim = 0;
      }
    }
  } else {
    // No two chunks of a phase share a block, so the workers take them one after the other
    // without waiting for each other; this thread reports them and trims the map meanwhile.
    for (size_t i = 0; i < n; ++i) worker(i);  // made here, not on the workers
    // A trim's save point leaves out the blocks the workers hold, margins included. A block
    // changed by the last settle (or by spills landing) and held now would miss it while the
    // blocks beside it go in, and its work is no longer pending: so nothing changed is held.
    {
      std::lock_guard lock(map_mutex_);
      bool changed = false;
      map_.for_each_loaded_block([&](MapBlock& b) { changed = changed || b.dirty; });
      if (changed) map_.save();  // a refusal stops the phase (halted)
    }
    std::atomic<size_t> next{0};
    std::mutex done_mutex;
    std::condition_variable done_cv;
    std::vector<ChunkTiming> finished;
    size_t active = n;
    const int side = params_.chunksize + 2;
    const size_t trim_at = kParallelTrimChunks * (size_t)(side * side * side);
    auto work = [&](size_t wi) {
      WorkerSlot slot((int)wi);
      for (size_t k; !halted() && (k = next.fetch_add(1)) < chunks.size();) {
        if (!claim(chunks[k])) continue;
        // When the trims fall behind (the store is slow), a worker trims before it starts more:
        // what waits for a save point stays bounded.
        bool behind;
        {
          std::lock_guard lock(map_mutex_);
          behind = map_.loaded_block_count() - pinned_ > kParallelBehindFactor * trim_at;
        }
        if (behind) trim_blocks();
        ChunkTiming t = run_one(chunks[k], *workers_[wi]);
        std::lock_guard lock(done_mutex);
        finished.push_back(t);
        done_cv.notify_one();
      }
      std::lock_guard lock(done_mutex);
      --active;
      done_cv.notify_one();
    };
    std::vector<std::jthread> pool;
    for (size_t i = 0; i < n; ++i) pool.emplace_back(work, i);
    for (bool more = true; more;) {
      std::vector<ChunkTiming> ready;
      {
        std::unique_lock lock(done_mutex);
        done_cv.wait(lock, [&] { return !finished.empty() || active == 0; });
        ready.swap(finished);
        more = active > 0 || !ready.empty();
      }
      for (const ChunkTiming& t : ready) report(t);
      bool over;
      {
        std::lock_guard lock(map_mutex_);
        over = map_.loaded_block_count() - pinned_ > trim_at;  // the workers' buffers stay
      }
      if (over) trim_blocks();
    }
  }
  {
    // Spills into chunks stored before land now, one phase at a time in the same order for one
    // thread or many; the nodes they changed are relit with the seams.
    std::lock_guard lock(map_mutex_);
    std::vector<Pos> changed = apply_pending_spills();
    phase.seams.insert(phase.seams.end(), changed.begin(), changed.end());
    const std::vector<Pos> near = near_liquid(map_, reg_, changed);
    phase.unsettled.insert(phase.unsettled.end(), near.begin(), near.end());
  }
  settle(phase);
  {
    std::lock_guard lock(map_mutex_);
    phase_ = nullptr;
  }
  trim_blocks();
}

int Mapgen::ensure_generated(Pos p1, Pos p2, const ChunkDone& on_chunk) {
  if ((loading_ && loading_())) {
    log().warning("mapgen: nothing is generated while packages load");
    return 0;
  }
  if (!refused_.empty()) {
    log().error("mapgen: nothing is generated: " + refused_);
    return 0;
  }
  Pos lo = chunk_of_node({std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)});
  Pos hi = chunk_of_node({std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)});
  if (current_chunk) {
    // A chunk's generation sees its own buffer only: another chunk cannot start inside it.
    log().error("mapgen: a chunk generator or handler asked for generation; refused");
    return 0;
  }
  hook_save_points();
  finish_left_work();
  // unstored_ is of this request only (a request never starts inside another).
  struct ForgetUnstored {
    Mapgen& mg;
    ~ForgetUnstored() {
      std::lock_guard lock(mg.map_mutex_);
      mg.unstored_.clear();
    }
  } forget_unstored{*this};
  auto trim = [&] { trim_blocks(); };
  std::vector<Pos> box;
  for (int z = lo.z; z <= hi.z; ++z)
    for (int y = lo.y; y <= hi.y; ++y)
      for (int x = lo.x; x <= hi.x; ++x) box.push_back({x, y, z});
  std::vector<Pos> todo;
  // A group of chunks at a time, their stored blocks decoded on every thread first: telling
  // whether a large stored box is generated reads every block of it.
  const size_t group = threads_ > 1 ? (size_t)threads_ : 1;
  // Past this many chunks the map does not keep, for every block of the box, that it is not
  // stored: the chunks' own generation looks their blocks up again.
  const bool forget = box.size() > kRecordMissingChunks;
  auto blocks_of = [&](size_t i, size_t end) {
    std::vector<Pos> blocks;
    for (size_t k = i; k < end; ++k) {
      if (generated_.count(box[k])) continue;
      const Pos b0 = block_of(chunk_min_of(box[k]));
      for (int z = 0; z < params_.chunksize; ++z)
        for (int y = 0; y < params_.chunksize; ++y)
          for (int x = 0; x < params_.chunksize; ++x) blocks.push_back(b0 + Pos{x, y, z});
    }
    return blocks;
  };
  for (size_t i = 0; i < box.size(); i += group) {
    const size_t end = std::min(box.size(), i + group);
    if (group > 1) {
      std::lock_guard lock(map_mutex_);
      map_.load_blocks(blocks_of(i, end));
    }
    for (size_t k = i; k < end; ++k)
      if (!is_generated(box[k])) {
        todo.push_back(box[k]);
        std::lock_guard lock(map_mutex_);
        const Pos b0 = block_of(chunk_min_of(box[k]));
        bool none = true;
        for (int z = 0; z < params_.chunksize && none; ++z)
          for (int y = 0; y < params_.chunksize && none; ++y)
            for (int x = 0; x < params_.chunksize && none; ++x) none = map_.known_absent(b0 + Pos{x, y, z});
        if (none) unstored_.insert(box[k]);
      }
    if (forget) {
      std::lock_guard lock(map_mutex_);
      map_.forget_missing(blocks_of(i, end));
    }
    trim();
  }
  if (todo.empty()) return 0;
  run_first_chunk_hooks();
  int done = 0;
  for (int phase = 0; phase < 8 && !stop_requested() && !map_.store_failed(); ++phase) {
    std::vector<Pos> chunks;
    for (Pos c : todo)
      if (((c.x & 1) | (c.y & 1) << 1 | (c.z & 1) << 2) == phase) chunks.push_back(c);
    // A large phase goes in windows of chunks, each settled and trimmed before the next, so that
    // what its seams load stays bounded whatever the box. The windows of a phase may go in turn:
    // a chunk's settling reaches 16 nodes past its chunk sideways and upwards, and no chunk later
    // in the list (above it, or beside it past a chunk between) reads that far.
    const size_t nominal =
        phase_window_ ? phase_window_ : std::max<size_t>(kPhaseWindowMin, kPhaseWindowPerThread * (size_t)threads_);
    // Windows of even size: a small last one would leave most workers waiting at its end.
    const size_t windows = std::max<size_t>(1, (chunks.size() + nominal / 2) / nominal);
    const size_t window = phase_window_ ? nominal : (chunks.size() + windows - 1) / windows;
    for (size_t at = 0; at < chunks.size() && !stop_requested() && !map_.store_failed(); at += window) {
      const std::vector<Pos> part(chunks.begin() + (std::ptrdiff_t)at,
                                  chunks.begin() + (std::ptrdiff_t)std::min(chunks.size(), at + window));
      run_phase(part, on_chunk, done, (int)todo.size());
    }
  }
  // What the workers hold for a chunk goes back once the request is done: what follows (a
  // picture, the console) should not stand on top of it, and the next request makes it again.
  for (auto& w : workers_) {
    w->vm = VoxelBuffer();
    w->blocks = BlockSet();
    w->fresh = {};
  }
  MapBlock::release_spare(kParallelBlockCap);
  return done;
}

}  // namespace engine
