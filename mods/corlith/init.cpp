// Start-up of the fire package: the base form pieces set again, the table, the embers form, the
// configuration file, then the scripts.
#include "engine/api/api.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/corlith/corlith.h"

namespace corlith {

bool read_config(engine::Api& api, const std::string& path) {
  bool missing = false;
  std::string error;
  auto file = engine::read_assignments(path, &missing, &error);
  if (!file) {
    api.report_load_error(missing ? path + ": the configuration file is missing" : error);
    return false;
  }
  for (const engine::ParseError& w : file->warnings) api.log().warning("corlith: " + w.text());
  FiniteTorches& flag = api.tables().create<FiniteTorches>("finite_torches");
  for (const engine::Assignment& a : file->assignments)
    if (a.table.empty() && a.name == "finite_torches") flag.value = a;  // the last one holds
  return true;
}

void load(engine::Api& api) {
  default_::Default& base = api.tables().find_or_create<default_::Default>("default");
  base.gui_bg = default_::kGuiBg;
  base.gui_bg_img = default_::kGuiBgImg;
  base.gui_slots = default_::kGuiSlots;
  Corlith& c = api.tables().create<Corlith>("corlith");
  // Built with the hotbar builder the base table holds now.
  auto hotbar = base.get_hotbar_bg ? base.get_hotbar_bg : default_::hotbar_bg;
  c.embers_formspec = std::string("size[8,6.75]") + base.gui_bg + base.gui_bg_img + base.gui_slots + base.gui_slots +
                      "background[5,5;1,1;corlith_campfire_inactive.png;true]" +
                      "list[current_name;fuel;2,1;1,1;]" + "list[current_player;main;0,2.85;8,1;]" +
                      "list[current_player;main;0,4.08;8,3;8]" + hotbar(0, 2.85);
  const engine::PackageInfo* self = api.current_package();
  std::string folder = self ? self->path : "mods/corlith";
  if (!read_config(api, folder + "/config.txt")) return;
  load_functions(api, c);
  load_actions(api, c);
  load_blocks(api, c);
  load_craftitems(api, c);
  load_recipes(api, c);
  load_tools(api, c);
}

}  // namespace corlith
