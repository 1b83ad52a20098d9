/*
 * Loads a world with the default and stairs packages, checks that the base nodes exist, then calls
 * the registrar through its table as another package would. Recipe counts before and after show
 * what each call added.
 */
#include <gtest/gtest.h>

#include "games/quarnish/mods/stairs/stairs.h"
#include "tests/fixture.h"

using namespace engine;

TEST(Stairs, BaseStairsAndTheRegistrar) {
  testing_world::TestWorld w({"default", "stairs"});
  Registry& reg = w->registry();
  for (const char* n : {"stairs:stair_wood", "stairs:slab_wood", "stairs:stair_stone", "stairs:slab_stone",
                        "stairs:stair_cobble", "stairs:slab_cobble"})
    EXPECT_NE(reg.find_node(n), nullptr) << n;

  auto* s = w->tables().find<stairs::Stairs>("stairs");
  ASSERT_NE(s, nullptr);
  // Counted after loading, so the base recipes are already in and only later additions show.
  size_t recipes = w->craft().all().size();
  SoundSet sounds;
  sounds.footstep = SimpleSound{"x", 1};
  s->register_stair_and_slab("tlm_fir_wood", "default:wood", {{"choppy", 2}}, {"tlm_fir_wood.png"}, "Fir Planks Stair",
                             "Fir Planks Slab", sounds);
  const NodeDef* slab = reg.find_node("stairs:slab_tlm_fir_wood");
  ASSERT_NE(slab, nullptr);
  EXPECT_EQ(slab->description, "Fir Planks Slab");
  EXPECT_EQ(slab->groups, (Groups{{"choppy", 2}}));
  EXPECT_EQ(slab->sounds, sounds);
  // Two boxes mark the stair; a slab has one.
  EXPECT_EQ(reg.find_node("stairs:stair_tlm_fir_wood")->node_box.fixed.size(), 2u);
  EXPECT_EQ(w->craft().all().size(), recipes + 3);  // a stair both ways round, and a slab

  s->register_stair_and_slab("bare", "", {}, {"bare.png"}, "Bare Stair", "Bare Slab", {});
  EXPECT_NE(reg.find_node("stairs:slab_bare"), nullptr);
  // Still only the three from the first call: an empty item adds nodes but no recipes.
  EXPECT_EQ(w->craft().all().size(), recipes + 3);
}
