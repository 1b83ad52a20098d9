#include "engine/mapgen/mapgen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <thread>

#include "engine/core/log.h"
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

bool MapgenParams::has_flag(const std::string& f) const {
  return std::find(flags.begin(), flags.end(), f) != flags.end();
}

Mapgen::Mapgen(Map& map, Registry& reg, MapgenParams params, std::function<bool()> loading)
    : map_(map), reg_(reg), loading_(std::move(loading)), params_(std::move(params)) {
  if (params_.chunksize < 1 || params_.chunksize > 10) {
    log().warning("mapgen: chunk size " + std::to_string(params_.chunksize) + " is out of range 1..10; using 5");
    params_.chunksize = 5;
  }
}
Mapgen::~Mapgen() = default;

void Mapgen::register_ore(OreDef def) { ores_.push_back(std::move(def)); }
void Mapgen::clear_ores() { ores_.clear(); }
void Mapgen::register_biome(BiomeDef def) { biomes_.push_back(std::move(def)); }
void Mapgen::clear_biomes() { biomes_.clear(); }
void Mapgen::register_decoration(DecorationDef def) {
  if (def.type == DecorationDef::Type::schematic && !def.schematic && !def.schematic_path.empty()) {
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
  std::vector<MapBlock*> pinned;  // blocks it writes without the map's lock, while its chunk runs
};

// What the chunks of one phase leave for after the phase.
struct Mapgen::Batch {
  std::vector<Pos> seams, unsettled;
};

// The chunk a thread is generating, while its handlers run.
struct Mapgen::ChunkContext {
  Mapgen* owner;
  Worker* worker;
  Batch* batch;
  VoxelBuffer* vm;
  Pos minp, maxp;
  uint64_t seed;
  PcgSource rng;
  bool stale = false;     // the map may have changed since vm was read
  bool finished = false;  // finish_chunk stored the chunk
};

thread_local Mapgen::ChunkContext* Mapgen::current_chunk = nullptr;

namespace {
// Chunks between two trims of the map on one thread.
constexpr size_t kBatchChunks = 24;
// With several workers: the map is trimmed once it holds, beside the buffers the workers hold,
// the blocks of this many buffers, down to the block cap.
constexpr size_t kParallelTrimChunks = 12;
constexpr size_t kParallelBlockCap = 1024;
}  // namespace

Mapgen::Worker& Mapgen::worker(size_t i) {
  while (workers_.size() <= i)
    workers_.push_back(std::make_unique<Worker>(Worker{make_generator_kind(params_, biomes_), {}, {}, {}, {}, {}, {}}));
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

void Mapgen::register_chunk_generator(GeneratedHandler h) { chunk_generator_ = std::move(h); }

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
  if (c->stale) {
    std::lock_guard lock(map_mutex_);
    IndexArea a = c->vm->area();
    c->vm->read_from_map(map_, a.min, a.max);
    c->stale = false;
  }
  return c->vm;
}

Random& Mapgen::chunk_random() {
  ChunkContext* c = current_chunk;
  if (!c || c->owner != this) return shared_random();
  return c->rng;
}

void Mapgen::finish_chunk(VoxelBuffer& vm, Pos minp, Pos maxp, FinishOptions opt) {
  ChunkContext* c = current_chunk;
  const bool ours = c && c->owner == this && c->vm == &vm;
  const Registry& reg = reg_;
  if (opt.ores) place_ore_list(ores_, reg, vm, minp, maxp, ours ? c->seed : chunk_seed(params_.seed, minp), params_.seed);
  if (!ours) {
    Finishers f;
    f.finish(vm, reg, minp, maxp, opt.light);
    std::lock_guard lock(map_mutex_);
    write_buffer(vm);
    f.after_store(map_, reg_, liquids_);
    return;
  }
  c->worker->finishers.finish(vm, reg, minp, maxp, opt.light);
  store(*c->worker);
  std::lock_guard lock(map_mutex_);
  mark_generated(minp);
  c->worker->finishers.take(c->batch->seams, c->batch->unsettled);
  c->finished = true;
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
  if (c && !c->worker->kept.empty()) {
    VoxelBuffer masked = vm;
    mask_kept(masked, c->worker->kept);
    std::lock_guard lock(map_mutex_);
    return masked.write_to_map(map_);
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
  // Blocks of a partly stored chunk that were stored already keep what they hold (the handlers
  // then read the chunk back from the map).
  if (!w.kept.empty()) mask_kept(w.vm, w.kept);
  // The chunk's blocks were fetched when its buffer was read; only new blocks need the map.
  struct Ctx {
    Mapgen* mg;
    Worker* w;
  } ctx{this, &w};
  w.vm.write_to_blocks(
      w.blocks,
      [](void* self, Pos bpos) {
        Ctx& c = *static_cast<Ctx*>(self);
        auto fresh = std::make_unique<MapBlock>(bpos);  // made before the lock: workers wait less
        std::lock_guard lock(c.mg->map_mutex_);
        MapBlock* b = c.mg->map_.create_block(bpos, std::move(fresh));
        if (b) {
          ++b->pins;
          c.w->pinned.push_back(b);
          ++c.mg->pinned_;
        }
        return b;
      },
      &ctx);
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

ChunkTiming Mapgen::generate_chunk(Pos chunkpos, Worker& w, Batch& out) {
  auto t0 = std::chrono::steady_clock::now();
  Map& map = map_;
  const Registry& reg = reg_;
  ChunkTiming timing;
  timing.chunk = chunkpos;
  Pos minp = chunk_min_of(chunkpos);
  Pos maxp = minp + Pos{chunk_side() - 1, chunk_side() - 1, chunk_side() - 1};
  timing.minp = minp;
  timing.maxp = maxp;
  Pos margin{kMargin, kMargin, kMargin};

  VoxelBuffer& vm = w.vm;
  const Pos blo = block_of(minp - margin), bhi = block_of(maxp + margin);
  // Stored blocks are read and decoded outside the lock, so that workers load side by side.
  if (threads_ > 1) {
    Map::Loaded stored;
    {
      std::lock_guard lock(map_mutex_);
      stored = map.blocks_to_read(blo, bhi);
    }
    if (!stored.want.empty()) {
      map.read_blocks(stored, 1);
      std::lock_guard lock(map_mutex_);
      map.take_loaded(std::move(stored));
    }
  }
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
  {
    std::lock_guard lock(map_mutex_);
    w.blocks.fetch(map, blo, bhi);
    for (int z = blo.z; z <= bhi.z; ++z)
      for (int y = blo.y; y <= bhi.y; ++y)
        for (int x = blo.x; x <= bhi.x; ++x)
          if (MapBlock* b = w.blocks.get({x, y, z})) {
            ++b->pins;
            w.pinned.push_back(b);
            ++pinned_;
          }
  }
  vm.read_from_blocks(w.blocks, minp - margin, maxp + margin);
  w.kept.clear();
  {
    const Pos kb0 = block_of(minp);
    for (int z = 0; z < params_.chunksize; ++z)
      for (int y = 0; y < params_.chunksize; ++y)
        for (int x = 0; x < params_.chunksize; ++x)
          if (MapBlock* b = w.blocks.get(kb0 + Pos{x, y, z}); b && b->generated) w.kept.push_back(b->bpos);
  }
  const uint64_t seed = chunk_seed(params_.seed, minp);
  const bool replaced = chunk_generator_ && params_.mg_name == "singlenode";

  auto tg = std::chrono::steady_clock::now();
  if (replaced) {
    // The package's generator writes the chunk and hands it back: only turn what the map does
    // not hold yet into air, in the buffer.
    const IndexArea& a = vm.area();
    for (int z = minp.z; z <= maxp.z; ++z)
      for (int y = minp.y; y <= maxp.y; ++y) {
        content_t* d = &vm.data[(size_t)a.index(minp.x, y, z)];
        for (int x = 0; x < chunk_side(); ++x)
          if (d[x] == CONTENT_IGNORE) d[x] = CONTENT_AIR;
      }
  } else {
    ChunkJob job(reg, vm, minp, maxp);
    job.world_seed = params_.seed;
    job.seed = seed;
    job.nodes = TerrainNodes::resolve(reg);
    job.fresh = std::move(w.fresh);
    job.fresh.resize((size_t)job.sx() * job.sy() * job.sz());
    for (int z = minp.z; z <= maxp.z; ++z)
      for (int y = minp.y; y <= maxp.y; ++y) {
        size_t vi = (size_t)vm.area().index(minp.x, y, z), fi = job.chunk_index(minp.x, y, z);
        for (int x = 0; x < job.sx(); ++x) job.fresh[fi + x] = vm.data[vi + x] == CONTENT_IGNORE;
      }
    GeneratorKind& k = w.kind;
    k.shape->shape(job);
    if (k.composition) k.composition->compose(job);
    if (k.caves) k.caves->carve(job);
    if (k.ores) place_ore_list(ores_, reg, vm, minp, maxp, job.seed, params_.seed);
    if (k.decorations) place_decorations(job, decorations_, biomes_);
    w.finishers.finish(vm, reg, minp, maxp, !params_.has_flag("nolight"));
    w.fresh = std::move(job.fresh);
  }
  timing.generate_ms = ms_since(tg);

  if (!replaced) {
    store(w);
    std::lock_guard lock(map_mutex_);
    mark_generated(minp);
    w.finishers.take(out.seams, out.unsettled);
  }

  auto th = std::chrono::steady_clock::now();
  ChunkContext ctx{this, &w, &out, &vm, minp, maxp, seed, PcgSource(seed ^ 0x9E3779B97F4A7C15ull)};
  ctx.stale = !w.kept.empty();  // the stored blocks were masked out of the buffer
  ChunkContext* outer = current_chunk;
  current_chunk = &ctx;
  ThreadRandom draws(&ctx.rng);
  auto fail = [&](const std::string& what) {
    std::string msg = "mapgen: chunk " + pos_to_string(chunkpos) + " failed: " + what;
    log().error(msg);
    std::lock_guard lock(map_mutex_);
    failures_.push_back({chunkpos, what});
  };
  bool failed = false;
  if (replaced) {
    try {
      chunk_generator_(minp, maxp, seed);
    } catch (const std::exception& e) {
      failed = true;
      fail(e.what());
    } catch (...) {
      failed = true;
      fail("unknown error");
    }
    if (!ctx.finished && !failed) {
      // The generator did not hand the chunk back: store what the buffer holds.
      store(w);
      std::lock_guard lock(map_mutex_);
      mark_generated(minp);
    }
  }
  if (!failed) {
    std::vector<GeneratedHandler> handlers;
    {
      std::lock_guard lock(map_mutex_);
      handlers = handlers_;  // a handler may register another
    }
    for (size_t i = 0; i < handlers.size(); ++i) {
      if (i > 0 || replaced) ctx.stale = true;
      std::lock_guard lock(map_mutex_);  // these handlers run one at a time
      try {
        handlers[i](minp, maxp, seed);
      } catch (const std::exception& e) {
        fail(std::string("a chunk handler failed: ") + e.what());
      } catch (...) {
        fail("a chunk handler failed");
      }
    }
  }
  current_chunk = outer;
  if (outer) outer->stale = true;  // the map changed under the outer buffer
  // Encoded here, on the worker, a save point need not encode the chunk under the map's lock.
  if (threads_ > 1 && !outer)
    for (MapBlock* b : w.pinned) map.encode_ahead(*b);
  timing.handlers_ms = ms_since(th);
  timing.total_ms = ms_since(t0);
  return timing;
}

void Mapgen::trim_blocks() {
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
    std::atomic<size_t> next{0};
    std::mutex done_mutex;
    std::condition_variable done_cv;
    std::vector<ChunkTiming> finished;
    size_t active = n;
    auto work = [&](size_t wi) {
      WorkerSlot slot((int)wi);
      for (size_t k; !halted() && (k = next.fetch_add(1)) < chunks.size();) {
        if (!claim(chunks[k])) continue;
        ChunkTiming t = run_one(chunks[k], *workers_[wi]);
        std::lock_guard lock(done_mutex);
        finished.push_back(t);
        done_cv.notify_one();
      }
      std::lock_guard lock(done_mutex);
      --active;
      done_cv.notify_one();
    };
    const int side = params_.chunksize + 2;
    const size_t trim_at = kParallelTrimChunks * (size_t)(side * side * side);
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
  settle(phase);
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
  const bool top_level = current_chunk == nullptr;
  auto trim = [&] {
    if (top_level) trim_blocks();
  };
  std::vector<Pos> box;
  for (int z = lo.z; z <= hi.z; ++z)
    for (int y = lo.y; y <= hi.y; ++y)
      for (int x = lo.x; x <= hi.x; ++x) box.push_back({x, y, z});
  std::vector<Pos> todo;
  // A group of chunks at a time, their stored blocks decoded on every thread first: telling
  // whether a large stored box is generated reads every block of it.
  const size_t group = threads_ > 1 ? (size_t)threads_ : 1;
  for (size_t i = 0; i < box.size(); i += group) {
    const size_t end = std::min(box.size(), i + group);
    if (group > 1) {
      std::vector<Pos> blocks;
      std::lock_guard lock(map_mutex_);
      for (size_t k = i; k < end; ++k) {
        if (generated_.count(box[k])) continue;
        const Pos b0 = block_of(chunk_min_of(box[k]));
        for (int z = 0; z < params_.chunksize; ++z)
          for (int y = 0; y < params_.chunksize; ++y)
            for (int x = 0; x < params_.chunksize; ++x) blocks.push_back(b0 + Pos{x, y, z});
      }
      map_.load_blocks(std::move(blocks));
    }
    for (size_t k = i; k < end; ++k)
      if (!is_generated(box[k])) todo.push_back(box[k]);
    trim();
  }
  if (todo.empty()) return 0;
  run_first_chunk_hooks();
  int done = 0;
  if (!top_level) {
    // Asked for by a handler: one chunk after the other on this thread, its own worker.
    Batch batch;
    Worker nested{make_generator_kind(params_, biomes_), {}, {}, {}, {}, {}, {}};
    for (Pos c : todo) {
      // A signal, or a store that failed to read or write: stop, so what is made can be stored.
      if (stop_requested() || map_.store_failed()) break;
      {
        std::lock_guard lock(map_mutex_);
        if (!generated_.insert(c).second) continue;  // generated meanwhile, or under way
      }
      ChunkTiming t = generate_chunk(c, nested, batch);
      {
        std::lock_guard lock(map_mutex_);
        timings_.push_back(t);
      }
      ++done;
      if (on_chunk) on_chunk(t, done, (int)todo.size());
    }
    settle(batch);
    return done;
  }
  for (int phase = 0; phase < 8 && !stop_requested() && !map_.store_failed(); ++phase) {
    std::vector<Pos> chunks;
    for (Pos c : todo)
      if (((c.x & 1) | (c.y & 1) << 1 | (c.z & 1) << 2) == phase) chunks.push_back(c);
    if (!chunks.empty()) run_phase(chunks, on_chunk, done, (int)todo.size());
  }
  return done;
}

}  // namespace engine
