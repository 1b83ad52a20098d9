/*
 * Checks how the text of a world's generator settings turns into usable values. A number or noise
 * set is parsed, gaps and unusable values are filled from a fallback, and the outcome is kept
 * twice: as text in t.settings and as converted values in t.params and t.noises. The two are
 * compared side by side because they can differ: a bad text from the world's file stays as written
 * while the generator runs on the fallback. The first two tests call the parsing functions
 * directly, and the later ones load a world from tlm.conf text and engine settings. The last three
 * overwrite tlm.conf and call restart(), which reads it again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/mapgen/mapgen.h"
#include "mods/tolvane_mapgen/tests/util.h"

using namespace valley_test;

namespace {

// Fills the fields from the front, so a shorter list leaves the trailing ones without a number.
// The index is not checked: pass at most nine values.
tlm::NoiseFields fields(std::initializer_list<double> v) {
  tlm::NoiseFields f;
  size_t i = 0;
  for (double x : v) f[i++] = x;
  return f;
}

}  // namespace

TEST(ValleySettings, StringToNoise) {
  struct Case {
    const char* text;
    tlm::NoiseFields want;
  } cases[] = {
      {"-10, 50, (1024,1024,1024), 5202, 6, 0.4, 2", fields({-10, 50, 1024, 1024, 1024, 5202, 6, 0.4, 2})},
      // Any other character only separates numbers.
      {"0;1;(256 256 256);3;4;0.5;2", fields({0, 1, 256, 256, 256, 3, 4, 0.5, 2})},
      // An exponent with a minus reads back; with a plus it splits, and "1e" is not a number.
      {"1e-05, 1e+05", fields({1e-05, 5})},
      // Runs that are not numbers are skipped; fields without a number have none.
      {"1.2.3, -, e, 1-2, 7", fields({7})},
      {"", fields({})},
      {"1 2 3 4 5 6 7 8 9 10 11", fields({1, 2, 3, 4, 5, 6, 7, 8, 9})},
  };
  for (const auto& c : cases) EXPECT_EQ(tlm::string_to_noise(c.text), c.want) << c.text;

  EXPECT_EQ(tlm::noise_to_string(tlm::builtin_noise(1)), "-10, 50, (1024,1024,1024), 5202, 6, 0.4, 2");
  // The fallback is left empty on purpose: a field lost on the way through text would otherwise be
  // filled from the same built-in set and go unnoticed.
  for (int i = 1; i <= 20; ++i) {
    auto np = tlm::complete_noise(tlm::string_to_noise(tlm::noise_to_string(tlm::builtin_noise(i))), {});
    EXPECT_EQ(np, tlm::builtin_noise(i)) << i;
  }
}

TEST(ValleySettings, CompleteNoiseTakesMissingAndUnusableFieldsFromTheFallback) {
  int taken = 0;
  auto np = tlm::complete_noise(tlm::string_to_noise("7, 0, (0,5,5)"), tlm::builtin_noise(3), &taken);
  EXPECT_EQ(taken, 5);  // a zero spread and the four absent fields
  EXPECT_EQ(np.offset, 7);
  EXPECT_EQ(np.scale, 0);
  // The spread is repaired one axis at a time: only the zero x takes the fallback's 512, while y
  // and z keep the given 5. A zero scale, unlike a zero spread, is a usable value.
  EXPECT_EQ(np.spread, (engine::Vec3{512, 5, 5}));
  EXPECT_EQ(np.seed, -1914);
  // The count is set anew by each call, not added up: it was 5 before and is 1 after this one.
  tlm::complete_noise(tlm::string_to_noise("0, 1, (1,1,1), 3, 0, 0.5, 2"), tlm::builtin_noise(3), &taken);
  EXPECT_EQ(taken, 1);  // no octave at all
  // Present but unusable fields are named as out of range, not counted as absent.
  std::vector<std::string> bad;
  np = tlm::complete_noise(tlm::string_to_noise("0, 1, (1,0,1), 3, 1000000, 0.5, 2"), tlm::builtin_noise(3), &taken,
                           &bad);
  EXPECT_EQ(taken, 2);
  EXPECT_EQ(bad, (std::vector<std::string>{"spread y", "octaves"}));
  EXPECT_EQ(np.octaves, tlm::builtin_noise(3).octaves);
}

TEST(ValleySettings, NewWorldRecordsTheFortyEightKeys) {
  auto w = world();
  tlm::Tlm& t = table(*w);
  std::vector<std::string> want = {"version"};
  for (int i = 1; i <= 20; ++i) want.push_back("noise_" + std::to_string(i));
  for (const char* k :
       {"river_depth", "river_size", "caves_size", "lava_depth", "lava_max_height", "altitude_chill", "caves",
        "simple_caves", "cave_stuff", "average_stone_level", "average_snow_level", "dry_dirt_threshold",
        "player_max_distance", "clay_threshold", "silt_threshold", "sand_threshold", "dirt_threshold", "water_level",
        "river_water", "ores", "stone_ores", "leaves_colors", "plants", "trees", "spawn", "respawn", "waterflow"})
    want.push_back(k);
  // One version, 20 noises and 27 other keys. The comparison below also fixes their order, so a
  // new setting has to be put at its place in this list.
  ASSERT_EQ(want.size(), 48u);
  EXPECT_EQ(t.settings.keys(), want);
  EXPECT_EQ(t.settings.get("version"), "2.3");
  EXPECT_EQ(t.settings.get("noise_1"), "-10, 50, (1024,1024,1024), 5202, 6, 0.4, 2");
  EXPECT_EQ(t.settings.get("noise_17"), "2, 1, (768,256,768), -1805, 4, 0.5, 4");
  EXPECT_EQ(t.settings.get("lava_max_height"), "-1");
  EXPECT_EQ(t.settings.get("dry_dirt_threshold"), "0.6");
  EXPECT_EQ(t.settings.get("simple_caves"), "false");
  EXPECT_EQ(t.settings.get("waterflow"), "3");
  EXPECT_NEAR(t.params.dirt_reduction, 3.8333, 1e-4);
  // This is 2 * 0.5^(100/90): the offset 2 of noise 17, halved once for every 90 of
  // altitude_chill, taken at height 100.
  EXPECT_NEAR(t.params.snow_threshold, 0.92587, 1e-5);
  EXPECT_DOUBLE_EQ(t.params.river_size, 0.05);
  EXPECT_DOUBLE_EQ(t.params.river_depth, 4);
}

// Each source is given a key that the ones before it leave open: river_size stands in both file
// and engine settings and the file wins, water_level only in the engine settings, river_depth in
// neither.
TEST(ValleySettings, FileOverEngineSettingOverDefault) {
  auto w = world("river_size = 6\nunknown_key = kept\n",
                 {{"tlm_river_size", "8"}, {"tlm_caves", "false"}, {"tlm_water_level", " 4 "}, {"tlm_ores", "yes"}});
  tlm::Tlm& t = table(*w);
  // The file holds hundredths: 6 is used as 0.06, while the recorded text stays 6.
  EXPECT_DOUBLE_EQ(t.params.river_size, 0.06);
  EXPECT_EQ(t.settings.get("river_size"), "6");
  EXPECT_FALSE(t.params.caves);
  EXPECT_EQ(t.settings.get("caves"), "false");
  EXPECT_DOUBLE_EQ(t.params.water_level, 4);
  EXPECT_EQ(t.settings.get("water_level"), " 4 ");  // the engine's text, unchanged
  EXPECT_EQ(t.settings.get("ores"), "true");       // a boolean is recorded as true or false
  EXPECT_EQ(t.settings.get("river_depth"), "3");
  EXPECT_EQ(t.settings.get("unknown_key"), "kept");
  // The 48 known keys and unknown_key, which is carried along rather than dropped.
  EXPECT_EQ(t.settings.keys().size(), 49u);
}

TEST(ValleySettings, TextsThatAreNotValuesFallBackWithAWarning) {
  engine::LogCapture log(engine::LogLevel::warning);
  auto w = world("river_size = wide\ncaves = maybe\nnoise_3 = 7, 0\n" + std::string("version = 2.3\n"),
                 {{"tlm_river_depth", "deep"}, {"tlm_noise_4", "1, 0, (9,9,9)"}});
  tlm::Tlm& t = table(*w);
  EXPECT_DOUBLE_EQ(t.params.river_size, 0.05);
  EXPECT_EQ(t.settings.get("river_size"), "wide");  // the world's own text stays
  EXPECT_TRUE(t.params.caves);
  EXPECT_EQ(t.settings.get("caves"), "maybe");
  // The noises are numbered from 1 in the keys but stored from 0, so noise_3 is at index 2.
  EXPECT_EQ(t.noises[2].offset, 7);
  EXPECT_EQ(t.noises[2].scale, 0);
  EXPECT_EQ(t.noises[2].spread, tlm::builtin_noise(3).spread);
  EXPECT_EQ(t.settings.get("noise_3"), "7, 0");
  // The parameter is not the recorded number itself: a river_depth of 3 is used as 4.
  EXPECT_DOUBLE_EQ(t.params.river_depth, 4);
  EXPECT_EQ(t.settings.get("river_depth"), "3");  // what the world uses
  // An engine setting is recorded in completed form: the five numbers given, then four filled in.
  // The incomplete noise_3 above comes from the world's own file and so keeps its short text.
  EXPECT_EQ(t.settings.get("noise_4"), "1, 0, (9,9,9), 777, 1, 1, 2");
  // A warning names the key as its source spells it: bare for the world's file, with the tlm_
  // prefix for an engine setting.
  EXPECT_TRUE(log.contains("river_size = \"wide\" is not a number"));
  EXPECT_TRUE(log.contains("caves = \"maybe\" is not true or false"));
  EXPECT_TRUE(log.contains("tlm_river_depth = \"deep\" is not a number"));
  // This is noise_3, which gives only an offset and a scale.
  EXPECT_TRUE(log.contains("lacks 7 of the 9 noise fields"));
}

TEST(ValleySettings, NumbersOutOfRangeFallBackWithAWarning) {
  engine::LogCapture log(engine::LogLevel::warning);
  auto w = world("altitude_chill = 0\nlava_depth = -5\naverage_stone_level = -1\nwater_level = 1e7\n"
                 "noise_2 = 0, 1, (1e-9,256,256), -6050, 5, 0.6, 2\n"
                 "noise_6 = 0, 1, (256,512,256), 1993, 64, 0.8, 2\n",
                 {{"tlm_player_max_distance", "-3"}, {"tlm_noise_5", "0.5, 0.5, (128,128,128), 746, 40, 1, 3"}});
  tlm::Tlm& t = table(*w);
  const tlm::Params& p = t.params;
  EXPECT_DOUBLE_EQ(p.altitude_chill, 90);
  EXPECT_DOUBLE_EQ(p.lava_depth, 2000);
  // The rejected average_stone_level is observed through this derived value, which comes out the
  // same as in a new world.
  EXPECT_NEAR(p.dirt_reduction, 3.8333, 1e-4);
  EXPECT_DOUBLE_EQ(p.water_level, 1);
  EXPECT_DOUBLE_EQ(p.player_max_distance, 450);
  EXPECT_NEAR(p.snow_threshold, 0.92587, 1e-5);
  // Noise 2 fails by a tiny spread on one axis, noises 5 and 6 by 40 and 64 octaves. Each octave
  // is finer than the last by the final factor, so many octaves go out of range even with an
  // ordinary spread.
  for (int i : {2, 5, 6}) EXPECT_EQ(t.noises[(size_t)i - 1], tlm::builtin_noise(i)) << i;
  // The world's own texts stay; the engine's out-of-range ones are not recorded.
  EXPECT_EQ(t.settings.get("altitude_chill"), "0");
  EXPECT_EQ(t.settings.get("player_max_distance"), "450");
  EXPECT_EQ(t.settings.get("noise_5"), tlm::noise_to_string(tlm::builtin_noise(5)));
  EXPECT_TRUE(log.contains("altitude_chill = \"0\" is not a number from 0.001 to 1000000000; using 90"));
  EXPECT_TRUE(log.contains("tlm_player_max_distance = \"-3\" is not a number from 0 to 31000"));
  EXPECT_TRUE(log.contains("makes a noise finer than the engine can sample"));
  EXPECT_TRUE(tlm::noise_in_range(tlm::builtin_noise(1)));
  // These two sets differ only in the x spread, so the limit for a single octave lies between 1e-9
  // and 0.001.
  EXPECT_TRUE(tlm::noise_in_range({.spread = {0.001, 1, 1}, .octaves = 1}));
  EXPECT_FALSE(tlm::noise_in_range({.spread = {1e-9, 1, 1}, .octaves = 1}));
}

TEST(ValleySettings, DerivedParametersFollowRecordedNoiseSets) {
  auto w = world("noise_7 = 0.5, 1.75, (256,256,256), 1605, 3, 0.5, 2\n"
                 "noise_17 = 3, 1, (768,256,768), -1805, 4, 0.5, 4\n");
  tlm::Tlm& t = table(*w);
  // A recorded noise_7 can make this parameter infinite and the world still loads, so code using
  // it has to cope with infinity.
  EXPECT_TRUE(std::isinf(t.params.dirt_reduction));
  // The new world's threshold scaled by the offset of noise 17: 3 * 0.5^(100/90) instead of 2 *
  // 0.5^(100/90).
  EXPECT_NEAR(t.params.snow_threshold, 1.3888, 1e-4);
}

TEST(ValleySettings, StoneSheetsFollowTheirSetting) {
  auto count_sheets = [](engine::Api& api) {
    int n = 0;
    for (const auto& o : api.mapgen().ores())
      if (o.type == engine::OreDef::Type::sheet) ++n;
    return n;
  };
  auto on = world();
  ASSERT_EQ(count_sheets(**on), 2);
  // Points into the ore list held by the world in "on", which therefore has to stay alive until
  // the last check on it.
  const engine::OreDef* sandstone = nullptr;
  for (const auto& o : (*on)->mapgen().ores())
    if (o.ore == "default:sandstone") sandstone = &o;
  // An ASSERT, since the lines below dereference the pointer and must not run on null.
  ASSERT_NE(sandstone, nullptr);
  EXPECT_EQ(sandstone->wherein, std::vector<std::string>{"default:stone"});
  EXPECT_EQ(sandstone->clust_num_ores, 250);
  EXPECT_EQ(sandstone->clust_scarcity, 60);
  EXPECT_EQ(sandstone->y_min, -1000);
  // The seed is above 2147483647, so it would not survive being stored in a signed 32-bit integer.
  EXPECT_EQ(sandstone->noise_params->seed, 4130293965);
  auto off = world("stone_ores = false\n");
  EXPECT_EQ(count_sheets(**off), 0);
}

TEST(ValleySettings, AnUnknownVersionStopsLoadingWithItsLineAndLeavesTheFileAlone) {
  // The last entry ends in a known version but looks like a path; it must be refused like any
  // other unknown name.
  for (const char* version : {"1.4", "9.9", "../2.3"}) {
    auto w = world();
    // The version is put on the second line so that the position in the error message can be told
    // from a fixed 1.
    std::string conf = std::string("river_size = 8\nversion = ") + version + "\n";
    write_file(w->dir + "/tlm.conf", conf);
    try {
      w->restart();
      ADD_FAILURE() << "loading went on with " << version;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("tlm.conf:2: unknown valley generator version"), std::string::npos)
          << e.what();
    }
    // The file must match byte for byte: a failed load may neither add missing keys nor rewrite
    // the version.
    EXPECT_EQ(read_file(w->dir + "/tlm.conf"), conf) << version;
  }
}

TEST(ValleySettings, AnUnreadableFileStopsLoadingAndIsLeftAlone) {
  auto w = world();
  std::string conf = "version = 2.3\nthis line has no equals sign\n";
  write_file(w->dir + "/tlm.conf", conf);
  try {
    w->restart();
    ADD_FAILURE() << "loading went on";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("tlm.conf:2"), std::string::npos) << e.what();
  }
  EXPECT_EQ(read_file(w->dir + "/tlm.conf"), conf);
}

TEST(ValleySettings, FileIsWrittenAtTheFirstStepAndKeptOverRestarts) {
  auto w = world("", {{"tlm_river_size", "8"}});
  // Loading alone writes nothing; the settings reach the file only with the first world step.
  EXPECT_EQ(read_file(w->dir + "/tlm.conf"), "");
  (*w)->world().step();
  std::string first = read_file(w->dir + "/tlm.conf");
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 48);
  EXPECT_NE(first.find("river_size = 8\n"), std::string::npos);
  EXPECT_NE(first.find("version = 2.3\n"), std::string::npos);
  // A later change of the engine setting does not reach this world; a deleted key comes back.
  std::string edited = first;
  // The 13 characters are "caves = true" and its newline. The search cannot hit simple_caves,
  // whose recorded value is false.
  edited.erase(edited.find("caves = true\n"), 13);
  write_file(w->dir + "/tlm.conf", edited);
  w->restart();
  (*w)->world().step();
  // Only the size is compared, so the restored line may stand elsewhere in the file; equal length
  // shows that it came back with a value as long as the old one.
  EXPECT_EQ(read_file(w->dir + "/tlm.conf").size(), first.size());
  EXPECT_DOUBLE_EQ(table(*w).params.river_size, 0.08);
}
