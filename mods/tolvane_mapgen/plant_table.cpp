// The plant table of the current version: the eighteen ground plants and nine trees placed on new
// chunks, each with the climate and soil under which it grows, registered in this order (which
// settles ties of priority).
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/random.h"
#include "mods/tolvane_mapgen/trees.h"

namespace tlm {

namespace {

// What a check reads: fields of the conditions record, and the height of the node above the soil.
enum class Field { temp, humidity, water, thickness, rivers, clay, silt, sand, beaches, y };

// One condition: lo < value < hi, either end possibly included or open (infinite).
struct Cond {
  Field field;
  // Both sides start out infinite, so a helper that sets one bound leaves the other open to every
  // finite value.
  double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
  bool lo_incl = false, hi_incl = false;
};
// The helpers fill Cond by position, so the order of its members is part of their meaning: here v
// lands in lo, while hi and both flags keep their defaults.
Cond gt(Field f, double v) { return {f, v}; }
Cond ge(Field f, double v) { return {f, v, std::numeric_limits<double>::infinity(), true}; }
Cond lt(Field f, double v) { return {f, -std::numeric_limits<double>::infinity(), v}; }
Cond le(Field f, double v) { return {f, -std::numeric_limits<double>::infinity(), v, false, true}; }
Cond between(Field f, double lo, double hi) { return {f, lo, hi}; }          // lo < value < hi
// The closed lower and open upper end let ranges meet without overlapping: with 0.65 and 1.5, a
// value of exactly 0.65 passes and exactly 1.5 does not.
Cond from_below(Field f, double lo, double hi) { return {f, lo, hi, true}; }  // lo <= value < hi

double value(Field f, const Conditions& c, engine::Pos p) {
  switch (f) {
    case Field::temp: return c.temp;
    case Field::humidity: return c.humidity;
    case Field::water: return c.water;
    case Field::thickness: return c.thickness;
    // This is a distance that never falls below 0, so an upper bound such as lt(F::rivers, 0.03)
    // keeps a plant close to a river.
    case Field::rivers: return c[Noise::rivers];
    case Field::clay: return c[Noise::clay];
    case Field::silt: return c[Noise::silt];
    case Field::sand: return c[Noise::sand];
    case Field::beaches: return c[Noise::beaches];
    // This is the height of the plant's lowest node, not of the soil: gt(F::y, 3) first accepts a
    // plant at 4, standing on soil at 3.
    case Field::y: return p.y;
  }
  return 0;
}

// All conditions hold; a value that is not a number holds none.
bool holds(const std::vector<Cond>& conds, const Conditions& c, engine::Pos p) {
  for (const Cond& k : conds) {
    double v = value(k.field, c, p);
    // The comparisons are written as passing tests and then negated, because every comparison with
    // a NaN is false. Testing for v below lo or above hi instead would let a NaN through.
    if (!(k.lo_incl ? v >= k.lo : v > k.lo) || !(k.hi_incl ? v <= k.hi : v < k.hi)) return false;
  }
  // An empty list also ends here, so a row without conditions would accept every surface.
  return true;
}

using F = Field;

// The three conditions that the flower rows share.
std::vector<Cond> flower(std::vector<Cond> more) {
  // The shared conditions are joined with the row's own by a logical and, so a row can only narrow
  // them. The rose, for example, needs silt of at least -0.1 as well as its own temperature
  // between 1.2 and 1.8.
  std::vector<Cond> c{ge(F::silt, -0.1), from_below(F::sand, -0.6, 0.4), lt(F::clay, 0.82)};
  c.insert(c.end(), more.begin(), more.end());
  return c;
}

// Rows are brace-initialized by position, so reordering these members would silently swap cover,
// density and priority, which have the same type.
struct GroundPlant {
  PlantNodes nodes;
  double cover, density, priority;
  std::vector<Cond> check;
};

std::vector<GroundPlant> ground_plants() {
  using P = PlantNodes;
  // Row order matters only between equal whole priorities. The mangrove fern and the tulip both
  // have 50; registered 8th and 16th they become 50.125 and 50.0625, so the fern is asked first.
  // For the papyrus, a draw of 0.01 plants it, 0.02 ends the choice with nothing placed, and 0.5
  // is rescaled to about 0.485 for the next accepting record.
  return {
      {P::list({"default:papyrus"}, 4), 0.030, 0.014, 75,
       {between(F::temp, 1, 1.8), gt(F::water, 0.7), gt(F::humidity, 3), gt(F::clay, -0.4)}},
      {P::one("tolvane_mapgen:arrow_arum"), 0.40, 0.32, 68,
       {gt(F::humidity, 1), lt(F::rivers, 0.01), gt(F::clay, 0.1), lt(F::sand, 0.25), gt(F::y, 3)}},
      {P::one("tolvane_mapgen:hibiscus"), 0.012, 0.007, 65,
       {between(F::temp, 1, 1.6), lt(F::rivers, 0.05), between(F::y, 3, 60)}},
      {P::one("tolvane_mapgen:calla_lily"), 0.32, 0.06, 63,
       {gt(F::temp, 1.2), lt(F::rivers, 0.02), lt(F::clay, 1), lt(F::silt, 0.1), lt(F::sand, 0.75), gt(F::y, 3)}},
      {P::list({"default:grass_1", "default:grass_2", "default:grass_3", "default:grass_4", "default:grass_5"}),
       0.60, 0.24, 59,
       {lt(F::sand, 0.65), from_below(F::temp, 0.65, 1.5), lt(F::humidity, 2.6), lt(F::beaches, 1.5), lt(F::clay, 0.8)}},
      {P::list({"default:junglegrass"}), 0.65, 0.40, 60,
       {gt(F::sand, -0.6), ge(F::temp, 1.8), gt(F::humidity, 2.2), gt(F::beaches, 1.8)}},
      {P::list({"tolvane_mapgen:bird_of_paradise"}), 0.001, 0.0003, 52,
       {gt(F::sand, 0), ge(F::temp, 2), gt(F::humidity, 2.1), gt(F::beaches, 1.8)}},
      {P::list({"tolvane_mapgen:mangrove_fern"}), 0.1, 0.05, 50,
       {lt(F::rivers, 0.03), ge(F::temp, 1.7), gt(F::humidity, 1.5), lt(F::y, 6)}},
      {P::list({"tolvane_mapgen:orchid"}), 0.02, 0.005, 45,
       {lt(F::sand, 0.7), ge(F::temp, 1.9), gt(F::humidity, 2), gt(F::beaches, 2)}},
      {P::list({"default:cactus"}, 4), 0.3, 0.008, 10,
       {gt(F::sand, 0.65), lt(F::humidity, 0.5), gt(F::beaches, 0), gt(F::temp, 1.6)}},
      {P::list({"default:dry_shrub"}), 0.064, 0.064, 54, {gt(F::sand, 0.65), lt(F::humidity, 0.5)}},
      {P::list({"flowers:rose"}), 0.015, 0.012, 47, flower({between(F::temp, 1.2, 1.8), lt(F::humidity, 1.7)})},
      {P::list({"tolvane_mapgen:gerbera"}), 0.010, 0.008, 44,
       flower({between(F::temp, 1.1, 1.8), lt(F::humidity, 1.7)})},
      {P::list({"flowers:geranium"}), 0.040, 0.015, 48,
       flower({between(F::temp, 0.98, 1.8), lt(F::humidity, 1.7), le(F::thickness, 1.3)})},
      {P::list({"flowers:viola"}), 0.015, 0.012, 29,
       flower({between(F::temp, 0.98, 1.8), lt(F::humidity, 1.7), lt(F::beaches, 1.6)})},
      {P::list({"flowers:tulip"}), 0.020, 0.003, 50, flower({between(F::temp, 1.3, 1.8), lt(F::humidity, 1.5)})},
      {P::list({"flowers:dandelion_white", "flowers:dandelion_yellow"}), 0.010, 0.006, 43,
       flower({between(F::temp, 0.98, 1.8), lt(F::humidity, 1.7)})},
      {P::list({"flowers:mushroom_fertile_red", "flowers:mushroom_fertile_brown"}), 0.006, 0.006, 61,
       {between(F::temp, 1.2, 1.6), gt(F::humidity, 0.5), lt(F::clay, 0.5), lt(F::silt, 0.5), lt(F::sand, 0.5)}},
  };
}

struct Tree {
  TreeKind kind;
  const char* trunk;
  std::vector<std::string> leaves;
  const char* extra_role;  // "fruit", "roots" or null
  const char* extra;
  // Cover and density are shares of the nodes that reach the record, not of all nodes. Where
  // jungle and banana trees both accept and no record between them does, jungle takes half the
  // draws, so the banana's 0.005 comes to 0.0025 of those nodes. Density must not exceed cover,
  // since draws at or above cover have already moved on.
  double cover, density, priority;
  std::vector<Cond> check;
  double height0, height_u, radius0, radius_u;  // floor(height0 + height_u u), radius0 + radius_u u
};

std::vector<Tree> trees() {
  using K = TreeKind;
  return {
      {K::pine, "default:pinetree", {"default:pine_needles"}, nullptr, nullptr, 0.4, 0.015, 80,
       {lt(F::silt, 0), from_below(F::temp, 0.90, 1.5), lt(F::humidity, 1), lt(F::sand, 0.8), between(F::clay, -0.2, 0.2)},
       9, 6, 4, 2},
      {K::jungle, "default:jungletree", {"default:jungleleaves"}, nullptr, nullptr, 0.5, 0.06, 73,
       {lt(F::sand, 0.7), ge(F::temp, 1.9), gt(F::humidity, 2), gt(F::beaches, 2)}, 8, 4, 5, 3},
      {K::mangrove, "tolvane_mapgen:mangrove_tree", {"tolvane_mapgen:mangrove_leaves"}, "roots",
       "tolvane_mapgen:mangrove_roots", 0.3, 0.2, 72,
       {lt(F::rivers, 0.03), ge(F::temp, 1.7), gt(F::humidity, 1.5), lt(F::y, 5)}, 3, 1.5, 2, 1.5},
      {K::apple, "default:tree",
       {"default:leaves", "tolvane_mapgen:leaves2", "tolvane_mapgen:leaves3", "tolvane_mapgen:leaves4",
        "tolvane_mapgen:leaves5"},
       "fruit", "default:apple", 0.3, 0.05, 66,
       {lt(F::sand, 0.6), from_below(F::temp, 0.85, 2.3), lt(F::humidity, 3), lt(F::beaches, 2), gt(F::silt, -0.5),
        lt(F::clay, 0.8), gt(F::y, 2)},
       4, 2.5, 3, 1},
      {K::banana, "tolvane_mapgen:banana_tree", {"tolvane_mapgen:banana_leaves"}, "fruit", "tolvane_mapgen:banana",
       0.18, 0.005, 70, {gt(F::sand, -0.6), ge(F::temp, 1.8), gt(F::humidity, 2.2), gt(F::beaches, 1.8)}, 4, 2.5, 3, 1},
      {K::fir, "tolvane_mapgen:fir_tree", {"tolvane_mapgen:fir_needles"}, nullptr, nullptr, 0.7, 0.045, 71,
       {between(F::temp, 0.38, 1), gt(F::humidity, 0.9), between(F::sand, 0, 0.55)}, 9, 6, 4, 2},
      {K::cherry_blossom, "tolvane_mapgen:cherry_blossom_tree", {"tolvane_mapgen:cherry_blossom_leaves"}, nullptr,
       nullptr, 0.13, 0.005, 38,
       {between(F::temp, 0.6, 1), lt(F::humidity, 1.4), between(F::sand, 0, 0.55), gt(F::y, 30)}, 4, 2.5, 3, 1},
      {K::birch, "tolvane_mapgen:birch_tree", {"tolvane_mapgen:birch_leaves"}, nullptr, nullptr, 0.07, 0.05, 69,
       {between(F::temp, 0.5, 1), lt(F::humidity, 1.4), lt(F::clay, 1), lt(F::silt, 0.1), lt(F::sand, 0.75),
        gt(F::y, 10)},
       6, 2.5, 2, 1},
      {K::willow, "tolvane_mapgen:willow_tree", {"tolvane_mapgen:willow_leaves"}, nullptr, nullptr, 0.05, 0.02, 70,
       {lt(F::temp, 1.5), between(F::humidity, 1, 2), lt(F::rivers, 0.03), gt(F::y, 3)}, 5, 2.5, 5, 1},
  };
}

PlantNodes roles_of(const Tree& tr) {
  // Every name listed here must be registered: sort_plants drops the whole record over a single
  // unknown one, even one of the apple tree's five leaves.
  std::vector<std::pair<std::string, std::vector<std::string>>> roles{{"trunk", {tr.trunk}}, {"leaves", tr.leaves}};
  if (tr.extra_role) roles.push_back({tr.extra_role, {tr.extra}});
  // Air and ignore are not parts of the tree; they travel as roles so that they are converted to
  // ids with the rest and tree_grow can hand them to build_tree.
  roles.push_back({"air", {"air"}});
  roles.push_back({"ignore", {"ignore"}});
  return PlantNodes::of_roles(std::move(roles));
}

// Height and radius from one draw; the apple record then picks its leaves and, one time in
// four, a crown with apples.
PlantDef::Grow tree_grow(Tlm& t, const Tree& tr) {
  // The grow function outlives this call and keeps this pointer, so the Tlm must live as long as
  // its registry.
  Tlm* tp = &t;
  TreeKind kind = tr.kind;
  // The numbers are copied because tr belongs to the temporary list that load_plant_table loops
  // over. The role name may stay a pointer, as it points to a string literal.
  double h0 = tr.height0, hu = tr.height_u, r0 = tr.radius0, ru = tr.radius_u;
  const char* extra_role = tr.extra_role;
  return [tp, kind, h0, hu, r0, ru, extra_role](const PlantNodes& nodes, engine::Pos pos,
                                                 std::span<engine::content_t> data, const engine::IndexArea& area,
                                                 int64_t, const Conditions&) {
    engine::Random& rnd = engine::shared_random();
    // The same u sets height and radius, so taller trees are also wider. For a pine, u = 0.5 gives
    // floor(9 + 3) = 12 high and a radius of 5.
    const double u = rnd.real();
    const int height = (int)std::floor(h0 + hu * u);
    const double radius = r0 + ru * u;
    std::span<const engine::content_t> leaves = nodes.role("leaves");
    // A role without ids would break both front() and the draw from 1 to the list's size below.
    if (leaves.empty()) return;
    engine::content_t leaf = leaves.front();
    engine::content_t extra = extra_role ? nodes.first(extra_role) : engine::CONTENT_IGNORE;
    TreeKind k = kind;
    if (kind == TreeKind::apple) {
      // The draw counts from 1, hence the subtraction: five leaves give indices 0 to 4. With the
      // setting off, the first entry, default:leaves, is used and no number is drawn.
      if (tp->params.leaves_colors) leaf = leaves[(size_t)rnd.integer(1, (int64_t)leaves.size()) - 1];
      // With the apple record's density of 0.05, about 0.0125 of the accepted nodes that reach it
      // get a crown with apples.
      if (rnd.integer(1, 4) != 1) k = TreeKind::tree;
    }
    build_tree(*tp, k, pos, {data, area, nodes.first("air"), nodes.first("ignore"), tp->generating.local()},
               {height, radius, nodes.first("trunk"), leaf, extra});
  };
}

}  // namespace

// This has to run after load_plants, which empties the registry, and before the first chunk, after
// which register_plant refuses records.
void load_plant_table(engine::Api&, Tlm& t) {
  // The plant registry has read the plants, trees and leaves_colors settings.
  if (t.params.plants)
    for (GroundPlant& g : ground_plants()) {
      PlantDef def;
      // Moving out of g is fine, as ground_plants() builds a fresh list that lasts until the loop
      // ends.
      def.nodes = std::move(g.nodes);
      def.cover = g.cover;
      def.density = g.density;
      def.priority = g.priority;
      // The closure owns its conditions, because the row they came from is gone once loading is
      // done.
      def.check = [conds = std::move(g.check)](const Conditions& c, engine::Pos p) { return holds(conds, c, p); };
      t.register_plant(std::move(def));
    }
  // Trees register after the ground plants, so a ground plant would win a tie with a tree. Among
  // the trees, banana and willow share 70 and the banana, listed first, is asked first.
  if (t.params.trees)
    for (const Tree& tr : trees()) {
      PlantDef def;
      def.nodes = roles_of(tr);
      def.cover = tr.cover;
      def.density = tr.density;
      def.priority = tr.priority;
      def.check = [conds = tr.check](const Conditions& c, engine::Pos p) { return holds(conds, c, p); };
      // A record of roles has no plain ids, so without a grow function the chooser would stop at
      // it and place nothing.
      def.grow = tree_grow(t, tr);
      t.register_plant(std::move(def));
    }
}

}  // namespace tlm
