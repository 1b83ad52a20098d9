#include "app/catalogue.h"

#include "games/quarnish/mods/beds/beds.h"
#include "games/quarnish/mods/bucket/bucket.h"
#include "games/quarnish/mods/default/default.h"
#include "games/quarnish/mods/doors/doors.h"
#include "games/quarnish/mods/flowers/flowers.h"
#include "games/quarnish/mods/stairs/stairs.h"
#include "games/quarnish/mods/vessels/vessels.h"
#include "games/quarnish/mods/wool/wool.h"
#include "games/quarnish/mods/bones/bones.h"
#include "mods/crafting/crafting.h"
#include "mods/creative/creative.h"
#include "mods/haskeld/mods/creative_inventory/creative_inventory.h"
#include "mods/haskeld/mods/playermodel/playermodel.h"
#include "mods/haskeld/mods/simplehand/simplehand.h"
#include "mods/pennrick/pennrick.h"
#include "mods/tarvick/armor.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace app {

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
      {"tolvane_mapgen", "mods/tolvane_mapgen", tlm::load},
      {"bones", "games/quarnish/mods/bones", bones::load},
      {"playermodel", "mods/haskeld/mods/playermodel", playermodel::load},
      {"simplehand", "mods/haskeld/mods/simplehand", simplehand::load},
      {"pennrick", "mods/pennrick", pennrick::load},
      {"creative", "mods/creative", creative::load},
      {"tarvick", "mods/tarvick", tarvick::load},
      {"crafting", "mods/crafting", crafting::load},
      {"creative_inventory", "mods/haskeld/mods/creative_inventory", creative_inventory::load},
  };
  return entries;
}

std::vector<std::string> default_packages() {
  return {"default", "stairs", "flowers", "doors", "bucket", "beds", "vessels", "wool", "tolvane_mapgen"};
}

}  // namespace app
