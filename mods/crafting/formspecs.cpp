// The base table's furnace and chest form entries (9 columns), and the widening of base chests.
#include <algorithm>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/crafting/crafting.h"

namespace crafting {

using namespace engine;

namespace {

// The first list starts at index 9 and shows slots 9 to 35 in three rows; the second starts at 0
// and shows slots 0 to 8 below them.
const std::string kPlayerRows = "list[current_player;main;0,4.5;9,3;9]list[current_player;main;0,7.74;9,1;]";

std::string furnace_form(const std::string& fire) {
  return "size[9,8.75]background[-0.19,-0.25;9.41,9.49;crafting_formspec_bg.png^crafting_inventory_furnace.png]" +
         std::string(kColours) + kPlayerRows +
         "list[current_name;src;2,0.5;1,1;]image[2,1.5;1,1;" + fire + "]list[current_name;fuel;2,2.5;1,1;]"
         "list[current_name;dst;5,1.5;1,1;]";
}

// The location is spliced in as the inventory the form reads, so one layout serves both
// "current_name" and an explicit "nodemeta:x,y,z". The 9 by 4 grid covers 36 slots.
std::string chest_form(const std::string& location) {
  return "size[9,9.75]background[-0.19,-0.25;9.41,10.48;crafting_inventory_chest.png]" + std::string(kColours) +
         "list[" + location + ";main;0,0.3;9,4;]list[current_player;main;0,5.5;9,3;9]"
         "list[current_player;main;0,8.74;9,1;]";
}

}  // namespace

// The stored version makes repeated calls harmless: a chest already at kChestVersion returns
// before its list is touched, whatever size the list has.
void widen_chest(Api& api, Pos pos) {
  NodeMeta* meta = api.map().get_meta(pos);
  if (!meta || meta->get_int("chest_inv_ver") >= kChestVersion) return;
  meta->inventory().set_size("main", kChestSlots);
  meta->set_int("chest_inv_ver", kChestVersion);
}

void load_formspecs(Api& api) {
  default_::Default* d = api.tables().find<default_::Default>("default");
  if (!d) return;
  Api* a = &api;
  d->furnace_inactive_formspec = furnace_form("crafting_furnace_fire_bg.png");
  // The percentage is inverted for the overlay: 30 gives lowpart:70, and 130 is clamped to 100 and
  // gives lowpart:0. Building the text also resizes the furnace's "dst" list.
  d->get_furnace_active_formspec = [a](Pos pos, int percent) {
    std::string form = furnace_form("crafting_furnace_fire_bg.png^[lowpart:" +
                                    fmt_num(100 - std::clamp(percent, 0, 100)) + ":default_furnace_fire_fg.png");
    // One output slot is shown; stacks in further slots keep theirs until they are taken.
    if (NodeMeta* meta = a->map().get_meta(pos); meta && meta->inventory().has_list("dst")) {
      Inventory& inv = meta->inventory();
      int keep = 1;
      // Ends with the last occupied index plus one, or 1 when the list is empty. A lone stack at
      // index 2 gives 3, so empty slots before it stay too.
      for (int i = 0; i < inv.get_size("dst"); ++i)
        if (!inv.get_stack("dst", i).empty()) keep = i + 1;
      inv.set_size("dst", keep);
    }
    return form;
  };
  d->chest_formspec = chest_form("current_name");
  // The widening ABM below names the plain chest alone, so a locked chest is widened here, when
  // its form is asked for.
  d->get_locked_chest_formspec = [a](Pos pos) {
    widen_chest(*a, pos);
    return chest_form("nodemeta:" + fmt_num(pos.x) + "," + fmt_num(pos.y) + "," + fmt_num(pos.z));
  };
  // Runs on plain chests at a one second interval; after the first pass the version check in
  // widen_chest ends the call early.
  AbmDef widen;
  widen.label = "chest widening";
  widen.nodenames = {"default:chest"};
  widen.interval = 1;
  widen.chance = 1;
  widen.action = [a](Pos pos, Node, int, int) { widen_chest(*a, pos); };
  api.world().register_abm(std::move(widen));
}

}  // namespace crafting
