/*
 * Holds a fixed table that ties each package name to its folder and its load function, so that
 * packages compiled into the program can be picked by name at run time. open_session passes the
 * table to prepare_load, together with the names the world enables, and then to load_packages with
 * the resulting plan. The short list of default names goes to WorldFolder::open instead, before
 * any plan is made.
 */
#include "app/catalogue.h"

#include "games/quarnish/mods/beasts/beasts.h"
#include "games/quarnish/mods/beds/beds.h"
#include "games/quarnish/mods/bones/bones.h"
#include "games/quarnish/mods/bucket/bucket.h"
#include "games/quarnish/mods/default/default.h"
#include "games/quarnish/mods/doors/doors.h"
#include "games/quarnish/mods/dye/dye.h"
#include "games/quarnish/mods/farming/farming.h"
#include "games/quarnish/mods/flowers/flowers.h"
#include "games/quarnish/mods/stairs/stairs.h"
#include "games/quarnish/mods/thirsty/thirsty.h"
#include "games/quarnish/mods/vessels/vessels.h"
#include "games/quarnish/mods/wool/wool.h"
#include "mods/corlith/corlith.h"
#include "mods/crafting/crafting.h"
#include "mods/creative/creative.h"
#include "mods/haskeld/haskeld.h"
#include "mods/haskeld/mods/creative_inventory/creative_inventory.h"
#include "mods/haskeld/mods/haskeld_mapgen/haskeld_mapgen.h"
#include "mods/haskeld/mods/playermodel/playermodel.h"
#include "mods/haskeld/mods/simplehand/simplehand.h"
#include "mods/haskeld/mods/staircase/staircase.h"
#include "mods/mirrowen/mirrowen.h"
#include "mods/pennrick/pennrick.h"
#include "mods/rusketh/rusketh.h"
#include "mods/solvenna/solvenna.h"
#include "mods/survival-master/survival.h"
#include "mods/tarvick/armor.h"
#include "mods/tolvane_mapgen/tlm.h"
#include "mods/wendlow/wendlow.h"

namespace app {

// Adding a package takes a header above and a row here. The three columns need not match:
// "survival" lives in mods/survival-master, "tolvane_mapgen" loads through tlm::load, and
// "default" through default_::load because `default` is a C++ keyword. The folders carry no root;
// open_session gives prepare_load the project root beside this table. Where a comment between the
// rows gives a reason for its place, keep that order when moving rows.
const std::vector<engine::CatalogueEntry>& catalogue() {
  // Game packages first, then the content packages; within each, dependencies decide.
  static const std::vector<engine::CatalogueEntry> entries = {
      {"default", "games/quarnish/mods/default", default_::load},
      {"stairs", "games/quarnish/mods/stairs", stairs::load},
      {"flowers", "games/quarnish/mods/flowers", flowers::load},
      {"doors", "games/quarnish/mods/doors", doors::load},
      {"bucket", "games/quarnish/mods/bucket", bucket::load},
      {"beds", "games/quarnish/mods/beds", beds::load},
      {"vessels", "games/quarnish/mods/vessels", vessels::load},
      {"wool", "games/quarnish/mods/wool", wool::load},
      {"farming", "games/quarnish/mods/farming", farming::load},
      {"dye", "games/quarnish/mods/dye", dye::load},
      {"thirsty", "games/quarnish/mods/thirsty", thirsty::load},
      {"beasts", "games/quarnish/mods/beasts", beasts::load},
      {"bones", "games/quarnish/mods/bones", bones::load},
      {"tolvane_mapgen", "mods/tolvane_mapgen", tlm::load},
      {"rusketh", "mods/rusketh", rusketh::load},
      // After the stairs package (also an optional dependency): its stairs:* names replace that package's.
      {"mirrowen", "mods/mirrowen", mirrowen::load},
      {"haskeld", "mods/haskeld", haskeld::load},
      {"staircase", "mods/haskeld/mods/staircase", staircase::load},
      // After the base package: its generator aliases replace the base ones.
      {"haskeld_mapgen", "mods/haskeld/mods/haskeld_mapgen", haskeld_mapgen::load},
      {"corlith", "mods/corlith", corlith::load},
      {"survival", "mods/survival-master", survival::load},
      {"wendlow", "mods/wendlow", wendlow::load},
      {"solvenna", "mods/solvenna", solvenna::load},
      {"playermodel", "mods/haskeld/mods/playermodel", playermodel::load},
      {"simplehand", "mods/haskeld/mods/simplehand", simplehand::load},
      {"pennrick", "mods/pennrick", pennrick::load},
      {"creative", "mods/creative", creative::load},
      {"tarvick", "mods/tarvick", tarvick::load},
      {"crafting", "mods/crafting", crafting::load},
      {"creative_inventory", "mods/haskeld/mods/creative_inventory", creative_inventory::load},
  };
  // The table is built on the first call and lives until the program ends, so the reference stays
  // valid and repeated calls give the same object.
  return entries;
}

// Spelled exactly as in the first column of catalogue(), where each of these names has a row.
// Being listed there does not put a package here: farming and dye, for example, have to be asked
// for. The vector is a fresh copy on each call.
std::vector<std::string> default_packages() {
  return {"default", "stairs", "flowers", "doors", "bucket", "beds", "vessels", "wool", "tolvane_mapgen"};
}

}  // namespace app
