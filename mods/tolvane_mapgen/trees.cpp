// Tree growers and builders of the current version.
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

void load_trees(engine::Api&, Tlm& t) { t.params.leaves_colors = t.define("leaves_colors", true); }

}  // namespace tlm
