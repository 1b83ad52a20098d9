/*
 * Tests opening and committing a world folder, and the seed rule, against real files in temporary
 * folders. The folder tests call WorldFolder::open, then check either the error text or the bytes
 * on disk, since open must leave the disk alone and commit must write only what was made or
 * changed. The seed test calls parse_seed directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/api/worldfolder.h"
#include "tests/fixture.h"

using namespace engine;
using testing_world::folder_bytes;
using testing_world::read_file;
using testing_world::write_file;
namespace fs = std::filesystem;

TEST(WorldFolder, MissingFilesAreMadeWithDefaultsOnCommitOnly) {
  std::string base = testing_world::temp_dir("worldfolder");
  WorldOptions opt;
  opt.path = base + "/w";
  opt.seed = 7;
  std::string err;
  auto w = WorldFolder::open(opt, {"default"}, &err);
  ASSERT_TRUE(w) << err;
  EXPECT_TRUE(w->created);
  EXPECT_FALSE(fs::exists(opt.path));  // nothing written before commit
  ASSERT_TRUE(w->commit(&err)) << err;
  // Comparing whole files pins the order of the keys as well as their values. The chunk size comes
  // from the default in WorldFolder, as no option sets it.
  EXPECT_EQ(read_file(opt.path + "/world.mt"), "gameid = quarnish\nbackend = sqlite3\nload_mod_default = true\n");
  EXPECT_EQ(read_file(opt.path + "/map_meta.txt"), "seed = 7\nmg_name = v7\nchunksize = 5\n");

  // Only the missing file is made again; the other keeps its bytes, comments and all.
  write_file(opt.path + "/world.mt", "# mine\ngameid = quarnish\nload_mod_default=true\n");
  fs::remove(opt.path + "/map_meta.txt");
  WorldOptions reopen;
  reopen.path = opt.path;
  reopen.seed = 9;
  // world.mt exists, so the default list {"other"} must be ignored; map_meta.txt is missing, so
  // the new seed 9 is taken.
  auto again = WorldFolder::open(reopen, {"other"}, &err);
  ASSERT_TRUE(again) << err;
  ASSERT_TRUE(again->commit(&err)) << err;
  EXPECT_EQ(again->packages, std::vector<std::string>{"default"});
  EXPECT_EQ(read_file(opt.path + "/world.mt"), "# mine\ngameid = quarnish\nload_mod_default=true\n");
  EXPECT_EQ(again->seed, 9u);
  reopen.seed.reset();
  // With both files present and no options, open must read back seed 9 and report that nothing was
  // created.
  auto third = WorldFolder::open(reopen, {}, &err);
  ASSERT_TRUE(third) << err;
  EXPECT_FALSE(third->created);
  EXPECT_EQ(third->seed, 9u);
  fs::remove_all(base);
}

TEST(WorldFolder, MalformedFileIsOneErrorNamingFileAndLine) {
  struct Case {
    std::string file, text, where;
  };
  // Covers lines without "=", bad values and bad names. `where` holds the line expected in the
  // message: blank and comment lines count, and a key given twice is reported at its second line.
  // Chunk size 11 is one above the limit, and an empty seed is the one text parse_seed rejects.
  const std::vector<Case> cases = {
      {"world.mt", "gameid = quarnish\nthis is not a setting\n", "world.mt:2: "},
      {"world.mt", "gameid = quarnish\n\nload_mod_default = maybe\n", "world.mt:3: "},
      {"world.mt", "load_mod_default = true\nload_mod_default = perhaps\n", "world.mt:2: "},
      {"world.mt", "# packages\nload_mod_Bad-Name = true\n", "world.mt:2: "},
      {"world.mt", "backend = files\n", "world.mt:1: "},
      {"map_meta.txt", "seed = 1\nchunksize = 11\n", "map_meta.txt:2: "},
      {"map_meta.txt", "seed =\n", "map_meta.txt:1: "},
      {"map_meta.txt", "mg_name = v7\nseed 12\n", "map_meta.txt:2: "},
  };
  for (const Case& c : cases) {
    std::string dir = testing_world::temp_dir("worldfolder-bad");
    // Both files start out sound and one is then overwritten, so the error can come only from the
    // file under test.
    write_file(dir + "/world.mt", "gameid = quarnish\nload_mod_default = true\n");
    write_file(dir + "/map_meta.txt", "seed = 3\n");
    write_file(dir + "/" + c.file, c.text);
    auto before = folder_bytes(dir);
    WorldOptions opt;
    opt.path = dir;
    opt.packages = std::vector<std::string>{"default", "more"};  // would otherwise rewrite world.mt
    std::string err;
    EXPECT_FALSE(WorldFolder::open(opt, {"default"}, &err)) << c.text;
    // rfind with position 0 tests for a prefix: the message must begin with the full path and
    // line.
    EXPECT_EQ(err.rfind(dir + "/" + c.where, 0), 0u) << c.text << " -> " << err;
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
    EXPECT_EQ(folder_bytes(dir), before) << c.text;
    fs::remove_all(dir);
  }
}

TEST(WorldFolder, AFileThatCannotBeReadIsAnErrorAndNothingIsWritten) {
  struct Case {
    std::string what;
    std::function<void(const std::string&)> make;
    std::string reason;
  };
  // Each `make` puts something at the file's path that exists but cannot be loaded as settings.
  // The last text is 9 bytes plus 1048576, just over 1 MiB.
  const std::vector<Case> cases = {
      {"a folder", [](const std::string& p) { fs::create_directories(p); }, "folder"},
      {"a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file"},
      {"too large", [](const std::string& p) { write_file(p, "seed = 1\n" + std::string(1 << 20, '#')); }, "1 MiB"},
  };
  for (const char* file : {"world.mt", "map_meta.txt"})
    for (const Case& c : cases) {
      std::string dir = testing_world::temp_dir("worldfolder-unreadable");
      c.make(dir + "/" + file);
      WorldOptions opt;
      opt.path = dir;
      std::string err;
      EXPECT_FALSE(WorldFolder::open(opt, {"default"}, &err)) << file << " " << c.what;
      EXPECT_EQ(err.rfind(dir + "/" + file, 0), 0u) << err;
      EXPECT_NE(err.find(c.reason), std::string::npos) << err;
      // The one entry is what `make` put there, so the other, absent file was not created before
      // the failure.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << file << " " << c.what;
      fs::remove_all(dir);
    }
}

// Both worlds are opened before either commits, so both believe the files are new. The second
// commit must notice the first one's files and leave seed 1 in place.
TEST(WorldFolder, ASecondCommandThatFoundNoWorldWritesNothingOverTheFirst) {
  std::string dir = testing_world::temp_dir("worldfolder-race");
  WorldOptions opt;
  opt.path = dir;
  opt.seed = 1;
  auto a = WorldFolder::open(opt, {"default"}, nullptr);
  opt.seed = 2;
  auto b = WorldFolder::open(opt, {"default"}, nullptr);
  ASSERT_TRUE(a && b);
  std::string err;
  ASSERT_TRUE(a->commit(&err)) << err;
  EXPECT_FALSE(b->commit(&err));
  EXPECT_NE(err.find("another command"), std::string::npos) << err;
  EXPECT_EQ(read_file(dir + "/map_meta.txt").rfind("seed = 1\n", 0), 0u);
  fs::remove_all(dir);
}

TEST(Seeds, AWholeNumberInTheSixtyFourBitRangeElseTheTextIsHashed) {
  // Works out the expected hash independently of parse_seed. It does not trim, so the hashed cases
  // have no surrounding spaces.
  auto hashed = [](const std::string& t) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : t) { h ^= c; h *= 1099511628211ull; }
    return h;
  };
  // The cases sit on both sides of the limits 2^64 - 1 and -2^63. Negative numbers wrap modulo
  // 2^64, so -1 becomes UINT64_MAX. Length alone must not decide: 23 digits with leading zeros
  // still give 42, while a lone "+" has no digits and is hashed.
  const std::vector<std::pair<std::string, uint64_t>> cases = {
      {"5", 5},
      {"+5", 5},
      {" 007 ", 7},
      {"-1", UINT64_MAX},
      {"-9223372036854775808", 1ull << 63},
      {"18446744073709551615", UINT64_MAX},                       // 20 digits, in range
      {"18446744073709551616", hashed("18446744073709551616")},   // 20 digits, one past
      {"-9223372036854775809", hashed("-9223372036854775809")},
      {"100000000000000000000", hashed("100000000000000000000")}, // 21 digits
      {"00000000000000000000042", 42},                            // long, but in range
      {"+", hashed("+")},
      {"valley", hashed("valley")},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_seed(text), want) << text;
  EXPECT_FALSE(parse_seed("  "));
}
