// Entry of the bed package: the table `beds`, the sleeping logic, then the beds.
#include "engine/api/api.h"
#include "games/quarnish/mods/beds/beds.h"

namespace beds {

void load(engine::Api& api) {
  Beds& b = api.tables().create<Beds>("beds");
  b.register_bed = [&api](const std::string& name, const BedDef& def) { register_bed(api, name, def); };
  load_sleeping(api, b);
  load_beds(api, b);
}

}  // namespace beds
