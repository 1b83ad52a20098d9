// Start-up of the castle set: translator, furniture, the table and its shape functions, the
// castle blocks, the material shapes, the aliases, facing wood planks and the respawn point.
#include "engine/api/api.h"
#include "engine/players/players.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/mirrowen/mirrowen.h"

namespace mirrowen {

using namespace engine;

Translator translator_for(Api& api, const std::string& modname) {
  if (api.package("lexavan"))
    if (const Lexavan* l = api.tables().find<Lexavan>("lexavan"); l && l->Getter)
      if (Translator t = l->Getter(modname)) return t;
  return [](const std::string& s) { return s; };
}

void load(Api& api) {
  // The entry script's own texts are registered untranslated; the getter is only set up.
  Translator S = translator_for(api, "mirrowen");
  (void)S;

  decor::load_nightstand(api);
  decor::load_armchair(api);
  decor::load_torch(api);
  decor::load_curtain(api);
  decor::load_crafts(api);
  decor::load_furniture_recipes(api);

  Mirrowen& m = api.tables().create<Mirrowen>("mirrowen");
  define_shape_functions(api, m);

  load_nodes(api);
  load_registration(api, m);
  load_aliases(api);

  const default_::Default* base = api.tables().find<default_::Default>("default");
  NodeDef wood;
  wood.description = "Wooden Planks";
  wood.tiles = {"default_wood.png"};
  wood.paramtype2 = ParamType2::facedir;
  wood.groups = {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"wood", 1}};
  if (base && base->node_sound_wood_defaults) wood.sounds = base->node_sound_wood_defaults({});
  api.register_node(":default:wood", std::move(wood));

  api.players().register_on_respawnplayer([](PlayerPtr p) {
    p->set_pos(Vec3(0, 17, 0));
    return true;
  });
}

}  // namespace mirrowen
