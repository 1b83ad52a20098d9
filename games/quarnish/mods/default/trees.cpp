// Base tree growers: a plain or apple tree, a jungle tree and a pine, written through a buffer
// read from the map and written back through the world (relit, liquids and observers told). Leaves go only into air, and nothing is written where the
// map is not loaded.
#include <algorithm>
#include <cstdlib>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/map/voxel.h"
#include "engine/world/world.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {

using namespace engine;

namespace {

enum class Cell { none, leaves, fruit };

class TreeBuffer {
 public:
  TreeBuffer(Api& api, Pos base, int radius, int height) : api_(api), base_(base) {
    vm_.read_from_map(api.map(), base - Pos{radius, 0, radius}, base + Pos{radius, height + 2, radius});
  }
  void leaves(Pos rel, content_t id) {
    Pos p = base_ + rel;
    if (vm_.area().contains(p) && vm_.get_node(p).content == CONTENT_AIR) vm_.set_node(p, Node(id));
  }
  // The trunk takes the sapling's place and grows through air and leaves.
  void trunk(int height, content_t id) {
    for (int y = 0; y < height; ++y) {
      Pos p = base_ + Pos{0, y, 0};
      content_t c = vm_.get_node(p).content;
      if (y == 0 || c == CONTENT_AIR || get_group(api_.registry().node(c).groups, "leaves") != 0)
        if (c != CONTENT_IGNORE) vm_.set_node(p, Node(id));
    }
  }
  void write() { api_.world().write_buffer(vm_); }

 private:
  Api& api_;
  Pos base_;
  VoxelBuffer vm_;
};

struct Species {
  const char *trunk, *leaves, *fruit;
  int min_height, max_height, radius;
};

constexpr Species kPlain{"default:tree", "default:leaves", "default:apple", 4, 5, 2};
constexpr Species kJungle{"default:jungletree", "default:jungleleaves", "default:jungleleaves", 8, 12, 3};
constexpr Species kPine{"default:pinetree", "default:pine_needles", "default:pine_needles", 9, 12, 3};

int draw(Api& api, int a, int b) { return (int)api.random().integer(a, b); }

// Draws the height, writes the trunk, then asks `crown(y, r, dx, dz)` for every cell of the
// layers y = 0 .. height + 1, r = the species' radius: leaves, fruit or nothing (ignore).
template <class Crown>
void grow(Api& api, Pos pos, const Species& s, Crown crown) {
  auto trunk = api.registry().content_id(s.trunk);
  auto leaves = api.registry().content_id(s.leaves), fruit = api.registry().content_id(s.fruit);
  if (!trunk || !leaves || !fruit) return;
  int h = draw(api, s.min_height, s.max_height);
  TreeBuffer t(api, pos, s.radius, h);
  t.trunk(h, *trunk);
  for (int y = 0; y <= h + 1; ++y)
    for (int dz = -s.radius; dz <= s.radius; ++dz)
      for (int dx = -s.radius; dx <= s.radius; ++dx) {
        Cell c = crown(h, y, dx, dz);
        if (c != Cell::none) t.leaves({dx, y, dz}, c == Cell::fruit ? *fruit : *leaves);
      }
  t.write();
}

void grow_plain(Api& api, Pos pos, bool is_apple) {
  grow(api, pos, kPlain, [&](int h, int y, int dx, int dz) {
    if (y < h - 3 || y > h) return Cell::none;
    int r = y >= h - 1 ? 1 : 2;
    if (std::abs(dx) > r || std::abs(dz) > r) return Cell::none;
    if (r == 2 && std::abs(dx) == 2 && std::abs(dz) == 2 && draw(api, 0, 1) == 0) return Cell::none;
    return is_apple && r == 2 && draw(api, 1, 10) == 1 ? Cell::fruit : Cell::leaves;
  });
}

// A round crown on the trunk's top.
void grow_jungle(Api& api, Pos pos) {
  grow(api, pos, kJungle, [](int h, int y, int dx, int dz) {
    if (y < h - 3 || y > h + 1) return Cell::none;
    int r = y == h - 3 || y == h + 1 ? 2 : 3;
    return dx * dx + dz * dz <= r * r + 1 ? Cell::leaves : Cell::none;
  });
}

// A cone: rings widen every third layer down from the tip.
void grow_pine(Api& api, Pos pos) {
  grow(api, pos, kPine, [](int h, int y, int dx, int dz) {
    if (y < 3) return Cell::none;
    int r = std::clamp((h - y + 1) / 3, 0, 3);
    return std::abs(dx) + std::abs(dz) <= r + 1 && std::abs(dx) <= r && std::abs(dz) <= r ? Cell::leaves
                                                                                          : Cell::none;
  });
}

// The base saplings grow on soil through the growers the table holds when they grow, so that a
// package that replaces a grower also grows these saplings its way.
void register_sapling_growth(Api& api) {
  struct Sapling {
    const char* block;
    void (*grow)(Api&, Default&, Pos&);
  };
  static constexpr Sapling kSaplings[] = {
      {"default:sapling",
       [](Api& api, Default& d, Pos& p) {
         if (d.grow_tree) d.grow_tree(p, draw(api, 1, 4) == 1);
       }},
      {"default:junglesapling",
       [](Api&, Default& d, Pos& p) {
         if (d.grow_jungle_tree) d.grow_jungle_tree(p);
       }},
      {"default:pine_sapling",
       [](Api&, Default& d, Pos& p) {
         if (d.grow_pine_tree) d.grow_pine_tree(p);
       }},
  };
  Api* a = &api;
  for (const Sapling& s : kSaplings) {
    AbmDef def;
    def.label = std::string(s.block) + " grows";
    def.nodenames = {s.block};
    def.interval = 10;
    def.chance = 50;
    def.action = [a, &s](Pos pos, Node, int, int) {
      auto below = a->map().get_node_or_nothing(pos - Pos{0, 1, 0});
      if (!below || get_group(a->registry().node(below->content).groups, "soil") == 0) return;
      Default* d = a->tables().find<Default>("default");
      if (!d) return;
      a->log().action("A sapling grows into a tree at " + pos_to_string(pos));
      Pos at = pos;  // a grower may move the position it is given
      s.grow(*a, *d, at);
    };
    api.world().register_abm(std::move(def));
  }
}

}  // namespace

void load_trees(Api& api, Default& d) {
  Api* a = &api;
  d.grow_tree = [a](Pos& pos, bool is_apple) { grow_plain(*a, pos, is_apple); };
  d.grow_jungle_tree = [a](Pos& pos) { grow_jungle(*a, pos); };
  d.grow_pine_tree = [a](Pos& pos) { grow_pine(*a, pos); };
  register_sapling_growth(api);
}

}  // namespace default_
