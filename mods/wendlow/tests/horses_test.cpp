/*
 * Runs the rideable horses on a small flat world, one world for each test. Players are mounted
 * through the engine's own right-click, their control flags are set directly, and world steps of
 * 0.1 then move the horse. Speed is read back through the horse's saved text, so most checks cover
 * saving as well as movement. Area loading must come before the floor is laid, and the floor
 * before a horse is placed.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "engine/core/numtext.h"
#include "engine/entities/entities.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "tests/fixture.h"
#include "tests/node_helpers.h"

using namespace engine;

namespace {

struct Horses : ::testing::Test {
  testing_world::TestWorld w{{"default", "bucket", "wool", "farming", "beasts", "wendlow"}, {}, "singlenode"};
  Api& api = *w;
  PlayerPtr ann, bob;

  Horses() {
    testing_world::load_area(api);
    // Stone lies below x = 0 and dirt from there on, so a test picks its ground by the x it starts
    // from. Runs along x stay inside -8 to 24.
    for (int x = -8; x <= 24; ++x)
      for (int z = -4; z <= 4; ++z) api.map().set_node({x, 0, z}, x < 0 ? "default:stone" : "default:dirt");
    ann = api.players().join("ann");
    bob = api.players().join("bob");
    ann->yaw = bob->yaw = -std::numbers::pi / 2;  // looking along +x
  }
  EntityPtr horse(const char* name = "wendlow:horseh1", Vec3 at = {2, 0.5, 0}, const std::string& saved = "") {
    EntityPtr e = api.entities().add_entity(at, name, saved);
    EXPECT_TRUE(e);
    return e;
  }
  // The saved text is the speed itself. It must parse as a number, since the result is
  // dereferenced unchecked.
  static double v(const EntityPtr& e) { return *parse_number(e->def()->get_staticdata(*e)); }
  // One click mounts and a second click by the same rider dismounts, so calls have to be paired.
  void ride(const EntityPtr& e, const PlayerPtr& p = nullptr) { api.entities().rightclick(e, p ? p : ann); }
};

TEST_F(Horses, SpeedStepByStepOnDirtAndStone) {
  struct Case {
    const char* what;
    const char* name;
    Vec3 at;
    bool forward, backward;
    std::string saved;
    double start_velocity;
    std::vector<double> expect;
  };
  // The numbers fit a push less a drag of 0.02 a step, capped at 4.5: forward gives 2 - 0.02 =
  // 1.98, then 3.96, then the cap. The black horse gains 2.98 a step and backward gives -0.1 +
  // 0.02 = -0.08. Coasting from 0.05 ends at 0 and does not swing below it.
  const Case cases[] = {
      {"forward", "wendlow:horseh1", {2, 0.5, 0}, true, false, "", 0, {1.98, 3.96, 4.5, 4.5}},
      {"forward black", "wendlow:horsearah1", {2, 0.5, 0}, true, false, "", 0, {2.98, 4.5, 4.5}},
      {"backward", "wendlow:horseh1", {22, 0.5, 0}, false, true, "", 0, {-0.08, -0.16, -0.24}},
      {"coasting", "wendlow:horseh1", {2, 0.5, 0}, false, false, "0.05", 0.05, {0.03, 0.01, 0, 0}},
      {"on stone", "wendlow:horseh1", {-5, 0.5, 0}, true, false, "", 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    EntityPtr e = horse(c.name, c.at, c.saved);
    e->velocity = {c.start_velocity, 0, 0};
    ride(e);
    ann->controls.up = c.forward;
    ann->controls.down = c.backward;
    for (size_t i = 0; i < c.expect.size(); ++i) {
      api.world().step(0.1);
      EXPECT_NEAR(v(e), c.expect[i], 1e-9) << c.what << " step " << i + 1;
    }
    if (std::string(c.what) == "coasting") {
      EXPECT_EQ(e->velocity, Vec3(0, 0, 0));
    }
    if (std::string(c.what) == "backward") {
      // At -0.08 a step, 60 more steps from -0.24 would reach -5.04, enough to show the cap at
      // -4.5.
      for (int i = 0; i < 60; ++i) api.world().step(0.1);
      EXPECT_NEAR(v(e), -4.5, 1e-9);
    }
    // Ann has to be free before she can mount the next case's horse.
    ride(e);  // off again
    e->remove();
  }
}

TEST_F(Horses, JumpingTurningAndSavedSpeed) {
  EntityPtr e = horse();
  ride(e);
  ann->controls.jump = true;
  api.world().step(0.1);
  EXPECT_DOUBLE_EQ(e->get_pos().y, 4);
  EXPECT_EQ(e->acceleration, Vec3(0, -10, 0));
  ann->controls.jump = false;
  api.world().step(0.1);
  EXPECT_LT(e->get_pos().y, 4);

  // Ann still rides the first horse, so Bob takes this one.
  EntityPtr t = horse("wendlow:horseh1", {8, 0.5, 0});
  ride(t, bob);
  double yaw = t->yaw;
  bob->controls.left = true;
  api.world().step(0.1);
  EXPECT_NEAR(t->yaw - yaw, 0.0287979, 1e-7);
  bob->controls.right = true;
  api.world().step(0.1);
  // Left is still held, so the total stays at the one turn made before.
  EXPECT_NEAR(t->yaw - yaw, 0.0287979, 1e-7) << "left and right cancel";

  // Text that is empty, not a number or not finite starts the horse at rest.
  for (auto [saved, expect] : {std::pair{"3.5", 3.5}, {"", 0.0}, {"abc", 0.0}, {"nan", 0.0}, {"inf", 0.0}}) {
    EntityPtr s = horse("wendlow:horseh1", {12, 0.5, 0}, saved);
    EXPECT_EQ(v(s), expect) << saved;
    EXPECT_EQ(s->armor_groups["immortal"], 1);
    s->remove();
  }
  EntityPtr s = horse("wendlow:horseh1", {12, 0.5, 0}, "0.12345678901234567");
  // Saving rounds to 14 significant digits.
  EXPECT_EQ(s->def()->get_staticdata(*s), "0.12345678901235");
}

TEST_F(Horses, MountingDismountingAndARiderWhoLeft) {
  EntityPtr e = horse();
  ann->yaw = 0;  // looking along +z: the horse turns that way
  ride(e);
  EXPECT_EQ(ann->parent(), e);
  // The horse's yaw is the rider's plus a quarter turn: 0 becomes pi / 2.
  EXPECT_NEAR(e->yaw, std::numbers::pi / 2, 1e-12);
  ride(e, bob);
  EXPECT_FALSE(bob->parent()) << "someone rides it";
  ride(e);
  EXPECT_FALSE(ann->parent());
  ride(e, bob);
  EXPECT_EQ(bob->parent(), e);
  bob->controls.up = true;
  // Bob leaves while mounted with a key held. The next step must leave the horse still and free
  // for Ann.
  api.players().leave("bob");
  EXPECT_FALSE(bob->controls.up) << "a stale handle reads no keys";
  api.world().step(0.1);
  EXPECT_EQ(v(e), 0);
  ride(e);
  EXPECT_EQ(ann->parent(), e);
}

TEST_F(Horses, APunchPicksItUpOnlyWithRoom) {
  EntityPtr e = horse();
  api.entities().punch(e, ann);
  EXPECT_FALSE(e->valid());
  EXPECT_EQ(ann->inventory.get_stack("main", 0).to_string(), "wendlow:horseh1");
  // Filling every slot with 99 dirt also overwrites the horse just picked up.
  for (int i = 0; i < ann->inventory.get_size("main"); ++i) ann->inventory.set_stack("main", i, ItemStack("default:dirt", 99));
  e = horse();
  api.entities().punch(e, ann);
  EXPECT_TRUE(e->valid()) << "nothing is lost to a full list";
  // With no puncher there is no inventory to fill, and the horse is still removed.
  api.entities().punch(e, nullptr);
  EXPECT_FALSE(e->valid());
}

}  // namespace
