// Start-up of the player model: the table `default` when it is missing, then the player script.
#include <map>
#include <memory>

#include "engine/api/api.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/haskeld/mods/playermodel/playermodel.h"

namespace playermodel {

using namespace engine;
using default_::Default;
using default_::ModelDef;

namespace {

constexpr const char* kDefaultModel = "character.x";
constexpr double kFallbackSpeed = 30;

ModelDef character_model() {
  ModelDef m;
  m.animation_speed = 30;
  m.textures = {"character.png"};
  m.animations = {{"stand", {0, 79}}, {"lay", {162, 166}},       {"walk", {168, 187}},
                  {"mine", {189, 198}}, {"walk_mine", {200, 219}}, {"sit", {81, 160}}};
  return m;
}

void on_join(Default& d, const PlayerPtr& p) {
  d.player_attached[p->name()] = false;
  d.player_set_model(p, kDefaultModel);
  p->local_animation = {{"idle", {0, 79, 30, 0}},
                        {"walk", {168, 187, 30, 0}},
                        {"dig", {189, 198, 30, 0}},
                        {"walk_while_dig", {200, 219, 30, 0}}};
  p->local_animation_speed = 30;
  p->eye_offset_first = {0, 0, 0};
  p->eye_offset_third = {0, 4, 0};
}

// The animation a player's keys and health ask for, given the sneak state seen at the last
// walking step (updated here; `forget` is called when it changed).
void animate(Default& d, const default_::PlayerModelHooks& hooks, std::map<std::string, bool>& sneak_seen,
             const PlayerPtr& p) {
  auto it = d.player_attached.find(p->name());
  if (it != d.player_attached.end() && it->second) return;
  default_::PlayerAnimationState st = d.player_get_animation(p);
  if (!st.model) return;
  auto m = d.registered_player_models.find(*st.model);
  if (m == d.registered_player_models.end()) return;
  const PlayerControls& c = p->controls;
  bool walking = c.up || c.down || c.left || c.right;
  double model_speed = m->second.animation_speed.value_or(kFallbackSpeed);
  double speed = c.sneak ? model_speed / 2 : model_speed;
  if (p->hp == 0) {
    d.player_set_animation(p, "lay", model_speed);
  } else if (walking) {
    bool& seen = sneak_seen[p->name()];
    if (seen != c.sneak) {
      hooks.forget_animation(p->name());  // so that the new speed takes effect
      seen = c.sneak;
    }
    d.player_set_animation(p, c.dig ? "walk_mine" : "walk", speed);
  } else if (c.dig) {
    d.player_set_animation(p, "mine", model_speed);
  } else {
    d.player_set_animation(p, "stand", speed);
  }
}

}  // namespace

void load(Api& api) {
  Default& d = api.tables().find_or_create<Default>("default");
  d.registered_player_models.clear();  // models registered before this package are gone
  auto hooks = std::make_shared<default_::PlayerModelHooks>(default_::install_player_model(d));
  d.player_register_model(kDefaultModel, character_model());

  Api* a = &api;
  // Looked up at each call: the functions in the table may be replaced by a later package.
  auto table = [a]() -> Default* { return a->tables().find<Default>("default"); };
  api.players().register_on_joinplayer([table](PlayerPtr p) {
    if (Default* t = table()) on_join(*t, p);
  });
  api.players().register_on_leaveplayer([hooks](PlayerPtr p) { hooks->forget(p->name()); });
  auto sneak_seen = std::make_shared<std::map<std::string, bool>>();
  api.world().register_globalstep([a, table, hooks, sneak_seen](double) {
    Default* t = table();
    if (!t) return;
    for (const PlayerPtr& p : a->players().connected()) animate(*t, *hooks, *sneak_seen, p);
  });
}

}  // namespace playermodel
