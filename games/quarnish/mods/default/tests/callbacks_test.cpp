/*
 * Tests the behaviour attached to single blocks: snow, apples and leaves, grass, chests, bookshelf
 * and sign. Most tests place a block with set, which is enough to give it its starting metadata,
 * then fetch the callback from the block's definition and call it directly with a chosen player.
 * The results are read from the return value, the metadata, the captured log or the forms shown to
 * a player. Ownership does not come from set: a test that needs an owner must call
 * after_place_node itself.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/nodes.h"
#include "games/quarnish/mods/default/tests/base_world.h"

using namespace engine;

namespace {
// One above the origin, so that the snow test can put ground at {0, 0, 0} directly below it.
const Pos kPos{0, 1, 0};
const PointedThing kNothing;
}  // namespace

// The ground is written before the snow because the change happens as the snow is placed. The last
// two cases name the same block before and after: they must stay as they are.
TEST_F(BaseWorld, SnowTurnsOnlyPlainGrassBelowIntoSnowyDirt) {
  const std::pair<const char*, const char*> cases[] = {
      {"default:dirt_with_grass", "default:dirt_with_snow"},
      {"default:dirt_with_grass_footsteps", "default:dirt_with_grass_footsteps"},
      {"default:dirt", "default:dirt"},
  };
  for (auto [below, after] : cases) {
    set({0, 0, 0}, below);
    set(kPos, "default:snow");
    EXPECT_EQ(name_at({0, 0, 0}), after) << below;
  }
}

TEST_F(BaseWorld, PlayerPlacedApplesAndLeavesCarryTheMark) {
  for (const char* block : {"default:apple", "default:leaves", "default:pine_needles"}) {
    SCOPED_TRACE(block);
    auto& after_place = def(block).after_place_node;
    // Calling an empty std::function would throw, so the test stops here if the callback is
    // missing.
    ASSERT_TRUE(after_place);
    set(kPos, block);
    after_place(kPos, nullptr, ItemStack(block), kNothing);
    EXPECT_EQ(map.get_node(kPos).param2, 0);  // not placed by a player
    // The mark is param2 going from 0 to 1; the block itself must stay the same.
    after_place(kPos, player("alice"), ItemStack(block), kNothing);
    EXPECT_EQ(name_at(kPos), block);
    EXPECT_EQ(map.get_node(kPos).param2, 1);
    set(kPos, "air");
  }
}

// The player holds grass_1, but what is placed is a randomly drawn stage. The injected placing
// function returns what is left of the single item offered to it, and the held stack is rebuilt
// from that.
TEST_F(BaseWorld, GrassPlacementDrawsAStageAndKeepsTheStackArithmetic) {
  ItemStack held("default:grass_1", 5);
  held.wear = 7;
  held.meta["k"] = "v";
  // One scripted number is drawn per call: 4 gives grass_4 in the first, 2 gives grass_2 in the
  // second.
  ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{4, 2}));
  std::string placed;
  ItemStack after = default_::place_grass_stage(held, rnd.get(), [&](ItemStack one) {
    placed = one.to_string();
    return ItemStack();  // placed
  });
  EXPECT_EQ(placed, "default:grass_4");
  // Five held, one offered, none left over: 5 - 1 + 0 = 4. The result is named grass_1 again, not
  // after the stage drawn.
  EXPECT_EQ(after, ItemStack("default:grass_1", 4));  // a fresh stack: no wear, no metadata

  after = default_::place_grass_stage(held, rnd.get(), [&](ItemStack one) {
    placed = one.to_string();
    return one;  // nothing placed
  });
  EXPECT_EQ(placed, "default:grass_2");
  // Here the offered item comes back, so 5 - 1 + 1 = 5, and the returned grass_2 is counted as
  // grass_1.
  EXPECT_EQ(after, ItemStack("default:grass_1", 5));

  // Through the definition: pointing at nothing places nothing.
  auto back = def("default:grass_1").on_place(ItemStack("default:grass_1", 5), player("alice"), kNothing);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, ItemStack("default:grass_1", 5));
}

TEST_F(BaseWorld, ChestMetadataAndMayDigOverTheWholeList) {
  set(kPos, "default:chest");
  EXPECT_EQ(meta(kPos).get_string("infotext"), "Chest");
  EXPECT_EQ(meta(kPos).get_string("formspec"),
            "size[8,9]" + table.gui_bg + table.gui_bg_img + table.gui_slots +
                "list[current_name;main;0,0.3;8,4;]list[current_player;main;0,4.85;8,1;]"
                "list[current_player;main;0,6.08;8,3;8]" +
                table.get_hotbar_bg(0, 4.85));
  Inventory& inv = meta(kPos).inventory();
  EXPECT_EQ(inv.get_size("main"), 32);
  // The chest must not write this key into its metadata.
  EXPECT_FALSE(meta(kPos).has("chest_inv_ver"));
  auto& can_dig = def("default:chest").can_dig;
  EXPECT_TRUE(can_dig(kPos, player("bob")));
  // Slots count from 0, so 31 is the last one of the 8 by 4 grid in the form.
  inv.set_stack("main", 31, ItemStack("default:dirt"));
  EXPECT_FALSE(can_dig(kPos, player("bob")));
  // Emptied first, so that the refusal below can only come from slot 35.
  inv.set_stack("main", 31, ItemStack());
  inv.set_size("main", 36);  // widened by another package: slots beyond the form count too
  inv.set_stack("main", 35, ItemStack("default:dirt"));
  EXPECT_FALSE(can_dig(kPos, player("bob")));
}

// The allow callbacks return how many items may pass: the full count asked for by the owner, 0 for
// anybody else. Digging needs both the owner and an empty list.
TEST_F(BaseWorld, LockedChestOnlyLetsItsOwnerIn) {
  const NodeDef& d = def("default:chest_locked");
  auto alice = player("alice"), bob = player("bob");
  set(kPos, "default:chest_locked");
  EXPECT_EQ(meta(kPos).get_string("infotext"), "Locked Chest");
  // Unlike the plain chest, it keeps no form in its metadata; the form is sent on right click
  // after the owner check.
  EXPECT_FALSE(meta(kPos).has("formspec"));
  EXPECT_EQ(meta(kPos).inventory().get_size("main"), 32);
  // Before any placement the owner is empty and nobody passes, not even a nameless caller.
  for (const ObjectPtr& who : {ObjectPtr(alice), ObjectPtr(player("")), ObjectPtr()})
    EXPECT_EQ(d.allow_metadata_inventory_take(kPos, "main", 0, ItemStack("default:dirt", 3), who), 0);

  // Writes the owner and extends the infotext; until then the chest has no owner.
  d.after_place_node(kPos, alice, ItemStack("default:chest_locked"), kNothing);
  EXPECT_EQ(meta(kPos).get_string("owner"), "alice");
  EXPECT_EQ(meta(kPos).get_string("infotext"), "Locked Chest (owned by alice)");
  ItemStack three("default:dirt", 3);
  EXPECT_EQ(d.allow_metadata_inventory_move(kPos, "main", 0, "main", 1, 2, alice), 2);
  EXPECT_EQ(d.allow_metadata_inventory_put(kPos, "main", 0, three, alice), 3);
  EXPECT_EQ(d.allow_metadata_inventory_take(kPos, "main", 0, three, alice), 3);
  EXPECT_EQ(d.allow_metadata_inventory_move(kPos, "main", 0, "main", 1, 2, bob), 0);
  EXPECT_EQ(d.allow_metadata_inventory_put(kPos, "main", 0, three, bob), 0);
  EXPECT_EQ(d.allow_metadata_inventory_take(kPos, "main", 0, three, bob), 0);
  EXPECT_TRUE(d.can_dig(kPos, alice));
  EXPECT_FALSE(d.can_dig(kPos, bob));  // even when empty
  // One filled slot is enough to stop even the owner from digging.
  meta(kPos).inventory().set_stack("main", 5, three);
  EXPECT_FALSE(d.can_dig(kPos, alice));

  // Placed by something that gives no player name.
  Pos other{2, 1, 0};
  set(other, "default:chest_locked");
  d.after_place_node(other, nullptr, ItemStack("default:chest_locked"), kNothing);
  EXPECT_EQ(meta(other).get_string("infotext"), "Locked Chest (owned by )");
  EXPECT_EQ(meta(other).get_string("owner"), "");
  // The stored owner is empty and the caller has no name, yet the two must not count as a match.
  EXPECT_FALSE(d.can_dig(other, ObjectPtr()));
}

TEST_F(BaseWorld, LockedChestForm) {
  // The colours and background are spelled out here instead of being taken from the table, so a
  // change to those shared strings shows up in this test. The negative x checks that the position
  // is written as plain numbers joined by commas.
  EXPECT_EQ(default_::locked_chest_form(table, {-12, 3, 400}),
            "size[8,9]bgcolor[#080808BB;true]background[5,5;1,1;gui_formbg.png;true]"
            "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]list[nodemeta:-12,3,400;main;0,0.3;8,4;]"
            "list[current_player;main;0,4.85;8,1;]list[current_player;main;0,6.08;8,3;8]" +
                table.get_hotbar_bg(0, 4.85));
}

// Needs the runtime's connected players and shown forms.
TEST_F(BaseWorld, LockedChestRightClickShowsTheFormToTheOwnerOnly) {
  auto alice = api.players().join("alice"), bob = api.players().join("bob");
  ASSERT_TRUE(alice && bob);
  set(kPos, "default:chest_locked");
  const NodeDef& d = def("default:chest_locked");
  d.after_place_node(kPos, alice, ItemStack("default:chest_locked"), kNothing);
  d.on_rightclick(kPos, map.get_node(kPos), bob, ItemStack(), kNothing);
  // A refused click shows no form at all.
  EXPECT_TRUE(bob->shown_forms.empty());
  d.on_rightclick(kPos, map.get_node(kPos), alice, ItemStack(), kNothing);
  // Has to stop the test on failure, since front() on an empty list is undefined.
  ASSERT_FALSE(alice->shown_forms.empty());
  EXPECT_EQ(alice->shown_forms.front().formname, "default:chest_locked");
  EXPECT_EQ(alice->shown_forms.front().formspec, default_::locked_chest_form(table, kPos));
}

TEST_F(BaseWorld, BookshelfTakesOneBookPerSlot) {
  // Carries nothing but the group book, which shows that a put is judged by group and not by the
  // name default:book.
  ItemDef notebook;
  notebook.groups = {{"book", 1}};
  api.register_craftitem("test:notebook", notebook);
  set(kPos, "default:bookshelf");
  EXPECT_EQ(meta(kPos).get_string("formspec"),
            "size[8,7;]" + table.gui_bg + table.gui_bg_img + table.gui_slots +
                "list[context;books;0,0.3;8,2;]list[current_player;main;0,2.85;8,1;]"
                "list[current_player;main;0,4.08;8,3;8]" +
                table.get_hotbar_bg(0, 2.85));
  EXPECT_FALSE(meta(kPos).has("infotext"));
  Inventory& inv = meta(kPos).inventory();
  ASSERT_EQ(inv.get_size("books"), 16);
  inv.set_stack("books", 0, ItemStack("default:book"));
  inv.set_stack("books", 1, ItemStack("test:notebook"));
  const NodeDef& d = def("default:bookshelf");
  auto p = player("alice");

  // Slot 0 is taken and slot 2 is free. Five books offered to slot 2 give 1, a book for slot 0
  // gives 0, and a stick gives 0 even for the free slot. The callback only answers and stores
  // nothing, so slot 2 is still free for the second case.
  struct Put { const char* item; int slot; int expected; } puts[] = {
      {"default:book 5", 2, 1}, {"test:notebook", 2, 1}, {"default:book", 0, 0}, {"default:stick", 2, 0}};
  for (auto& c : puts)
    EXPECT_EQ(d.allow_metadata_inventory_put(kPos, "books", c.slot, ItemStack::from_string(c.item), p), c.expected)
        << c.item << " to " << c.slot;
  // Only the book going from slot 0 to the free slot 2 may move. Slot 1 is occupied, slot 3 holds
  // nothing to move, and the notebook in slot 1 is refused by a move although a put of it into
  // slot 2 is allowed.
  struct Move { int from, to, expected; } moves[] = {{0, 2, 1}, {0, 1, 0}, {1, 2, 0}, {3, 2, 0}};
  for (auto& c : moves)
    EXPECT_EQ(d.allow_metadata_inventory_move(kPos, "books", c.from, "books", c.to, 1, p), c.expected)
        << c.from << " to " << c.to;
  // The callback is left unset for taking, in contrast to the locked chest.
  EXPECT_FALSE(d.allow_metadata_inventory_take);
  EXPECT_FALSE(d.can_dig(kPos, p));
  inv.set_list("books", std::vector<ItemStack>(16));
  EXPECT_TRUE(d.can_dig(kPos, p));
}

// No block is placed: the log callbacks need only the position and the player. The list name main
// also serves for the bookshelf, whose own list is called books, because the name does not appear
// in the line.
TEST_F(BaseWorld, ContainerLogLines) {
  LogCapture log(LogLevel::action);
  auto p = player("alice");
  ItemStack s("default:book");
  for (const char* block : {"default:chest", "default:chest_locked", "default:bookshelf"}) {
    const NodeDef& d = def(block);
    // The locked chest adds no line for a move, so the expected list has 3 + 2 + 3 = 8 entries.
    if (d.on_metadata_inventory_move) d.on_metadata_inventory_move(kPos, "main", 0, "main", 1, 1, p);
    d.on_metadata_inventory_put(kPos, "main", 0, s, p);
    d.on_metadata_inventory_take(kPos, "main", 0, s, p);
  }
  EXPECT_EQ(log.at(LogLevel::action), (std::vector<std::string>{
                                          "alice moves stuff in chest at (0,1,0)",
                                          "alice moves stuff to chest at (0,1,0)",
                                          "alice takes stuff from chest at (0,1,0)",
                                          "alice moves stuff to locked chest at (0,1,0)",
                                          "alice takes stuff from locked chest at (0,1,0)",
                                          "alice moves stuff in bookshelf at (0,1,0)",
                                          "alice moves stuff to bookshelf at (0,1,0)",
                                          "alice takes stuff from bookshelf at (0,1,0)",
                                      }));
}

TEST_F(BaseWorld, SignTextIsLoggedKeptAndShown) {
  Pos pos{3, 2, 5};
  set(pos, "default:sign_wall");
  EXPECT_EQ(meta(pos).get_string("formspec"), "field[text;;${text}]");
  // The infotext is the text between quotes, so a blank sign shows just the two quotes.
  EXPECT_EQ(meta(pos).get_string("infotext"), "\"\"");
  auto& submit = def("default:sign_wall").on_receive_fields;
  LogCapture log(LogLevel::action);

  submit(pos, "", {{"other", "x"}}, player("alice"));  // no text: nothing happens
  EXPECT_FALSE(meta(pos).has("text"));

  // The form name passed in plays no part; only the text field counts.
  submit(pos, "whatever", {{"text", "Hello, world"}}, player("alice"));
  EXPECT_EQ(meta(pos).get_string("text"), "Hello, world");
  EXPECT_EQ(meta(pos).get_string("infotext"), "\"Hello, world\"");
  // The stored form keeps its placeholder; the engine fills it in escaped when it shows it.
  EXPECT_EQ(meta(pos).get_string("formspec"), "field[text;;${text}]");
  // The comma separates elements in the form language, so it gets a backslash on display while the
  // stored text stays plain.
  EXPECT_EQ(api.world().node_formspec(pos), "field[text;;Hello\\, world]");

  // An empty text is not the same as a missing one: it clears the sign and is logged.
  submit(pos, "", {{"text", ""}}, player("bob"));
  EXPECT_EQ(meta(pos).get_string("text"), "");
  EXPECT_EQ(meta(pos).get_string("infotext"), "\"\"");

  EXPECT_EQ(log.at(LogLevel::action), (std::vector<std::string>{"alice wrote \"Hello, world\" to sign at (3,2,5)",
                                                                  "bob wrote \"\" to sign at (3,2,5)"}));
}

TEST_F(BaseWorld, SignTextCannotBreakOutOfItsFieldOrTheLogLine) {
  set(kPos, "default:sign_wall");
  auto& submit = def("default:sign_wall").on_receive_fields;
  // The line break and the \x01 are dropped when the text is stored, which joins \e and next into
  // \enext. Brackets, semicolon and backslash are kept in storage and escaped only in the shown
  // form.
  submit(kPos, "", {{"text", "a]b;c[d\\e\nnext line\x01"}}, player("alice"));
  EXPECT_EQ(meta(kPos).get_string("text"), "a]b;c[d\\enext line");
  EXPECT_EQ(api.world().node_formspec(kPos), "field[text;;a\\]b\\;c\\[d\\\\enext line]");
  submit(kPos, "", {{"text", "${infotext}"}}, player("alice"));  // filled once, never expanded again
  EXPECT_EQ(api.world().node_formspec(kPos), "field[text;;\\${infotext}]");

  // The bound is 512 bytes. In the next case 511 + 2 = 513 would pass it, so the result ends at
  // 511.
  EXPECT_EQ(default_::clean_sign_text(std::string(600, 'x')), std::string(512, 'x'));
  // A character of two bytes that would cross the bound is left out whole.
  EXPECT_EQ(default_::clean_sign_text(std::string(511, 'x') + "\xc3\xa9"), std::string(511, 'x'));
  // The bytes c2 85 are one control character in UTF-8 and are removed; the accented letter before
  // them stays.
  EXPECT_EQ(default_::clean_sign_text("caf\xc3\xa9\xc2\x85!"), "caf\xc3\xa9!");
}

TEST_F(BaseWorld, SignOnAProtectedPositionIsReportedEvenWithoutText) {
  set(kPos, "default:sign_wall");
  // Replaces the world's protection check so that only bob is barred.
  api.world().is_protected = [](Pos, const std::string& name) { return name == "bob"; };
  auto& submit = def("default:sign_wall").on_receive_fields;
  LogCapture log(LogLevel::action);
  submit(kPos, "", {{"text", "mine"}}, player("bob"));
  // Has no text field, yet must be reported too, so protection has to be checked before the text
  // is looked for.
  submit(kPos, "", {}, player("bob"));
  EXPECT_EQ(api.world().protection_violations,
            (std::vector<std::pair<Pos, std::string>>{{kPos, "bob"}, {kPos, "bob"}}));
  EXPECT_FALSE(meta(kPos).has("text"));
  EXPECT_EQ(meta(kPos).get_string("infotext"), "\"\"");
  // A refused text leaves neither metadata nor a log line behind.
  EXPECT_TRUE(log.at(LogLevel::action).empty());
}
