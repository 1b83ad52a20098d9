// The strawberry crop.
#include "mods/solvenna/common.h"
#include "mods/solvenna/crops.h"
#include "mods/solvenna/solvenna.h"

namespace solvenna {

using namespace engine;

void load_strawberry(Api& api, Solvenna&) {
  const char* B = "solvenna:strawberry";
  // Crop is filled by position, so the values must keep the order of its fields. Of the eight
  // inner lists the first five are empty, and the last one names no single strawberry, only stacks
  // of 2 and 3.
  register_crop(api, Crop{"strawberry", "solvenna:strawberry_", "strawberry_", "solvenna:strawberry_", 8, true, 13, 50, 3,
                          {{},
                           {},
                           {},
                           {},
                           {},
                           {{B, 2}, {"solvenna:strawberry 2", 3}},
                           {{B, 0}, {"solvenna:strawberry 2", 3}},
                           {{"solvenna:strawberry 2", 0}, {"solvenna:strawberry 3", 3}}},
                          B, "Strawberry", "strawberry.png", true, 1});
  api.register_alias("solvenna:strawberry_bush", "solvenna:strawberry_7");
  // This name resolves to the strawberry item itself, so both names stand for one item.
  api.register_alias("solvenna:seed_strawberry", B);
}

}  // namespace solvenna
