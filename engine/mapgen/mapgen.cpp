#include "engine/mapgen/mapgen.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "engine/api/api.h"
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

Mapgen::Mapgen(Api& api) : api_(api), finishers_(std::make_unique<Finishers>()) {
  params_.mg_name = api.world_folder().mg_name;
  params_.seed = api.world_folder().seed;
  params_.chunksize = api.world_folder().chunksize;
  if (params_.chunksize < 1 || params_.chunksize > 10) {
    api.log().warning("mapgen: chunk size " + std::to_string(params_.chunksize) + " is out of range 1..10; using 5");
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
    else api_.log().error("mapgen: decoration schematic " + def.schematic_path + ": " + err + "; it places nothing");
  }
  if (!parse_rotation(def.rotation)) {
    std::string msg = "mapgen: decoration rotation \"";
    msg += def.rotation;
    msg += "\" is not one of 0, 90, 180, 270, random; 0 it is";
    api_.log().warning(msg);
    def.rotation.assign(1, '0');  // not = "0": GCC 12 warns falsely (-Wrestrict) on that
  }
  decorations_.push_back(std::move(def));
}
void Mapgen::clear_decorations() { decorations_.clear(); }

void Mapgen::register_on_generated(GeneratedHandler h, bool at_head) {
  if (at_head) handlers_.insert(handlers_.begin(), std::move(h));
  else handlers_.push_back(std::move(h));
}

void Mapgen::register_on_mapgen_init(std::function<void(MapgenParams&)> h) { init_handlers_.push_back(std::move(h)); }

void Mapgen::on_loaded() {
  for (auto& h : init_handlers_) h(params_);
  kind_.reset();  // built for the kind the set-up event left
}

GeneratorKind& Mapgen::kind() {
  if (!kind_) kind_ = std::make_unique<GeneratorKind>(make_generator_kind(params_, biomes_));
  return *kind_;
}

VoxelBuffer* Mapgen::chunk_buffer() {
  if (current_ && current_stale_) {
    IndexArea a = current_->area();
    current_->read_from_map(api_.map(), a.min, a.max);
    current_stale_ = false;
  }
  return current_;
}

void Mapgen::place_ores(VoxelBuffer& vm, Pos minp, Pos maxp, uint64_t seed) {
  place_ore_list(ores_, api_.registry(), vm, minp, maxp, seed, params_.seed);
}

int64_t Mapgen::write_buffer(const VoxelBuffer& vm) {
  if (kept_.empty()) return vm.write_to_map(api_.map());
  // Blocks of a partly stored chunk that were stored already keep what they hold.
  VoxelBuffer masked = vm;
  for (Pos bpos : kept_) {
    Pos o = block_origin(bpos);
    for (int z = 0; z < 16; ++z)
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          if (masked.area().contains(o + Pos{x, y, z})) masked.data[(size_t)masked.area().index(o + Pos{x, y, z})] = CONTENT_IGNORE;
  }
  return masked.write_to_map(api_.map());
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
  if (generated_.count(chunkpos)) return true;
  Pos b0 = block_of(chunk_min_of(chunkpos));
  int n = params_.chunksize;
  bool whole = true;
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        MapBlock* b = api_.map().get_block(b0 + Pos{x, y, z});
        // Never generated over a damaged block: that would change its healthy neighbours.
        if (!b && api_.map().is_damaged(b0 + Pos{x, y, z})) return true;
        if (!b || !b->generated) whole = false;
      }
  if (!whole) return false;
  generated_.insert(chunkpos);
  return true;
}

ChunkTiming Mapgen::generate_chunk(Pos chunkpos) {
  auto t0 = std::chrono::steady_clock::now();
  Map& map = api_.map();
  const Registry& reg = api_.registry();
  ChunkTiming timing;
  timing.chunk = chunkpos;
  Pos minp = chunk_min_of(chunkpos);
  Pos maxp = minp + Pos{chunk_side() - 1, chunk_side() - 1, chunk_side() - 1};
  timing.minp = minp;
  timing.maxp = maxp;
  Pos margin{kMargin, kMargin, kMargin};

  VoxelBuffer vm;
  vm.read_from_map(map, minp - margin, maxp + margin);
  std::vector<Pos> outer_kept = std::move(kept_);
  kept_.clear();
  Pos kb0 = block_of(minp);
  for (int z = 0; z < params_.chunksize; ++z)
    for (int y = 0; y < params_.chunksize; ++y)
      for (int x = 0; x < params_.chunksize; ++x)
        if (MapBlock* b = map.get_block_in_memory(kb0 + Pos{x, y, z}); b && b->generated) kept_.push_back(b->bpos);
  ChunkJob job(reg, vm, minp, maxp);
  job.world_seed = params_.seed;
  job.seed = chunk_seed(params_.seed, minp);
  job.nodes = TerrainNodes::resolve(reg);
  job.fresh.resize((size_t)job.sx() * job.sy() * job.sz());
  for (int z = minp.z; z <= maxp.z; ++z)
    for (int y = minp.y; y <= maxp.y; ++y) {
      size_t vi = (size_t)vm.area().index(minp.x, y, z), fi = job.chunk_index(minp.x, y, z);
      for (int x = 0; x < job.sx(); ++x) job.fresh[fi + x] = vm.data[vi + x] == CONTENT_IGNORE;
    }

  auto tg = std::chrono::steady_clock::now();
  GeneratorKind& k = kind();
  k.shape->shape(job);
  if (k.composition) k.composition->compose(job);
  if (k.caves) k.caves->carve(job);
  if (k.ores) place_ore_list(ores_, reg, vm, minp, maxp, job.seed, params_.seed);
  if (k.decorations) place_decorations(job, decorations_, biomes_);
  finishers_->finish(vm, reg, minp, maxp, !params_.has_flag("nolight"));
  timing.generate_ms = ms_since(tg);

  write_buffer(vm);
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
  generated_.insert(chunkpos);
  const bool relit = finishers_->after_store(api_);

  auto th = std::chrono::steady_clock::now();
  VoxelBuffer* outer = current_;
  bool outer_stale = current_stale_;
  current_ = &vm;
  current_stale_ = relit;
  std::vector<GeneratedHandler> handlers = handlers_;  // a handler may register another
  for (size_t i = 0; i < handlers.size(); ++i) {
    if (i > 0) current_stale_ = true;
    try {
      handlers[i](minp, maxp, job.seed);
    } catch (const std::exception& e) {
      api_.log().error(std::string("mapgen: a chunk handler failed: ") + e.what());
    }
  }
  current_ = outer;
  kept_ = std::move(outer_kept);
  current_stale_ = outer_stale || outer != nullptr;  // the map changed under the outer buffer
  timing.handlers_ms = ms_since(th);
  timing.total_ms = ms_since(t0);
  timings_.push_back(timing);
  return timing;
}

int Mapgen::ensure_generated(Pos p1, Pos p2, const ChunkDone& on_chunk) {
  if (api_.loading()) {
    api_.log().warning("mapgen: nothing is generated while packages load");
    return 0;
  }
  if (!refused_.empty()) {
    api_.log().error("mapgen: nothing is generated: " + refused_);
    return 0;
  }
  Pos lo = chunk_of_node({std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)});
  Pos hi = chunk_of_node({std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)});
  const bool top_level = current_ == nullptr;
  auto trim = [&] {
    Map& map = api_.map();
    if (top_level && map.loaded_block_count() > block_cap_) map.unload_unused(block_cap_ * 3 / 4);
  };
  std::vector<Pos> todo;
  for (int z = lo.z; z <= hi.z; ++z)
    for (int y = lo.y; y <= hi.y; ++y)
      for (int x = lo.x; x <= hi.x; ++x) {
        if (!is_generated({x, y, z})) todo.push_back({x, y, z});
        trim();
      }
  int done = 0;
  for (Pos c : todo) {
    // A signal, or a store that failed to read: stop, so what is made can be stored.
    if (stop_requested() || api_.map().read_failed()) break;
    if (is_generated(c)) continue;  // a handler of an earlier chunk may have asked for it
    ChunkTiming t = generate_chunk(c);
    ++done;
    if (on_chunk) on_chunk(t, done, (int)todo.size());
    trim();
  }
  return done;
}

}  // namespace engine
