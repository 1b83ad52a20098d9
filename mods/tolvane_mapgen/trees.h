#pragma once
// Inside the valley generator: the tree builders by kind, for the growers and the plant table,
// and how far a tree may reach from its base.
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

enum class TreeKind { tree, apple, banana, birch, cherry_blossom, willow, jungle, mangrove, fir, pine, ring_pine };

// Calls the builder of `kind`.
void build_tree(Tlm& t, TreeKind kind, engine::Pos base, const Canvas& canvas, const TreeParts& tree);

// The box, relative to the base, that holds every node a builder may write for a tree of this
// height and crown radius: crowns and top leaves above, roots and low crowns below, crowns and
// roots sideways.
struct Reach {
  engine::Pos lo, hi;
};
Reach tree_reach(int height, double radius);

}  // namespace tlm

namespace tlm {

// The growers of the tables `tlm` and `default` (the base table's three are replaced), and the
// periodic actions of the valley's saplings (the first `count` of fir, banana, birch, cherry
// blossom, mangrove, willow).
void install_growers(engine::Api& api, Tlm& t, bool mangrove_and_willow = true);
void register_saplings(engine::Api& api, Tlm& t, size_t count = 6);

}  // namespace tlm
