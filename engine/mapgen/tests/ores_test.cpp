/*
 * Runs the ore placement on small buffers filled in memory, with no world or map behind them, and
 * inspects the nodes afterwards. A fixture supplies a registry of three nodes, a buffer of mixed
 * ground and an ore record for any kind. Placement is judged by comparing buffers, either with an
 * untouched copy or with the result of another seed or list.
 */
#include <gtest/gtest.h>

#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/ores.h"

namespace {

using engine::OreDef;
using engine::Pos;

struct OreFixture {
  engine::Registry reg;
  engine::content_t host, other, ore;
  OreFixture() {
    for (const char* n : {"default:stone", "default:dirt", "default:stone_with_coal"}) reg.register_node(n, engine::NodeDef());
    host = *reg.content_id("default:stone");
    other = *reg.content_id("default:dirt");
    ore = *reg.content_id("default:stone_with_coal");
  }
  // Host and another block interleaved, so that a placement that ignores its host shows.
  engine::VoxelBuffer buffer() const {
    // 48 nodes a side, which leaves a margin of 8 around the box from 8 to 39 that the first test
    // fills, so ore placed outside that box shows up.
    engine::VoxelBuffer vm(engine::IndexArea({0, 0, 0}, {47, 47, 47}));
    for (size_t i = 0; i < vm.data.size(); ++i) {
      Pos p = vm.area().position((int64_t)i);
      // Two nodes in three are host: at (1, 1, 0) the sum 2 gives host, at (1, 1, 1) the sum 3
      // gives the other block.
      vm.data[i] = (p.x + p.y + p.z) % 3 ? host : other;
    }
    return vm;
  }
  OreDef def(OreDef::Type type) const {
    OreDef d;
    d.type = type;
    d.ore = "default:stone_with_coal";
    d.ore_param2 = 3;
    d.wherein = {"default:stone"};
    d.clust_scarcity = 4 * 4 * 4;
    d.clust_num_ores = 8;
    d.clust_size = 4;
    d.y_min = 12;
    d.y_max = 30;
    engine::NoiseParams np;
    np.offset = 0.5;
    np.scale = 0.4;
    np.spread = {10, 10, 10};
    np.octaves = 2;
    // Scatter and vein are run without noise parameters; the other four kinds get them.
    if (type != OreDef::Type::scatter && type != OreDef::Type::vein) d.noise_params = np;
    return d;
  }
};

TEST(Ores, EveryKindReplacesOnlyItsHostWithinTheBoxAndHeights) {
  OreFixture f;
  const Pos minp{8, 8, 8}, maxp{39, 39, 39};
  for (auto type : {OreDef::Type::scatter, OreDef::Type::blob, OreDef::Type::sheet, OreDef::Type::puff,
                    OreDef::Type::vein, OreDef::Type::stratum}) {
    // Both buffers are filled by the same rule, so a node that differs afterwards was changed by
    // the placement.
    engine::VoxelBuffer before = f.buffer(), vm = f.buffer();
    engine::place_ore_list({f.def(type)}, f.reg, vm, minp, maxp, 99, 42);
    int placed = 0;
    for (size_t i = 0; i < vm.data.size(); ++i) {
      if (vm.data[i] == before.data[i]) continue;
      Pos p = vm.area().position((int64_t)i);
      ASSERT_EQ(vm.data[i], f.ore) << "kind " << (int)type;
      EXPECT_EQ(before.data[i], f.host);
      EXPECT_EQ(vm.param2[i], 3);
      EXPECT_TRUE(p.x >= minp.x && p.x <= maxp.x && p.z >= minp.z && p.z <= maxp.z) << "kind " << (int)type;
      // The record's heights lie inside the box's 8 to 39, so this is the tighter bound on y.
      EXPECT_TRUE(p.y >= 12 && p.y <= 30) << "kind " << (int)type << " y " << p.y;
      ++placed;
    }
    // Without a minimum, a kind that places nothing would pass the checks above.
    EXPECT_GT(placed, 20) << "kind " << (int)type;
  }
}

TEST(Ores, PlacementFollowsSeedAndListAndPlacesEqualRecordsOnce) {
  OreFixture f;
  auto count = [&](const std::vector<OreDef>& list, uint64_t seed, engine::VoxelBuffer* out = nullptr) {
    engine::VoxelBuffer vm = f.buffer();
    engine::place_ore_list(list, f.reg, vm, {0, 0, 0}, {47, 47, 47}, seed, 42);
    int n = 0;
    for (auto c : vm.data) n += c == f.ore;
    if (out) *out = vm;
    return n;
  };
  OreDef d = f.def(OreDef::Type::scatter);
  d.clust_scarcity = 10 * 10 * 10;
  engine::VoxelBuffer a, b, c;
  count({d}, 5, &a);
  count({d}, 5, &b);
  count({d}, 6, &c);
  EXPECT_EQ(a.data, b.data);
  EXPECT_NE(a.data, c.data);
  // A record equal to an earlier one is placed once, and the records after it as in a list
  // that holds each once; one field apart is another record.
  OreDef e = f.def(OreDef::Type::blob);
  OreDef d_higher = d;
  d_higher.y_max = 31;
  // Each entry is the index of the earlier equal record, or -1 for a first occurrence: the second
  // d points to 0, the second e to 1, and d_higher, with y_max 31 instead of 30, stands alone.
  EXPECT_EQ(engine::ore_duplicates({d, e, d, e, d_higher}), (std::vector<int>{-1, -1, 0, 1, -1}));
  engine::VoxelBuffer once, twice;
  count({d, e}, 5, &once);
  count({d, e, d, e}, 5, &twice);
  EXPECT_EQ(once.data, twice.data);
  EXPECT_GT(count({d, d_higher}, 5), count({d}, 5));
  // an ore or host that nothing registers places nothing and does not disturb the others
  OreDef ghost = d;
  ghost.ore = "nothing:here";
  OreDef hostless = d;
  hostless.wherein = {"nothing:there"};
  EXPECT_EQ(count({ghost, hostless}, 5), 0);
}

// The stone sheets' values: a thin band of the ore across the chunk where the noise is high.
TEST(Ores, SheetIsALayerAboutClusterSizeHigh) {
  OreFixture f;
  OreDef d = f.def(OreDef::Type::sheet);
  d.y_min = -31000;
  d.y_max = 31000;
  d.clust_size = 6;
  d.noise_threshold = 0.1;
  // Solid host here, since the interleaved buffer would tear holes into the layer that the test
  // wants unbroken.
  engine::VoxelBuffer vm(engine::IndexArea({0, 0, 0}, {47, 47, 47}), f.host);
  engine::place_ore_list({d}, f.reg, vm, {0, 0, 0}, {47, 47, 47}, 1, 42);
  int columns = 0;
  for (int z = 0; z < 48; ++z)
    for (int x = 0; x < 48; ++x) {
      // Both start outside 0 to 47, so the first ore node found sets them. Ore from y = 20 to 25
      // gives 25 - 20 + 1 = 6, equal to n; a gap would make n smaller.
      int lo = 99, hi = -1, n = 0;
      for (int y = 0; y < 48; ++y)
        if (vm.get_node({x, y, z}).content == f.ore) {
          lo = std::min(lo, y);
          hi = std::max(hi, y);
          ++n;
        }
      if (!n) continue;
      ++columns;
      EXPECT_EQ(hi - lo + 1, n);  // one unbroken layer
      EXPECT_LE(n, 6);
    }
  EXPECT_GT(columns, 48 * 48 / 2);
}

}  // namespace
