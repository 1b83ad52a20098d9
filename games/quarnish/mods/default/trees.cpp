// Base tree growers: a plain or apple tree, a jungle tree and a pine, written through a buffer
// read from the map and written back. Leaves go only into air, and nothing is written where the
// map is not loaded.
#include <algorithm>
#include <cstdlib>

#include "engine/api/api.h"
#include "engine/map/voxel.h"
#include "games/quarnish/mods/default/default.h"

namespace default_ {

using namespace engine;

namespace {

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
  void write() { vm_.write_to_map(api_.map()); }

 private:
  Api& api_;
  Pos base_;
  VoxelManip vm_;
};

struct Species {
  content_t trunk, leaves, fruit;
};

std::optional<Species> species(Api& api, const char* trunk, const char* leaves, const char* fruit) {
  auto t = api.registry().content_id(trunk), l = api.registry().content_id(leaves);
  auto f = api.registry().content_id(fruit);
  if (!t || !l || !f) return std::nullopt;
  return Species{*t, *l, *f};
}

int draw(Api& api, int a, int b) { return (int)api.random().integer(a, b); }

void grow_plain(Api& api, Pos pos, bool is_apple) {
  auto s = species(api, "default:tree", "default:leaves", "default:apple");
  if (!s) return;
  int h = draw(api, 4, 5);
  TreeBuffer t(api, pos, 2, h);
  t.trunk(h, s->trunk);
  for (int y = h - 3; y <= h; ++y) {
    int r = y >= h - 1 ? 1 : 2;
    for (int dz = -r; dz <= r; ++dz)
      for (int dx = -r; dx <= r; ++dx) {
        if (r == 2 && std::abs(dx) == 2 && std::abs(dz) == 2 && draw(api, 0, 1) == 0) continue;
        bool fruit = is_apple && r == 2 && draw(api, 1, 10) == 1;
        t.leaves({dx, y, dz}, fruit ? s->fruit : s->leaves);
      }
  }
  t.write();
}

void grow_jungle(Api& api, Pos pos) {
  auto s = species(api, "default:jungletree", "default:jungleleaves", "default:jungleleaves");
  if (!s) return;
  int h = draw(api, 8, 12);
  TreeBuffer t(api, pos, 3, h);
  t.trunk(h, s->trunk);
  for (int y = h - 3; y <= h + 1; ++y) {
    int r = y == h - 3 || y == h + 1 ? 2 : 3;
    for (int dz = -r; dz <= r; ++dz)
      for (int dx = -r; dx <= r; ++dx)
        if (dx * dx + dz * dz <= r * r + 1) t.leaves({dx, y, dz}, s->leaves);
  }
  t.write();
}

void grow_pine(Api& api, Pos pos) {
  auto s = species(api, "default:pinetree", "default:pine_needles", "default:pine_needles");
  if (!s) return;
  int h = draw(api, 9, 12);
  TreeBuffer t(api, pos, 3, h);
  t.trunk(h, s->trunk);
  // A cone: rings widen every third layer down from the tip.
  for (int y = 3; y <= h + 1; ++y) {
    int r = std::clamp((h - y + 1) / 3, 0, 3);
    for (int dz = -r; dz <= r; ++dz)
      for (int dx = -r; dx <= r; ++dx)
        if (std::abs(dx) + std::abs(dz) <= r + 1) t.leaves({dx, y, dz}, s->leaves);
  }
  t.write();
}

}  // namespace

void load_trees(Api& api, Default& d) {
  Api* a = &api;
  d.grow_tree = [a](Pos& pos, bool is_apple) { grow_plain(*a, pos, is_apple); };
  d.grow_jungle_tree = [a](Pos& pos) { grow_jungle(*a, pos); };
  d.grow_pine_tree = [a](Pos& pos) { grow_pine(*a, pos); };
}

}  // namespace default_
