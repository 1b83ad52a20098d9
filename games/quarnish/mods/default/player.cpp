// The player model: models registered by name with their default textures and size, set on a
// player on request. A later package may replace these functions.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/api/api.h"
#include "engine/players/player.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {

using namespace engine;

namespace {

struct Model {
  std::vector<std::string> textures;
  std::array<double, 3> visual_size{1, 1, 1};
};

// The parts of a model record this script uses; anything malformed is left at its default.
Model parse_model(const std::string& def_json) {
  Model m;
  auto j = nlohmann::json::parse(def_json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return m;
  if (auto t = j.find("textures"); t != j.end() && t->is_array())
    for (auto& e : *t)
      if (e.is_string()) m.textures.push_back(e.get<std::string>());
  if (auto s = j.find("visual_size"); s != j.end() && s->is_array() && s->size() >= 2) {
    for (size_t i = 0; i < 3 && i < s->size(); ++i)
      if ((*s)[i].is_number()) m.visual_size[i] = (*s)[i].get<double>();
    if (s->size() == 2) m.visual_size[2] = m.visual_size[0];
  }
  return m;
}

PlayerPtr player_of(const ObjectPtr& o) {
  auto p = std::dynamic_pointer_cast<Player>(o);
  return p && p->valid() ? p : nullptr;
}

}  // namespace

void load_player(Api&, Default& d) {
  auto models = std::make_shared<std::map<std::string, Model>>();
  d.player_register_model = [models](const std::string& model, const std::string& def_json) {
    (*models)[model] = parse_model(def_json);
  };
  d.player_set_model = [models](ObjectPtr object, const std::string& model) {
    PlayerPtr p = player_of(object);
    if (!p) return;
    p->appearance.visual = "mesh";
    p->appearance.mesh = model;
    if (auto it = models->find(model); it != models->end()) {
      p->appearance.textures = it->second.textures;
      p->appearance.visual_size = it->second.visual_size;
    }
  };
  d.player_set_textures = [](ObjectPtr object, const std::vector<std::string>& textures) {
    if (PlayerPtr p = player_of(object)) p->appearance.textures = textures;
  };
  d.player_register_model("character.b3d", R"({"textures": ["character.png"], "visual_size": [1, 1]})");
}

}  // namespace default_
