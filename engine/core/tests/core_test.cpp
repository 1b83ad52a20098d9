/*
 * Tests number text, settings and random sources, each through its public functions. The settings
 * cases pin what survives a round trip and a failed parse, and the random cases pin repeatability,
 * range ends and the swapping of the shared source.
 */
#include <gtest/gtest.h>

#include "engine/core/numtext.h"
#include "engine/core/random.h"
#include "engine/core/settings.h"

using namespace engine;

TEST(NumText, ShortestForm) {
  struct Case { double v; const char* text; } cases[] = {
      {0, "0"}, {-0.0, "0"}, {4.85, "4.85"}, {0.5 + 1, "1.5"}, {2000, "2000"}, {-1, "-1"},
      {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.33333333333333"}, {2.5e-7, "2.5e-07"}, {123456789012345.0, "1.2345678901234e+14"},
      {7.0625, "7.0625"}, {0.75, "0.75"},
  };
  // Fourteen significant digits are kept, which hides the error in 0.1 + 0.2 but also drops the
  // last digit of 123456789012345. Negative zero prints as "0".
  for (auto& c : cases) EXPECT_EQ(fmt_num(c.v), c.text) << c.v;
  EXPECT_EQ(pos_to_string(Pos{1, -2, 30}), "(1,-2,30)");
  EXPECT_EQ(pos_to_string(Vec3{0.5, 2, -1.25}), "(0.5,2,-1.25)");
}

TEST(NumText, StrictParsers) {
  EXPECT_EQ(parse_number(" 4.5 "), 4.5);
  EXPECT_FALSE(parse_number("4.5x"));
  EXPECT_FALSE(parse_number(""));
  EXPECT_FALSE(parse_number("nan"));
  EXPECT_EQ(parse_int("-12"), -12);
  EXPECT_FALSE(parse_int("1.5"));
  EXPECT_EQ(parse_pos("(1,2,3)"), (Pos{1, 2, 3}));
  EXPECT_EQ(parse_pos("-1,0,7"), (Pos{-1, 0, 7}));
  EXPECT_FALSE(parse_pos("1,2"));
  EXPECT_FALSE(parse_pos("1,2,a"));
  // The last number does not fit an int and must be refused, not wrapped.
  EXPECT_FALSE(parse_pos("1,2,99999999999"));
}

TEST(Settings, ReadWriteKeepsUnknownKeysAndComments) {
  Settings s;
  // parse returns an error or nothing, so ASSERT_FALSE means that it succeeded.
  ASSERT_FALSE(s.parse("# a comment\nalpha = 1\n\nbeta=two words \nalpha = 3\n", "t.conf"));
  EXPECT_EQ(s.get("alpha"), "3");  // the later line holds
  EXPECT_EQ(s.get("beta"), "two words");
  s.set("gamma", "x\ny");  // a value never spans lines
  // alpha stays at its first place with its later value, and the spacing around beta is made
  // uniform.
  EXPECT_EQ(s.serialize(), "# a comment\nalpha = 3\n\nbeta = two words\ngamma = x y\n");
  // "3" is a number but none of the boolean words.
  EXPECT_EQ(s.get_bool("alpha"), std::nullopt);
  s.set("flag", "true");
  EXPECT_EQ(s.get_bool("flag"), true);
}

TEST(Settings, MalformedLineNamesFileAndLine) {
  Settings s;
  s.set("keep", "me");
  auto e = s.parse("a = 1\nthis line has no equals sign\n", "world.mt");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->line, 2);
  EXPECT_NE(e->text().find("world.mt:2:"), std::string::npos);
  EXPECT_EQ(s.get("keep"), "me");  // a failed parse changes nothing
  // Neither the space nor the '!' is allowed in a key.
  EXPECT_TRUE(s.parse("bad key! = 1\n", "x"));
}

TEST(Random, PcgIsReproducibleAndInclusive) {
  PcgRandom a(99), b(99);
  bool saw_lo = false, saw_hi = false;
  // Both generators draw equally often, which keeps them in step. The range has 13 values, so 2000
  // draws leave ample room to meet both ends.
  for (int i = 0; i < 2000; ++i) {
    int64_t v = a.next(3, 15);
    EXPECT_EQ(v, b.next(3, 15));
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 15);
    saw_lo |= v == 3;
    saw_hi |= v == 15;
  }
  EXPECT_TRUE(saw_lo && saw_hi);
  EXPECT_EQ(a.next(5, 5), 5);
  PcgRandom c(1);
  // This bound is above the signed 32-bit limit but below 2^32 - 1, so it checks that a single
  // unsigned draw is widened correctly.
  int64_t big = c.next(0, 4130293965LL);
  EXPECT_GE(big, 0);
  EXPECT_LE(big, 4130293965LL);
  for (int i = 0; i < 1000; ++i) {
    double r = c.next_real();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}

TEST(Random, ScriptedSourceReplacesShared) {
  {
    ScopedRandom scoped(std::make_unique<ScriptedRandom>(std::vector<double>{0.25, 3, 9}));
    EXPECT_EQ(shared_random().real(), 0.25);
    EXPECT_EQ(shared_random().integer(1, 5), 3);
    EXPECT_EQ(shared_random().integer(1, 5), 5);  // clamped into the range
    auto& s = static_cast<ScriptedRandom&>(scoped.get());
    EXPECT_EQ(s.extra_draws(), 0);
    // The three scripted values are used up, so this draw comes from the fallback and is counted.
    shared_random().integer(1, 2);
    EXPECT_EQ(s.extra_draws(), 1);
  }
  // The scope has put a clock-seeded source in place, so only the range can be checked.
  double r = shared_random().real();
  EXPECT_GE(r, 0.0);
}
