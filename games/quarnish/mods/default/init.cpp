// Start-up of the base package: the table `default`, its form pieces, then the other scripts.
#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "games/quarnish/mods/default/default.h"
#include "games/quarnish/mods/default/nodes.h"

namespace default_ {

// Creates the shared table `default`, fills in its form pieces, then passes it to one loader after
// another. The order carries data: the survival form reads the pieces and hotbar function set just
// before it, the block catalogue takes the sound functions and leaf callback from load_functions,
// and the furnace forms read the same pieces again.
std::string hotbar_bg(double x, double y) {
  std::string out;
  for (int i = 0; i < 8; ++i)
    out += "image[" + engine::fmt_num(x + i) + "," + engine::fmt_num(y) + ";1,1;gui_hb_bg.png]";
  return out;
}

void load(engine::Api& api) {
  Default& d = api.tables().create<Default>("default");  // afresh: whatever stood there is gone
  d.LIGHT_MAX = 14;
  d.gui_bg = kGuiBg;
  d.gui_bg_img = kGuiBgImg;
  d.gui_slots = kGuiSlots;
  d.get_hotbar_bg = hotbar_bg;
  d.gui_survival_form = std::string("size[8,8.5]") + d.gui_bg + d.gui_bg_img + d.gui_slots +
                        "list[current_player;main;0,4.25;8,1;]"
                        "list[current_player;main;0,5.5;8,3;8]"
                        "list[current_player;craft;1.75,0.5;3,3;]"
                        "list[current_player;craftpreview;5.75,1.5;1,1;]"
                        "image[4.75,1.5;1,1;gui_furnace_arrow_bg.png^[transformR270]" +
                        d.get_hotbar_bg(0, 4.25);

  load_functions(api, d);
  load_nodes(api, d);
  d.chest_formspec = chest_form(d);
  // Keeps a reference to the table and builds the form for the given position at each call, while
  // the plain chest's form is built once, here.
  d.get_locked_chest_formspec = [&d](engine::Pos pos) { return locked_chest_form(d, pos); };
  load_furnace(api, d);
  load_tools(api, d);
  load_craftitems(api, d);
  load_crafting(api, d);
  load_mapgen(api, d);
  load_player(api, d);
  load_trees(api, d);
  load_aliases(api, d);
  load_legacy(api, d);
}

}  // namespace default_
