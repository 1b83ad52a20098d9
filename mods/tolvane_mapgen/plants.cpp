// The plant registry and the plant table of the current version.
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

void load_plants(engine::Api&, Tlm& t) {
  // The tree script defined leaves_colors first; this finds what it recorded.
  t.params.leaves_colors = t.define("leaves_colors", true);
  t.params.plants = t.define("plants", true);
  t.params.trees = t.define("trees", true);
}

}  // namespace tlm
