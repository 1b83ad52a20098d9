#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

void load_water(engine::Api&, Solvenna&) {}

}  // namespace solvenna
