// Start-up of the linking-book set: doors, the table `haskeld` with its sound sets, linking
// books, then the set's blocks.
#include "engine/api/api.h"
#include "mods/haskeld/haskeld.h"

namespace haskeld {

void load(engine::Api& api) {
  load_doors(api);
  Haskeld& h = api.tables().create<Haskeld>("haskeld");
  load_sound_sets(api, h);
  api.tables().create<Sounds>("SOUNDS");
  load_books(api);
  load_blocks(api);
}

}  // namespace haskeld
