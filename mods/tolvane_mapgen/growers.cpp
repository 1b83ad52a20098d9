// Tree growers: a valley tree at a sapling's position, built in a buffer read from the map around
// it and written back through the engine's live-map write (light, liquids, observers). They replace the base
// package's growers, so every sapling that grows through those grows a valley tree.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/api/api.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/tolvane_mapgen/trees.h"

namespace tlm {

using engine::content_t;
using engine::Pos;

namespace {

struct GrowerDef {
  double height0, height_u;  // height floor(height0 + height_u * u)
  double radius0, radius_u;  // radius radius0 + radius_u * u
  const char* trunk;
  std::span<const char* const> leaves;  // one is chosen when there are several and leaves_colors is on
  const char* extra;                    // fruit or roots, or null
  Pos lo, hi;                           // at least this box around the sapling; hi.y is above the height
  TreeKind kind;
};

template <size_t N>
constexpr std::span<const char* const> names(const char* const (&list)[N]) {
  return {list, N};
}
constexpr const char* kPlainLeaves[] = {"default:leaves", "tolvane_mapgen:leaves2", "tolvane_mapgen:leaves3",
                                        "tolvane_mapgen:leaves4", "tolvane_mapgen:leaves5"};
constexpr const char* kBananaLeaves[] = {"tolvane_mapgen:banana_leaves"};
constexpr const char* kBirchLeaves[] = {"tolvane_mapgen:birch_leaves"};
constexpr const char* kCherryLeaves[] = {"tolvane_mapgen:cherry_blossom_leaves"};
constexpr const char* kWillowLeaves[] = {"tolvane_mapgen:willow_leaves"};
constexpr const char* kJungleLeaves[] = {"default:jungleleaves"};
constexpr const char* kMangroveLeaves[] = {"tolvane_mapgen:mangrove_leaves"};
constexpr const char* kPineNeedles[] = {"default:pine_needles"};
constexpr const char* kFirNeedles[] = {"tolvane_mapgen:fir_needles"};

constexpr Pos kSmallLo{-4, 0, -4}, kSmallHi{4, 4, 4};
const GrowerDef kPlain{4, 2.5, 3, 1, "default:tree", names(kPlainLeaves), "default:apple",
                       kSmallLo, kSmallHi, TreeKind::tree};
const GrowerDef kBanana{4, 2.5, 3, 1, "tolvane_mapgen:banana_tree", names(kBananaLeaves), "tolvane_mapgen:banana",
                        kSmallLo, kSmallHi, TreeKind::banana};
const GrowerDef kBirch{6, 2.5, 2, 1, "tolvane_mapgen:birch_tree", names(kBirchLeaves), nullptr,
                       kSmallLo, kSmallHi, TreeKind::birch};
const GrowerDef kCherry{4, 2.5, 3, 1, "tolvane_mapgen:cherry_blossom_tree", names(kCherryLeaves), nullptr,
                        kSmallLo, kSmallHi, TreeKind::cherry_blossom};
const GrowerDef kWillow{5, 2.5, 5, 1, "tolvane_mapgen:willow_tree", names(kWillowLeaves), nullptr,
                        kSmallLo, kSmallHi, TreeKind::willow};
const GrowerDef kJungle{8, 4, 5, 3, "default:jungletree", names(kJungleLeaves), nullptr,
                        {-8, -1, -8}, {8, 5, 8}, TreeKind::jungle};
const GrowerDef kMangrove{3, 2, 3, 2, "tolvane_mapgen:mangrove_tree", names(kMangroveLeaves),
                          "tolvane_mapgen:mangrove_roots", {-2, -1, -2}, {3, 2, 3}, TreeKind::mangrove};
const GrowerDef kPine{9, 6, 4, 2, "default:pinetree", names(kPineNeedles), nullptr,
                      {-6, -1, -6}, {6, 2, 6}, TreeKind::pine};
const GrowerDef kFir{9, 6, 4, 2, "tolvane_mapgen:fir_tree", names(kFirNeedles), nullptr,
                     {-6, -1, -6}, {6, 2, 6}, TreeKind::fir};

std::optional<content_t> id_of(engine::Api& api, Tlm& t, const char* name) {
  auto id = api.registry().content_id(name);
  if (!id && t.missing_blocks.insert(name).second)
    api.log().warning(std::string("[Tolvane Mapgen] ") + name + " is not registered; trees made of it do not grow");
  return id;
}

// `kind` is the grower's own, or the plain or apple tree of grow_tree.
void grow(engine::Api& api, const GrowerDef& g, Pos pos, TreeKind kind) {
  Tlm* t = find(api);
  if (!t) return;
  engine::Random& rnd = engine::shared_random();
  const double u = rnd.real();
  const int height = (int)std::floor(g.height0 + g.height_u * u);
  const double radius = g.radius0 + g.radius_u * u;
  const char* leaves_name = g.leaves[0];
  if (g.leaves.size() > 1 && t->params.leaves_colors)
    leaves_name = g.leaves[(size_t)rnd.integer(1, (int64_t)g.leaves.size()) - 1];

  // Names are looked up at every call: a block registered late still counts.
  const bool has_extra = kind == TreeKind::apple || kind == TreeKind::banana || kind == TreeKind::mangrove;
  auto trunk = id_of(api, *t, g.trunk), leaves = id_of(api, *t, leaves_name);
  auto extra = has_extra ? id_of(api, *t, g.extra) : std::optional<content_t>(engine::CONTENT_IGNORE);
  if (!trunk || !leaves || !extra) return;
  const content_t air = api.registry().content_id_or("air", engine::CONTENT_AIR);
  const content_t ignore = api.registry().content_id_or("ignore", engine::CONTENT_IGNORE);

  // The box holds the whole tree, so nothing the builder writes is dropped; the engine widens
  // it to whole blocks.
  const Reach reach = tree_reach(height, radius);
  const Pos lo{std::min(g.lo.x, reach.lo.x), std::min(g.lo.y, reach.lo.y), std::min(g.lo.z, reach.lo.z)};
  const Pos hi{std::max(g.hi.x, reach.hi.x), std::max(height + g.hi.y, reach.hi.y), std::max(g.hi.z, reach.hi.z)};
  engine::VoxelBuffer vm;
  vm.read_from_map(api.map(), pos + lo, pos + hi);
  const std::vector<content_t> before = vm.data;

  build_tree(*t, kind, pos, {vm.data, vm.area(), air, ignore, {}}, {height, radius, *trunk, *leaves, *extra});
  // The root job the builder just queued, into the same buffer.
  if (kind == TreeKind::jungle || kind == TreeKind::mangrove) t->execute_after_mapgen();

  // A written node starts with param2 0 (no facing or liquid level left over from what stood
  // there); the engine relights it and tells the liquids.
  for (size_t i = 0; i < vm.data.size(); ++i)
    if (vm.data[i] != before[i]) vm.param2[i] = 0;
  api.world().write_buffer(vm);
}

// Version 2.0's pine: the fir's ring crown of pine blocks.
const GrowerDef kPine20{9, 6, 4, 2, "default:pinetree", names(kPineNeedles), nullptr,
                        {-6, -1, -6}, {6, 2, 6}, TreeKind::ring_pine};

Tlm::Grower grower(engine::Api* api, const GrowerDef& g) {
  return [api, &g](Pos& p) { grow(*api, g, p, g.kind); };
}

}  // namespace

void install_growers(engine::Api& api, Tlm& t, bool mangrove_and_willow) {
  engine::Api* a = &api;
  t.grow_banana_tree = grower(a, kBanana);
  t.grow_birch = grower(a, kBirch);
  t.grow_cherry_blossom_tree = grower(a, kCherry);
  if (mangrove_and_willow) t.grow_willow_tree = grower(a, kWillow);
  t.grow_fir_tree = grower(a, kFir);

  auto* d = api.tables().find<default_::Default>("default");
  if (!d) return;
  d->grow_tree = [a](Pos& p, bool is_apple) { grow(*a, kPlain, p, is_apple ? TreeKind::apple : TreeKind::tree); };
  d->grow_jungle_tree = grower(a, kJungle);
  d->grow_pine_tree = grower(a, kPine);
  d->growers["grow_new_apple_tree"] = [a](Pos& p) {
    bool is_apple = engine::shared_random().integer(1, 4) == 1;
    // Looked up now: a package that replaced grow_tree since gets the call.
    auto* dd = a->tables().find<default_::Default>("default");
    if (dd && dd->grow_tree) dd->grow_tree(p, is_apple);
  };
  d->growers["grow_new_jungle_tree"] = d->grow_jungle_tree;
  d->growers["grow_new_pine_tree"] = d->grow_pine_tree;
  if (mangrove_and_willow) d->growers["grow_mangrove_tree"] = grower(a, kMangrove);
}

void install_later_growers(engine::Api& api, Tlm& t, int minor) {
  if (minor >= 2) {
    // The current growers and saplings without the mangrove and the willow.
    install_growers(api, t, false);
    register_saplings(api, t, 4);
    return;
  }
  auto* d = api.tables().find<default_::Default>("default");
  engine::Api* a = &api;
  if (d) {
    d->grow_tree = [a](Pos& p, bool is_apple) { grow(*a, kPlain, p, is_apple ? TreeKind::apple : TreeKind::tree); };
    d->grow_jungle_tree = grower(a, kJungle);
    // 2.0's pine has the ring crown, 2.1's the shifted blobs.
    d->grow_pine_tree = grower(a, minor == 0 ? kPine20 : kPine);
  }
  if (minor >= 1) {
    t.grow_fir_tree = grower(a, kFir);
    register_saplings(api, t, 1);
  }
}

}  // namespace tlm
