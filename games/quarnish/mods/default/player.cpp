// The player model: models registered by name (`model_def`), set on a player with its default
// textures and size, named frame ranges started as animations. A later package may replace
// these functions or install them again with a fresh state.
#include <map>
#include <memory>

#include "engine/api/api.h"
#include "engine/players/player.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {

using namespace engine;

namespace {

// What the functions remember per player (by name): model, own textures, running animation.
struct ModelState {
  // The last name passed to player_set_model, registered or not; until it is set no animation can
  // start.
  std::optional<std::string> model;
  // Written only by player_set_textures; once present it wins over the default textures of
  // registered models set later.
  std::optional<std::vector<std::string>> textures;
  std::optional<std::string> animation;
};

// Gives null for a null object, a non-player and a player whose valid() is false, so callers need
// a single check.
PlayerPtr player_of(const ObjectPtr& o) {
  auto p = std::dynamic_pointer_cast<Player>(o);
  return p && p->valid() ? p : nullptr;
}

constexpr double kFallbackSpeed = 30;

}  // namespace

// The installed functions keep a plain pointer to the table, so the table must outlive them.
PlayerModelHooks install_player_model(Default& table) {
  Default* d = &table;
  // Shared by the functions and the returned hooks; each installation starts with an empty map.
  auto state = std::make_shared<std::map<std::string, ModelState>>();
  d->player_register_model = [d](const std::string& model, ModelDef def) {
    d->registered_player_models[model] = std::move(def);
  };
  d->player_set_animation = [d, state](ObjectPtr object, const std::string& anim, std::optional<double> speed) {
    PlayerPtr p = player_of(object);
    if (!p) return;
    ModelState& st = (*state)[p->name()];
    if (st.animation == anim) return;  // already running: a new speed is not applied
    if (!st.model) return;
    auto m = d->registered_player_models.find(*st.model);
    if (m == d->registered_player_models.end()) return;
    auto a = m->second.animations.find(anim);
    if (a == m->second.animations.end()) return;
    // Recorded only after the model and its frame range are found, so a failed request leaves the
    // remembered name as it was.
    st.animation = anim;
    // The speed is the argument if given, else the model's own, else 30.
    p->animation = {a->second.x, a->second.y, speed.value_or(m->second.animation_speed.value_or(kFallbackSpeed)), 0};
  };
  d->player_set_model = [d, state](ObjectPtr object, const std::string& model) {
    PlayerPtr p = player_of(object);
    if (!p) return;
    ModelState& st = (*state)[p->name()];
    auto m = d->registered_player_models.find(model);
    // An unregistered name gives the flat sprite with two fixed pictures, whatever textures the
    // player has of its own; the size is left alone.
    if (m == d->registered_player_models.end()) {
      p->appearance.visual = "upright_sprite";
      p->appearance.mesh.clear();
      p->appearance.textures = {"player.png", "player_back.png"};
      st.model = model;
      return;
    }
    if (st.model == model) return;
    const ModelDef& def = m->second;
    p->appearance.visual = "mesh";
    p->appearance.mesh = model;
    p->appearance.textures = st.textures ? *st.textures : def.textures;
    auto size = def.visual_size.value_or(std::array<double, 2>{1, 1});
    // The first number serves twice: {1, 2} becomes {1, 2, 1}.
    p->appearance.visual_size = {size[0], size[1], size[0]};
    // Must precede the animation call, which finds the frame ranges through st.model.
    st.model = model;
    d->player_set_animation(object, "stand", std::nullopt);
  };
  d->player_set_textures = [state](ObjectPtr object, const std::vector<std::string>& textures) {
    PlayerPtr p = player_of(object);
    if (!p) return;
    (*state)[p->name()].textures = textures;
    p->appearance.textures = textures;
  };
  d->player_get_animation = [state](ObjectPtr object) {
    PlayerAnimationState out;
    PlayerPtr p = player_of(object);
    if (!p) return out;
    // find, unlike the [] used above, adds no entry for a player that was never seen.
    auto it = state->find(p->name());
    if (it == state->end()) return out;
    return PlayerAnimationState{it->second.model, it->second.textures, it->second.animation};
  };
  PlayerModelHooks hooks;
  hooks.forget = [state](const std::string& name) { state->erase(name); };
  // Keeps model and textures; with the name gone, the next request for the same animation is
  // applied again instead of being skipped.
  hooks.forget_animation = [state](const std::string& name) {
    if (auto it = state->find(name); it != state->end()) it->second.animation.reset();
  };
  return hooks;
}

void load_player(Api&, Default& d) {
  install_player_model(d);
  ModelDef character;
  character.textures = {"character.png"};
  character.visual_size = std::array<double, 2>{1, 1};
  d.player_register_model("character.b3d", character);
}

}  // namespace default_
