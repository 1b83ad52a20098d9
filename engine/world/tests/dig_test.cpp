// Digging's wear: what a package's capabilities may give, and the last use of a tool.
#include <gtest/gtest.h>

#include <climits>

#include "engine/players/players.h"
#include "engine/world/world.h"
#include "tests/scenario.h"

using namespace engine;

namespace {

TEST(DigWear, StaysWithinTheWearRangeWhateverTheCapabilities) {
  struct Case {
    int uses, maxlevel, level;
    bool diggable;
    int wear;
  };
  const Case cases[] = {
      {10, 1, 1, true, wear_per_use(10)},
      {0, 1, 1, true, 0},         // never wears
      {-5, 1, 1, true, 0},        // nor does a negative count of uses
      {INT_MAX, 1, 1, true, 1},   // more uses than the wear range holds: the least wear
      {10, INT_MAX, INT_MIN, true, 1},
      {10, INT_MIN, 1, false, 0},
  };
  for (const Case& c : cases) {
    ToolCaps caps;
    caps.groupcaps["cracky"] = {{{3, 0.25}}, c.uses, c.maxlevel};
    DigParams d = World::dig_params({{"cracky", 3}, {"level", c.level}}, caps);
    EXPECT_EQ(d.diggable, c.diggable) << c.uses << " " << c.maxlevel << " " << c.level;
    EXPECT_EQ(d.wear, c.wear) << c.uses << " " << c.maxlevel << " " << c.level;
  }
}

// A tool whose next use reaches the end of the wear range breaks on that dig, after digging; a dig
// the hand does for it leaves it as it was.
TEST(DigWear, TheLastUseBreaksTheToolAndTheHandWearsNothing) {
  scenario::Scenario s;
  Api& api = s.api();
  ItemDef pick;
  ToolCaps caps;
  caps.groupcaps["cracky"] = {{{3, 0.25}}, 10, 0};
  pick.tool_capabilities = caps;
  api.register_tool("t:pick", pick);
  s.ok({"join ann"});
  PlayerPtr p = api.players().get("ann");
  p->set_wielded_item(ItemStack("t:pick", 1, kWearMax - 1 - wear_per_use(10)));  // two uses left
  s.ok({"set 0,0,0 t:stone", "set 1,0,0 t:stone", "set 2,0,0 t:dirt"});
  EXPECT_EQ(s.run("dig ann 0,0,0")["wielded"], "t:pick 1 " + std::to_string(kWearMax - 1));
  nlohmann::json j = s.run("dig ann 2,0,0");
  EXPECT_EQ(j["dug"], true);
  EXPECT_EQ(j["wielded"], "t:pick 1 " + std::to_string(kWearMax - 1));
  j = s.run("dig ann 1,0,0");
  EXPECT_EQ(j["dug"], true);
  EXPECT_EQ(j["now"], "air");
  EXPECT_EQ(j["wielded"], "");
  EXPECT_EQ(s.run("inv player:ann main")["lists"]["main"]["items"][1], "t:stone 2");
}

}  // namespace
