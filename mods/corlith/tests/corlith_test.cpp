/*
 * Drives the fire package in a small test world and checks it from outside, through nodes,
 * metadata, timers, sounds and inventories. Most tests place a node at kFire, feed or light it,
 * step the world in tenths of a second and look at what the node has become. Chance is replaced by
 * ScriptedRandom, whose listed draws must cover those the code makes while it is in scope. Times
 * are counted in runs of one second, so the exact numbers depend on when fuel is loaded and when a
 * timer starts.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/random.h"
#include "engine/entities/entities.h"
#include "engine/map/nodemeta.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "mods/corlith/corlith.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"

using namespace engine;
using testing_world::make_player;
using testing_world::name_at;

namespace {

const Pos kFire{0, 1, 0};

// The order of the members matters: api and table refer into w, so w has to be built first. The
// area is loaded before a test sets its first node.
struct Fire : ::testing::Test {
  testing_world::TestWorld w{{"default", "corlith"}, {}, "singlenode"};
  Api& api = *w;
  corlith::Corlith& table = *api.tables().find<corlith::Corlith>("corlith");
  PlayerPtr ann;

  Fire() {
    testing_world::load_area(api);
    ann = api.players().join("ann");
  }
  // One run of the burning actions: they come once a second.
  void run(int n = 1) {
    // Ten steps of 0.1 s make one run. Stepping finely lets the burning action and the node timers
    // come due in their own steps.
    for (int i = 0; i < n * 10; ++i) api.world().step(0.1);
  }
  // Fetched anew at each call, since the node at kFire changes during a test.
  NodeMeta& meta() { return *api.map().get_meta(kFire); }
  std::string info() { return meta().get_string("infotext"); }
  // Overwrites the player's first slot, then moves that stack into the node's fuel list by way of
  // the same inventory rules a player meets. Returns how many were accepted: 2 for two planks, 0
  // for dirt.
  int feed(const std::string& item, int index = 0) {
    ann->inventory.set_stack("main", 0, ItemStack::from_string(item));
    return api.players().move_item(ann, {InvLocation::Type::player, "ann", {}}, "main", 0,
                                   {InvLocation::Type::node, "", kFire}, "fuel", index, 0);
  }
  // A node without a timer gives the timeout of a default NodeTimer.
  double timeout() { return api.map().get_timer(kFire).value_or(NodeTimer{}).timeout; }
};

// A plank has a total of 7 and lasts 28 runs, a quarter per run. The first is loaded in run 1, the
// second in run 29, and the fire is out in run 57.
TEST_F(Fire, EmbersBurnTwoPlanksRunByRunThenFallBackToEmbersAndKindling) {
  api.map().set_node(kFire, "corlith:embers");
  EXPECT_EQ(meta().get_string("fuel_time"), "");
  EXPECT_EQ(feed("default:wood 2"), 2);
  run();  // loads the first plank
  EXPECT_EQ(meta().get_string("fuel_totaltime"), "7");
  EXPECT_EQ(meta().inventory().get_stack("fuel", 0).to_string(), "default:wood");
  EXPECT_EQ(name_at(api, kFire), "corlith:embers");
  run();
  // One quarter of 7 is 3.57 per cent, shown as 3. The node becomes a campfire only in this second
  // run, as the first one just loads the plank.
  EXPECT_EQ(info(), "Campfire active: 3%");
  EXPECT_EQ(name_at(api, kFire), "corlith:campfire");
  EXPECT_EQ(meta().get_string("formspec"), table.burning_formspec);
  run(26);  // run 28
  EXPECT_EQ(meta().inventory().get_stack("fuel", 0).to_string(), "default:wood");
  run();  // run 29 takes the second plank
  EXPECT_TRUE(meta().inventory().is_empty("fuel"));
  EXPECT_EQ(name_at(api, kFire), "corlith:campfire");
  run(27);  // run 56: still burning
  EXPECT_EQ(name_at(api, kFire), "corlith:campfire");
  run();  // run 57
  EXPECT_EQ(name_at(api, kFire), "corlith:embers");
  EXPECT_EQ(info(), "Put more wood on the fire!");
  EXPECT_EQ(meta().get_string("formspec"), table.embers_formspec);
  EXPECT_EQ(timeout(), 180);
  // The 180 s timer started as the fire went out, so 179 more runs leave embers and the next one
  // brings kindling.
  run(179);
  EXPECT_EQ(name_at(api, kFire), "corlith:embers");
  run();
  EXPECT_EQ(name_at(api, kFire), "corlith:kindling");
  EXPECT_EQ(meta().inventory().get_size("fuel"), 4);
  // Each fire_small sound overwrites the result, so the last one played decides.
  bool crackle = false;
  for (const SoundEvent& s : api.world().sounds())
    if (s.name == "fire_small") crackle = s.params.gain == 0.07 && s.params.pos == Vec3(kFire) && !s.params.loop;
  EXPECT_TRUE(crackle);
}

TEST_F(Fire, EmbersFedInTheirLastSecondBurnInsteadOfTurningToKindling) {
  api.map().set_node(kFire, "corlith:embers");
  // 1795 steps are 179.5 s, half a second before the embers' 180 s timer would turn them to
  // kindling.
  for (int i = 0; i < 1795; ++i) api.world().step(0.1);
  ASSERT_EQ(name_at(api, kFire), "corlith:embers");
  EXPECT_EQ(feed("default:wood"), 1);
  run();  // the run takes the plank, then the timer comes due
  EXPECT_EQ(name_at(api, kFire), "corlith:embers");
  // The plank is loaded but the node is still embers when the timer fires, so the timer has to see
  // the loaded fuel and end without changing the node.
  EXPECT_EQ(api.map().get_timer(kFire), std::nullopt);
  run();
  EXPECT_EQ(name_at(api, kFire), "corlith:campfire");
  EXPECT_EQ(info(), "Campfire active: 3%");
  // With the run that loaded the plank and the one that showed 3%, this makes 29, the same count
  // at which the first plank ends in the test above.
  run(27);
  EXPECT_EQ(name_at(api, kFire), "corlith:embers");
  EXPECT_EQ(info(), "Put more wood on the fire!");
  EXPECT_EQ(timeout(), 180);
}

TEST_F(Fire, ContainedEmbersStartAtZeroAndTurnToKindlingAfter190s) {
  api.map().set_node(kFire, "corlith:embers_contained");
  EXPECT_EQ(meta().inventory().get_size("fuel"), 4);
  EXPECT_EQ(timeout(), 190);
  run();
  EXPECT_EQ(meta().get_string("fuel_time"), "0");
  EXPECT_EQ(meta().get_string("fuel_totaltime"), "0");
  // Fuel in a further slot never burns; it goes with the embers into the kindling.
  EXPECT_EQ(feed("default:wood", 2), 1);
  // One run has passed already, so this ends at 189 s, and the run after it reaches 190.
  run(188);
  EXPECT_EQ(name_at(api, kFire), "corlith:embers_contained");
  run();
  EXPECT_EQ(name_at(api, kFire), "corlith:kindling_contained");
  // The plank was fed into slot 2 and is found in slot 0: fuel is added to the new list from the
  // front, not copied slot by slot.
  EXPECT_EQ(meta().inventory().get_stack("fuel", 0).to_string(), "default:wood");
}

TEST_F(Fire, WhatKindlingHoldsComesOutWhenItIsDugOrLit) {
  const ItemDef* lighter = api.registry().find_item("corlith:lighter");
  // Kindling holds fuel only when embers went back to kindling with fuel in their list.
  auto kindling_with_wood = [&](const char* name) {
    api.map().set_node(kFire, name);
    meta().inventory().set_stack("fuel", 1, ItemStack("default:wood", 3));
  };
  kindling_with_wood("corlith:kindling_contained");
  // Emptied and sized again, so there is room for what the dig brings and nothing held earlier can
  // satisfy the checks.
  ann->inventory.set_list("main", {});
  ann->inventory.set_size("main", 32);
  ASSERT_TRUE(api.world().node_dig(kFire, api.map().get_node(kFire), ann));
  EXPECT_TRUE(ann->inventory.contains_item("main", ItemStack("default:wood", 3)));
  EXPECT_TRUE(ann->inventory.contains_item("main", ItemStack("corlith:kindling_contained")));

  kindling_with_wood("corlith:kindling");
  // A draw of 1 makes the lighter succeed. Lighting then has to throw the fuel out as an item
  // entity, as the embers start with an empty list.
  ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{1}));
  lighter->on_use(ItemStack("corlith:lighter"), ann, PointedThing::node(kFire, kFire + Pos{0, 1, 0}));
  EXPECT_EQ(name_at(api, kFire), "corlith:embers");
  EXPECT_TRUE(meta().inventory().is_empty("fuel"));
  std::vector<std::string> lying;
  for (const EntityPtr& e : api.entities().active())
    if (e->name() == Entities::kItemEntity) lying.push_back(e->item.to_string());
  EXPECT_EQ(lying, std::vector<std::string>{"default:wood 3"});
}

TEST_F(Fire, ABurningBlockWithoutAListGoesOutAndOnlyFuelGoesIn) {
  // Placed directly, a campfire gets no fuel list, which the burning action must cope with: it
  // goes out in its first run.
  api.map().set_node(kFire, "corlith:campfire");
  EXPECT_FALSE(meta().inventory().has_list("fuel"));
  run();
  EXPECT_EQ(name_at(api, kFire), "corlith:embers");
  EXPECT_EQ(info(), "Put more wood on the fire!");
  EXPECT_EQ(timeout(), 180);

  api.map().set_node(kFire, "corlith:embers");
  EXPECT_EQ(feed("default:dirt 3"), 0);
  // Embers can be dug only while they hold no fuel, so the same question is asked before and after
  // feeding.
  EXPECT_TRUE(api.registry().find_node("corlith:embers")->can_dig(kFire, ann));
  EXPECT_EQ(feed("default:wood"), 1);
  EXPECT_FALSE(api.registry().find_node("corlith:embers")->can_dig(kFire, ann));
}

TEST_F(Fire, TheLighterLightsOneInFiveAndWearsOnlyOnKindling) {
  const ItemDef* lighter = api.registry().find_item("corlith:lighter");
  ASSERT_EQ(lighter->kind, ItemKind::tool);
  EXPECT_EQ(lighter->description, "Lighter");
  auto use = [&](const ItemStack& s, Pos p) { return lighter->on_use(s, ann, PointedThing::node(p, p + Pos{0, 1, 0})); };
  struct Case {
    const char* kindling;
    int draw;
    const char* after;
  };
  // Of the draws 1 to 5 only 1 lights; 2 and 5 are the nearest and the farthest failures. Wear is
  // the same in every case.
  const Case cases[] = {{"corlith:kindling", 1, "corlith:embers"},
                        {"corlith:kindling", 2, "corlith:kindling"},
                        {"corlith:kindling", 5, "corlith:kindling"},
                        {"corlith:kindling_contained", 1, "corlith:embers_contained"}};
  for (const Case& c : cases) {
    api.map().set_node(kFire, c.kindling);
    ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{(double)c.draw}));
    auto r = use(ItemStack("corlith:lighter"), kFire);
    ASSERT_TRUE(r) << c.kindling << " " << c.draw;
    EXPECT_EQ(r->wear, wear_per_use(200));
    EXPECT_EQ(name_at(api, kFire), c.after) << c.kindling << " " << c.draw;
  }
  // Air and stone: the spark only.
  size_t sounds = api.world().sounds().size();
  api.map().set_node(kFire, "default:stone");
  EXPECT_FALSE(use(ItemStack("corlith:lighter"), kFire));
  EXPECT_FALSE(lighter->on_use(ItemStack("corlith:lighter"), ann, PointedThing()));
  // One spark for the stone and one for pointing at nothing.
  EXPECT_EQ(api.world().sounds().size(), sounds + 2);
  EXPECT_EQ(api.world().sounds().back().name, "spark");
  // The 200th use on kindling breaks it.
  api.map().set_node(kFire, "corlith:kindling");
  // A draw of 2 never lights, so the node stays kindling for all 200 uses, and each use has its
  // own draw.
  ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>(200, 2)));
  ItemStack s("corlith:lighter");
  for (int i = 1; i < 200; ++i) s = *use(s, kFire);
  EXPECT_FALSE(s.empty());
  EXPECT_TRUE(use(s, kFire)->empty());
}

TEST_F(Fire, GravelDropsFlintOneInFifteenElseItself) {
  // 15 is the highest draw and still gives gravel, so only 1 stands for the flint.
  for (auto [draw, item] : {std::pair{1, "corlith:flintstone"}, {2, "default:gravel"}, {15, "default:gravel"}}) {
    ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{(double)draw}));
    auto drops = api.world().node_drops("default:gravel", "");
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].to_string(), item);
  }
}

TEST_F(Fire, OnlyTheBooleanTrueMakesTorchesBurnOut) {
  std::string path = w.dir + "/config.txt";
  struct Case {
    const char* text;
    bool burns;
  };
  // A number and a quoted "true" are read as values of other types and leave torches lasting.
  const Case cases[] = {{"finite_torches = true\n", true},
                        {"finite_torches = false\n", false},
                        {"finite_torches = 1\n", false},
                        {"finite_torches = \"true\"\n", false},
                        {"-- nothing set\n", false}};
  for (const Case& c : cases) {
    testing_world::write_file(path, c.text);
    ASSERT_TRUE(corlith::read_config(api, path));
    // Placing the torch runs its on_construct, which reads the flag just loaded. The timer of the
    // case before must be gone, or the second case would still find it running.
    api.map().set_node(kFire, "default:torch", 1);
    EXPECT_EQ(api.world().timer_started(kFire), c.burns) << c.text;
  }
  // The second line is no assignment. The read still succeeds, and the flag from the first line
  // holds.
  testing_world::write_file(path, "finite_torches = true\nos.execute(\"rm -rf /\")\n");
  ASSERT_TRUE(corlith::read_config(api, path));
  EXPECT_TRUE(api.tables().find<corlith::FiniteTorches>("finite_torches")->burn_out());
  EXPECT_TRUE(api.load_error().empty());
  // The missing file comes last because it leaves a load error behind, which the check above needs
  // to find empty.
  std::filesystem::remove(path);
  EXPECT_FALSE(corlith::read_config(api, path));
  EXPECT_NE(api.load_error().find("config.txt"), std::string::npos);
}

// Before the restart 500 s pass, then 450 more, and the last step of 10 reaches 960. The time
// already run must therefore be stored with the world.
TEST(FireTorch, AWallTorchBecomesAWallStubAfter960sAcrossAReopen) {
  testing_world::TestWorld w{{"default", "corlith"}, {}, "singlenode"};
  testing_world::load_area(*w);
  // Set in the table directly, without a configuration file. It matters only when the torch is
  // placed, as the running timer does not read it again.
  w->tables().find<corlith::FiniteTorches>("finite_torches")->value =
      Assignment{"finite_torches", "", "finite_torches", Assignment::Type::boolean, true, 0, ""};
  w->map().set_node(kFire, "default:torch", 3);
  for (int i = 0; i < 50; ++i) w->world().step(10);
  w.restart();
  EXPECT_EQ(name_at(*w, kFire), "default:torch");
  for (int i = 0; i < 45; ++i) w->world().step(10);
  EXPECT_EQ(name_at(*w, kFire), "default:torch");
  w->world().step(10);
  EXPECT_EQ(name_at(*w, kFire), "corlith:torch_stub");
  EXPECT_EQ(w->map().get_node(kFire).param2, 3);
  EXPECT_FALSE(w->world().timer_started(kFire));
  EXPECT_EQ(w->registry().find_node("corlith:torch_stub")->node_box.wall_side->y2, -0.2);
}

}  // namespace

namespace {

TEST_F(Fire, KindlingTakesOneStickAndThreePlanksInAnyCells) {
  // Cells count row by row from 0 to 8; the first of each layout takes the stick, the other three
  // the planks.
  const std::vector<std::vector<int>> layouts = {{0, 1, 2, 3}, {8, 4, 0, 6}, {1, 3, 5, 7}};
  for (const auto& cells : layouts) {
    CraftInput in;
    in.items.assign(9, ItemStack());
    in.items[cells[0]] = ItemStack("default:stick");
    for (int i = 1; i < 4; ++i) in.items[cells[i]] = ItemStack("default:wood");
    auto r = api.craft().get_craft_result(in);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->item.to_string(), "corlith:kindling");
  }
}

TEST_F(Fire, APlayerInABurningCampfireLosesAPointASecond) {
  api.map().set_node(kFire, "corlith:campfire");
  // At a quarter per run a total of 100 lasts 400 runs, far beyond the six seconds of this test.
  // Without it the campfire, having no fuel list, would go out in the first run.
  meta().set_string("fuel_totaltime", "100");  // keeps burning
  meta().set_string("fuel_time", "0");
  ann->set_pos(Vec3(kFire));
  int before = ann->hp;
  for (int i = 0; i < 30; ++i) api.world().step(0.1);
  EXPECT_EQ(ann->hp, before - 3);
  ann->set_pos(Vec3(kFire + Pos{3, 0, 0}));
  for (int i = 0; i < 30; ++i) api.world().step(0.1);
  EXPECT_EQ(ann->hp, before - 3);
}

}  // namespace
