/*
 * Checks schematics in two stages: the byte form and its files first, then placement into nodes.
 * The codec tests start from one small sample, compare it after a round trip, and damage its bytes
 * to see each fault refused with an error text. The placement tests share a fixture of registered
 * nodes and write into a bare voxel buffer, where counts and nodes can be compared exactly. The
 * last one places on a live map, where blocks may have to be created and light recalculated.
 */
#include "engine/mapgen/schematic.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/core/random.h"
#include "engine/map/map.h"
#include "engine/mapgen/light.h"
#include "engine/mapgen/tests/test_content.h"
#include "tests/fixture.h"

using namespace engine;

namespace {

Schematic sample() {
  Schematic s = Schematic::empty({3, 4, 2}, {"air", "t:stone", "t:glass"});
  // The 24 cells cycle through the three names, and the second field wraps at 256: i = 7 gives 259
  // % 256 = 3. A codec that mixes up fields or cell order therefore fails the comparison.
  for (int i = 0; i < (int)s.cells.size(); ++i) s.cells[(size_t)i] = {(uint16_t)(i % 3), (uint8_t)(i * 37 % 256), (uint8_t)i};
  // One entry for each of the four layers in y.
  s.layer_prob = {255, 0, 128, 7};
  return s;
}

TEST(Schematic, RoundTripsThroughBytesAndFiles) {
  Schematic s = sample();
  auto bytes = encode_schematic(s);
  ASSERT_TRUE(bytes);
  std::string err;
  auto back = decode_schematic(*bytes, &err);
  ASSERT_TRUE(back) << err;
  EXPECT_EQ(*back, s);

  std::string dir = testing_world::temp_dir("schematic");
  std::string path = dir + "/tree.mts";
  ASSERT_TRUE(save_schematic(path, s, &err)) << err;
  auto loaded = load_schematic(path, &err);
  ASSERT_TRUE(loaded) << err;
  EXPECT_EQ(*loaded, s);
  EXPECT_FALSE(load_schematic(dir + "/missing.mts", &err));
  EXPECT_NE(err.find("missing.mts"), std::string::npos);
  Schematic broken = s;
  // The name table has three entries, so index 9 points past it and the save must fail.
  broken.cells[0].name = 9;
  EXPECT_FALSE(save_schematic(path, broken, &err));
  EXPECT_EQ(*load_schematic(path), s);  // the file on disk is kept
  std::filesystem::remove_all(dir);
}

// A package's schematics/ may hold anything: only a regular file of sane size is read, and the
// error names the file. A pipe is never waited on, a device never read without end.
TEST(Schematic, OnlyRegularFilesOfSaneSizeAreOpened) {
  std::string dir = testing_world::temp_dir("schem-files");
  // Opening a pipe for reading normally blocks until a writer comes, so a loader that opened it
  // that way would hang here.
  ASSERT_EQ(mkfifo((dir + "/fifo.mts").c_str(), 0600), 0);
  // A link is followed to what it names, and this device has no end of file.
  std::filesystem::create_symlink("/dev/zero", dir + "/zero.mts");
  std::filesystem::create_directory(dir + "/folder.mts");
  {
    // The inner scope closes the stream, so the full size is on disk before the loader looks.
    std::ofstream big(dir + "/big.mts", std::ios::binary);
    // One byte written at the last offset makes the file 64 MiB long without writing the rest.
    big.seekp((64 << 20) - 1);
    big.put('\0');
  }
  for (const auto& [name, why] : std::vector<std::pair<std::string, std::string>>{
           {"fifo.mts", "not a regular file"},
           {"zero.mts", "not a regular file"},
           {"folder.mts", "not a regular file"},
           {"big.mts", "larger than 32 MiB"},
           {"none.mts", "no such file"}}) {
    std::string err;
    EXPECT_FALSE(load_schematic(dir + "/" + name, &err)) << name;
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(err.rfind(dir + "/" + name + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(why), std::string::npos) << name << ": " << err;
  }
  std::filesystem::remove_all(dir);
}

TEST(Schematic, CorruptFilesGiveAnErrorNeverACrash) {
  const std::string good = *encode_schematic(sample());
  auto rejects = [](const std::string& bytes, const char* what) {
    std::string err;
    EXPECT_FALSE(decode_schematic(bytes, &err)) << what;
    EXPECT_NE(err.find("schematic:"), std::string::npos) << what;
  };
  // Each proper prefix is tried, the empty one included.
  for (size_t n = 0; n < good.size(); ++n) rejects(good.substr(0, n), "truncated");
  rejects(good + "x", "trailing byte");
  std::string b = good;
  b[0] = 'X';
  rejects(b, "magic");
  b = good;
  b[4] = 2;
  rejects(b, "version");
  b = good;
  // Bytes 6 and 7 hold the width, after four bytes of magic and two of version.
  b[6] = 0;
  b[7] = 0;
  rejects(b, "zero width");
  b = good;
  b[6] = (char)0xff;
  b[7] = (char)0xff;
  rejects(b, "too wide");
  b = good;
  // XOR with a nonzero mask is sure to change the byte, whatever it held.
  b[b.size() - 5] ^= 0x55;
  rejects(b, "damaged body");
  // Drop the last name: cells that name it now point past the table.
  const size_t count_at = 12 + 4, last_name = count_at + 2 + (2 + 3) + (2 + 7);
  // The 12 header bytes and four layer bytes put the name count at 16. After its 2 bytes, each
  // name has a 2-byte length: "air" takes 5 and "t:stone" 9, so the last name starts at 32.
  b = good;
  b[count_at] = 2;
  b.erase(last_name, 2 + 7);
  rejects(b, "index past the names");
  // Random damage anywhere: an error or a schematic that holds together, nothing else.
  PcgRandom rng(1);
  for (int k = 0; k < 3000; ++k) {
    b = good;
    // The draws may repeat a position or the value already there, so an accepted result is no
    // failure. The fixed seed makes a failing round repeatable.
    for (int m = 0; m < 3; ++m) b[(size_t)rng.next(0, (int64_t)b.size() - 1)] = (char)rng.next(0, 255);
    if (auto s = decode_schematic(b)) {
      EXPECT_TRUE(s->valid());
    }
  }
}

// Adds one node for each param2 kind that rotation treats differently. The content member must
// stay declared first, because the two below call it while they are initialised in declaration
// order.
class Placement : public ::testing::Test {
 protected:
  svc_test::Content c;
  content_t stair = c.add("t:stair", [] {
    NodeDef d;
    d.paramtype2 = ParamType2::facedir;
    return d;
  }());
  content_t sign = c.add("t:sign", [] {
    NodeDef d;
    d.paramtype2 = ParamType2::wallmounted;
    return d;
  }());
};

TEST_F(Placement, UnforcedPlacementFillsOnlyAirAndUngeneratedSpace) {
  Schematic s = Schematic::empty({3, 1, 1}, {"t:glass", "t:nothing"});
  s.at(0, 0, 0) = {0, 255, 0};
  s.at(1, 0, 0) = {0, 255, 0};
  s.at(2, 0, 0) = {0, 0, 0};  // not written
  for (bool force : {false, true}) {
    VoxelBuffer vm(IndexArea({0, 0, 0}, {3, 0, 0}), CONTENT_AIR);
    vm.set_node({0, 0, 0}, Node(c.stone));
    vm.set_node({1, 0, 0}, Node(CONTENT_IGNORE));
    vm.set_node({2, 0, 0}, Node(c.stone));
    PlaceOptions opt;
    opt.force_placement = force;
    // Unforced, only the ungenerated node is filled, as stone blocks the first cell. Forced, both
    // are written. The third cell has probability 0 and is left out either way.
    EXPECT_EQ(place_schematic(vm, c.reg, s, {0, 0, 0}, opt), force ? 2 : 1);
    EXPECT_EQ(vm.get_node({0, 0, 0}).content, force ? c.glass : c.stone);
    EXPECT_EQ(vm.get_node({1, 0, 0}).content, c.glass);
    EXPECT_EQ(vm.get_node({2, 0, 0}).content, c.stone);
  }
  // Unknown names are skipped; replacements name what goes in their place.
  s.at(1, 0, 0).name = 1;
  VoxelBuffer vm(IndexArea({0, 0, 0}, {3, 0, 0}), CONTENT_AIR);
  EXPECT_EQ(place_schematic(vm, c.reg, s, {0, 0, 0}), 1);
  PlaceOptions opt;
  opt.replacements = {{"t:glass", "t:leaves"}, {"t:nothing", "t:stone"}};
  // Placed from x = 1, the two named cells land at x = 1 and 2, and the count now includes the
  // name that was skipped before.
  EXPECT_EQ(place_schematic(vm, c.reg, s, {1, 0, 0}, opt), 2);
  EXPECT_EQ(vm.get_node({1, 0, 0}).content, c.leaves);
  EXPECT_EQ(vm.get_node({2, 0, 0}).content, c.stone);
}

TEST_F(Placement, RotationTurnsTheBoxAndFacingNodes) {
  // 3 wide, 2 deep; each cell's param2 marks it; the stair at (0,0,0) faces +z.
  Schematic s = Schematic::empty({3, 1, 2}, {"t:glass", "t:stair", "t:sign"});
  // The mark is 10 * z + x, so cell (2,1) carries 12 and can be found after any turn.
  for (int z = 0; z < 2; ++z)
    for (int x = 0; x < 3; ++x) s.at(x, 0, z) = {0, 255, (uint8_t)(10 * z + x)};
  s.at(0, 0, 0) = {1, 255, 0};
  s.at(1, 0, 1) = {2, 255, 4};  // on the +z wall
  // With width 3 and depth 2, a quarter turn sends (x, z) to (z, 2 - x): the stair at (0,0) lands
  // on (0,2) and cell (2,1) on (1,0). The box becomes 2 by 3, and its lowest corner stays at the
  // given position.
  struct Case {
    Rotation r;
    Pos stair_at, sign_at, mark12_at;  // where cells (0,0), (1,1) and (2,1) land
    uint8_t stair_p2, sign_p2;
  } cases[] = {{Rotation::r0, {0, 0, 0}, {1, 0, 1}, {2, 0, 1}, 0, 4},
               {Rotation::r90, {0, 0, 2}, {1, 0, 1}, {1, 0, 0}, 1, 2},
               {Rotation::r180, {2, 0, 1}, {1, 0, 0}, {0, 0, 0}, 2, 5},
               {Rotation::r270, {1, 0, 0}, {0, 0, 1}, {0, 0, 2}, 3, 3}};
  for (const auto& k : cases) {
    VoxelBuffer vm(IndexArea({0, 0, 0}, {3, 0, 3}), CONTENT_AIR);
    PlaceOptions opt;
    opt.rotation = k.r;
    EXPECT_EQ(place_schematic(vm, c.reg, s, {0, 0, 0}, opt), 6);
    EXPECT_EQ(vm.get_node(k.stair_at), Node(stair, 0, k.stair_p2)) << (int)k.r;
    EXPECT_EQ(vm.get_node(k.sign_at), Node(sign, 0, k.sign_p2)) << (int)k.r;
    EXPECT_EQ(vm.get_node(k.mark12_at), Node(c.glass, 0, 12)) << (int)k.r;
  }
  EXPECT_EQ(parse_rotation("270"), Rotation::r270);
  EXPECT_EQ(parse_rotation("random"), Rotation::random);
  EXPECT_FALSE(parse_rotation("45"));
  // A quarter turn carries each up axis along: +y and -y stay, +z -> +x -> -z -> -x -> +z.
  const int next_axis[6] = {0, 3, 4, 2, 1, 5};
  for (int f = 0; f < 24; ++f) {
    // A facedir value is up axis * 4 + turn, so dividing by 4 leaves the axis: f = 5 has axis 1
    // (+z) and must come out with axis 3 (+x).
    EXPECT_EQ(rotate_param2(ParamType2::facedir, (uint8_t)f, 1) / 4, next_axis[f / 4]) << f;
    // One and three quarter turns make a full circle, which also checks the turn bits that the
    // division above drops.
    EXPECT_EQ(rotate_param2(ParamType2::facedir, rotate_param2(ParamType2::facedir, (uint8_t)f, 1), 3), f);
  }
}

TEST_F(Placement, OnTheLiveMapItWritesIntoUngeneratedSpaceAndRelights) {
  Map map(c.reg);
  map.create_block({0, 0, 0});
  VoxelBuffer air(IndexArea({0, 0, 0}, {15, 15, 15}), CONTENT_AIR);
  // The block needs its daylight before the placement, or the shade checked below would prove
  // nothing.
  calc_lighting(air, c.reg);
  air.write_to_map(map);
  Schematic s = Schematic::empty({1, 1, 3}, {"t:stone"});
  for (int z = 0; z < 3; ++z) s.at(0, 0, z) = {0, 255, 0};
  // Two cells in the loaded block, one in a block that does not exist yet.
  EXPECT_EQ(place_schematic_on_map(map, c.reg, s, {5, 10, 14}), 3);
  EXPECT_EQ(map.get_node({5, 10, 15}).content, c.stone);
  MapBlock* spill = map.get_block({0, 0, 1});
  ASSERT_NE(spill, nullptr);
  // The block was created only to hold the spilled node, so it must not count as generated, and
  // its other nodes stay ignore.
  EXPECT_FALSE(spill->generated);
  EXPECT_EQ(map.get_node({5, 10, 16}).content, c.stone);
  EXPECT_EQ(map.get_node({5, 11, 16}).content, CONTENT_IGNORE);
  // The stone at y = 10 cuts off the sun from above; light now comes from the sunlit columns
  // beside it, one level weaker.
  EXPECT_EQ(light_day(map.get_node({5, 9, 15}).param1), 14);  // shaded now
  EXPECT_EQ(light_day(map.get_node({5, 9, 13}).param1), LIGHT_SUN);
}

}  // namespace
