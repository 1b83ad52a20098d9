// Chunk generation speed and memory. Targets: one chunk of our own terrain generator ("v7") with
// the base package's terrain registrations in under 25 ms; 1,000 chunks in a row under 400 MB of
// peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <map>

#include "app/catalogue.h"
#include "engine/api/api.h"
#include "engine/api/loader.h"
#include "engine/map/storage.h"
#include "engine/mapgen/mapgen.h"

namespace {

// Blocks stored compressed in memory, standing in for the world's database so that dropped
// blocks cost what they cost on disk.
class PackedStorage : public engine::MapStorage {
 public:
  std::optional<std::string> load(engine::Pos bpos) override {
    auto it = blocks_.find(bpos);
    if (it == blocks_.end()) return std::nullopt;
    std::string out(it->second.second, '\0');
    uLongf n = (uLongf)out.size();
    uncompress((Bytef*)out.data(), &n, (const Bytef*)it->second.first.data(), (uLong)it->second.first.size());
    return out;
  }
  bool save(const std::vector<std::pair<engine::Pos, std::string>>& batch) override {
    for (auto& [p, d] : batch) {
      std::string z(compressBound((uLong)d.size()), '\0');
      uLongf n = (uLongf)z.size();
      compress2((Bytef*)z.data(), &n, (const Bytef*)d.data(), (uLong)d.size(), 1);
      blocks_[p] = {z.substr(0, n), d.size()};  // a tight copy: the bound is far larger
    }
    return true;
  }
  size_t stored_bytes() const {
    size_t n = 0;
    for (auto& [p, d] : blocks_) n += d.first.size();
    return n;
  }
  size_t stored_blocks() const { return blocks_.size(); }
  std::vector<engine::Pos> list() override {
    std::vector<engine::Pos> out;
    for (auto& [p, d] : blocks_) out.push_back(p);
    return out;
  }

 private:
  std::map<engine::Pos, std::pair<std::string, size_t>> blocks_;
};

engine::NoiseParams blob_noise(int64_t seed) {
  engine::NoiseParams np;
  np.offset = 0.35;
  np.scale = 0.2;
  np.spread = {5, 5, 5};
  np.seed = seed;
  np.octaves = 1;
  np.persistence = 0.5;
  return np;
}

// The base package's blocks, ores, biomes and decorations, where the package does not register
// them itself yet.
void register_base_terrain(engine::Api& api) {
  auto& reg = api.registry();
  for (const char* n : {"default:stone", "default:dirt", "default:dirt_with_grass", "default:sand", "default:gravel",
                        "default:clay", "default:stone_with_coal", "default:stone_with_iron", "default:stone_with_copper",
                        "default:stone_with_gold", "default:stone_with_mese", "default:stone_with_diamond",
                        "default:mese", "default:grass_1", "default:grass_2", "default:grass_3", "default:grass_4",
                        "default:grass_5", "flowers:rose", "flowers:tulip", "flowers:viola"})
    if (!reg.content_id(n)) api.register_node(n, engine::NodeDef());
  if (!reg.content_id("default:water_source")) {
    engine::NodeDef water;
    water.liquidtype = engine::LiquidType::source;
    api.register_node("default:water_source", water);
  }
  auto& mg = api.mapgen();
  if (mg.ores().empty()) {
    const struct { const char* ore; const char* host; int size; int lo, hi; int64_t seed; } blobs[] = {
        {"default:clay", "default:sand", 7, -15, 0, -316},
        {"default:sand", "default:stone", 7, -63, 4, 2316},
        {"default:dirt", "default:stone", 7, -63, 31000, 17676},
        {"default:gravel", "default:stone", 7, -31000, 31000, 766}};
    for (auto& b : blobs) {
      engine::OreDef o;
      o.type = engine::OreDef::Type::blob;
      o.ore = b.ore;
      o.wherein = {b.host};
      o.clust_scarcity = 24 * 24 * 24;
      o.clust_size = b.size;
      o.y_min = b.lo;
      o.y_max = b.hi;
      o.noise_params = blob_noise(b.seed);
      mg.register_ore(o);
    }
    const struct { const char* ore; int scarcity, num, size, lo, hi; } scatters[] = {
        {"default:stone_with_coal", 8 * 8 * 8, 8, 3, -31000, 64},
        {"default:stone_with_coal", 24 * 24 * 24, 27, 6, -31000, 0},
        {"default:stone_with_iron", 12 * 12 * 12, 3, 2, -15, 2},
        {"default:stone_with_iron", 9 * 9 * 9, 5, 3, -63, -16},
        {"default:stone_with_iron", 7 * 7 * 7, 5, 3, -31000, -64},
        {"default:stone_with_iron", 24 * 24 * 24, 27, 6, -31000, -64},
        {"default:stone_with_mese", 18 * 18 * 18, 3, 2, -255, -64},
        {"default:stone_with_mese", 14 * 14 * 14, 5, 3, -31000, -256},
        {"default:mese", 36 * 36 * 36, 3, 2, -31000, -1024},
        {"default:stone_with_gold", 15 * 15 * 15, 3, 2, -255, -64},
        {"default:stone_with_gold", 13 * 13 * 13, 5, 3, -31000, -256},
        {"default:stone_with_diamond", 17 * 17 * 17, 4, 3, -255, -128},
        {"default:stone_with_diamond", 15 * 15 * 15, 4, 3, -31000, -256},
        {"default:stone_with_copper", 12 * 12 * 12, 4, 3, -63, -16},
        {"default:stone_with_copper", 9 * 9 * 9, 5, 3, -31000, -64}};
    for (auto& s : scatters) {
      engine::OreDef o;
      o.ore = s.ore;
      o.wherein = {"default:stone"};
      o.clust_scarcity = s.scarcity;
      o.clust_num_ores = s.num;
      o.clust_size = s.size;
      o.y_min = s.lo;
      o.y_max = s.hi;
      mg.register_ore(o);
    }
  }
  if (mg.biomes().empty()) {
    const struct { const char* name; const char* top; const char* filler; int depth_filler, lo, hi; } biomes[] = {
        {"default:grassland", "default:dirt_with_grass", "default:dirt", 1, 5, 31000},
        {"default:grassland_ocean", "default:sand", "default:sand", 2, -31000, 4}};
    for (auto& b : biomes) {
      engine::BiomeDef def;
      def.name = b.name;
      def.node_top = b.top;
      def.depth_top = 1;
      def.node_filler = b.filler;
      def.depth_filler = b.depth_filler;
      def.y_min = b.lo;
      def.y_max = b.hi;
      mg.register_biome(def);
    }
  }
  if (mg.decorations().empty()) {
    const struct { const char* block; double offset, scale; int64_t seed; } decos[] = {
        {"flowers:rose", -0.02, 0.03, 436},     {"flowers:tulip", -0.02, 0.03, 19822},
        {"flowers:viola", -0.02, 0.03, 1133},   {"default:grass_1", 0.04, 0.04, 66440},
        {"default:grass_2", 0.02, 0.06, 66440}, {"default:grass_3", 0, 0.08, 66440},
        {"default:grass_4", -0.02, 0.10, 66440}, {"default:grass_5", -0.04, 0.12, 66440}};
    for (auto& d : decos) {
      engine::DecorationDef def;
      def.place_on = {"default:dirt_with_grass"};
      def.sidelen = 16;
      engine::NoiseParams np;
      np.offset = d.offset;
      np.scale = d.scale;
      np.spread = {200, 200, 200};
      np.seed = d.seed;
      np.octaves = 3;
      np.persistence = 0.6;
      def.noise_params = np;
      def.biomes = {"default:grassland"};
      def.decoration = {d.block};
      mg.register_decoration(def);
    }
  }
}

struct BenchWorld {
  std::unique_ptr<engine::Api> api;
  BenchWorld() {
    engine::WorldFolder f;
    f.path = "";
    f.mg_name = "v7";
    f.seed = 12345;
    api = std::make_unique<engine::Api>(std::move(f), engine::Settings());
    api->map().set_storage(std::make_unique<PackedStorage>());
    // The game's packages without the valley generator, which would replace the engine's terrain.
    std::vector<std::string> packages = app::default_packages();
    std::erase(packages, "tolvane_mapgen");
    engine::LoadPlan plan = engine::prepare_load(app::catalogue(), packages, engine::project_root());
    if (plan.error.empty()) engine::load_packages(*api, plan, app::catalogue());
    register_base_terrain(*api);
    api->mapgen().on_loaded();
  }
};

void BM_GenerateChunk_v7(benchmark::State& state) {
  engine::log().set_quiet(true);
  BenchWorld w;
  int x = 0;
  for (auto _ : state) {
    // a fresh chunk of the surface layer each time, whose neighbours are partly generated
    engine::Pos p{x * 80, 0, (x % 3) * 80};
    ++x;
    w.api->mapgen().ensure_generated(p, p);
  }
  double gen = 0;
  for (auto& t : w.api->mapgen().timings()) gen += t.generate_ms;
  double total = 0;
  for (auto& t : w.api->mapgen().timings()) total += t.total_ms;
  state.counters["stages_ms"] = gen / (double)w.api->mapgen().timings().size();
  state.counters["chunk_ms"] = total / (double)w.api->mapgen().timings().size();
}
BENCHMARK(BM_GenerateChunk_v7)->Unit(benchmark::kMillisecond);

void BM_Generate1000Chunks_PeakMemory(benchmark::State& state) {
  engine::log().set_quiet(true);
  for (auto _ : state) {
    BenchWorld w;
    // 10 x 10 chunks across, 10 chunk layers from deep ground to open sky
    int n = w.api->mapgen().ensure_generated({-32, -352, -32}, {767, 447, 767}, nullptr);
    benchmark::DoNotOptimize(n);
    state.counters["chunks"] = n;
    state.counters["blocks_in_memory"] = (double)w.api->map().loaded_block_count();
    auto* store = static_cast<PackedStorage*>(w.api->map().storage());
    state.counters["stored_blocks"] = (double)store->stored_blocks();
    state.counters["stored_MB"] = (double)store->stored_bytes() / 1e6;
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MB"] = (double)ru.ru_maxrss / 1024.0;
}
BENCHMARK(BM_Generate1000Chunks_PeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
