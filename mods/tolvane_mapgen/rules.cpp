// Versions 2.0 to 2.2's surface cover: the climate of a soil surface and its tree roll and plant roll,
// the trees and plants chosen by fixed rule tables.
#include "mods/tolvane_mapgen/rules.h"

#include <cmath>

#include "engine/api/api.h"
#include "mods/tolvane_mapgen/climate.h"
#include "mods/tolvane_mapgen/mapgen.h"
#include "mods/tolvane_mapgen/trees.h"

namespace tlm {

using engine::content_t;

// Covers a soil surface with soil or snow and then perhaps a tree or a plant. soil_surface_2_0
// gathers the climate and noise values into a RuleInput, writes the surface node, and makes a tree
// roll and, where that does not pass, a plant roll. A passed roll sends the version's table
// through first_rule, whose action number selects a row of kTreeRows or a case of place_plant_20.
// The block ids come from lookup_cover_blocks, which marks unregistered ones so that the placing
// code skips them. The draws share the chunk's one random sequence, so reordering rows, steps or
// draws changes what grows from there on.
int first_rule(std::span<const Rule> rules, const RuleInput& in, engine::Random& rng) {
  for (size_t k = 0; k < rules.size(); ++k) {
    bool holds = true;
    for (const RuleStep& s : rules[k].steps) {
      if (s.chance) {
        // A whole draw passes on 1 to p, so one_in_100(2) passes on 1 and 2, two times in a
        // hundred.
        holds = s.whole ? rng.integer(1, 100) <= s.p : rng.real() < s.p;
      } else {
        const double v = in.v[(size_t)s.in];
        holds = (s.lo_incl ? v >= s.lo : v > s.lo) && (s.hi_incl ? v <= s.hi : v < s.hi);
      }
      // Leaving at the first failed step also skips the draws behind it, so the number of draws
      // taken from rng depends on the surface.
      if (!holds) break;
    }
    // A rule without steps reaches this point with holds still true, which is what makes an empty
    // rule a catch-all.
    if (holds) return rules[k].action;
  }
  return -1;
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr RuleStep gt(In i, double v) { return {.in = i, .lo = v}; }
constexpr RuleStep ge(In i, double v) { return {.in = i, .lo = v, .lo_incl = true}; }
constexpr RuleStep lt(In i, double v) { return {.in = i, .lo = -kInf, .hi = v}; }
constexpr RuleStep between(In i, double lo, double hi) { return {.in = i, .lo = lo, .hi = hi}; }
// The lower end is included and the upper is not: from(In::temp, 0.85, 2.3) takes 0.85 but not
// 2.3, while between leaves out both ends.
constexpr RuleStep from(In i, double lo, double hi) { return {.in = i, .lo = lo, .hi = hi, .lo_incl = true}; }
constexpr RuleStep le(In i, double v) { return {.in = i, .lo = -kInf, .hi = v, .hi_incl = true}; }
constexpr RuleStep chance(double p) { return {.chance = true, .p = p}; }
constexpr RuleStep one_in_100(int k) { return {.chance = true, .whole = true, .p = (double)k}; }

// The values index kTreeRows and are the numbers that rules.h lists, so a new action must be added
// in the same place in all three.
enum TreeAction { apple_or_plain, jungle, ring_pine, pine, fir, banana, cherry_blossom, birch };
enum PlantAction {
  papyrus, grass, junglegrass, dry_plants, dry_plants_21, arrow_arum, hibiscus, calla_lily, jungle_plants, orchid,
  flowers, mushrooms
};

// Row order decides where ranges overlap. With temp 0.9, humidity 1, v15 0.3 and the other values
// 0, both the first and the last row hold, and the first gives apple_or_plain.
const Rule kTrees20[] = {
    {{lt(In::v15, 0.6), from(In::temp, 0.85, 2.3), lt(In::humidity, 3), lt(In::v16, 2), gt(In::v14, -0.5),
      lt(In::v13, 0.8)},
     apple_or_plain},
    {{lt(In::v15, 0.7), ge(In::temp, 1.9), gt(In::humidity, 2), gt(In::v16, 2)}, jungle},
    {{between(In::temp, 0.38, 1), gt(In::humidity, 0.9), between(In::v15, 0, 0.55)}, ring_pine},
};

// 2.1: a pine with a draw of its own first; 2.0's pine conditions now give a fir.
const Rule kTrees21[] = {
    {{lt(In::v14, 0), from(In::temp, 0.9, 1.5), lt(In::humidity, 1), lt(In::v15, 0.8), between(In::v13, -0.2, 0.2),
      chance(0.3)},
     pine},
    kTrees20[0],
    kTrees20[1],
    {kTrees20[2].steps, fir},
};

// The chance step comes last in a row, so the draw is made only on surfaces whose values already
// fit.
const Rule kPlants20[] = {
    {{between(In::temp, 1, 1.8), gt(In::water, 0.7), gt(In::humidity, 3), gt(In::v13, -0.4), chance(0.04)}, papyrus},
    {{lt(In::v15, 0.65), from(In::temp, 0.65, 1.5), lt(In::humidity, 2.6), lt(In::v16, 1.5), lt(In::v13, 0.8),
      chance(0.7)},
     grass},
    {{gt(In::v15, -0.6), ge(In::temp, 1.8), gt(In::humidity, 2.2), gt(In::v16, 1.8)}, junglegrass},
    {{between(In::v15, 0.6, 0.9), lt(In::humidity, 0.5), gt(In::temp, 1.8), chance(0.2)}, dry_plants},
};

// The banana row gets what the rows above leave: temp 1.85, humidity 3.5, v16 2.5 and v15 0 is too
// humid for the apple row and too cool for the jungle row. The fir row covers the temperature and
// v15 ranges of the cherry blossom row, so a cherry blossom needs humidity of 0.9 or less.
const Rule kTrees22[] = {
    kTrees21[0],
    kTrees20[0],
    kTrees20[1],
    {{gt(In::v15, -0.6), ge(In::temp, 1.8), gt(In::humidity, 2.2), gt(In::v16, 1.8)}, banana},
    {kTrees20[2].steps, fir},
    {{between(In::temp, 0.6, 1), lt(In::humidity, 1.4), between(In::v15, 0, 0.55), gt(In::y, 30)}, cherry_blossom},
    {{between(In::temp, 0.5, 1), lt(In::humidity, 1.4), lt(In::v13, 1), lt(In::v14, 0.1), lt(In::v15, 0.75),
      gt(In::y, 10)},
     birch},
};

// The last row has no temperature condition; place_plant_20 tests the temperature after the row is
// chosen, so a cool surface can match here and still stay bare.
const Rule kPlants21[] = {
    kPlants20[0],
    kPlants20[1],
    kPlants20[2],
    {{gt(In::v15, 0.65), lt(In::humidity, 0.5), chance(0.2)}, dry_plants_21},
};

}  // namespace

// These rows copy steps from tables above, and the copies are made at start-up in order of
// definition, so those tables must stay earlier in the source. The orchid row is reached only with
// v15 at or below -0.6 or humidity above 2 and up to 2.2, since jungle_plants takes the rest.
// Flowers and mushrooms draw before they test their values, so a surface that gets that far uses
// up a draw even where the climate does not fit.
const Rule kPlants22[] = {
    kPlants20[0],
    {{gt(In::humidity, 1), lt(In::v2, 0.01), gt(In::v13, 0.1), lt(In::v15, 0.25), gt(In::y, 3)}, arrow_arum},
    {{between(In::temp, 1, 1.6), lt(In::v2, 0.05), one_in_100(2), between(In::y, 3, 60)}, hibiscus},
    {{gt(In::temp, 1.2), lt(In::v2, 0.02), lt(In::v13, 1), lt(In::v14, 0.1), lt(In::v15, 0.75), one_in_100(20),
      gt(In::y, 3)},
     calla_lily},
    kPlants20[1],
    {kPlants20[2].steps, jungle_plants},
    {kTrees20[1].steps, orchid},
    kPlants21[3],
    {{chance(0.04), between(In::temp, 0.98, 1.8), lt(In::humidity, 1.7), ge(In::v14, -0.1), from(In::v15, -0.6, 0.4),
      lt(In::v13, 0.82)},
     flowers},
    {{chance(0.02), between(In::temp, 1.2, 1.6), gt(In::humidity, 0.5), lt(In::v13, 0.5), lt(In::v14, 0.5),
      lt(In::v15, 0.5)},
     mushrooms},
};

// The flower rule's choice; the last row always holds.
enum Flower { rose, gerbera, geranium, viola, tulip, dandelion_white, dandelion_yellow };
// The chances apply in turn, not to the whole: above temp 1.2 a rose comes 30 times in 100 and a
// gerbera in 20 percent of the remaining 70, so 14 times. With temp 1.1, thickness 2 and v16 2 the
// first five rows fail without a draw, and the two dandelions share the result evenly.
const Rule kFlowers22[] = {
    {{gt(In::temp, 1.2), chance(0.3)}, rose},
    {{gt(In::temp, 1.2), chance(0.2)}, gerbera},
    {{le(In::thickness, 1.3), chance(0.4)}, geranium},
    {{lt(In::v16, 1.6), chance(0.7)}, viola},
    {{gt(In::temp, 1.3), lt(In::humidity, 1.5), chance(0.2)}, tulip},
    {{chance(0.5)}, dandelion_white},
    {{}, dandelion_yellow},
};

std::span<const Rule> tree_rules(int minor) {
  if (minor == 0) return kTrees20;
  if (minor == 1) return kTrees21;
  // Minor numbers other than 0 and 1 get the 2.2 tables.
  return kTrees22;
}
std::span<const Rule> plant_rules(int minor) {
  if (minor == 0) return kPlants20;
  if (minor == 1) return kPlants21;
  return kPlants22;
}

namespace {

// `n` nodes of `id` from the node above the surface up; nothing for a name that nothing
// registers.
void stack(Chunk& c, int64_t index, content_t id, int n) {
  if (id == engine::CONTENT_IGNORE) return;
  const engine::IndexArea& area = c.vm.area();
  // The nodes are overwritten whatever they hold, including a snow layer just laid. An index
  // outside the area is passed over and does not end the loop.
  for (int k = 0; k < n; ++k, index += c.ystride)
    if (area.contains(index)) c.data[index] = id;
}

// A tree rule's tree: height h0 + hu r (whole part), radius r0 + ru r, its kind and blocks. After
// r, the plain tree becomes an apple tree one time in four; the banana and the cherry blossom
// grow only one time in ten, otherwise nothing grows.
struct TreeRow {
  double h0, hu, r0, ru;
  TreeKind kind;
  // Pointers to members let the table be constexpr although the block ids are known only once
  // lookup_cover_blocks has run.
  content_t CoverBlocks::*trunk;
  content_t CoverBlocks::*leaves;
  content_t CoverBlocks::*extra;
  enum { always, apple_in_4, one_in_10 } draw;
};
using B = CoverBlocks;
// In the order of TreeAction.
constexpr TreeRow kTreeRows[] = {
    {4, 2.5, 3, 1, TreeKind::tree, &B::tree, &B::leaves, &B::apple, TreeRow::apple_in_4},
    {8, 4, 5, 3, TreeKind::jungle, &B::jungletree, &B::jungleleaves, nullptr, TreeRow::always},
    {9, 6, 4, 2, TreeKind::ring_pine, &B::pinetree, &B::pine_needles, nullptr, TreeRow::always},
    {9, 6, 4, 2, TreeKind::pine, &B::pinetree, &B::pine_needles, nullptr, TreeRow::always},
    {9, 6, 4, 2, TreeKind::fir, &B::fir_tree, &B::fir_needles, nullptr, TreeRow::always},
    {4, 2.5, 3, 1, TreeKind::banana, &B::banana_tree, &B::banana_leaves, &B::banana, TreeRow::one_in_10},
    {4, 2.5, 3, 1, TreeKind::cherry_blossom, &B::cherry_tree, &B::cherry_leaves, nullptr, TreeRow::one_in_10},
    {6, 2.5, 2, 1, TreeKind::birch, &B::birch_tree, &B::birch_leaves, nullptr, TreeRow::always},
};

void grow_tree_20(Chunk& c, int rule, engine::Pos pos, engine::Random& rng) {
  const TreeRow& row = kTreeRows[rule];
  const CoverBlocks& b = c.cover;
  // One draw sets both height and radius, so a taller tree of a kind is also a wider one.
  const double r = rng.real();
  TreeKind kind = row.kind;
  if (row.draw == TreeRow::apple_in_4 && rng.integer(1, 4) == 1) kind = TreeKind::apple;
  // A refused banana or cherry blossom has already used two draws, and the caller still tries no
  // plant in its place.
  if (row.draw == TreeRow::one_in_10 && rng.integer(1, 100) > 10) return;
  // For the apple_or_plain row and r = 0.8 the height is floor(4 + 2) = 6 and the radius 3.8.
  const TreeParts tree{(int)std::floor(row.h0 + row.hu * r), row.r0 + row.ru * r, b.*row.trunk, b.*row.leaves,
                       row.extra ? b.*row.extra : engine::CONTENT_IGNORE};
  // A tree of a block that nothing registers is not built.
  const bool fruit = kind == TreeKind::apple || kind == TreeKind::banana;
  // A missing apple block stops only the trees drawn as apple trees; these are dropped and not
  // turned into plain ones.
  if (tree.trunk == engine::CONTENT_IGNORE || tree.leaves == engine::CONTENT_IGNORE ||
      (fruit && tree.extra == engine::CONTENT_IGNORE))
    return;
  build_tree(c.t, kind, pos, {c.vm.data, c.vm.area(), c.ids[Role::air], engine::CONTENT_IGNORE, ChunkBox{c.minp, c.maxp}},
             tree);
}

void place_plant_20(Chunk& c, int rule, int64_t index, const RuleInput& in, engine::Random& rng) {
  const CoverBlocks& b = c.cover;
  switch (rule) {
    case papyrus: return stack(c, index, b.papyrus, 4);
    case grass: return stack(c, index, b.grass[rng.integer(1, 5) - 1], 1);
    case junglegrass: return stack(c, index, b.junglegrass, 1);
    case dry_plants:
      // The cactus draw is made only where v16 is negative; a failed draw, or a v16 of 0 or more,
      // gives a dry shrub.
      if (in.v[(size_t)In::v16] < 0 && rng.real() < 0.12) return stack(c, index, b.cactus, 4);
      return stack(c, index, b.dry_shrub, 1);
    case dry_plants_21: {
      const double temp = in.v[(size_t)In::temp];
      // At temp 1.4 no draw is made and a dry shrub grows; above 1.6 with positive v16 a cactus
      // has a 12 percent chance first; at 1.2 or less nothing grows.
      if (in.v[(size_t)In::v16] > 0 && temp > 1.6 && rng.real() < 0.12) return stack(c, index, b.cactus, 4);
      if (temp > 1.2) stack(c, index, b.dry_shrub, 1);
      return;
    }
    case arrow_arum: return stack(c, index, b.arrow_arum, 1);
    case hibiscus: return stack(c, index, b.hibiscus, 1);
    case calla_lily: return stack(c, index, b.calla_lily, 1);
    case jungle_plants: return stack(c, index, rng.integer(1, 100) <= 2 ? b.bird_of_paradise : b.junglegrass, 1);
    case orchid:
      // The rule has matched by now, so the other 98 in 100 surfaces stay bare and no later row is
      // tried.
      if (rng.integer(1, 100) <= 2) stack(c, index, b.orchid, 1);
      return;
    // The result is used as an index without a check, which relies on the catch-all row at the end
    // of kFlowers22: first_rule cannot return -1 here.
    case flowers: return stack(c, index, b.flowers[first_rule(kFlowers22, in, rng)], 1);
    default: return stack(c, index, rng.real() < 0.5 ? b.mushroom_red : b.mushroom_brown, 1);
  }
}

}  // namespace

CoverBlocks lookup_cover_blocks(Tlm& t) {
  const engine::Registry& reg = t.api->registry();
  auto id = [&](const char* name) {
    auto v = reg.content_id(name);
    // missing_blocks belongs to the Tlm, so a name is warned about once even if the lookup runs
    // again.
    if (!v && t.missing_blocks.insert(name).second)
      t.api->log().warning(std::string("[Tolvane Mapgen] ") + name + " is not registered; the generator places none");
    // CONTENT_IGNORE is the mark that stack and grow_tree_20 test before they place a block.
    return v.value_or(engine::CONTENT_IGNORE);
  };
  CoverBlocks b;
  b.tree = id("default:tree");
  b.leaves = id("default:leaves");
  b.apple = id("default:apple");
  b.jungletree = id("default:jungletree");
  b.jungleleaves = id("default:jungleleaves");
  b.pinetree = id("default:pinetree");
  b.pine_needles = id("default:pine_needles");
  // Without a later profile the lookup counts as 2.0. Blocks that a version's tables cannot choose
  // are not asked for, which avoids warnings about them.
  const int minor = t.later ? t.later->minor : 0;
  if (minor >= 1) {
    b.fir_tree = id("tolvane_mapgen:fir_tree");
    b.fir_needles = id("tolvane_mapgen:fir_needles");
  }
  if (minor >= 2) {
    b.banana_tree = id("tolvane_mapgen:banana_tree");
    b.banana_leaves = id("tolvane_mapgen:banana_leaves");
    b.banana = id("tolvane_mapgen:banana");
    b.birch_tree = id("tolvane_mapgen:birch_tree");
    b.birch_leaves = id("tolvane_mapgen:birch_leaves");
    b.cherry_tree = id("tolvane_mapgen:cherry_blossom_tree");
    b.cherry_leaves = id("tolvane_mapgen:cherry_blossom_leaves");
    b.arrow_arum = id("tolvane_mapgen:arrow_arum");
    b.bird_of_paradise = id("tolvane_mapgen:bird_of_paradise");
    b.calla_lily = id("tolvane_mapgen:calla_lily");
    b.hibiscus = id("tolvane_mapgen:hibiscus");
    b.orchid = id("tolvane_mapgen:orchid");
    // In the order of the flower choice.
    const char* flowers[] = {"flowers:rose",   "tolvane_mapgen:gerbera",  "flowers:geranium",        "flowers:viola",
                             "flowers:tulip", "flowers:dandelion_white", "flowers:dandelion_yellow"};
    // The position here must match the Flower value, because place_plant_20 indexes the array with
    // it.
    for (int k = 0; k < 7; ++k) b.flowers[k] = id(flowers[k]);
    b.mushroom_red = id("flowers:mushroom_fertile_red");
    b.mushroom_brown = id("flowers:mushroom_fertile_brown");
  }
  const char* grasses[] = {"default:grass_1", "default:grass_2", "default:grass_3", "default:grass_4",
                           "default:grass_5"};
  for (int k = 0; k < 5; ++k) b.grass[k] = id(grasses[k]);
  b.junglegrass = id("default:junglegrass");
  b.dry_shrub = id("default:dry_shrub");
  b.cactus = id("default:cactus");
  b.papyrus = id("default:papyrus");
  return b;
}

void soil_surface_2_0(Chunk& c, const Column& col, const NodeAt& n, double thickness, int depth) {
  Tlm& t = c.t;
  const Params& p = t.params;
  // The later profile is dereferenced unchecked, so the chunk must have one.
  const LaterProfile& lp = *c.later;
  const double above = n.y + 1;
  // Humidity without the soil factor; the temperature's noise 17 from the point query.
  const Humidity h = humidity_of(p, col.raw_humidity, thickness, n.y, col.base_ground);
  RuleInput in;
  in.v[(size_t)In::humidity] = col.raw_humidity + h.water;
  in.v[(size_t)In::water] = h.water;
  const double v17 = t.get_noise(engine::Vec3(col.x, above, col.z), number(Noise::temperature));
  in.v[(size_t)In::temp] = temperature_of(p, v17, c.map(Noise::lava)[n.i3], above);
  in.v[(size_t)In::v13] = c.map(Noise::clay)[col.i2];
  in.v[(size_t)In::v14] = c.map(Noise::silt)[col.i2];
  in.v[(size_t)In::v15] = c.map(Noise::sand)[col.i2];
  in.v[(size_t)In::v16] = c.map(Noise::beaches)[col.i2];
  in.v[(size_t)In::v2] = col.river_distance;
  in.v[(size_t)In::thickness] = thickness;
  in.v[(size_t)In::y] = above;

  // A temperature equal to the threshold counts as snow. Where depth is below 1 the surface
  // becomes stone in both branches, and the cold one still lays its snow layer.
  if (in.v[(size_t)In::temp] > p.snow_threshold) {
    c.data[n.vi] = depth >= 1 ? col.grass : c.ids[Role::stone];
  } else {
    c.data[n.vi] = depth >= 1 ? col.snow : c.ids[Role::stone];
    c.data[n.vi + c.ystride] = c.ids[Role::snow_layer];
  }

  // The tree roll, then the plant roll where the tree roll did not pass.
  engine::Random& rng = *c.rng;
  const engine::Pos pos{col.x, n.y + 1, col.z};
  // With trees switched off no draw is made. The density draw comes before the depth test, so bare
  // stone uses one up as well.
  if (p.trees && rng.real() < lp.tree_density && depth >= 1) {
    if (int k = first_rule(tree_rules(lp.minor), in, rng); k >= 0) grow_tree_20(c, k, pos, rng);
    // A passed tree roll ends the work even when no rule held or the tree was not built, so no
    // plant stands in for it.
    return;
  }
  if (p.plants && rng.real() < lp.plant_density && depth >= 1)
    if (int k = first_rule(plant_rules(lp.minor), in, rng); k >= 0) place_plant_20(c, k, n.vi + c.ystride, in, rng);
}

}  // namespace tlm
