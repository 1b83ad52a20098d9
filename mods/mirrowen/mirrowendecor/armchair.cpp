#include "engine/api/api.h"
#include "mods/mirrowen/mirrowen.h"

namespace mirrowen::decor {

void load_armchair(engine::Api&) {}

}  // namespace mirrowen::decor
