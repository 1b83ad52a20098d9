// The furnace blocks with their form entries. Smelting itself is not run here yet: the blocks
// keep their three lists and forms so that recipes, screens and stored worlds can name them.
#include <algorithm>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "games/quarnish/mods/default/nodes.h"

namespace default_ {

using namespace engine;

namespace {

// `pieces` are the three form pieces, `hotbar` the hotbar backgrounds at (0, 4.25).
std::string furnace_form(const std::string& pieces, const std::string& hotbar, const std::string& fire,
                         const std::string& arrow) {
  return "size[8,8.5]" + pieces +
         "list[current_name;src;2.75,0.5;1,1;]list[current_name;fuel;2.75,2.5;1,1;]"
         "image[2.75,1.5;1,1;" + fire + "]image[3.75,1.5;1,1;" + arrow + "]"
         "list[current_name;dst;4.75,0.96;2,2;]"
         "list[current_player;main;0,4.25;8,1;]list[current_player;main;0,5.5;8,3;8]" +
         hotbar;
}

void furnace(NodeDef& def, Api& api, Default&) {
  facing_simple(def);
  Api* a = &api;
  // The form entry is read when the furnace is built, so a screen package's replacement holds.
  def.on_construct = meta_constructor(api, [a](NodeMeta& meta) {
    if (const Default* d = a->tables().find<Default>("default")) meta.set_string("formspec", d->furnace_inactive_formspec);
    meta.set_string("infotext", "Furnace");
    meta.inventory().set_size("fuel", 1);
    meta.inventory().set_size("src", 1);
    meta.inventory().set_size("dst", 4);
  });
  def.can_dig = [a](Pos pos, ObjectPtr) {
    const NodeMeta* meta = a->map().find_meta(pos);
    if (!meta) return true;
    const Inventory& inv = meta->inventory();
    return inv.is_empty("fuel") && inv.is_empty("src") && inv.is_empty("dst");
  };
}

void furnace_active(NodeDef& def, Api& api, Default& d) {
  furnace(def, api, d);
  def.light_source = 8;
  def.paramtype = ParamType::light;
}

}  // namespace

void load_furnace(Api& api, Default& d) {
  std::string pieces = d.gui_bg + d.gui_bg_img + d.gui_slots, hotbar = d.get_hotbar_bg(0, 4.25);
  d.furnace_inactive_formspec =
      furnace_form(pieces, hotbar, "default_furnace_fire_bg.png", "gui_furnace_arrow_bg.png^[transformR270");
  d.get_furnace_active_formspec = [pieces, hotbar](Pos, int percent) {
    return furnace_form(pieces, hotbar,
                        "default_furnace_fire_bg.png^[lowpart:" + fmt_num(std::clamp(percent, 0, 100)) +
                            ":default_furnace_fire_fg.png",
                        "gui_furnace_arrow_bg.png^[transformR270");
  };
  const char* sides[] = {"default_furnace_top.png", "default_furnace_bottom.png", "default_furnace_side.png",
                         "default_furnace_side.png", "default_furnace_side.png"};
  std::vector<Tile> idle(std::begin(sides), std::end(sides)), lit = idle;
  idle.emplace_back("default_furnace_front.png");
  lit.emplace_back("default_furnace_front_active.png");
  const Row rows[] = {
      {"default:furnace", "Furnace", idle, {{"cracky", 2}}, nullptr, Sound::stone, {}, Ground::no, Shape::cube, 0,
       furnace},
      {"default:furnace_active", "Furnace", lit, {{"cracky", 2}, {"not_in_creative_inventory", 1}}, "default:furnace",
       Sound::stone, {}, Ground::no, Shape::cube, 0, furnace_active},
  };
  register_rows(api, d, rows);
}

}  // namespace default_
