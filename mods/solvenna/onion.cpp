// The wild onion crop.
#include "mods/solvenna/common.h"
#include "mods/solvenna/crops.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

void load_onion(Api& api, Solvenna&) {
  // The item for the crop itself and for the single drops. The larger drops spell the name out
  // again with a count, so a rename has to reach those strings too.
  const char* W = "solvenna:wild_onion_plant";
  register_crop(api, Crop{"onion", "solvenna:onion_", "solvenna_wild_onion_", "solvenna:wild_onion_", 5, false, 13, 50, 3,
                          {{{W, 0}},
                           {{W, 0}},
                           {{W, 0}, {"solvenna:wild_onion_plant 2", 3}},
                           {{W, 0}, {"solvenna:wild_onion_plant 3", 3}},
                           {{"solvenna:wild_onion_plant 2", 0}, {"solvenna:wild_onion_plant 3", 2}}},
                          W, "Wild Onion", "wild_onion.png", false, 2});
  // Runs to 5 like the crop row: each wild_onion_ number leads to the onion_ node with the same
  // number.
  for (int n = 1; n <= 5; ++n)
    api.register_alias("solvenna:wild_onion_" + std::to_string(n), "solvenna:onion_" + std::to_string(n));
  api.register_alias("solvenna:wild_onion_craftingitem", W);
  // Both spellings of 7 and 8 point straight at stages 4 and 5, not at another alias.
  api.register_alias("solvenna:onion_7", "solvenna:onion_4");
  api.register_alias("solvenna:wild_onion_7", "solvenna:onion_4");
  api.register_alias("solvenna:onion_8", "solvenna:onion_5");
  api.register_alias("solvenna:wild_onion_8", "solvenna:onion_5");
}

}  // namespace solvenna
