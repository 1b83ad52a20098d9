// Two nightstands with a 16-slot drawer list that any player may use; dug only when empty;
// every move, put and take is logged.
#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/entities/object.h"
#include "engine/map/nodemeta.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/mirrowen/mirrowen.h"

namespace mirrowen::decor {

using namespace engine;

// Scans left to right and takes the arguments in order. "%s at %s" with {"ann", "(1,2,3)"} gives
// "ann at (1,2,3)", while with {"ann"} alone it gives "ann at %s". A lone "%" at the end is
// copied, because the bounds check comes before the look at the next character.
std::string fill_placeholders(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size() + 32);
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < args.size()) {
      out += args[next++];  // inserted text is never read again as a format
      // Steps over the "s" of the placeholder, which would otherwise be copied after the argument.
      ++i;
    } else {
      out.push_back(format[i]);
    }
  }
  return out;
}

void load_nightstand(Api& api) {
  Translator S = translator_for(api, "mirrowen");
  const default_::Default* base = api.tables().find<default_::Default>("default");
  // The callbacks below run long after this function has returned, so they hold this pointer by
  // value; the Api must outlive the registered nodes.
  Api* a = &api;
  for (auto [n, description, wood] : {std::tuple{1, "Oak Nightstand with Two Drawers", "oak"},
                                      std::tuple{2, "Mahogany Nightstand with Two Drawers", "mahogany"}}) {
    std::string t = std::string("bellamoor_nightstand_") + wood;
    NodeDef d;
    d.description = S(description);
    d.tiles = {t + "_top.png", t + "_bottom.png", t + "_right.png", t + "_left.png", t + "_back.png",
               t + "_2_drawer_front.png"};
    d.drawtype = DrawType::nodebox;
    // The body's front is at z = -30/64, and the two drawer fronts reach from -29/64 to -32/64:
    // they stand out by 2/64 up to the node's edge and sink 1/64 into the body, which leaves no
    // gap.
    d.node_box = NodeBox::fixed_box({{-8.0 / 16, -8.0 / 16, -30.0 / 64, 8.0 / 16, 8.0 / 16, 8.0 / 16},
                                     {-7.0 / 16, 1.0 / 16, -32.0 / 64, 7.0 / 16, 7.0 / 16, -29.0 / 64},
                                     {-7.0 / 16, -7.0 / 16, -32.0 / 64, 7.0 / 16, -1.0 / 16, -29.0 / 64}});
    d.selection_box = NodeBox::fixed_box({{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}});
    d.paramtype = ParamType::light;
    d.paramtype2 = ParamType2::facedir;
    d.groups = {{"snappy", 3}};
    if (base && base->node_sound_wood_defaults) d.sounds = base->node_sound_wood_defaults({});
    std::string infotext = S("Two-drawer Nightstand");
    // The text is translated once at load and written into each nightstand's metadata when it is
    // placed, so a nightstand already standing keeps the text it was given.
    d.on_construct = [a, infotext](Pos p) {
      NodeMeta* m = a->map().get_meta(p);
      if (!m) return;
      // The drawer list is drawn as 8 by 2 cells, which matches the 16 slots set below; change
      // both together, or some slots will have no cell.
      m->set_string("formspec", "size[8,7]list[context;main;0,0;8,2;]list[current_player;main;0,3;8,4;]");
      m->set_string("infotext", infotext);
      m->inventory().set_size("main", 16);
    };
    // A nightstand without metadata has nothing to lose and may be dug; otherwise the "main" list
    // must be empty.
    d.can_dig = [a](Pos p, ObjectPtr) {
      const NodeMeta* m = a->map().find_meta(p);
      return !m || m->inventory().is_empty("main");
    };
    // S is a local variable, so it is captured by copy, and each of the three callbacks in turn
    // copies this lambda. The format is translated at every event, and the player's name and the
    // position are filled in afterwards.
    auto log_line = [a, S](const char* format, const ObjectPtr& player, Pos p) {
      a->log().action(fill_placeholders(S(format), {player_name_of(player), pos_to_string(p)}));
    };
    d.on_metadata_inventory_move = [log_line](Pos p, const std::string&, int, const std::string&, int, int,
                                              ObjectPtr player) {
      log_line("%s moves stuff in nightstand at %s", player, p);
    };
    d.on_metadata_inventory_put = [log_line](Pos p, const std::string&, int, const ItemStack&, ObjectPtr player) {
      log_line("%s moves stuff to nightstand at %s", player, p);
    };
    d.on_metadata_inventory_take = [log_line](Pos p, const std::string&, int, const ItemStack&, ObjectPtr player) {
      log_line("%s takes stuff from nightstand at %s", player, p);
    };
    api.register_node("mirrowen:nightstand_" + std::to_string(n), std::move(d));
  }
  // The older names go through the "mirrowendecor:" aliases registered two lines further down, so
  // those must stay for as long as these do.
  api.register_alias("bellamoor:nightstand_oak_two_drawers", "mirrowendecor:nightstand_1");
  api.register_alias("bellamoor:nightstand_mahogany_two_drawerst", "mirrowendecor:nightstand_2");
  api.register_alias("mirrowendecor:nightstand_1", "mirrowen:nightstand_1");
  api.register_alias("mirrowendecor:nightstand_2", "mirrowen:nightstand_2");
}

}  // namespace mirrowen::decor
