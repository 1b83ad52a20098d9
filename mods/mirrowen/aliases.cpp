#include "engine/api/api.h"
#include "mods/mirrowen/mirrowen.h"

namespace mirrowen {

void load_aliases(engine::Api&) {}

}  // namespace mirrowen
