// The valley's own blocks, which exist in every world whatever version it recorded.
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

void load_nodes(engine::Api&, Tlm& t) { t.waterflow = t.define("waterflow", 3); }

}  // namespace tlm
