/*
 * Runs the armor package inside small simulated worlds and checks what players end up with:
 * protection groups, textures, health, worn or destroyed pieces, bones, recipes and forms. Apart
 * from the check of material_of, the tests build an ArmorWorld from packages, fixtures and
 * configuration text, join a player, put pieces into slots and then either recompute directly or
 * step the world's time. Chance is scripted through ScopedRandom, so draws must be listed in the
 * order the code asks for them. The player's own armor list and the detached one must stay equal,
 * which armor_list checks whenever it is used.
 */
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/entities/entities.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/tarvick/tests/armor_world.h"

using namespace engine;
using armor_testing::ArmorWorld;
using armor_testing::Options;

namespace {

// The extra packages are added to those Options starts with, while the fixtures and the
// configuration text replace its values.
Options with(std::vector<std::string> extra_packages, std::vector<std::string> fixtures = {}, std::string conf = "") {
  Options o;
  o.packages.insert(o.packages.end(), extra_packages.begin(), extra_packages.end());
  o.fixtures = std::move(fixtures);
  o.armor_conf = std::move(conf);
  return o;
}

// Reads the armor as item strings, empty slots as "", and at the same time expects the detached
// list to match. The player must still be joined, since the detached inventory is used without a
// null check.
std::vector<std::string> armor_list(Api& api, const PlayerPtr& p) {
  std::vector<std::string> out;
  for (const ItemStack& s : p->inventory.get_list("armor")) out.push_back(s.to_string());
  std::vector<std::string> det;
  for (const ItemStack& s : api.players().detached_inventory(p->name() + "_armor")->get_list("armor"))
    det.push_back(s.to_string());
  EXPECT_EQ(out, det) << "the player's list and the detached list differ";
  return out;
}

}  // namespace

// The expected numbers follow from the slots. Four steel pieces give 4 x 10 = 40, and a complete
// set of one material a tenth more, 44; with gold boots the sum stays 30 + 8 = 38. With shields
// the full set comes to 40 x 0.9 x 1.1 = 39.6. The fleshy group is what remains of 100, cut to a
// whole number and not below 0, and the level group is the level divided by 20, rounded down: 44
// gives 2, 19 gives 0.
TEST(Armor, RecomputationFromTheSlots) {
  struct Case {
    const char* what;
    bool shields;
    std::vector<const char*> slots;
    double level;
    int fleshy;
    // Empty means that the group must be absent, which is not the same as a level group of 0.
    std::optional<int> level_group;
    int count;
  };
  const Case cases[] = {
      {"full steel set", false,
       {"tarvick:helmet_steel", "tarvick:chestplate_steel", "tarvick:leggings_steel", "tarvick:boots_steel"}, 44, 56, 2,
       4},
      {"three steel and gold boots", false,
       {"tarvick:helmet_steel", "tarvick:chestplate_steel", "tarvick:leggings_steel", "tarvick:boots_gold"}, 38, 62, 1,
       4},
      {"full steel set with shields", true,
       {"tarvick:helmet_steel", "tarvick:chestplate_steel", "tarvick:leggings_steel", "tarvick:boots_steel"}, 39.6, 60,
       1, 4},
      {"level 30", false, {"x:plate_30"}, 30, 70, 1, 1},
      {"level 19", false, {"x:plate_19"}, 19, 81, 0, 1},
      {"nothing worn", false, {}, 0, 100, std::nullopt, 0},
      {"two helmets: the first counts", false, {"tarvick:helmet_steel", "tarvick:helmet_gold"}, 10, 90, 0, 1},
      {"above 100 stops at full protection", false, {"x:plate_130"}, 130, 0, 6, 1},
  };
  // The shields package has to be there when the world is built, so the cases are run in two
  // worlds, one without it and one with it.
  for (bool shields : {false, true}) {
    ArmorWorld w(with({}, shields ? std::vector<std::string>{"shields"} : std::vector<std::string>{}));
    w.piece("x:plate_30", {{"armor_torso", 30}});
    w.piece("x:plate_19", {{"armor_torso", 19}});
    w.piece("x:plate_130", {{"armor_torso", 130}});
    for (const Case& c : cases) {
      if (c.shields != shields) continue;
      PlayerPtr p = w.join("ann");
      // Cases of one world share the player name, so all six slots are emptied first; otherwise
      // pieces of the previous case would add to the level.
      for (int i = 0; i < 6; ++i) w.wear(p, i, ItemStack());
      for (size_t i = 0; i < c.slots.size(); ++i) w.wear(p, (int)i, ItemStack(c.slots[i]));
      w.recompute(p);
      const tarvick::ArmorRecord& r = w.armor().def.at("ann");
      // The level is compared with a tolerance because 39.6 has no exact binary form.
      EXPECT_NEAR(r.level, c.level, 1e-9) << c.what;
      EXPECT_EQ(r.count, c.count) << c.what;
      EXPECT_EQ(p->armor_groups.at("fleshy"), c.fleshy) << c.what;
      if (c.level_group) EXPECT_EQ(p->armor_groups.at("level"), *c.level_group) << c.what;
      else EXPECT_FALSE(p->armor_groups.count("level")) << c.what;
    }
  }
}

// Two helmets are worn on purpose. Looks and a plain recomputation take only the first piece of an
// element, so the gold helmet shows in neither texture and the count is 2, but a damage check
// wears it as well.
TEST(Armor, TexturesPreviewAndTheTwoHelmetsAtADamageCheck) {
  ArmorWorld w;
  PlayerPtr p = w.join("ann");
  w.wear(p, 0, ItemStack("tarvick:helmet_steel"));
  w.wear(p, 1, ItemStack("tarvick:helmet_gold"));
  w.wear(p, 2, ItemStack("tarvick:boots_wood"));
  w.recompute(p);
  EXPECT_EQ(w.armor().textures.at("ann").preview,
            "character_preview.png^tarvick_helmet_steel_preview.png^tarvick_boots_wood_preview.png");
  EXPECT_EQ(p->appearance.textures, (std::vector<std::string>{"character.png",
                                                              "tarvick_helmet_steel.png^tarvick_boots_wood.png",
                                                              "tarvick_trans.png"}));
  EXPECT_EQ(w.armor().def.at("ann").count, 2);
  // A recorded health above the current one is what a damage check takes for a hit, here one of 2
  // points.
  w.armor().player_hp["ann"] = 20;
  p->hp = 18;
  // A roll of 100 is far above the heal sum, which is 0 for these materials, so the hit stands and
  // the pieces wear.
  ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{100}));
  w.armor().update_armor(w.armor(), p);
  EXPECT_EQ(w.armor().def.at("ann").count, 3);  // every non-empty slot wears
  // The gold helmet has gained its armor_use of 500 although it gives no protection.
  EXPECT_EQ(armor_list(w.api(), p)[1], "tarvick:helmet_gold 1 500");
  EXPECT_EQ(w.armor().player_hp.at("ann"), 18);
}

TEST(Armor, MaterialOfAPiece) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"x:helmet_steel", "steel"}, {"x:a_b_", "b_"}, {"x:_a", std::nullopt}, {"x:abc", std::nullopt},
      {"tarvick:boots_dark_steel", "steel"}};
  for (auto& [name, want] : cases) EXPECT_EQ(tarvick::material_of(name), want) << name;
}

// The cap gives a heal sum of 10, and a hit is undone when the roll is strictly below it: 9
// restores the recorded 20, while 10 leaves the player at 15. When the hit stands, the record
// moves down to 15, so the same loss is not counted again at the next check.
TEST(Armor, HealChanceUndoesAHitOnlyBelowTheSum) {
  ArmorWorld w;
  w.piece("x:cap_heal", {{"armor_head", 1}, {"armor_heal", 10}});
  PlayerPtr p = w.join("ann");
  w.wear(p, 0, ItemStack("x:cap_heal"));
  for (int r : {1, 9, 10, 100}) {
    w.armor().player_hp["ann"] = 20;
    p->hp = 15;
    ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{(double)r}));
    w.armor().update_armor(w.armor(), p);
    bool undone = r < 10;
    EXPECT_EQ(p->hp, undone ? 20 : 15) << r;
    EXPECT_EQ(w.armor().player_hp.at("ann"), undone ? 20 : 15) << r;
  }
  // Healing between checks only updates the record; a dead player is skipped.
  w.armor().player_hp["ann"] = 10;
  p->hp = 12;
  w.armor().update_armor(w.armor(), p);
  EXPECT_EQ(w.armor().player_hp.at("ann"), 12);
  EXPECT_EQ(armor_list(w.api(), p)[0], "x:cap_heal");
  // At health 0 the record stays at 12.
  p->hp = 0;
  w.armor().update_armor(w.armor(), p);
  EXPECT_EQ(w.armor().player_hp.at("ann"), 12);
}

// With a period of 1 and steps of 0.5 the sums are 0.5, 1.0 and 1.5. A sum equal to the period is
// not enough, so the check runs on the third step and the count starts again from zero, which
// gives 3, 6 and 9.
TEST(Armor, DamageCheckRunsWhenTheSummedTimeExceedsThePeriod) {
  ArmorWorld w;
  w.join("ann");
  std::vector<int> at;
  int step = 0;
  // The original function is copied out before the member is replaced; calling the member from
  // inside the wrapper would call the wrapper again.
  auto inner = w.armor().update_armor;
  w.armor().update_armor = [&](tarvick::Armor& a, ObjectPtr p) {
    at.push_back(step);
    inner(a, p);
  };
  for (step = 1; step <= 9; ++step) w.api().world().step(0.5);
  EXPECT_EQ(at, (std::vector<int>{3, 6, 9}));
}

// Each hit adds the cap's armor_use of 40000. One hit leaves it worn; the second brings the sum to
// 80000 and destroys it, so exactly one message is expected. Afterwards the groups must be as with
// nothing worn: fleshy back at 100 and no level group.
TEST(Armor, WearToDestructionTellsThePlayerAndEmptiesBothLists) {
  ArmorWorld w;
  w.piece("x:fragile_cap", {{"armor_head", 5}, {"armor_use", 40000}});
  PlayerPtr p = w.join("ann");
  w.step(1.1);  // the delayed evaluation after joining
  w.wear(p, 2, ItemStack("x:fragile_cap"));
  w.recompute(p);
  EXPECT_EQ(p->armor_groups.at("fleshy"), 95);
  ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{100, 100, 100}));
  // The recorded health is set anew before each call, so both rounds are hits of 2 whatever the
  // previous one left.
  for (int hp : {18, 16}) {
    w.armor().player_hp["ann"] = hp + 2;
    p->hp = hp;
    w.armor().update_armor(w.armor(), p);
  }
  EXPECT_EQ(w.api().world().take_chat("ann"), std::vector<std::string>{"Your fragile_cap got destroyed!"});
  EXPECT_EQ(armor_list(w.api(), p), std::vector<std::string>(6, ""));
  EXPECT_EQ(p->armor_groups, (std::map<std::string, int>{{"fleshy", 100}}));
}

// The four cases cover where two worn pieces can go after a death: into the player's bones, onto
// the ground when the bones there belong to somebody else, nowhere, or left in the slots.
TEST(Armor, DeathPutsThePiecesIntoBonesThrowsOrDestroysThem) {
  struct Case {
    const char* what;
    std::vector<std::string> packages;
    std::string conf;
    bool foreign_bones;
    int in_bones, thrown, kept;
  };
  const Case cases[] = {
      {"own bones", {"bones"}, "", false, 2, 0, 0},
      {"another player's bones", {"bones"}, "", true, 0, 2, 0},
      {"destroyed", {}, "ARMOR_DESTROY = true\n", false, 0, 0, 0},
      {"neither setting", {}, "", false, 0, 0, 2},
  };
  for (const Case& c : cases) {
    ArmorWorld w(with(c.packages, {}, c.conf));
    PlayerPtr p = w.join("ann");
    // The position is off the grid on purpose; it rounds to the node 0,10,0, where the bones are
    // looked for.
    p->set_pos({0.3, 10.4, -0.2});
    // Lets the delayed evaluation after joining pass before any piece is worn, so that it cannot
    // mix with the steps after the death.
    w.step(1.1);
    if (c.foreign_bones) {
      w.api().map().set_node({0, 10, 0}, "bones:bones");
      w.api().map().get_meta({0, 10, 0})->set_string("owner", "zed");
      // The foreign bones have room for ten stacks, so it is the owner and not a lack of space
      // that keeps the pieces out.
      w.api().map().get_meta({0, 10, 0})->inventory().set_size("main", 10);
    }
    w.wear(p, 0, ItemStack("tarvick:helmet_steel"));
    w.wear(p, 5, ItemStack("tarvick:boots_gold"));
    w.recompute(p);
    // Each thrown piece takes four draws: x, its sign, z, its sign. The first piece uses 2, 1, 3,
    // 2 and gets -1/2 and 1/3; the second uses 5, 2, 1, 1 and gets 1/5 and -1.
    ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{2, 1, 3, 2, 5, 2, 1, 1}));
    w.api().players().die("ann");
    w.step(0.5);
    EXPECT_TRUE(w.api().entities().active().empty()) << c.what << ": nothing before the delay";
    // Together with the 0.5 before, 1.1 seconds have now passed, just over the default
    // ARMOR_BONES_DELAY of 1.
    w.step(0.6);
    int in_bones = 0;
    // Without bones there may be no metadata at this node, and the count then stays 0.
    if (const NodeMeta* m = w.api().map().find_meta({0, 10, 0}))
      for (const ItemStack& s : m->inventory().get_list("main")) in_bones += s.name.starts_with("tarvick:");
    auto thrown = w.api().entities().active();
    EXPECT_EQ(in_bones, c.in_bones) << c.what;
    EXPECT_EQ((int)thrown.size(), c.thrown) << c.what;
    if (c.thrown == 2) {  // sideways speeds 1/x, 1/z: x, z drawn in 1..5, each negative on a 1 in 1..2
      EXPECT_DOUBLE_EQ(thrown[0]->velocity.x, -1.0 / 2);  // x 2, made negative on a 1
      EXPECT_DOUBLE_EQ(thrown[0]->velocity.z, 1.0 / 3);
      EXPECT_DOUBLE_EQ(thrown[1]->velocity.x, 1.0 / 5);
      EXPECT_DOUBLE_EQ(thrown[1]->velocity.z, -1.0);
    }
    int kept = 0;
    for (const std::string& s : armor_list(w.api(), p)) kept += !s.empty();
    EXPECT_EQ(kept, c.kept) << c.what;
  }
}

// Only 0.3 of the 1 second delay has passed when the world shuts down, so the waiting delivery has
// to run during the shutdown or the chestplate would be lost. The position is not set here; the
// lookup at 0,10,0 relies on where ArmorWorld puts a joining player.
TEST(Armor, ShutdownInsideTheBonesDelayStillDeliversThePieces) {
  ArmorWorld w(with({"bones"}));
  PlayerPtr p = w.join("ann");
  w.step(1.1);
  w.wear(p, 1, ItemStack("tarvick:chestplate_diamond"));
  w.api().players().die("ann");
  w.step(0.3);
  w.api().world().shutdown();
  const NodeMeta* m = w.api().map().find_meta({0, 10, 0});
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->inventory().contains_item("main", ItemStack("tarvick:chestplate_diamond")));
}

TEST(Armor, WorldConfigurationIsReadAsTypedAssignmentsOnly) {
  // The capture must exist before the world, because the configuration is read while the world is
  // being built.
  LogCapture log(LogLevel::warning);
  ArmorWorld w(with({}, {}, "ARMOR_LEVEL_MULTIPLIER = 2\n"
                            "os.execute(\"touch /tmp/never\")\n"
                            "ARMOR_DROP = \"yes\"\n"
                            "ARMOR_SECRET = 3\n"
                            "ARMOR_MATERIALS.steel = nil\n"
                            "ARMOR_MATERIALS.gold = \"default:mese_crystal\"\n"));
  // The text after the file name begins with the line number, so "3:" stands for the third line of
  // the configuration above.
  auto warned = [&](const std::string& s) { return log.contains("armor.conf:" + s); };
  EXPECT_TRUE(warned("2:"));
  EXPECT_TRUE(warned("3:"));
  EXPECT_TRUE(warned("4:"));
  const tarvick::ArmorSettings& s = *w.api().tables().find<tarvick::ArmorSettings>("armor_settings");
  EXPECT_EQ(s.ARMOR_LEVEL_MULTIPLIER, 2);
  EXPECT_FALSE(s.ARMOR_DROP);
  std::vector<std::string> keys;
  for (auto& [k, v] : s.ARMOR_MATERIALS) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"wood", "cactus", "bronze", "diamond", "gold"}));  // no mithril here
  // Taking steel out of ARMOR_MATERIALS removes only its recipes. The pieces are registered from a
  // separate table, which is why a steel helmet can still be worn below.
  EXPECT_TRUE(w.api().craft().recipes_for("tarvick:helmet_steel").empty());
  auto gold = w.api().craft().recipes_for("tarvick:helmet_gold");
  ASSERT_EQ(gold.size(), 1u);
  EXPECT_EQ(gold[0]->recipe, (std::vector<std::vector<std::string>>{
                                 {"default:mese_crystal", "default:mese_crystal", "default:mese_crystal"},
                                 {"default:mese_crystal", "", "default:mese_crystal"}}));
  PlayerPtr p = w.join("ann");
  w.wear(p, 0, ItemStack("tarvick:helmet_steel"));
  w.recompute(p);
  // Steel's 10 times the configured multiplier of 2.
  EXPECT_EQ(w.armor().def.at("ann").level, 20);
}

// Six materials with four pieces each make 24 items, and mithril adds four more when the extra
// ores are there. A recipe needs both a registered piece and an entry in ARMOR_MATERIALS; the
// mithril leggings at the end show that the two agree.
TEST(Armor, ItemsAndRecipesPerMaterial) {
  ArmorWorld plain;
  ArmorWorld ores(with({}, {"dravenholt"}));
  int plain_count = 0, ores_count = 0;
  for (const std::string& n : plain.api().registry().items_in_order()) plain_count += n.starts_with("tarvick:");
  for (const std::string& n : ores.api().registry().items_in_order()) ores_count += n.starts_with("tarvick:");
  EXPECT_EQ(plain_count, 24);
  EXPECT_EQ(ores_count, 28);
  const ItemDef* d = plain.api().registry().find_item("tarvick:chestplate_diamond");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->description, "Diamond Chestplate");
  EXPECT_EQ(d->groups, (Groups{{"armor_torso", 15}, {"armor_heal", 12}, {"armor_use", 200}}));
  auto boots = plain.api().craft().recipes_for("tarvick:boots_wood");
  ASSERT_EQ(boots.size(), 1u);
  EXPECT_EQ(boots[0]->recipe, (std::vector<std::vector<std::string>>{{"group:wood", "", "group:wood"},
                                                                      {"group:wood", "", "group:wood"}}));
  EXPECT_EQ(ores.api().craft().recipes_for("tarvick:leggings_mithril").size(), 1u);
}

// move_item returns how many items moved, so 0 means refused. The other player is turned away in
// all three directions: putting in, taking out and shifting within the list.
TEST(Armor, OnlyTheOwnerActsOnTheDetachedArmor) {
  ArmorWorld w;
  PlayerPtr ann = w.join("ann"), bob = w.join("bob");
  ann->inventory.set_stack("main", 0, ItemStack("tarvick:helmet_steel"));
  bob->inventory.set_stack("main", 0, ItemStack("tarvick:helmet_gold"));
  InvLocation mine{InvLocation::Type::player, "bob", {}}, theirs{InvLocation::Type::detached, "ann_armor", {}};
  EXPECT_EQ(w.api().players().move_item(bob, mine, "main", 0, theirs, "armor", 0, 0), 0);
  InvLocation own{InvLocation::Type::player, "ann", {}};
  EXPECT_EQ(w.api().players().move_item(ann, own, "main", 0, theirs, "armor", 2, 0), 1);
  w.wear(ann, 3, ItemStack("tarvick:boots_gold"));
  EXPECT_EQ(w.api().players().move_item(bob, theirs, "armor", 2, mine, "main", 5, 0), 0);
  EXPECT_EQ(w.api().players().move_item(bob, theirs, "armor", 2, theirs, "armor", 4, 0), 0);
  // A move onto an occupied slot leaves both lists equal in both slots.
  EXPECT_EQ(w.api().players().move_item(ann, theirs, "armor", 2, theirs, "armor", 3, 0), 1);
  auto list = armor_list(w.api(), ann);
  EXPECT_EQ(list[2], "tarvick:boots_gold");
  EXPECT_EQ(list[3], "tarvick:helmet_steel");
  // Helmet 10 plus boots 8. The test never calls recompute, so the level has to follow from the
  // inventory changes themselves.
  EXPECT_EQ(w.armor().def.at("ann").level, 18);
}

// Five of the six slots are taken, so just one legacy piece fits. The head list is read before the
// feet list: the helmet gets slot 5 and leaves its old list, while the boots must stay where they
// were and not vanish.
TEST(Armor, JoinImportsLegacyPiecesAndKeepsThoseWithoutRoom) {
  ArmorWorld w;
  // Saved data of an older layout: a piece in two legacy lists, five armor slots taken.
  PlayerPtr p = w.api().players().join("ann");
  for (int i = 0; i < 5; ++i) w.wear(p, i, ItemStack("tarvick:boots_wood"));
  p->inventory.set_size("armor_head", 1);
  p->inventory.set_size("armor_feet", 1);
  p->inventory.set_stack("armor_head", 0, ItemStack("tarvick:helmet_steel"));
  p->inventory.set_stack("armor_feet", 0, ItemStack("tarvick:boots_gold"));
  // The import happens on joining, so the player has to leave and come back after the old lists
  // were filled.
  w.api().players().leave("ann");
  p = w.api().players().join("ann");
  auto list = armor_list(w.api(), p);
  EXPECT_EQ(list[5], "tarvick:helmet_steel");
  EXPECT_TRUE(p->inventory.get_stack("armor_head", 0).empty());
  EXPECT_EQ(p->inventory.get_stack("armor_feet", 0).to_string(), "tarvick:boots_gold");  // no room: stays
}

// Each skin source is tried alone, and the last case has two at once, where the player's own
// texture wins over the skins table. The skin is checked in the record right after joining and,
// once the delayed evaluation has run, as the first texture of the player's appearance.
TEST(Armor, SkinsFromTheSkinPackages) {
  struct Case {
    std::vector<std::string> fixtures;
    const char* skin;
  };
  const Case cases[] = {{{}, "character.png"},
                        {{"skins"}, "alien.png"},
                        {{"brannow"}, "alien.png"},
                        {{"vorrel"}, "knight.png"},
                        {{"wardrobe"}, "robe.png"},
                        {{"skins", "player_textures"}, "player_ann.png"}};
  for (const Case& c : cases) {
    ArmorWorld w(with({}, c.fixtures));
    PlayerPtr p = w.join("ann");
    EXPECT_EQ(w.armor().textures.at("ann").skin, c.skin) << c.fixtures.size();
    w.step(1.1);
    EXPECT_EQ(p->appearance.textures.at(0), c.skin);
  }
  ArmorWorld w(with({}, {"skins"}));
  w.join("bob");  // a skin of another type keeps the default
  EXPECT_EQ(w.armor().textures.at("bob").skin, "character.png");
  // This player never joined the world; the preview is found by name alone.
  EXPECT_EQ(w.armor().get_preview(w.armor(), "ann"), "alien_preview.png");
}

TEST(Armor, ArmorFormsTemplatesAndValidation) {
  ArmorWorld plain;  // no inventory package: the armor's own form replaces the inventory form
  // The player is named like the group armor_heal. The expected form still holds that name
  // unchanged in the detached inventory's name, so filling in the values must not touch a name
  // already put in.
  PlayerPtr p = plain.join("armor_heal");
  plain.step(1.1);
  EXPECT_EQ(p->inventory_formspec,
            "size[8,8.5]list[detached:armor_heal_armor;armor;0,1;2,3;]image[2.5,0.75;2,4;character_preview.png]"
            "list[current_player;main;0,4.5;8,4;]list[current_player;craft;4,1;3,3;]"
            "list[current_player;craftpreview;7,2;1,1;]");

  // With this inventory package the armor form gains a Back button and the two labels. Level 15
  // and heal 12 are those of the one diamond helmet.
  ArmorWorld with_pennrick(with({"pennrick"}));
  PlayerPtr ann = with_pennrick.join("ann");
  with_pennrick.wear(ann, 0, ItemStack("tarvick:helmet_diamond"));
  with_pennrick.recompute(ann);
  tarvick::Armor& a = with_pennrick.armor();
  EXPECT_EQ(a.get_armor_formspec(a, "ann"),
            "size[8,8.5]button[0,0;2,0.5;main;Back]list[detached:ann_armor;armor;0,1;2,3;]"
            "image[2.5,0.75;2,4;character_preview.png^tarvick_helmet_diamond_preview.png]"
            "label[5,1;Level: 15]label[5,1.5;Heal:  12]list[current_player;main;0,4.5;8,4;]");
  EXPECT_EQ(ann->inventory_formspec, "");  // the stub keeps whatever form is there

  LogCapture log(LogLevel::error);
  EXPECT_EQ(a.get_armor_formspec(a, "nobody"), "");
  // An empty texture record gets this name past the first check, so that the missing armor record
  // is the one reported.
  a.textures["ghost"] = {};
  EXPECT_EQ(a.get_armor_formspec(a, "ghost"), "");
  EXPECT_FALSE(a.get_valid_player(a, nullptr, "[update_armor]"));
  with_pennrick.api().players().leave("ann");
  EXPECT_FALSE(a.get_valid_player(a, ann, "[on_dieplayer]"));
  // This player has a name but never joined, so no detached armor inventory was made for it.
  auto stranger = std::make_shared<Player>("zed", &with_pennrick.api().registry());
  EXPECT_FALSE(a.get_valid_player(a, stranger, "[on_player_receive_fields]"));
  for (const char* line : {"tarvick: Player texture[nobody] is nil [get_armor_formspec]",
                           "tarvick: Armor def[ghost] is nil [get_armor_formspec]",
                           "tarvick: Player reference is nil [update_armor]", "tarvick: Player name is nil [on_dieplayer]",
                           "tarvick: Detached armor inventory is nil [on_player_receive_fields]"})
    EXPECT_TRUE(log.contains(line)) << line;
}

// The skin choice arrives through a form with an empty name, so it is recognised by the field name
// and not by the form.
TEST(Armor, TessalyPageAndSkinChoiceFromAnyForm) {
  ArmorWorld w(with({}, {"tessaly", "skins"}));
  EXPECT_EQ(w.calls().tessaly, (std::vector<std::string>{"button armor pennrick_armor.png", "page armor"}));
  PlayerPtr p = w.join("ann");
  w.api().tables().find<tarvick::SkinTable>("skins")->skins["ann"] = "zombie";
  w.api().players().submit_fields("ann", "", {{"my_skins_set_3", "x"}});
  // 0.1 seconds is well short of the 1 second evaluation after joining, so the new skin can only
  // come from the submitted field.
  w.step(0.1);
  EXPECT_EQ(w.armor().textures.at("ann").skin, "zombie.png");
  EXPECT_EQ(p->appearance.textures.at(0), "zombie.png");
  w.api().tables().find<tarvick::Tessaly>("tessaly")->current_page["ann"] = "armor";
  w.armor().update_inventory(w.armor(), p);
  EXPECT_EQ(w.calls().tessaly.back(), "set ann armor");
}

// A piece that cannot be thrown must not be lost. The slot is emptied at the death itself; when
// the delayed drop gets no entity, the leggings return to the first free slot, 0 instead of 3, and
// the level is 10 again.
TEST(Armor, APieceNoEntityTakesGoesBackIntoTheArmorList) {
  ArmorWorld w(with({}, {}, "ARMOR_DROP = true\n"));
  PlayerPtr p = w.join("ann");
  w.step(1.1);
  w.wear(p, 3, ItemStack("tarvick:leggings_bronze"));
  EntityDef refuse;  // no dropped item can be made
  // Replaces the dropped item's entity with one that removes itself as soon as it is activated.
  refuse.on_activate = [](Entity& e, const std::string&, double) { e.remove(); };
  w.api().entities().register_entity(Entities::kItemEntity, refuse);
  w.api().players().die("ann");
  EXPECT_EQ(armor_list(w.api(), p)[3], "");
  w.step(1.1);
  EXPECT_EQ(armor_list(w.api(), p)[0], "tarvick:leggings_bronze");
  EXPECT_EQ(w.armor().def.at("ann").level, 10);
}
