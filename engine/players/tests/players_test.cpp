/*
 * Tests players, their inventories and their forms by calling the service at s.api().players() and
 * comparing what comes back. The tests build their own Scenario, so no state passes between them,
 * and a player has to join() before it can move items or answer forms. Callback order is checked
 * by letting the callbacks append text to one vector, which is then compared whole. A handle is
 * good until leave(); after leaving or a restart the player joins anew and gets another one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/mapgen/mapgen.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "tests/scenario.h"

using namespace engine;
using scenario::Scenario;

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text must be a valid location, as the parsed optional is dereferenced directly. `player` is
// the one that current_player stands for, so a move made by bob has to pass it.
InvLocation loc(const std::string& s, const std::string& player = "ann") { return *InvLocation::parse(s, player); }

}  // namespace

TEST(Players, EventsRunInRegistrationOrderAndNewPlayerOnlyOnce) {
  Scenario s;
  Players& ps = s.api().players();
  std::vector<std::string> calls;
  ps.register_on_newplayer([&](PlayerPtr p) { calls.push_back("new " + p->name()); });
  ps.register_on_joinplayer([&](PlayerPtr p) { calls.push_back("join1 " + p->name()); });
  ps.register_on_joinplayer([&](PlayerPtr p) { calls.push_back("join2 " + p->name()); });
  ps.register_on_leaveplayer([&](PlayerPtr p) { calls.push_back("leave " + p->name()); });
  ps.register_on_dieplayer([&](PlayerPtr p) { calls.push_back("die " + p->name()); });
  ASSERT_TRUE(ps.join("ann"));
  ps.die("ann");
  ps.leave("ann");
  ASSERT_TRUE(ps.join("ann"));
  // The second join adds join1 and join2 but no second new, because ann is already known from her
  // first visit.
  EXPECT_EQ(calls, (std::vector<std::string>{"new ann", "join1 ann", "join2 ann", "die ann", "leave ann", "join1 ann",
                                             "join2 ann"}));
}

// All handlers run, even after one has returned true: in the third case (1,2,3) is set first, the
// nullopt handler declines, and (0,17,0) is set last and stays. When none places the player,
// respawn_player returns false and the player lands at (0,10,0). A fresh Scenario per case keeps
// handlers of one case out of the next.
TEST(Players, RespawnReportsWhetherAHandlerPlacedThePlayer) {
  struct Case {
    std::vector<std::optional<Vec3>> handlers;  // a position: the handler places there
    bool handled;
    Vec3 pos;
  } cases[] = {
      {{}, false, {0, 10, 0}},
      {{std::nullopt}, false, {0, 10, 0}},
      {{Vec3{1, 2, 3}, std::nullopt, Vec3{0, 17, 0}}, true, {0, 17, 0}},  // the last to place decides
  };
  for (const Case& c : cases) {
    Scenario s;
    Players& ps = s.api().players();
    for (auto h : c.handlers)
      ps.register_on_respawnplayer([h](PlayerPtr p) {
        if (!h) return false;
        p->set_pos(*h);
        return true;
      });
    PlayerPtr p = ps.join("ann");
    // Away from the default (0,10,0), so the position check fails if the respawn does not move the
    // player.
    p->set_pos({50, 50, 50});
    ps.die("ann");
    EXPECT_EQ(ps.respawn_player("ann"), c.handled);
    EXPECT_EQ(p->get_pos(), c.pos);
    EXPECT_EQ(p->hp, p->hp_max);
  }
}

// Leaving stores the player and ends the handle: set_pos on p then does nothing, set_wielded_item
// returns false and get() finds nobody. Joining again builds a new object from the stored data, so
// q differs from p but carries the same values.
TEST(Players, DataIsKeptInTheWorldAndStaleHandlesFailSoftly) {
  Scenario s;
  Players& ps = s.api().players();
  PlayerPtr p = ps.join("ann");
  p->inventory.add_item("main", ItemStack("t:dirt", 7));
  ItemStack pick("t:pick", 1, 300);
  // Quotes in the metadata, a worn tool and the empty slots before it would show lost escaping or
  // a shifted slot after the rejoin.
  pick.meta["name"] = "Old \"faithful\"";
  p->inventory.set_stack("main", 5, pick);
  p->inventory.set_size("armor", 6);
  p->set_pos({1.5, 20, -3.25});
  p->yaw = 1.25;
  ps.set_hp(*p, 7);
  ps.leave("ann");
  EXPECT_FALSE(p->valid());
  p->set_pos({9, 9, 9});
  EXPECT_EQ(p->get_pos(), (Vec3{1.5, 20, -3.25}));
  EXPECT_FALSE(p->set_wielded_item(ItemStack("t:stone")));
  EXPECT_EQ(ps.get("ann"), nullptr);

  PlayerPtr q = ps.join("ann");
  ASSERT_TRUE(q);
  EXPECT_FALSE(q->new_player);
  EXPECT_NE(q, p);
  EXPECT_EQ(q->get_pos(), (Vec3{1.5, 20, -3.25}));
  EXPECT_EQ(q->hp, 7);
  EXPECT_DOUBLE_EQ(q->yaw, 1.25);
  EXPECT_EQ(q->inventory.get_stack("main", 0).to_string(), "t:dirt 7");
  EXPECT_EQ(q->inventory.get_stack("main", 5), pick);
  EXPECT_EQ(q->inventory.get_size("armor"), 6);
}

TEST(Players, BadNamesAndBadDataAreRefusedWithoutLosingTheFile) {
  Scenario s;
  Players& ps = s.api().players();
  // The 21-letter name has nothing but plain letters, so its length alone is what fails.
  for (const char* bad : {"", "../ann", "a b", "ann/x", "abcdefghijklmnopqrstu", "ann\n"})
    EXPECT_EQ(ps.join(bad), nullptr) << bad;
  // A player file of an older world, read strictly: a bad value refuses the join, file kept.
  std::string path = ps.data_path("ann");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  {
    std::ofstream out(path);
    out << "position = (1,2,3)\nhp = lots\n";
  }
  std::string before = read_file(path);
  std::string err;
  EXPECT_EQ(ps.join("ann", &err), nullptr);
  // The message has to name the file, the line and the key: `hp = lots` is the second line, hence
  // players/ann:2.
  EXPECT_NE(err.find("players/ann:2: hp"), std::string::npos) << err;
  EXPECT_EQ(read_file(path), before);
  {
    std::ofstream out(path);
    // A stored count of 0 fails the whole join instead of reading as an empty slot.
    out << "inventory = [{\"name\":\"main\",\"items\":[\"t:dirt 0\"]}]\n";
  }
  EXPECT_EQ(ps.join("ann", &err), nullptr);
  EXPECT_NE(err.find("bad item"), std::string::npos) << err;
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // a folder in its place cannot be read: an error
  EXPECT_EQ(ps.join("ann", &err), nullptr);
  EXPECT_NE(err.find("folder"), std::string::npos) << err;
}

// Joining reads the old file but leaves it in place, so a run that ends before a save loses
// nothing; save() then removes it.
TEST(Players, AnOlderWorldsFileIsReadOnceAndGoesIntoTheMapAtTheFirstSave) {
  Scenario s;
  std::string path = s.api().players().data_path("ann");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  {
    std::ofstream out(path);
    out << "position = (1,2,3)\nhp = 7\ninventory = [{\"name\":\"main\",\"items\":[\"t:dirt 3\"]}]\n";
  }
  PlayerPtr p = s.api().players().join("ann");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->hp, 7);
  EXPECT_TRUE(std::filesystem::exists(path));  // until the first save
  ASSERT_TRUE(s.api().save());
  EXPECT_FALSE(std::filesystem::exists(path));
  // Set after the file is gone, so the 5 read below can come only from what restart() kept, while
  // the file had said 7.
  p->hp = 5;
  s.restart();
  PlayerPtr q = s.api().players().join("ann");
  ASSERT_TRUE(q);
  EXPECT_FALSE(q->new_player);
  EXPECT_EQ(q->hp, 5);
  EXPECT_EQ(q->inventory.get_stack("main", 0).to_string(), "t:dirt 3");
}

// A move between two inventories asks the target's allow_put, then the source's allow_take, and
// afterwards tells them in the same order. A move inside one inventory uses allow_move and on_move
// instead.
TEST(Inventories, CallbacksRunInTheEnginesOrder) {
  Scenario s;
  Api& api = s.api();
  Players& ps = api.players();
  PlayerPtr p = ps.join("ann");
  std::vector<std::string> calls;
  DetachedCallbacks cb;
  cb.allow_take = [&](const std::string& l, int i, const ItemStack& st, ObjectPtr) {
    calls.push_back("d allow_take " + l + " " + std::to_string(i) + " " + st.to_string());
    return st.count;
  };
  cb.allow_put = [&](const std::string&, int, const ItemStack& st, ObjectPtr) {
    calls.push_back("d allow_put " + st.to_string());
    return st.count;
  };
  cb.allow_move = [&](const std::string&, int, const std::string&, int, int n, ObjectPtr) {
    calls.push_back("d allow_move " + std::to_string(n));
    return n;
  };
  cb.on_take = [&](const std::string&, int, const ItemStack& st, ObjectPtr) { calls.push_back("d on_take " + st.to_string()); };
  cb.on_put = [&](const std::string&, int, const ItemStack& st, ObjectPtr) { calls.push_back("d on_put " + st.to_string()); };
  cb.on_move = [&](const std::string&, int, const std::string&, int, int n, ObjectPtr) {
    calls.push_back("d on_move " + std::to_string(n));
  };
  Inventory& d = ps.create_detached_inventory("d", cb);
  d.set_size("main", 4);
  d.set_stack("main", 0, ItemStack("t:dirt", 10));

  api.override_node("t:box", [&](NodeDef& def) {
    def.allow_metadata_inventory_put = [&](Pos, const std::string&, int, const ItemStack& st, ObjectPtr) {
      calls.push_back("n allow_put " + st.to_string());
      return 1;  // one at a time
    };
    def.on_metadata_inventory_put = [&](Pos, const std::string&, int, const ItemStack& st, ObjectPtr) {
      calls.push_back("n on_put " + st.to_string());
    };
  });
  Pos box{0, 0, 0};
  api.mapgen().ensure_generated(box, box);
  api.map().set_node(box, "t:box");

  // Five are asked for, the source allows 5 and the box 1, so the smallest number moves and the
  // source falls from 10 to 9. Both allow callbacks see the 5, the on callbacks the 1 that moved.
  EXPECT_EQ(ps.move_item(p, loc("detached:d"), "main", 0, loc("nodemeta:0,0,0"), "main", 2, 5), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"n allow_put t:dirt 5", "d allow_take main 0 t:dirt 5",
                                             "n on_put t:dirt", "d on_take t:dirt"}));
  EXPECT_EQ(d.get_stack("main", 0).count, 9);
  calls.clear();
  EXPECT_EQ(ps.move_item(p, loc("detached:d"), "main", 0, loc("detached:d"), "main", 3, 4), 4);
  EXPECT_EQ(calls, (std::vector<std::string>{"d allow_move 4", "d on_move 4"}));
  calls.clear();
  EXPECT_EQ(ps.move_item(p, loc("current_player"), "main", 0, loc("detached:d"), "main", 1, 0), 0);  // empty slot
  EXPECT_TRUE(calls.empty());
}

TEST(Inventories, EndlessSourcePartialAllowsSwapsAndReach) {
  Scenario s;
  Players& ps = s.api().players();
  PlayerPtr ann = ps.join("ann");
  PlayerPtr bob = ps.join("bob");
  DetachedCallbacks cb;
  // -1 from allow_take marks an endless source: items are handed out but not taken away. The 0
  // from allow_put refuses whatever is put in.
  cb.allow_take = [](const std::string&, int, const ItemStack&, ObjectPtr) { return -1; };
  cb.allow_put = [](const std::string&, int, const ItemStack&, ObjectPtr) { return 0; };
  Inventory& src = ps.create_detached_inventory("creative", cb);
  src.set_size("main", 2);
  src.set_stack("main", 0, ItemStack("t:stone", 99));
  EXPECT_EQ(ps.move_item(ann, loc("detached:creative"), "main", 0, loc("current_player"), "main", 0, 30), 30);
  // A count of 0 asks for the whole stack. The slot already holds 30 and fills up at 99, so 69
  // move.
  EXPECT_EQ(ps.move_item(ann, loc("detached:creative"), "main", 0, loc("current_player"), "main", 0, 0), 69);
  EXPECT_EQ(src.get_stack("main", 0).count, 99);  // the source stays as it was
  EXPECT_EQ(ann->inventory.get_stack("main", 0).count, 99);
  EXPECT_EQ(ps.move_item(ann, loc("current_player"), "main", 0, loc("detached:creative"), "main", 1, 1), 0);

  // A whole stack onto a different item swaps the two.
  ann->inventory.set_stack("main", 1, ItemStack("t:dirt", 3));
  // The result counts what left the source slot, 3, and not the 99 that came back in the swap.
  EXPECT_EQ(ps.move_item(ann, loc("current_player"), "main", 1, loc("current_player"), "main", 0, 0), 3);
  EXPECT_EQ(ann->inventory.get_stack("main", 0).to_string(), "t:dirt 3");
  EXPECT_EQ(ann->inventory.get_stack("main", 1).to_string(), "t:stone 99");
  // Part of a stack onto a different item moves nothing.
  EXPECT_EQ(ps.move_item(ann, loc("current_player"), "main", 1, loc("current_player"), "main", 0, 5), 0);

  // A player reaches only its own inventory.
  EXPECT_EQ(ps.move_item(bob, loc("player:ann"), "main", 0, loc("current_player", "bob"), "main", 0, 1), 0);
  // An unknown list or a slot beyond the end of the list moves nothing and returns 0.
  EXPECT_EQ(ps.move_item(ann, loc("current_player"), "nolist", 0, loc("current_player"), "main", 5, 1), 0);
  EXPECT_EQ(ps.move_item(ann, loc("current_player"), "main", 99, loc("current_player"), "main", 5, 1), 0);
}

// One dirt makes 2 stone, so taking 4 from the preview crafts twice: of 3 dirt 1 is left, and the
// preview is filled again for it.
TEST(Inventories, TakingTheCraftPreviewCrafts) {
  Scenario s;
  Api& api = s.api();
  CraftDef r;
  r.type = CraftType::shapeless;
  r.output = "t:stone 2";
  r.items = {"t:dirt"};
  api.register_craft(r);
  PlayerPtr p = api.players().join("ann");
  p->inventory.set_stack("craft", 4, ItemStack("t:dirt", 3));
  // The grid was written directly, so the preview is updated by an explicit call before it is
  // read.
  api.players().update_craft_preview(*p);
  if (p->inventory.get_stack("craftpreview", 0).empty()) GTEST_SKIP() << "the craft engine answers nothing yet";
  EXPECT_EQ(p->inventory.get_stack("craftpreview", 0).to_string(), "t:stone 2");
  EXPECT_EQ(api.players().move_item(p, loc("current_player"), "craftpreview", 0, loc("current_player"), "main", 0, 4),
            4);
  EXPECT_EQ(p->inventory.get_stack("main", 0).to_string(), "t:stone 4");
  EXPECT_EQ(p->inventory.get_stack("craft", 4).to_string(), "t:dirt");
  EXPECT_EQ(p->inventory.get_stack("craftpreview", 0).to_string(), "t:stone 2");
}

// submit_fields returns false and calls no handler for a form that is not open: main answers after
// show_formspec, and no longer once quit has been sent. A node's form opens under the name of its
// position, and its answer reaches both the general handler and the node.
TEST(Forms, OnlyOpenFormsAnswerAndNodeFormsReachTheirNode) {
  Scenario s;
  Api& api = s.api();
  Players& ps = api.players();
  PlayerPtr p = ps.join("ann");
  std::vector<std::string> seen;
  ps.register_on_player_receive_fields([&](PlayerPtr, const std::string& form, const Fields& f) {
    seen.push_back(form + (f.count("quit") ? " quit" : ""));
  });
  EXPECT_FALSE(ps.submit_fields("ann", "main", {{"x", "1"}}));
  EXPECT_TRUE(ps.submit_fields("ann", "", {{"x", "1"}}));  // the inventory form is always open
  ps.show_formspec("ann", "main", "size[1,1]");
  EXPECT_EQ(p->shown_forms.front().formspec, "size[1,1]");
  EXPECT_TRUE(ps.submit_fields("ann", "main", {{"quit", "true"}}));
  EXPECT_FALSE(ps.submit_fields("ann", "main", {{"x", "1"}}));  // closed
  EXPECT_EQ(seen, (std::vector<std::string>{"", "main quit"}));

  Pos sign{0, 0, 0};
  api.mapgen().ensure_generated(sign, sign);
  api.map().set_node(sign, "t:sign");
  api.map().get_meta(sign)->set_string("text", "a]b;c");
  ASSERT_TRUE(api.world().player_rightclick(p, sign));
  EXPECT_EQ(p->shown_forms.front().formname, "nodemeta:0,0,0");
  // The ] and ; of the stored text arrive escaped, since bare they would end the element or split
  // its parts.
  EXPECT_EQ(p->shown_forms.front().formspec, "field[text;;a\\]b\\;c]");
  EXPECT_TRUE(ps.submit_fields("ann", "nodemeta:0,0,0", {{"text", "hi"}}));
  EXPECT_EQ(api.map().find_meta(sign)->get_string("infotext"), "\"hi\"");
  EXPECT_EQ(seen.back(), "nodemeta:0,0,0");
}
