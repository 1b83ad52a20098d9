/*
 * Exercises the linking-book set both by direct calls into its functions and tables and by text
 * commands sent to a scripted world, whose JSON answers are compared. Each test builds its own
 * world or worlds, so nothing carries over between tests, but inside a test the steps build on one
 * another: inventory, blocks, metadata and wielded slots stay as the previous command left them.
 * Chat and sound logs are expected to hold just what came since they were last read. A step moved,
 * added or dropped can therefore change what later checks see.
 */
#include <gtest/gtest.h>

#include "engine/core/digest.h"
#include "engine/map/nodemeta.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "mods/haskeld/haskeld.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"
#include "tests/scenario.h"

using namespace engine;
using nlohmann::json;

namespace {

const std::vector<std::string> kSet = {"haskeld", "haskeld_mapgen"};

// A missing key reads as an empty text, so a check through this helper cannot tell an unset field
// from an empty one.
std::string meta_of(scenario::Scenario& s, const std::string& pos, const std::string& key) {
  json m = s.ok({"meta " + pos})["fields"];
  return m.contains(key) ? m[key].get<std::string>() : "";
}

// Reading also empties the log as far as the tests rely on it: successive checks for one player
// each expect the newest message alone, so an extra call in between would swallow it.
json chat(scenario::Scenario& s, const std::string& who) { return s.ok({"chat " + who})["messages"]; }

}  // namespace

TEST(HaskeldSounds, SetsFillOnlyWhatIsMissingAndReturnTheSameRecord) {
  testing_world::TestWorld w(kSet, {}, "singlenode");
  auto* h = w->tables().find<haskeld::Haskeld>("haskeld");
  ASSERT_NE(h, nullptr);
  SoundSet given;
  given.footstep = SimpleSound{"mine", 0.3};
  // Bound as a reference on purpose; a copy would make the address comparison below fail.
  SoundSet& back = h->node_sound_stone_defaults(given);
  EXPECT_EQ(&back, &given);
  EXPECT_EQ(given.footstep->name, "mine");
  EXPECT_EQ(given.dug, (SimpleSound{"haskeld_dug_node", 1.0}));
  // The stone set supplies no dig sound, so the field stays unset instead of receiving some
  // default.
  EXPECT_FALSE(given.dig);

  SoundSet metal;
  // Name and gain both differ from the set's own values, so overwriting the entry would show.
  metal.dug = SimpleSound{"kept", 2};
  h->node_sound_metal_defaults(metal);
  EXPECT_EQ(metal.dug->name, "kept");
  EXPECT_EQ(metal.dig, (SimpleSound{"haskeld_metal_dig", 0.5}));
  EXPECT_EQ(metal.footstep, (SimpleSound{"haskeld_metal_footstep", 1.0}));
  EXPECT_EQ(haskeld::fresh(h->node_sound_glass_defaults).footstep, (SimpleSound{"", 1.0}));
}

TEST(HaskeldDoors, FacingFromTheLookDirection) {
  struct Case {
    Vec3 look;
    int facing;
  };
  // The horizontal axis with the larger absolute value decides: +x gives 3, -x 2, +z 5, -z 4.
  // Equal parts go to x, as with 0.7 and 0.7, which gives 3. For (0.5, -0.2, -0.4), 0.5 beats 0.4,
  // so the result is 3 and the height plays no part.
  const Case cases[] = {
      {{1, 0, 0}, 3},     {{-1, 0, 0}, 2},   {{0, 0, 1}, 5},      {{0, 0, -1}, 4},
      {{0.7, 0, 0.7}, 3}, {{-0.7, 0, 0.7}, 2}, {{0.4, 0, 0.9}, 5}, {{0.5, -0.2, -0.4}, 3},
      {{0.1, -0.99, -0.3}, 4},  // steeply down: the larger horizontal part
  };
  for (const Case& c : cases)
    EXPECT_EQ(haskeld::door_facing(c.look), c.facing) << c.look.x << "," << c.look.z;
}

TEST(HaskeldDoors, PlacingTogglingAndDigging) {
  scenario::Scenario s(kSet);
  s.ok({"join ann", "look ann 90 0", "give ann haskeld:door1 3", "set 0,9,0 t:stone", "place ann 0,9,0 0,10,0"});
  // On a floor: bottom in the placed cell, top above, facing the placer.
  EXPECT_EQ(s.ok({"node 0,10,0"})["name"], "haskeld:door1_b_c");
  // 2 is the facing that the table of the test above gives for a look towards -x.
  EXPECT_EQ(s.ok({"node 0,11,0"})["param2"], 2);

  // Opening turns facing 2 into 5 and closing must bring back exactly 2; the third step shows that
  // the cycle repeats without drifting.
  const std::pair<const char*, int> cycle[] = {{"o", 5}, {"c", 2}, {"o", 5}};
  for (auto [state, facing] : cycle) {
    // The first command empties the sound log, so that entry 0 further down belongs to this punch
    // and not to the placement or an earlier round.
    s.ok({"sounds", "punch ann 0,10,0"});
    for (const char* p : {"0,10,0", "0,11,0"}) {
      json n = s.ok({std::string("node ") + p});
      // The block name ends in its state, `o` or `c`. Both halves are checked although just the
      // lower one is punched.
      EXPECT_EQ(n["name"].get<std::string>().back(), state[0]);
      EXPECT_EQ(n["param2"], facing);
    }
    EXPECT_EQ(s.ok({"sounds"})["sounds"][0]["name"], "woodengate");
  }
  // Against a wall in mid-air: top in the placed cell, bottom below.
  s.ok({"set 5,15,0 t:stone", "place ann 5,15,0 4,15,0"});
  // `a` in the name marks the top half and `b` the bottom one.
  EXPECT_EQ(s.ok({"node 4,15,0"})["name"], "haskeld:door1_a_c");
  EXPECT_EQ(s.ok({"node 4,14,0"})["name"], "haskeld:door1_b_c");

  // Digging one half removes the other and yields one door.
  s.ok({"inv player:ann main"});
  json d = s.ok({"dig ann 4,14,0"});
  EXPECT_EQ(s.ok({"node 4,15,0"})["name"], "air");
  json inv = s.ok({"inv player:ann main"})["lists"]["main"]["items"];
  EXPECT_EQ(inv[0], "haskeld:door1 2");  // three, two placed, one back
}

TEST(HaskeldDoors, NoSpacePartnerMismatchAndFullInventory) {
  scenario::Scenario s(kSet);
  // The water in the upper cell is what leaves no room: the lower cell is free, yet the whole
  // placement must be refused and both doors kept.
  s.ok({"join ann", "give ann haskeld:door1 2", "set 0,9,0 t:stone", "set 0,11,0 haskeld:water_source",
        "place ann 0,9,0 0,10,0"});
  EXPECT_EQ(s.ok({"node 0,10,0"})["name"], "air");
  EXPECT_EQ(chat(s, "ann"), json::array({"not enough space"}));
  EXPECT_EQ(s.ok({"inv player:ann main"})["lists"]["main"]["items"][0], "haskeld:door1 2");

  // With a full inventory, or placed by no player, the door item stays in the stack it came from.
  for (int i = 1; i < 32; ++i) s.ok({"give ann t:dirt 99"});
  // Slot 0 holds the doors and the loop has filled the other slots with dirt, so a refund handed
  // out as a new stack would find no free slot.
  s.ok({"place ann 0,9,0 0,10,0"});
  EXPECT_EQ(s.ok({"inv player:ann main"})["lists"]["main"]["items"][0], "haskeld:door1 2");
  // The null placer has no inventory to refund into, so the returned stack itself must still count
  // one door. The water above still blocks the placement.
  auto [left, where] =
      s.api().world().item_place_node(ItemStack("haskeld:door1"), nullptr, PointedThing::node({0, 9, 0}, {0, 10, 0}));
  EXPECT_EQ(left.count, 1);
  EXPECT_EQ(s.ok({"node 0,10,0"})["name"], "air");

  // A half whose partner cell holds something else: it toggles and goes alone.
  scenario::Scenario t(kSet);
  // The box overwrites the upper half after placing. Toggling or digging the lower half must look
  // at what the partner cell really holds, or it would replace or remove the box.
  t.ok({"join bob", "give bob haskeld:door1", "set 0,9,0 t:stone", "place bob 0,9,0 0,10,0", "set 0,11,0 t:box",
        "punch bob 0,10,0"});
  EXPECT_EQ(t.ok({"node 0,10,0"})["name"], "haskeld:door1_b_o");
  EXPECT_EQ(t.ok({"node 0,11,0"})["name"], "t:box");
  t.ok({"dig bob 0,10,0"});
  EXPECT_EQ(t.ok({"node 0,11,0"})["name"], "t:box");

  // A protected cell for the second half refuses the placement, with the refund.
  scenario::Scenario u(kSet);
  // Just the upper cell is protected, so a check of the clicked cell alone would let the door
  // through, and placing the lower half first would leave it standing.
  u.api().world().is_protected = [](Pos p, const std::string&) { return p == Pos{0, 11, 0}; };
  u.ok({"join cy", "give cy haskeld:door1", "set 0,9,0 t:stone", "place cy 0,9,0 0,10,0"});
  EXPECT_EQ(u.ok({"node 0,11,0"})["name"], "air");
  EXPECT_EQ(u.ok({"node 0,10,0"})["name"], "air");
  EXPECT_EQ(u.ok({"inv player:cy main"})["lists"]["main"]["items"][0], "haskeld:door1");
}

TEST(HaskeldDoors, KeyCodeDoor) {
  scenario::Scenario s(kSet);
  s.ok({"join ann", "join bob", "give ann haskeld:door3", "set 0,9,0 t:stone", "place ann 0,9,0 0,10,0"});
  EXPECT_EQ(meta_of(s, "0,11,0", "owner"), "ann");
  // Not yet set: nobody but the owner gets in.
  s.ok({"rightclick bob 0,10,0", "fields bob nodemeta:0,10,0 keycode= button=Proceed"});
  // Bob submits an empty code while none is stored; two empty values must not count as a match.
  EXPECT_EQ(chat(s, "bob"), json::array({"you shall not pass"}));

  s.ok({"rightclick ann 0,10,0", "fields ann nodemeta:0,10,0 keycode=go1234 button=Proceed"});
  EXPECT_TRUE(chat(s, "ann").empty());
  EXPECT_EQ(s.ok({"node 0,10,0"})["name"], "haskeld:door3_b_c");
  // Either half can be clicked, so setting the code at the lower one has to store it in both.
  for (const char* p : {"0,10,0", "0,11,0"}) {
    std::string stored = meta_of(s, p, "keycode");
    EXPECT_TRUE(is_secret_digest(stored)) << stored;
    EXPECT_EQ(stored.find("go1234"), std::string::npos);  // "go" is no hex digit: never there by chance
    EXPECT_TRUE(verify_secret("go1234", stored));
  }
  // The form must not be filled from the stored code, or the digest would be sent to the player
  // who opens it.
  EXPECT_EQ(s.ok({"form ann"})["formspec"].get<std::string>().find("sha256"), std::string::npos);

  s.ok({"punch bob 0,10,0"});
  EXPECT_EQ(chat(s, "bob"), json::array({"door is locked"}));
  // Bob uses the upper half although the code was set through the lower one.
  s.ok({"rightclick bob 0,11,0", "fields bob nodemeta:0,11,0 keycode=9999"});
  EXPECT_EQ(chat(s, "bob"), json::array({"you shall not pass"}));
  s.ok({"sounds", "fields bob nodemeta:0,11,0 keycode=go1234"});
  EXPECT_EQ(chat(s, "bob"), json::array({"pass"}));
  EXPECT_EQ(s.ok({"node 0,10,0"})["name"], "haskeld:door3_b_o");
  EXPECT_EQ(s.ok({"sounds"})["sounds"][0]["name"], "metalgate");
  // Opening exchanges the blocks of both halves; owner and code have to survive that, and a
  // visitor with the right code must not become the owner.
  for (const char* p : {"0,10,0", "0,11,0"}) {
    EXPECT_EQ(meta_of(s, p, "owner"), "ann");
    EXPECT_TRUE(verify_secret("go1234", meta_of(s, p, "keycode")));
  }
  // The owner opens by punching; nobody else can dig it.
  s.ok({"punch ann 0,10,0"});
  EXPECT_EQ(s.ok({"node 0,10,0"})["name"], "haskeld:door3_b_c");
  EXPECT_EQ(s.ok({"dig bob 0,10,0"})["dug"], false);
  // A code kept in the clear by an older world still opens.
  s.api().map().get_meta({0, 11, 0})->set_string("keycode", "old");
  // The plain text was put in the upper half alone, while the lower one still holds the digest, so
  // the entry has to go through the upper half to match.
  s.ok({"fields bob nodemeta:0,11,0 keycode=old"});
  EXPECT_EQ(chat(s, "bob"), json::array({"pass"}));
}

TEST(HaskeldBooks, DestinationTexts) {
  struct Case {
    const char* text;
    bool fits;
  };
  // A comma or a space separates the numbers, and more spaces may follow it, but a space before a
  // comma or at either end fails. `1-2` and a lone dot consist of characters that numbers use and
  // still must not pass as numbers.
  const Case cases[] = {
      {"10,20,30", true},      {"10, 20, 30", true},  {"10 20 30", true},   {"10,    20,30", true},
      {"10.5,-3.25,0", true},  {"10 ,20,30", false},  {" 10,20,30", false}, {"10,20,30 ", false},
      {"10;20;30", false},     {"1-2,3,4", false},    {".,1,2", false},     {"10,20", false},
      {"-30912,30927,0", true},
  };
  for (const Case& c : cases) EXPECT_EQ(haskeld::parse_destination(c.text).has_value(), c.fits) << c.text;
  auto v = haskeld::parse_destination("10.5 -3.25 7");
  EXPECT_EQ(*v, Vec3(10.5, -3.25, 7));
}

TEST(HaskeldBooks, WritingAndTravel) {
  scenario::Scenario s(kSet);
  s.ok({"join ann", "join bob", "give ann haskeld:blinkingbook 3", "set 0,9,0 t:stone", "place ann 0,9,0 0,10,0",
        "rightclick ann 0,10,0"});
  // Opens the form before each submission and returns the chat that resulted; an empty array means
  // the write was accepted. Locations are percent-encoded because the command splits at spaces:
  // %20 is a space and %3B a semicolon.
  auto write = [&](const std::string& who, const std::string& loc, const std::string& priv) {
    s.ok({"rightclick " + who + " 0,10,0", "fields " + who + " nodemeta:0,10,0 bookname=Home location=" + loc +
                                               " private=" + priv + " okay_button=Write"});
    return chat(s, who);
  };
  const std::string range =
      "The coordinates of your linking book do not exist in our coordinate system. Correct coordinates range from "
      "-30912 to 30927 in all axes.";
  EXPECT_EQ(write("ann", "10%3B20%3B30", "n")[0].get<std::string>().rfind("You failed to provide correct", 0), 0u);
  // 30928 is one above the upper limit and -30913 in the next check one below the lower limit, so
  // an off-by-one at either end shows.
  EXPECT_EQ(write("ann", "10,30928,0", "n"), json::array({range}));
  EXPECT_EQ(write("ann", "-30913,0,0", "n"), json::array({range}));
  // The private field takes a lower-case `y` or `n`; the capital letter is refused.
  EXPECT_EQ(write("ann", "1,2,3", "Y"), json::array({"You failed to write a linking book. (Illegal input)"}));
  // Ann owns the book although none of her writes has succeeded yet, so ownership does not wait
  // for the first valid text.
  EXPECT_EQ(write("bob", "1,2,3", "n"), json::array({"You cannot edit other people's books."}));
  EXPECT_EQ(s.ok({"node 0,10,0"})["name"], "haskeld:blinkingbook");

  EXPECT_TRUE(write("ann", "10,%2020.5,%2030", "n").empty());
  EXPECT_EQ(s.ok({"node 0,10,0"})["name"], "haskeld:linkingbook");
  // The location is stored as typed, spaces included, not rebuilt from the parsed numbers.
  EXPECT_EQ(meta_of(s, "0,10,0", "location"), "10, 20.5, 30");
  // Travel needs an empty hand, hence the switch to an unused slot before the punch.
  s.ok({"sounds", "wield bob 5", "punch bob 0,10,0"});
  json sounds = s.ok({"sounds"})["sounds"];
  // One punch plays the sound twice, the second time at the destination.
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0]["name"], "linkingbook");
  EXPECT_EQ(sounds[1]["pos"], json::array({10, 20.5, 30}));
  EXPECT_EQ(s.api().players().get("bob")->get_pos(), Vec3(10, 20.5, 30));

  // With an item in hand nothing happens; a private book ignores other players.
  s.ok({"give bob t:stone", "wield bob 0", "tp bob 1,1,1", "punch bob 0,10,0"});
  EXPECT_EQ(s.api().players().get("bob")->get_pos(), Vec3(1, 1, 1));
  s.ok({"set 1,9,0 t:stone", "place ann 1,9,0 1,10,0"});
  s.ok({"rightclick ann 1,10,0", "fields ann nodemeta:1,10,0 bookname=Den location=5,5,5 private=y okay_button=Write"});
  EXPECT_EQ(meta_of(s, "1,10,0", "infotext"), "Den (property of ann)");
  // Both players are first moved away from 5,5,5, so being there afterwards proves travel, and bob
  // still at 1,1,1 proves that he was refused.
  s.ok({"tp ann 0,0,0", "wield ann 7", "punch ann 1,10,0", "wield bob 7", "tp bob 1,1,1", "punch bob 1,10,0"});
  EXPECT_EQ(s.api().players().get("ann")->get_pos(), Vec3(5, 5, 5));
  EXPECT_EQ(s.api().players().get("bob")->get_pos(), Vec3(1, 1, 1));
  EXPECT_EQ(s.ok({"dig bob 1,10,0"})["dug"], false);
  EXPECT_EQ(s.ok({"dig ann 1,10,0", "node 1,10,0"})["name"], "air");
}

TEST(HaskeldBlocks, ChainSoundBlocksAndAliases) {
  scenario::Scenario s(kSet);
  // Under a ceiling with five air cells to the floor.
  s.ok({"join ann", "give ann haskeld:chain 2", "set 0,15,0 t:stone", "set 0,9,0 t:stone", "place ann 0,15,0 0,14,0"});
  // One placed chain at height 14 fills the cells down to 10, where the stone at 9 ends the run.
  for (int y = 10; y <= 14; ++y) EXPECT_EQ(s.ok({"node 0," + std::to_string(y) + ",0"})["name"], "haskeld:chain");
  EXPECT_EQ(s.ok({"node 0,9,0"})["name"], "t:stone");
  // A long run stops after 64 blocks.
  s.ok({"set 3,100,0 t:stone", "generate 3,20,0 3,100,0", "place ann 3,100,0 3,99,0"});
  // The placed block at 99 is not part of the 64: the fill runs from 98 down to 35, and 34 stays
  // air.
  EXPECT_EQ(s.ok({"node 3,35,0"})["name"], "haskeld:chain");
  EXPECT_EQ(s.ok({"node 3,34,0"})["name"], "air");

  // Sound blocks: start, stop, start; independent per position; overwriting stops the loop.
  Api& api = s.api();
  auto* sounds = api.tables().find<haskeld::Sounds>("SOUNDS");
  ASSERT_NE(sounds, nullptr);
  // Two blocks of the same id, so that state kept per id instead of per position would mix them
  // up.
  s.ok({"set 0,20,0 haskeld:1", "set 1,20,0 haskeld:1", "punch ann 0,20,0"});
  // `at` throws when the position has no entry, so this also checks that the punch recorded the
  // sound.
  int h0 = sounds->by_id["1"].at({0, 20, 0}).handle;
  EXPECT_TRUE(api.world().sound_looping(h0));
  EXPECT_EQ(api.world().sounds().back().name, "1");
  EXPECT_EQ(api.world().sounds().back().params.gain, 1.5);
  // The second punch on the first block stops its loop, while the one at 1,20,0 starts and must go
  // on playing.
  s.ok({"punch ann 1,20,0", "punch ann 0,20,0"});
  EXPECT_FALSE(api.world().sound_looping(h0));
  int h1 = sounds->by_id["1"].at({1, 20, 0}).handle;
  EXPECT_TRUE(api.world().sound_looping(h1));
  s.ok({"set 1,20,0 t:stone"});
  EXPECT_FALSE(api.world().sound_looping(h1));
  // Both ways of ending a loop, punching and overwriting the block, must erase the position's
  // entry as well as stop the sound.
  EXPECT_TRUE(sounds->by_id["1"].empty());

  Registry& reg = api.registry();
  EXPECT_EQ(reg.resolve("hkgold2"), "haskeld:goldstone2");
  EXPECT_EQ(reg.resolve("blankbook"), "haskeld:blinkingbook");
  EXPECT_EQ(reg.resolve("kldoor"), "haskeld:door3");
  EXPECT_EQ(api.craft().fuel_time(ItemStack("haskeld:woodblue")), 32);
}

TEST(HaskeldBlocks, GeneratorAliasesReplaceTheBaseOnes) {
  // `default` comes first so that its generator aliases exist before the set's own are loaded over
  // them.
  testing_world::TestWorld w({"default", "haskeld", "haskeld_mapgen"}, {}, "singlenode");
  Registry& reg = w->registry();
  EXPECT_EQ(reg.resolve("mapgen_stone"), "haskeld:stone2");
  EXPECT_EQ(reg.resolve("mapgen_gravel"), "haskeld:stoneblue");
  EXPECT_EQ(reg.resolve("mapgen_lava_source"), "haskeld:water_source");
  size_t ours = 0;
  for (const auto& [a, t] : reg.aliases()) ours += t.rfind("haskeld:", 0) == 0 || (a.rfind("mapgen_", 0) == 0 && t == "air");
  // A lower bound, because the filter also counts `mapgen_` names that some other package points
  // at air.
  EXPECT_GE(ours, 23u + 30u);
  size_t items = 0;
  for (const auto& n : reg.items_in_order()) items += n.rfind("haskeld:", 0) == 0;
  // An exact total of 57 registered items, one summand per group; adding or removing a block of
  // the set means changing it here.
  EXPECT_EQ(items, 27u + 6u + 2u + 1u + 3u + 15u + 3u);
}

TEST(HaskeldBlocks, WaterSurfacesAreDrawnFromBothSides) {
  testing_world::TestWorld w(kSet, {}, "singlenode");
  struct Case {
    const char* name;
    // Optional, so that a flag left unset differs from both true and false and fails the
    // comparison.
    std::vector<std::optional<bool>> culling;  // per surface texture
  };
  const Case cases[] = {
      {"haskeld:water_source", {false}},
      {"haskeld:water_flowing", {false, true}},
  };
  for (const Case& c : cases) {
    const NodeDef* d = w->registry().find_node(c.name);
    ASSERT_NE(d, nullptr) << c.name;
    // Has to stop the test on a mismatch, since the loop below indexes the block's textures by the
    // length of the expected list.
    ASSERT_EQ(d->special_tiles.size(), c.culling.size()) << c.name;
    for (size_t i = 0; i < c.culling.size(); ++i) {
      EXPECT_EQ(d->special_tiles[i].name, "haskeld_altwater.png") << c.name;
      EXPECT_EQ(d->special_tiles[i].backface_culling, c.culling[i]) << c.name << " " << i;
    }
  }
}
