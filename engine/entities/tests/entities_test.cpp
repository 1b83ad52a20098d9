/*
 * Runs entities in small worlds and checks where they end up after a number of world steps, each
 * 0.1 s long as the attachment numbers show. Helpers lay a stone floor and build a stepping
 * collision box. Each test makes its own Scenario, and the saved-data test passes one storage from
 * world to world. Entities are added or activated first, then stepped, and their positions are
 * compared with hand-worked numbers.
 */
#include <gtest/gtest.h>

#include "engine/entities/entities.h"
#include "engine/map/storage.h"
#include "engine/mapgen/mapgen.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "tests/scenario.h"

using namespace engine;
using scenario::Scenario;

namespace {

// A floor of stone at y = 0 over x, z in -8..8.
void floor(Api& api) {
  // Generating comes before placing stone because a physical box also stops at unloaded space; the
  // range leaves room above the floor for falls and walls.
  api.mapgen().ensure_generated({-8, -1, -8}, {8, 8, 8});
  content_t stone = *api.registry().content_id("t:stone");
  for (int x = -8; x <= 8; ++x)
    for (int z = -8; z <= 8; ++z) api.map().set_node({x, 0, z}, Node(stone));
}

// A rider-sized box that stands on the floor (its bottom 0.01 below its position).
EntityDef mount() {
  EntityDef d;
  d.physical = true;
  d.collisionbox = {-0.4, -0.01, -0.4, 0.4, 1, 0.4};
  // 1.1 lets the box climb one full node (a rise of 1.0) but not two (2.0).
  d.stepheight = 1.1;
  return d;
}

}  // namespace

TEST(Entities, ItemsFallAndComeToRestOnTheFloor) {
  Scenario s;
  Api& api = s.api();
  floor(api);
  EntityPtr e = std::static_pointer_cast<Entity>(api.world().add_item({0, 4, 0}, ItemStack("t:dirt", 2)));
  ASSERT_TRUE(e);
  // Three seconds in all: falling 3.2 nodes at 10 nodes/s^2 takes about 0.8 s, so the item has
  // long been at rest.
  for (int i = 0; i < 30; ++i) api.world().step();
  EXPECT_NEAR(e->get_pos().y, 0.5 + 0.3, 1e-9);  // the floor's top plus half the item box
  EXPECT_EQ(e->velocity.y, 0);
  EXPECT_TRUE(e->touching_ground);
  EXPECT_EQ(api.world().add_item({0, 4, 0}, ItemStack()), nullptr);
}

TEST(Entities, VelocityKeepsWithoutDragAndStopsAtWallsOrStepsUp) {
  Scenario s;
  Api& api = s.api();
  floor(api);
  api.entities().register_entity("t:cart", mount());
  EntityPtr e = api.entities().add_entity({0, 0.51, 0}, "t:cart");
  ASSERT_TRUE(e);
  // No acceleration is set, so the cart keeps its height; half a second gives x = 2 * 0.5 and z =
  // 1 * 0.5.
  e->velocity = {2, 0, 1};
  for (int i = 0; i < 5; ++i) api.world().step();
  EXPECT_NEAR(e->get_pos().x, 1.0, 1e-9);
  EXPECT_NEAR(e->get_pos().z, 0.5, 1e-9);
  EXPECT_EQ(e->velocity.x, 2);  // nothing slows it down
  EXPECT_EQ(e->velocity.z, 1);

  // A wall two high at x = 4 stops the x motion at the wall; z goes on.
  for (int z = -8; z <= 8; ++z)
    for (int y = 1; y <= 2; ++y) api.map().set_node({4, y, z}, "t:stone");
  // Unhindered, x would reach 1.0 + 2 * 2.0 = 5.0; the wall's near face is at 3.5 and the box
  // reaches 0.4 ahead of its position.
  for (int i = 0; i < 20; ++i) api.world().step();
  EXPECT_NEAR(e->get_pos().x, 3.5 - 0.4, 1e-9);
  EXPECT_EQ(e->velocity.x, 0);
  EXPECT_GT(e->velocity.z, 0);

  // One node high: stepped onto.
  EntityPtr f = api.entities().add_entity({0, 0.51, -6}, "t:cart");
  api.map().set_node({-2, 1, -6}, "t:stone");
  f->velocity = {-1, 0, 0};
  // The node's top at 1.5 is 1.0 above the box's bottom, so the cart is lifted to 1.51. Near x =
  // -3 it has passed the node but stays up, as nothing pulls it down.
  for (int i = 0; i < 30; ++i) api.world().step();
  EXPECT_LT(f->get_pos().x, -2.0);
  EXPECT_NEAR(f->get_pos().y, 1.51, 1e-9);
  EXPECT_EQ(f->velocity.x, -1);
}

TEST(Entities, SavedDataGoesWithTheMapAndComesBackOnActivation) {
  EntityDef d;
  d.on_activate = [](Entity& e, const std::string& data, double) { e.fields["v"] = data.empty() ? "0" : data; };
  d.get_staticdata = [](Entity& e) { return e.fields["v"]; };
  auto store = std::make_unique<MemoryStorage>();
  {
    Scenario a;
    // x = 18 lies in block 1 (16 to 31); the range also covers block 0, which must stay empty.
    a.api().mapgen().ensure_generated({0, 0, 0}, {20, 0, 0});
    a.api().entities().register_entity("t:horse", d);
    EntityPtr e = a.api().entities().add_entity({18, 1, 0.5}, "t:horse");
    EXPECT_EQ(e->fields["v"], "0");
    e->fields["v"] = "-1.5";
    a.api().entities().store_all();
    MapBlock* b = a.api().map().get_block({1, 0, 0});
    ASSERT_EQ(b->entities.size(), 1u);
    EXPECT_EQ(b->entities[0], (StoredEntity{"t:horse", {18, 1, 0.5}, "-1.5"}));
    a.api().entities().store_all();  // storing again does not duplicate
    EXPECT_EQ(b->entities.size(), 1u);
    EXPECT_TRUE(a.api().map().get_block({0, 0, 0})->entities.empty());
    a.api().map().for_each_loaded_block([&](MapBlock& blk) {
      store->save({{blk.bpos, serialize_block(blk, a.api().registry())}});
    });
  }
  // Without the definition the entry stays stored; with it, the entity comes back.
  auto copy = std::make_unique<MemoryStorage>(*store);
  {
    Scenario b;
    // This world saves into its own copy, so nothing it writes can change what the last world
    // loads.
    b.api().map().set_storage(std::move(copy));
    // Looking the block up loads it from the storage; the step then activates what loaded blocks
    // hold.
    ASSERT_TRUE(b.api().map().get_block({1, 0, 0}));
    b.api().world().step();
    EXPECT_TRUE(b.api().entities().active().empty());
    b.api().world().save();
    EXPECT_EQ(b.api().map().get_block({1, 0, 0})->entities.size(), 1u);
  }
  Scenario c;
  c.api().entities().register_entity("t:horse", d);
  c.api().map().set_storage(std::move(store));
  ASSERT_TRUE(c.api().map().get_block({1, 0, 0}));
  c.api().world().step();
  auto active = c.api().entities().active();
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0]->fields["v"], "-1.5");
  EXPECT_EQ(active[0]->get_pos(), (Vec3{18, 1, 0.5}));
}

TEST(Entities, AttachedPlayersFollowUntilTheParentGoes) {
  Scenario s;
  Api& api = s.api();
  EntityDef d;
  api.entities().register_entity("t:boat", d);
  EntityPtr boat = api.entities().add_entity({0, 5, 0}, "t:boat");
  PlayerPtr p = api.players().join("ann");
  ASSERT_TRUE(api.entities().attach(p, boat, {0, 5, 0}));
  EXPECT_FALSE(api.entities().attach(boat, p));  // no loops
  boat->velocity = {1, 0, 0};
  // The boat moves to x = 0.1, and the offset of 5 tenths puts the player at y = 5 + 0.5.
  api.world().step();
  EXPECT_NEAR(p->get_pos().x, 0.1, 1e-9);
  EXPECT_NEAR(p->get_pos().y, 5.5, 1e-9);
  EXPECT_EQ(p->parent(), boat);
  boat->remove();
  // The test still holds the boat, so the weak link would not expire by itself; the step has to
  // clear it.
  api.world().step();
  EXPECT_EQ(p->parent(), nullptr);
  EXPECT_TRUE(api.entities().active().empty());
}
