#include "app/catalogue.h"

#include "games/quarnish/mods/beds/beds.h"
#include "games/quarnish/mods/bucket/bucket.h"
#include "games/quarnish/mods/default/default.h"
#include "games/quarnish/mods/doors/doors.h"
#include "games/quarnish/mods/dye/dye.h"
#include "games/quarnish/mods/farming/farming.h"
#include "games/quarnish/mods/flowers/flowers.h"
#include "games/quarnish/mods/stairs/stairs.h"
#include "games/quarnish/mods/vessels/vessels.h"
#include "games/quarnish/mods/wool/wool.h"
#include "mods/solvenna/solvenna.h"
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
      {"farming", "games/quarnish/mods/farming", farming::load},
      {"dye", "games/quarnish/mods/dye", dye::load},
      {"solvenna", "mods/solvenna", solvenna::load},
  };
  return entries;
}

std::vector<std::string> default_packages() {
  return {"default", "stairs", "flowers", "doors", "bucket", "beds", "vessels", "wool", "tolvane_mapgen"};
}

}  // namespace app
