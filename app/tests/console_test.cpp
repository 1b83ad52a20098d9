/*
 * Drives the text console with command lines and checks the JSON each one returns. Except for the
 * test that pipes a script through the built binary, each test creates its own Scenario, sends
 * setup lines through ok() and reads replies with run(), so no state passes between tests. Within
 * a test the order of lines matters: later commands act on the nodes, inventories and open forms
 * left by earlier ones, and reading the log or a player's chat empties it. Some tests also reach
 * through s.api() to register handlers or change the world directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/map/sqlite_storage.h"
#include "engine/entities/entities.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "tests/scenario.h"

using scenario::Scenario;
using nlohmann::json;

TEST(Console, PlaceOpenFillAndDigABoxBySteps) {
  Scenario s;
  s.ok({"join ann", "set 0,0,0 t:stone", "give ann t:box", "look ann 180 0"});
  // Ann was given a single box, so placing it uses up the stack and the wielded item comes back as
  // an empty string.
  json j = s.run("place ann 0,0,0 0,1,0");
  EXPECT_EQ(j["changed"], true);
  EXPECT_EQ(j["above"], "t:box");
  EXPECT_EQ(j["wielded"], "");
  EXPECT_EQ(s.run("node 0,1,0")["param2"], 2);  // facing the way the player looks (-z)

  j = s.run("rightclick ann 0,1,0");
  EXPECT_EQ(j["handled"], true);
  EXPECT_EQ(j["form"], "nodemeta:0,1,0");
  EXPECT_EQ(s.run("form ann")["formspec"], "size[8,9]list[context;main;0,0;8,1;]");

  s.ok({"give ann t:dirt 5"});
  // Slots count from 0 and the last number is the amount: 3 of the 5 dirt go from ann's slot 0 to
  // the box's slot 2, which leaves 2 behind.
  j = s.run("move ann current_player main 0 nodemeta:0,1,0 main 2 3");
  EXPECT_EQ(j["moved"], 3);
  j = s.run("inv nodemeta:0,1,0 main");
  EXPECT_EQ(j["lists"]["main"]["items"][2], "t:dirt 3");
  EXPECT_EQ(s.run("inv player:ann main")["lists"]["main"]["items"][0], "t:dirt 2");

  // Placing against the box opens its form again instead; sneaking places.
  s.ok({"give ann t:stone"});
  j = s.run("place ann 0,1,0 0,2,0");
  EXPECT_EQ(j["above"], "air");
  // Slot 0 still holds the 2 dirt left by the move, so the sneaking click places dirt and not the
  // stone given afterwards.
  s.ok({"control ann sneak=1", "wield ann 0"});
  EXPECT_EQ(s.run("place ann 0,1,0 0,2,0")["above"], "t:dirt");
  s.ok({"control ann sneak=0"});

  j = s.run("dig ann 0,2,0");
  EXPECT_EQ(j["dug"], true);
  EXPECT_EQ(j["node"], "t:dirt");
  EXPECT_EQ(j["now"], "air");
  EXPECT_EQ(j["time"], 0.5);
  j = s.run("dig ann 0,1,0");
  EXPECT_EQ(j["dug"], true);
  // The copy made by auto matters: run() returns a temporary, and this read also drains the log,
  // so the lines could not be fetched a second time.
  auto log = s.run("log")["lines"];
  EXPECT_NE(std::find(log.begin(), log.end(), "ann digs t:box at (0,1,0)"), log.end()) << log.dump();
  EXPECT_TRUE(s.run("log")["lines"].empty());  // only what came since the last call
}

TEST(Console, SignFormsTakePercentEncodedFieldsAndShowThemEscaped) {
  Scenario s;
  // With param2 2 the sign hangs on the stone at its +x side, the node dug at the end of the test.
  s.ok({"join ann", "set 1,1,0 t:stone", "set 0,1,0 t:sign 2"});
  EXPECT_FALSE(s.run("fields ann nodemeta:0,1,0 text=x")["ok"]);  // not opened yet
  // Percent-encoding lets a value hold a space, which would otherwise end the argument: %20, %5B,
  // %5D and %25 decode to a space, both brackets and a percent sign. The semicolon goes through as
  // it is.
  s.ok({"rightclick ann 0,1,0", "fields ann nodemeta:0,1,0 text=Hello%20%5Bworld%5D;%25 quit=true"});
  json m = s.run("meta 0,1,0");
  EXPECT_EQ(m["fields"]["text"], "Hello [world];%");
  EXPECT_EQ(m["fields"]["infotext"], "\"Hello [world];%\"");
  s.ok({"rightclick ann 0,1,0"});
  // The stored text stays plain and is escaped only inside the formspec, where brackets and
  // semicolons are syntax; the percent sign needs no backslash.
  EXPECT_EQ(s.run("form ann")["formspec"], "field[text;;Hello \\[world\\]\\;%]");
  // Taking the wall away drops the sign as an item.
  s.ok({"dig ann 1,1,0"});
  EXPECT_EQ(s.run("node 0,1,0")["name"], "air");
  json objs = s.run("objects")["objects"];
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0]["item"], "t:sign");
}

TEST(Console, BadCommandsGetAnErrorAndTheConsoleGoesOn) {
  Scenario s;
  s.ok({"join ann"});
  struct Case {
    // The error column is a fragment to be found within the message, not the whole message.
    const char* line;
    const char* error;
  } cases[] = {
      {"", "empty command"},
      {"fly ann", "unknown command"},
      {"join", "usage: join NAME"},
      {"join ../etc", "invalid player name"},
      {"join ann", "already connected"},
      {"leave bob", "not connected"},
      {"give ann", "usage"},
      {"give ann t:dirt many", "invalid item string"},
      {"give ann t:nothing", "unknown item"},
      {"wield ann 8", "invalid slot"},
      {"look ann 0 120", "pitch"},
      {"tp ann 1,2", "invalid position"},
      {"set 1,2,3", "usage"},
      {"set 1,2,99999 t:stone", "outside the map"},
      {"set 1,2,3 t:nothing", "unknown node"},
      {"set 1,2,3 t:stone 300", "invalid param2"},
      {"place ann 0,0,0 0,2,0", "face neighbour"},
      {"move ann current_player main 0 somewhere main 1 1", "invalid inventory location"},
      {"control ann fly=1", "invalid control"},
      {"fields ann main x=%zz", "percent-encoding"},
      {"fields ann main x", "expected key=value"},
      {"inv detached:none", "no inventory"},
      {"step 0", "SECONDS"},
      {"step 100000", "SECONDS"},
      {"generate 0,0,0 1000,0,0", "at most"},
      {"log extra", "usage"},
  };
  // All rows share one console in which ann is already joined, so a row that succeeded by mistake
  // could change the outcome of later ones.
  for (const Case& c : cases) {
    json j = s.run(c.line);
    EXPECT_EQ(j["ok"], false) << c.line;
    // value() falls back to an empty string, so a reply without an error field fails the check
    // instead of throwing.
    EXPECT_NE(j.value("error", "").find(c.error), std::string::npos) << c.line << " -> " << j.dump();
  }
  EXPECT_EQ(s.run("node 0,0,0")["ok"], true);
}

TEST(Console, PlayersChatTimeAndRespawn) {
  Scenario s;
  engine::Api& api = s.api();
  api.players().register_on_joinplayer([&](engine::PlayerPtr p) {
    // The name is copied into the callback because it runs half a second later, after the join
    // handler's own parameter is gone.
    api.world().after(0.5, [&api, name = p->name()] { api.world().chat_send_player(name, "welcome " + name); });
  });
  json j = s.run("join ann");
  EXPECT_EQ(j["new"], true);
  EXPECT_EQ(j["pos"], json::array({0, 10, 0}));
  // One second is run as 10 steps, so the welcome due after 0.5 s is delivered within this
  // command.
  j = s.run("step 1");
  EXPECT_EQ(j["steps"], 10);
  EXPECT_EQ(s.run("chat ann")["messages"], json::array({"welcome ann"}));
  EXPECT_TRUE(s.run("chat ann")["messages"].empty());
  // Moving ann away first makes the position check meaningful: only the respawn can bring her back
  // to (0,10,0).
  s.ok({"tp ann 5,6.5,7", "die ann"});
  j = s.run("respawn ann");
  EXPECT_EQ(j["handled"], false);
  EXPECT_EQ(j["pos"], json::array({0, 10, 0}));
  EXPECT_EQ(j["hp"], 20);
  s.ok({"give ann t:dirt 3", "leave ann"});
  j = s.run("join ann");
  EXPECT_EQ(j["new"], false);
  EXPECT_EQ(s.run("inv player:ann main")["lists"]["main"]["items"][0], "t:dirt 3");
}

TEST(Console, PlayersTimersAndEntitiesSurviveARestart) {
  Scenario s;
  // The fuse burns for one second before the restart. It is still a fuse after 0.9 s more (1.9 in
  // total) and stone after another 0.2 (2.1), so the elapsed time must have been saved; a timer
  // begun afresh would have run only 1.1 s.
  s.ok({"set 0,0,0 t:fuse", "step 1", "join ann", "give ann t:dirt 4", "tp ann 3,4.5,6"});
  s.api().world().add_item({5, 1, 5}, engine::ItemStack("t:sand", 2));
  s.restart();
  EXPECT_EQ(s.run("node 0,0,0")["name"], "t:fuse");
  s.ok({"step 0.9"});
  EXPECT_EQ(s.run("node 0,0,0")["name"], "t:fuse");
  s.ok({"step 0.2"});
  EXPECT_EQ(s.run("node 0,0,0")["name"], "t:stone");
  json objs = s.run("objects")["objects"];
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0]["item"], "t:sand 2");
  json j = s.run("join ann");
  EXPECT_EQ(j["new"], false);
  EXPECT_EQ(j["pos"], json::array({3, 4.5, 6}));
  EXPECT_EQ(s.run("inv player:ann main")["lists"]["main"]["items"][0], "t:dirt 4");
}

TEST(Console, TheProgramAnswersEveryLineWithOneJsonLine) {
  std::string dir = testing_world::temp_dir("console");
  std::string in = dir + "/in.txt", out = dir + "/out.txt", err = dir + "/err.txt";
  {
    // The inner scope closes the file, so the script is flushed to disk before the program reads
    // it.
    std::ofstream f(in);
    f << "join bob\nbogus command\n\nnode 0,0,0\ngive bob nothing:here\nstep 0.5\nquit\nnode 0,0,0\n";
  }
  std::string cmd = std::string(QUARNISH_BINARY) + " console --world " + dir + "/world --mapgen singlenode < " + in +
                    " > " + out + " 2> " + err;
  // Failed commands in the script do not affect the exit status, which must still be 0.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream f(out);
  std::vector<json> answers;
  for (std::string line; std::getline(f, line);) {
    // With exceptions turned off, bad JSON gives a discarded value that the next line can report
    // together with the text.
    json j = json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    answers.push_back(j);
  }
  // Eight lines go in and seven answers come out: the blank line gets an answer of its own, quit
  // is answered too, and the node command after it is not run.
  ASSERT_EQ(answers.size(), 7u);  // nothing after quit
  std::vector<bool> ok;
  for (auto& a : answers) ok.push_back(a["ok"]);
  EXPECT_EQ(ok, (std::vector<bool>{true, false, false, true, false, true, true}));
  // bob's record went into the map with the blocks.
  {
    std::string e;
    auto store = engine::SqliteStorage::open(dir + "/world/map.sqlite", &e);
    ASSERT_TRUE(store) << e;
    EXPECT_TRUE(store->load_player("bob", &e)) << e;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/world/players/bob"));
  std::filesystem::remove_all(dir);
}

TEST(Console, MovingFromOrToASlotOutOfRangeIsAnError) {
  Scenario s;
  s.ok({"join ann", "set 0,0,0 t:box", "give ann t:dirt 5"});
  // The box has slots 0 to 7, so 8 is the first one past its end; the other two lines name a bad
  // slot and an unknown list on the player's side.
  for (const char* line : {"move ann current_player main 0 nodemeta:0,0,0 main 8 1",
                           "move ann current_player main 32 nodemeta:0,0,0 main 0 1",
                           "move ann current_player nolist 0 nodemeta:0,0,0 main 0 1"}) {
    json j = s.run(line);
    EXPECT_EQ(j["ok"], false) << line;
    EXPECT_TRUE(j.contains("error")) << line;
  }
  EXPECT_EQ(s.run("move ann current_player main 0 nodemeta:0,0,0 main 7 1")["moved"], 1);

  // A list resized to 0 shows with no slots, and nothing moves into it.
  s.api().map().get_meta({0, 0, 0})->inventory().set_size("main", 0);
  json list = s.run("inv nodemeta:0,0,0 main")["lists"]["main"];
  EXPECT_EQ(list, json({{"width", 0}, {"size", 0}, {"items", json::array()}}));
  // Ann still has 4 dirt in slot 0, so the refusal comes from the empty target list and not from
  // an empty source.
  json j = s.run("move ann current_player main 0 nodemeta:0,0,0 main 0 1");
  EXPECT_NE(j.value("error", "").find("has 0 slots"), std::string::npos) << j.dump();
}

// A failed dig says why.
TEST(Console, AFailedDigGivesTheReason) {
  Scenario s;
  s.api().register_node("t:bedrock", engine::NodeDef());  // in no group: nothing digs it
  s.ok({"join ann", "set 0,0,0 t:bedrock", "set 2,0,0 t:box"});
  // Protects the whole plane x = 2. The box there can otherwise be dug, so protection is the only
  // thing that stops the third case.
  s.api().world().is_protected = [](engine::Pos p, const std::string&) { return p.x == 2; };
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"dig ann 0,0,0", "not diggable with the hand"},
      {"dig ann 1,0,0", "nothing to dig there"},        // air
      {"dig ann 2,0,0", "protected"},
  };
  for (const Case& c : cases) {
    json j = s.run(c.line);
    EXPECT_EQ(j["dug"], false) << c.line;
    EXPECT_EQ(j["reason"], c.reason) << c.line;
  }
  // Once the protection is lifted the same dig goes through, and a reply without a failure carries
  // no reason key at all.
  s.api().world().is_protected = [](engine::Pos, const std::string&) { return false; };
  EXPECT_FALSE(s.run("dig ann 2,0,0").contains("reason"));
}

// A spawn handler that puts a new player into a trunk: the engine lifts them to the first cell
// of the column with two free nodes. Where a respawn handler put a player is final.
TEST(Console, ANewPlayerPlacedInsideSomethingIsLiftedARespawnPlacedByAHandlerIsNot) {
  Scenario s;
  s.api().players().register_on_newplayer([](engine::PlayerPtr p) { p->set_pos({0.3, 1, 0}); });
  s.api().players().register_on_respawnplayer([](engine::PlayerPtr p) {
    p->set_pos({0.3, 1, 0});
    return true;
  });
  // Going up from y = 1: 1 and 2 are stone, 3 is free but has stone above it, and 5 is free with
  // grass at 6. Grass counts as free here, so ann ends up at 5.
  s.ok({"set 0,1,0 t:stone", "set 0,2,0 t:stone", "set 0,4,0 t:stone", "set 0,6,0 t:grass"});
  EXPECT_EQ(s.run("join ann")["pos"], json::parse("[0.3,5,0]"));  // 3 is free but 4 is not
  // The respawn handler returns true, so its position stands although it lies inside the stone at
  // y = 1.
  EXPECT_EQ(s.run("respawn ann")["pos"], json::parse("[0.3,1,0]"));
}

TEST(Console, HelpListsTheCommandsAndWhatEachTakes) {
  Scenario s;
  json j = s.run("help");
  ASSERT_EQ(j["ok"], true);
  std::vector<std::string> listed = j["commands"];
  // The list holds full usage strings, so a command that takes arguments is found only by its name
  // together with them.
  EXPECT_NE(std::find(listed.begin(), listed.end(), "place NAME UNDER ABOVE"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "quit"), listed.end());
  EXPECT_EQ(s.run("help step")["usage"], "step SECONDS");
  EXPECT_EQ(s.run("help nothing")["ok"], false);
}
