// A world is a function of its seed and of the chunks generated: for every generator, the same box
// of 3 x 2 x 3 chunks stores the same blocks (content, light and param2, node for node) whether it
// is generated in one request on 1, 8 or 15 threads, as two halves in either order, in two
// parts with the world closed and opened between them, or chunk by chunk in a shuffled order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/mapgen/mapgen.h"
#include "tests/fixture.h"

namespace {

using engine::Pos;

struct Generator {
  const char* name;
  std::vector<std::string> packages;
  const char* mapgen;
  uint64_t seed;
  const char* tlm_conf;  // written before the world loads (null: none)
  const char* missing;   // a fix this generator still waits for (null: none)
};

std::ostream& operator<<(std::ostream& o, const Generator& g) { return o << g.name; }

const std::vector<std::string> kValley = {"default", "tolvane_mapgen"};
const std::vector<std::string> kPack = {"default", "stairs", "flowers", "bucket", "farming", "dye", "solvenna"};

// The box: chunks x and z from -1 to 1, y from -1 (underground) to 0 (the surface).
constexpr Pos kLo{-1, -1, -1}, kHi{1, 0, 1};

std::vector<Pos> box_chunks() {
  std::vector<Pos> out;
  for (int z = kLo.z; z <= kHi.z; ++z)
    for (int y = kLo.y; y <= kHi.y; ++y)
      for (int x = kLo.x; x <= kHi.x; ++x) out.push_back({x, y, z});
  return out;
}

struct History {
  const char* name;
  int threads;
  std::vector<std::vector<Pos>> requests;  // each request: chunks whose bounding box is asked for
  bool restart = false;  // the world is saved, closed and opened again between requests
  size_t block_cap = 4096;  // small: blocks are stored, dropped and read back while generating
};

std::vector<History> histories() {
  std::vector<History> out;
  out.push_back({"one request, 1 thread", 1, {box_chunks()}});
  out.push_back({"one request, 8 threads", 8, {box_chunks()}});
  out.push_back({"one request, 15 threads", 15, {box_chunks()}});
  std::vector<Pos> low, high;
  for (Pos c : box_chunks()) (c.y == kLo.y ? low : high).push_back(c);
  out.push_back({"lower half first", 4, {low, high}});
  out.push_back({"upper half first", 4, {high, low}});
  // Spills across the cut wait in the store while the world is closed.
  std::vector<Pos> west, east;
  for (Pos c : box_chunks()) (c.x == kLo.x ? west : east).push_back(c);
  out.push_back({"east part first, reopened in between", 4, {east, west}, true, 200});
  for (unsigned seed : {1u, 2u}) {
    std::vector<Pos> order = box_chunks();
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    History h{seed == 1 ? "chunk by chunk, shuffled" : "chunk by chunk, shuffled again", 1, {}};
    for (Pos c : order) h.requests.push_back({c});
    out.push_back(h);
  }
  return out;
}

// Every node of the box: content, light and param2.
std::vector<uint32_t> stored_nodes(engine::Api& api) {
  engine::Mapgen& mg = api.mapgen();
  const Pos lo = mg.chunk_min_of(kLo), hi = mg.chunk_min_of(kHi) + Pos{79, 79, 79};
  engine::VoxelBuffer vm;
  vm.read_from_map(api.map(), lo, hi);
  std::vector<uint32_t> out(vm.data.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = (uint32_t)vm.data[i] << 16 | vm.param1[i] << 8 | vm.param2[i];
  return out;
}

std::vector<uint32_t> generate(const Generator& g, const History& h) {
  testing_world::TestWorld w(g.packages, {}, g.mapgen, g.seed);
  if (g.tlm_conf) {
    testing_world::write_file(w.dir + "/tlm.conf", g.tlm_conf);
    w.restart();
  }
  for (const auto& request : h.requests) {
    if (h.restart && &request != &h.requests.front()) w.restart();
    engine::Mapgen& mg = w->mapgen();
    mg.set_threads(h.threads);
    mg.set_block_cap(h.block_cap);
    Pos lo = request[0], hi = request[0];
    for (Pos c : request) {
      lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
      hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    }
    mg.ensure_generated(mg.chunk_min_of(lo), mg.chunk_min_of(hi));
  }
  EXPECT_TRUE(w->mapgen().take_failures().empty());
  return stored_nodes(*w);
}

// Where two results differ: the count of nodes and the first one.
std::string difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return "sizes differ";
  size_t n = 0, first = a.size();
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) {
      ++n;
      first = std::min(first, i);
    }
  if (!n) return "";
  return std::to_string(n) + " nodes differ, the first at index " + std::to_string(first) + " (" +
         std::to_string(a[first]) + " against " + std::to_string(b[first]) + ")";
}

class OrderHarness : public ::testing::TestWithParam<Generator> {};

TEST_P(OrderHarness, EveryHistoryStoresTheSameBlocks) {
  const Generator& g = GetParam();
  if (g.missing) GTEST_SKIP() << g.missing;
  const auto hs = histories();
  const std::vector<uint32_t> want = generate(g, hs[0]);
  for (size_t k = 1; k < hs.size(); ++k) EXPECT_EQ(difference(want, generate(g, hs[k])), "") << "history: " << hs[k].name;
}

INSTANTIATE_TEST_SUITE_P(
    Generators, OrderHarness,
    ::testing::Values(Generator{"v7", {"default"}, "v7", 7, nullptr, nullptr},
                      Generator{"valley_1_0", kValley, "v7", 77, "version = 1.0\n", nullptr},
                      Generator{"valley_1_1", kValley, "v7", 77, "version = 1.1\n", nullptr},
                      Generator{"valley_1_2", kValley, "v7", 77, "version = 1.2\n", nullptr},
                      Generator{"valley_1_3", kValley, "v7", 77, "version = 1.3\n", nullptr},
                      Generator{"valley_2_0", kValley, "v7", 77, "version = 2.0\n", nullptr},
                      Generator{"valley_2_1", kValley, "v7", 77, "version = 2.1\n", nullptr},
                      Generator{"valley_2_2", kValley, "v7", 77, "version = 2.2\n", nullptr},
                      Generator{"valley_2_3", kValley, "v7", 77, "version = 2.3\n", nullptr},
                      Generator{"valley_current", kValley, "v7", 77, nullptr, nullptr},
                      Generator{"land", {"default", "rusketh"}, "v7", 42, nullptr, nullptr},
                      Generator{"biome_pack_v7", kPack, "v7", 12345, nullptr, nullptr},
                      Generator{"valley_and_land", {"default", "tolvane_mapgen", "rusketh"}, "v7", 42, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<Generator>& i) { return std::string(i.param.name); });

}  // namespace
