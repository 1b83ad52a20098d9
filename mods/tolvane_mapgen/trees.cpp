// The trees of the current version: the leaf colour setting, the growers and the sapling
// actions (the builders are in builders.cpp).
#include "mods/tolvane_mapgen/trees.h"

namespace tlm {

void load_trees(engine::Api& api, Tlm& t) {
  t.params.leaves_colors = t.define("leaves_colors", true);
  install_growers(api, t);
  register_saplings(api, t);
}

}  // namespace tlm
