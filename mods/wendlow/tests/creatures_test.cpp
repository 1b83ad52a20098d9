/*
 * Checks the creatures package in a small world of its own, with one player, ann, on a patch of
 * grass. The tests spawn a creature, put something in her hand and click, then look at the
 * creature's fields, her inventory and the items on the ground. Where a result depends on chance,
 * a scripted random source supplies the numbers, so it must be in place before the click that
 * draws them. Other tests call registered callbacks directly, without waiting for the world to
 * trigger them.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/entities/entities.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/beasts/beasts.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"

using namespace engine;

namespace {

const std::vector<std::string> kPackages{"default", "bucket", "wool", "farming", "beasts", "wendlow"};

// Every test gets a fresh world and a fresh player, so nothing carries over from one to the next.
struct Creatures : ::testing::Test {
  testing_world::TestWorld w;
  Api& api = *w;
  PlayerPtr ann;

  // The derived fixtures change the packages or settings through these arguments, because both
  // must be known before the world loads.
  explicit Creatures(std::vector<std::string> packages = kPackages,
                     std::vector<std::pair<std::string, std::string>> settings = {})
      : w(std::move(packages), std::move(settings), "singlenode") {
    testing_world::load_area(api);
    // A floor of 13 by 13 nodes at y 0. Its top is at 0.5, so creatures and player are set at
    // 0.51, just above it.
    for (int x = -6; x <= 6; ++x)
      for (int z = -6; z <= 6; ++z) api.map().set_node({x, 0, z}, "default:dirt_with_grass");
    ann = api.players().join("ann");
    ann->set_pos({0, 0.51, 3});
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
  // the caller holds a null pointer.
  EntityPtr add(const char* name, Vec3 at = {0, 0.51, 0}) {
    EntityPtr e = api.entities().add_entity(at, name);
    EXPECT_TRUE(e) << name;
    return e;
  }
  // Replaces whatever was in the hand. An empty string empties it, which is how the tests prepare
  // for shearing.
  void hold(const std::string& item) { ann->set_wielded_item(ItemStack::from_string(item)); }
  void click(const EntityPtr& e) { api.entities().rightclick(e, ann); }
  std::string slot(int i) { return ann->inventory.get_stack("main", i).to_string(); }
  // Fills every slot, the one in the hand included, so that nothing more fits. Ann then holds
  // dirt.
  void fill_main() {
    for (int i = 0; i < ann->inventory.get_size("main"); ++i) ann->inventory.set_stack("main", i, ItemStack("default:dirt", 99));
  }
  // Dropped items are entities too, so they are picked out of the active ones by name.
  std::vector<std::string> items_on_ground() {
    std::vector<std::string> out;
    for (const EntityPtr& e : api.entities().active())
      if (e->name() == Entities::kItemEntity) out.push_back(e->item.to_string());
    return out;
  }
};

struct CreativeCreatures : Creatures {
  CreativeCreatures() : Creatures(kPackages, {{"creative_mode", "true"}}) {}
};
// Leaves out only the wool package, which the creatures must be able to do without.
struct NoWool : Creatures {
  NoWool() : Creatures({"default", "bucket", "farming", "beasts", "wendlow"}) {}
};

// Follows the wheat as well as the sheep: of the first 20 only one is eaten, and of the next 20
// eight are.
TEST_F(Creatures, SheepAreTamedShornAndRegrowAtTheEighthWheat) {
  EntityPtr s = add("wendlow:sheep");
  hold("farming:wheat 20");
  click(s);  // tames
  EXPECT_EQ(s->fields["tamed"], "true");
  EXPECT_EQ(ann->wielded_item().count, 19);
  click(s);  // tamed and woolly: nothing
  EXPECT_EQ(ann->wielded_item().count, 19);
  hold("");
  // The 3 becomes the number of wool pieces.
  ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{3}));
  click(s);
  EXPECT_EQ(s->fields["naked"], "true");
  EXPECT_EQ(slot(0), "wool:white 3");
  EXPECT_EQ(s->textures, std::vector<std::string>{"mobs_sheep_shaved.png"});
  EXPECT_EQ(s->mesh, "mobs_sheep_shaved.x");
  click(s);  // shorn: nothing more
  EXPECT_EQ(slot(0), "wool:white 3");
  hold("farming:wheat 20");
  // Seven feedings must leave the sheep shorn; the eighth, on its own below, brings the wool back
  // and sets the counter to 0.
  for (int i = 1; i <= 7; ++i) click(s);
  EXPECT_EQ(s->fields["food"], "7");
  EXPECT_EQ(s->mesh, "mobs_sheep_shaved.x");
  click(s);
  EXPECT_EQ(s->fields["food"], "0");
  EXPECT_FALSE(s->fields.count("naked"));
  EXPECT_EQ(s->mesh, "mobs_sheep.x");
  EXPECT_EQ(s->textures, std::vector<std::string>{"mobs_sheep.png"});
  // 20 less the eight that were eaten.
  EXPECT_EQ(ann->wielded_item().count, 12);

  // An untamed shorn sheep: the first wheat only tames it.
  EntityPtr t = add("wendlow:sheep", {2, 0.51, 0});
  // With an empty hand the click shears, although this sheep was never tamed.
  hold("");
  ScopedRandom one(std::make_unique<ScriptedRandom>(std::vector<double>{1}));
  click(t);
  hold("farming:wheat");
  click(t);
  EXPECT_EQ(t->fields["tamed"], "true");
  // The field is absent, not "0": taming does not touch the counter.
  EXPECT_FALSE(t->fields.count("food"));
  // Wool that does not fit drops at the player.
  EntityPtr u = add("wendlow:sheep", {-2, 0.51, 0});
  // The dirt now in the hand is not wheat, so the click still shears.
  fill_main();
  ScopedRandom two(std::make_unique<ScriptedRandom>(std::vector<double>{2}));
  click(u);
  EXPECT_EQ(items_on_ground(), std::vector<std::string>{"wool:white 2"});
}

// Creative mode spares the wheat through a test in the feeding code. Release has no such test, so
// one of the two rats is used up.
TEST_F(CreativeCreatures, FeedingUsesNoWheatButReleasingUsesTheItem) {
  EntityPtr s = add("wendlow:sheep");
  hold("farming:wheat 5");
  click(s);
  EXPECT_EQ(s->fields["tamed"], "true");
  EXPECT_EQ(ann->wielded_item().count, 5);
  const ItemDef* rat = api.registry().find_item("wendlow:rat");
  // The callback is called directly, with the node above the floor as the place for the rat.
  auto left = rat->on_place(ItemStack("wendlow:rat", 2), ann, PointedThing::node({0, 0, 0}, {0, 1, 0}));
  EXPECT_EQ(left->count, 1);
  int rats = 0;
  for (const EntityPtr& e : api.entities().active()) rats += e->name() == "wendlow:rat";
  EXPECT_EQ(rats, 1);
}

// The new player's hand is empty, so the first click shears. The sheep changes its state even
// though there is no wool to give.
TEST_F(NoWool, ShearingWithoutTheWoolPackageGivesNothing) {
  EntityPtr s = add("wendlow:sheep");
  click(s);
  EXPECT_EQ(s->fields["naked"], "true");
  EXPECT_TRUE(ann->inventory.is_empty("main"));
}

TEST_F(Creatures, CowsGiveMilkUntilTheyRefuse) {
  EntityPtr c = add("wendlow:cow");
  hold("bucket:bucket_empty");
  // One number is drawn per successful milking: the 1 leaves the cow willing, the 2 makes it
  // refuse from then on.
  ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{1, 2}));
  click(c);  // milk; 1: not milked yet
  EXPECT_EQ(slot(0), "wendlow:bucket_milk");
  EXPECT_FALSE(c->fields.count("milked"));
  // With two buckets one stays in slot 0, so the milk goes to the next free slot.
  ann->inventory.set_stack("main", 0, ItemStack("bucket:bucket_empty", 2));
  click(c);  // milk; 2: refuses from now on
  EXPECT_EQ(slot(0), "bucket:bucket_empty");
  EXPECT_EQ(slot(1), "wendlow:bucket_milk");
  EXPECT_EQ(c->fields["milked"], "true");
  // Counted beforehand, so that the check finds exactly one new sound from the refusal.
  size_t sounds = api.world().sounds().size();
  click(c);
  EXPECT_EQ(slot(0), "bucket:bucket_empty");
  ASSERT_EQ(api.world().sounds().size(), sounds + 1);
  EXPECT_EQ(api.world().sounds().back().name, "cow");
  EXPECT_EQ(api.world().sounds().back().params.object, c);
  // A full list: the milk does not fit unless the bucket frees its slot.
  EntityPtr d = add("wendlow:cow", {2, 0.51, 0});
  fill_main();
  // Two buckets in one slot of a full list: taking one frees no slot, so both stay and no milk is
  // given.
  ann->inventory.set_stack("main", 0, ItemStack("bucket:bucket_empty", 2));
  click(d);
  EXPECT_EQ(slot(0), "bucket:bucket_empty 2");
  ann->inventory.set_stack("main", 0, ItemStack("bucket:bucket_empty"));
  // Needed only from here on, since the refused click before it ends before any number is drawn.
  ScopedRandom keep(std::make_unique<ScriptedRandom>(std::vector<double>{1}));
  click(d);
  EXPECT_EQ(slot(0), "wendlow:bucket_milk");
  // Milk is eaten back to an empty bucket.
  auto left = api.registry().find_item("wendlow:bucket_milk")->on_use(ItemStack("wendlow:bucket_milk"), ann, PointedThing());
  EXPECT_EQ(left->to_string(), "bucket:bucket_empty");
}

TEST_F(Creatures, CatchingNeedsRoomAndTheHiveLetsOutABee) {
  struct Case {
    const char* creature;
    const char* item;
  };
  // The rat and the bee return as themselves, the three wild horses as the items of their rideable
  // kinds.
  for (const Case& c : {Case{"wendlow:rat", "wendlow:rat"}, Case{"wendlow:bee", "wendlow:bee"},
                        Case{"wendlow:horse", "wendlow:horseh1"}, Case{"wendlow:horse2", "wendlow:horsepegh1"},
                        Case{"wendlow:horse3", "wendlow:horsearah1"}}) {
    EntityPtr e = add(c.creature);
    // A click by no one must leave the creature alone.
    api.entities().rightclick(e, nullptr);
    EXPECT_TRUE(e->valid());
    click(e);
    EXPECT_FALSE(e->valid()) << c.creature;
    EXPECT_EQ(slot(0), c.item);
    // Emptied after each round, so that the next item lands in slot 0 again.
    ann->inventory.set_stack("main", 0, ItemStack());
  }
  fill_main();
  EntityPtr rat = add("wendlow:rat");
  click(rat);
  EXPECT_TRUE(rat->valid()) << "no room: the rat stays";

  const NodeDef* hive = api.registry().find_node("wendlow:uley");
  api.map().set_node({0, 1, 0}, "wendlow:uley");
  // Run first without a placer, which must change nothing, then with ann. Setting the node alone
  // gives it a param2 of 0, so the 1 can only come from the second call.
  hive->after_place_node({0, 1, 0}, nullptr, ItemStack("wendlow:uley"), PointedThing());
  EXPECT_EQ(api.map().get_node({0, 1, 0}).param2, 0);
  hive->after_place_node({0, 1, 0}, ann, ItemStack("wendlow:uley"), PointedThing());
  EXPECT_EQ(api.map().get_node({0, 1, 0}).param2, 1);
  int bees = 0;
  for (const EntityPtr& e : api.entities().active()) bees += e->name() == "wendlow:bee";
  // Two calls but a single bee, the one from ann's hive.
  EXPECT_EQ(bees, 1);
}

TEST_F(Creatures, DeathDropsAndABiteThroughArmor) {
  EntityPtr s = add("wendlow:sheep");
  {
    // The 3 is the number of meat pieces, the upper end of the sheep's range of 2 to 3.
    ScopedRandom rnd(std::make_unique<ScriptedRandom>(std::vector<double>{3}));
    api.entities().set_hp(*s, 0, ann);
  }
  EXPECT_FALSE(s->valid());
  EXPECT_EQ(items_on_ground(), std::vector<std::string>{"wendlow:meat_raw 3"});
  EntityPtr r = add("wendlow:rat", {2, 0.51, 0});
  // The rat's row has a greatest drop of 0, so the count stays at the sheep's single stack.
  api.entities().set_hp(*r, 0, ann);
  EXPECT_EQ(items_on_ground().size(), 1u) << "a rat drops nothing";

  // Armor 200 doubles a punch: a blade's 1 takes 2 of the sheep's 5.
  ItemDef blade;
  blade.tool_capabilities = ToolCaps{};
  blade.tool_capabilities->damage_groups = {{"fleshy", 1}};
  api.register_tool("t:blade", blade);
  hold("t:blade");
  EntityPtr t = add("wendlow:sheep", {-2, 0.51, 0});
  api.entities().punch(t, ann);
  EXPECT_EQ(t->hp, 3);

  // The wolf's damage is 2: with a fleshy value of 100 ann loses all 2, with 50 only half, so 1.
  for (auto [fleshy, lost] : {std::pair{100, 2}, {50, 1}}) {
    // Set back to 20 each time, so the loss of the first round does not spill into the second.
    api.players().set_hp(*ann, 20);
    ann->armor_groups["fleshy"] = fleshy;
    EntityPtr wolf = add("wendlow:wolf", {0, 0.51, 1.5});
    // One second in ten steps, in which exactly one bite must land.
    for (int i = 0; i < 10; ++i) api.world().step(0.1);
    EXPECT_EQ(ann->hp, 20 - lost) << fleshy;
    // 135 to 155 are the punch frames of the wolf's row, at the speed of 15 that record sets.
    EXPECT_EQ(wolf->animation, (EntityAnimation{135, 155, 15}));
    // Without this the first wolf would still be there to bite in the second round.
    wolf->remove();
  }
}

TEST_F(Creatures, SpawnRulesLookAtLightCountAndHeight) {
  auto& fw = *api.tables().find<beasts::Beasts>("beasts");
  // The order of registration is the order of the table, from the sheep to the cow.
  ASSERT_EQ(fw.order.size(), 12u);
  EXPECT_EQ(fw.order.front(), "wendlow:sheep");
  EXPECT_EQ(fw.order.back(), "wendlow:cow");
  const beasts::SpawnRule* wolf = fw.spawn_of("wendlow:wolf");
  EXPECT_EQ(wolf->nodes, (std::vector<std::string>{"default:dirt_with_grass", "default:dirt", "default:desert_sand"}));
  EXPECT_EQ((std::vector<int>{wolf->max_light, wolf->min_light, wolf->chance, wolf->active_object_count,
                              wolf->max_height}),
            (std::vector<int>{10, -1, 11000, 3, 31000}));
  // Registers the deer again with limits the small world can reach: light from 8 to 20, a chance
  // of 1, one of its kind, and a height of 3.
  fw.register_spawn("wendlow:deer", {"default:dirt_with_grass"}, 20, 8, 1, 1, 3);
  // The rule just added is the last one in the list. Its action is called by hand below, so
  // neither time nor chance plays a part.
  const AbmDef& pass = api.world().abms().back();
  EXPECT_EQ(pass.nodenames, std::vector<std::string>{"default:dirt_with_grass"});
  EXPECT_EQ(pass.chance, 1);
  auto deer = [&] {
    int n = 0;
    for (const EntityPtr& e : api.entities().active()) n += e->name() == "wendlow:deer";
    return n;
  };
  // Writes air with a chosen light value straight into the map: 0 is dark, and 0xFF sets every bit
  // of the light byte.
  auto lit = [&](Pos p, uint8_t light) { api.map().set_node_raw(p, Node(CONTENT_AIR, light)); };
  lit({0, 1, 0}, 0);
  pass.action({0, 0, 0}, api.map().get_node({0, 0, 0}), 0, 0);
  EXPECT_EQ(deer(), 0) << "too dark";
  lit({0, 1, 0}, 0xFF);
  pass.action({0, 0, 0}, api.map().get_node({0, 0, 0}), 0, 0);
  EXPECT_EQ(deer(), 1);
  // Light and ground are good here, but the deer from the step before stands three nodes away and
  // the limit is one.
  lit({3, 1, 0}, 0xFF);
  pass.action({3, 0, 0}, api.map().get_node({3, 0, 0}), 0, 0);
  EXPECT_EQ(deer(), 1) << "one of its kind is near";
  // Height 5 lies above the rule's limit of 3.
  api.map().set_node({20, 5, 0}, "default:dirt_with_grass");
  lit({20, 6, 0}, 0xFF);
  pass.action({20, 5, 0}, api.map().get_node({20, 5, 0}), 0, 0);
  EXPECT_EQ(deer(), 1) << "too high";
  api.map().set_node({-5, 0, 0}, "default:dirt_with_grass");
  api.map().set_node({-5, 1, 0}, "default:stone");
  pass.action({-5, 0, 0}, api.map().get_node({-5, 0, 0}), 0, 0);
  EXPECT_EQ(deer(), 1) << "no air above";
}

TEST_F(Creatures, ATamedShornSheepStaysSoAfterReopening) {
  EntityPtr s = add("wendlow:sheep", {1, 0.51, 1});
  hold("farming:wheat");
  // The only wheat tames the sheep and is used up.
  click(s);
  hold("");
  click(s);
  // One below the full 5, so a sheep created anew would be told apart from the saved one.
  s->hp = 4;
  w.restart();
  // From here on everything goes through w, because `api` was bound before the restart. The area
  // is loaded and one step is run before the sheep is looked for.
  testing_world::load_area(*w);
  w->world().step(0.1);
  EntityPtr back;
  for (const EntityPtr& e : w->entities().active())
    if (e->name() == "wendlow:sheep") back = e;
  ASSERT_TRUE(back);
  EXPECT_EQ(back->fields["tamed"], "true");
  EXPECT_EQ(back->fields["naked"], "true");
  EXPECT_EQ(back->mesh, "mobs_sheep_shaved.x");
  EXPECT_EQ(back->textures, std::vector<std::string>{"mobs_sheep_shaved.png"});
  EXPECT_EQ(back->hp, 4);
  // The armour value comes from the creature's record and must hold after loading too.
  EXPECT_EQ(back->armor_groups["fleshy"], 200);
}

// The first case uses "false" on purpose: having a value is enough for the line, and only a
// missing setting keeps it away.
TEST(CreaturesLog, LoadedLineWheneverLogModsHasAValue) {
  for (auto [settings, expect] :
       {std::pair{std::vector<std::pair<std::string, std::string>>{{"log_mods", "false"}}, 1},
        std::pair{std::vector<std::pair<std::string, std::string>>{}, 0}}) {
    int lines = 0;
    // Added before the world is made, since the line is written while the packages load, and
    // removed before `lines` goes out of scope. Only the exact text at action level counts.
    int sink = log().add_sink([&](LogLevel l, const std::string& s) { lines += l == LogLevel::action && s == "wendlow loaded"; });
    testing_world::TestWorld w(kPackages, settings, "singlenode");
    log().remove_sink(sink);
    EXPECT_EQ(lines, expect);
  }
}

}  // namespace
