#pragma once
// Trees in tests: a loaded stretch of map with a dirt floor, and a random source whose draws a
// test can foresee.
#include "engine/api/api.h"
#include "engine/core/random.h"
#include "engine/map/map.h"
#include "engine/mapgen/light.h"

namespace valley_test {

// Map blocks from (-2, -1, -2) to (1, 1, 1): nodes -32..31 across, -16..31 up; dirt at y = 0
// for |x|, |z| <= 30, air elsewhere, lit.
inline void load_floor(engine::Api& api) {
  engine::Map& map = api.map();
  for (int bz = -2; bz <= 1; ++bz)
    for (int by = -1; by <= 1; ++by)
      for (int bx = -2; bx <= 1; ++bx) map.create_block({bx, by, bz});
  engine::Node dirt(*api.registry().content_id("default:dirt"));
  for (int z = -30; z <= 30; ++z)
    for (int x = -30; x <= 30; ++x) map.set_node_raw({x, 0, z}, dirt);
  engine::update_light_in_box(map, api.registry(), {-32, -16, -32}, {31, 31, 31});
}

// The first real is `first`, every later one `rest`; whole numbers are the low end of their range
// (so a periodic action with a chance always runs).
class FixedDraws : public engine::Random {
 public:
  explicit FixedDraws(double first = 0.5, double rest = 0.5) : first_(first), rest_(rest) {}
  double real() override {
    ++reals;
    return reals == 1 ? first_ : rest_;
  }
  int64_t integer(int64_t a, int64_t) override { return a; }
  int reals = 0;

 private:
  double first_, rest_;
};

}  // namespace valley_test
