// The furniture folder's recipe script: its recipes are not specified, so it adds none.
#include "engine/api/api.h"
#include "mods/mirrowen/mirrowen.h"

namespace mirrowen::decor {

void load_crafts(engine::Api&) {}

}  // namespace mirrowen::decor
