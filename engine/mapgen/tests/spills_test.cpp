// The spill log's stored form: what is written reads back the same, and damaged bytes are
// refused with a reason instead of being taken.
#include <gtest/gtest.h>

#include "engine/mapgen/spills.h"
#include "engine/mapgen/tests/gen_world.h"

namespace {

using engine::Pos;

TEST(SpillLog, StoredRecordsReadBackAndDamagedOnesAreRefused) {
  gen_test::GenWorld w("singlenode");
  engine::SpillLog log(w.api->registry(), 80);
  const engine::content_t stone = w.id("default:stone"), marker = w.id("test:marker");
  log.add({1, 0, 0}, {0, 0, 0}, {{5, stone, 3, false}, {9, marker, 0, true}}, true);
  log.add({1, 0, 0}, {2, 0, 1}, {{5, marker, 0, false}}, false);
  engine::SpillTarget& t = log.target({1, 0, 0});
  t.base[5] = engine::Node(engine::CONTENT_AIR);
  const std::string bytes = log.encode(t);

  std::string err;
  auto back = log.decode(bytes, &err);
  ASSERT_TRUE(back) << err;
  ASSERT_EQ(back->from.size(), 2u);
  EXPECT_EQ(back->from[0].chunk, Pos(0, 0, 0));
  EXPECT_TRUE(back->from[0].pending);
  EXPECT_EQ(back->from[0].spills, t.from[0].spills);
  EXPECT_EQ(back->from[1].spills, t.from[1].spills);
  EXPECT_EQ(back->base.at(5), engine::Node(engine::CONTENT_AIR));
  // The higher-ranked source wins on air; a forced record lands on stone.
  EXPECT_EQ(back->compose(5, engine::Node(engine::CONTENT_AIR)).content, marker);
  EXPECT_EQ(back->compose(9, engine::Node(stone)).content, marker);
  EXPECT_EQ(back->compose(5, engine::Node(stone)).content, stone);

  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"unknown format", std::string(1, '\x07') + bytes.substr(1)},
      {"cut short", bytes.substr(0, bytes.size() - 3)},
      {"huge inflated size", bytes.substr(0, 1) + std::string("\xff\xff\xff\xff", 4) + bytes.substr(5)},
  };
  for (const Case& c : cases) {
    err.clear();
    EXPECT_FALSE(log.decode(c.bytes, &err)) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
  }
}

}  // namespace
