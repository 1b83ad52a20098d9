#include "mods/solvenna/common.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

void load_flowers(engine::Api&, Solvenna&) {}

}  // namespace solvenna
