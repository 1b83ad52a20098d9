#pragma once
// The fixed rule tables of the earlier versions' trees and plants: a rule holds when its steps
// hold from left to right, a condition on the surface's values or a draw "then u < p" that is
// made only once every step before it held; the first rule that holds gives its action.
#include <array>
#include <limits>
#include <span>
#include <vector>

#include "engine/core/random.h"

namespace tlm {

// What a rule reads of a soil surface.
enum class In { temp, humidity, water, v13, v14, v15, v16, v2, thickness, y, count };  // y: of the node above
struct RuleInput {
  std::array<double, (size_t)In::count> v{};
};

// lo < value < hi, either end possibly included; or, with `chance`, a draw below p (with
// `whole`, a whole number from 1 to 100 at most p).
struct RuleStep {
  In in = In::temp;
  double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
  bool lo_incl = false, hi_incl = false;
  bool chance = false, whole = false;
  double p = 0;
};
struct Rule {
  std::vector<RuleStep> steps;
  int action = 0;
};

// The action of the first rule that holds, or -1.
int first_rule(std::span<const Rule> rules, const RuleInput& in, engine::Random& rng);

// The tables of version 2.minor. Trees: 0 apple or plain, 1 jungle, 2 2.0's ring pine, 3 pine,
// 4 fir, 5 banana, 6 cherry blossom, 7 birch. Plants: 0 papyrus, 1 grass, 2 jungle grass, 3 dry
// plants, 4 2.1's dry plants, 5 arrow arum, 6 hibiscus, 7 calla lily, 8 jungle plants, 9 orchid,
// 10 flowers, 11 mushrooms.
std::span<const Rule> tree_rules(int minor);
std::span<const Rule> plant_rules(int minor);

}  // namespace tlm
