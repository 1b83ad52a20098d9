/*
 * Exercises the player model in a world with one player: the look given on joining, the animation
 * picked at a world step from keys and health, and the cases where a step leaves the animation
 * alone. The key-driven tests set the player's controls directly, run a step, then compare the
 * animation's name from the default table or the frames and speed held by the player.
 */
#include <gtest/gtest.h>

#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"
#include "tests/fixture.h"

using namespace engine;

namespace {

// Member order matters: members are initialised from top to bottom, and the api, the table and the
// player are each taken from one above them.
struct ModelWorld {
  testing_world::TestWorld world{{"default", "playermodel"}, {}, "singlenode"};
  Api& api = *world;
  default_::Default& d = *api.tables().find<default_::Default>("default");
  PlayerPtr ann = api.players().join("ann");
  std::string running() { return d.player_get_animation(ann).animation.value_or(""); }
};

}  // namespace

TEST(PlayerModel, JoinGivesTheDefaultModelFramesAndEyeOffsets) {
  ModelWorld w;
  EXPECT_FALSE(w.d.registered_player_models.count("character.b3d"));  // the base's model is gone
  EXPECT_EQ(w.ann->appearance.mesh, "character.x");
  EXPECT_EQ(w.ann->appearance.textures, std::vector<std::string>{"character.png"});
  EXPECT_EQ(w.ann->animation, (Animation{0, 79, 30, 0}));
  EXPECT_EQ(w.ann->local_animation.at("walk"), (Animation{168, 187, 30, 0}));
  EXPECT_EQ(w.ann->local_animation.at("walk_while_dig"), (Animation{200, 219, 30, 0}));
  EXPECT_EQ(w.ann->eye_offset_third, (Vec3{0, 4, 0}));
  EXPECT_FALSE(w.d.player_attached.at("ann"));
  w.api.players().leave("ann");
  // Leaving makes the package forget the player, so no model is recorded any more, although the
  // player object is still held here.
  EXPECT_FALSE(w.d.player_get_animation(w.ann).model);
}

TEST(PlayerModel, PerStepAnimationFromKeysAndHealth) {
  struct Case {
    bool up, left, sneak, dig;
    int hp;
    const char* anim;
    double speed;
  };
  // Sneaking halves the walk speed, 30 / 2 = 15, but not that of mine, which stays at 30. With 0
  // health, lay wins over the keys held.
  const Case cases[] = {
      {false, false, false, false, 20, "stand", 30}, {true, false, false, false, 20, "walk", 30},
      {false, true, true, false, 20, "walk", 15},    {true, false, false, true, 20, "walk_mine", 30},
      {false, false, false, true, 20, "mine", 30},   {false, false, true, true, 20, "mine", 30},
      {true, false, true, true, 0, "lay", 30},
  };
  for (const Case& c : cases) {
    // A new world for each case, so that no sneak state or running animation carries over.
    ModelWorld w;
    w.ann->controls = {};
    w.ann->controls.up = c.up;
    w.ann->controls.left = c.left;
    w.ann->controls.sneak = c.sneak;
    w.ann->controls.dig = c.dig;
    w.ann->hp = c.hp;
    w.d.player_set_animation(w.ann, "sit", std::nullopt);  // something else runs first
    w.api.world().step();
    EXPECT_EQ(w.running(), c.anim) << c.anim;
    EXPECT_EQ(w.ann->animation.speed, c.speed) << c.anim;
  }
}

TEST(PlayerModel, SneakToggledWhileWalkingRestartsTheWalkButNotTheStand) {
  ModelWorld w;
  w.ann->controls.up = true;
  w.api.world().step();
  // The step before recorded sneak as off, so this change makes the next step forget the running
  // walk and start the same frames again at 15.
  w.ann->controls.sneak = true;
  w.api.world().step();
  EXPECT_EQ(w.ann->animation, (Animation{168, 187, 15, 0}));
  w.ann->controls.sneak = false;
  w.api.world().step();
  EXPECT_EQ(w.ann->animation.speed, 30);
  w.ann->controls.up = false;
  w.api.world().step();
  w.ann->controls.sneak = true;
  w.api.world().step();
  EXPECT_EQ(w.ann->animation, (Animation{0, 79, 30, 0}));  // the running stand keeps its speed
}

TEST(PlayerModel, SetModelAttachedPlayersAndMissingAnimations) {
  ModelWorld w;
  w.d.player_set_animation(w.ann, "fly", 10);  // the model lacks it
  EXPECT_EQ(w.running(), "stand");
  w.d.player_set_textures(w.ann, {"skin.png"});
  w.d.player_set_model(w.ann, "character.x");  // the same model again: nothing changes
  EXPECT_EQ(w.ann->appearance.textures, std::vector<std::string>{"skin.png"});
  w.d.player_attached["ann"] = true;
  w.ann->controls.up = true;
  w.api.world().step();
  EXPECT_EQ(w.running(), "stand");  // attached: left alone
  w.d.player_attached["ann"] = false;
  w.d.player_set_model(w.ann, "nothing.b3d");
  EXPECT_EQ(w.ann->appearance.visual, "upright_sprite");
  EXPECT_EQ(w.ann->appearance.textures, (std::vector<std::string>{"player.png", "player_back.png"}));
  // The walk key is still held, so a step that did animate the player would show "walk" below.
  w.api.world().step();
  EXPECT_EQ(w.running(), "stand");  // an unregistered model is not animated
}
