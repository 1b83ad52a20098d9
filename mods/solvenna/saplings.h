/*
 * Holds constant data and no code of its own. load_sapling makes a node from the first three
 * fields of a row, then finds the row again by its name when the growth action runs, checks the
 * ground and places the schematic. Names must therefore be unique, since a later row would replace
 * an earlier one in that lookup.
 */
#pragma once
// The sapling table: each sapling's ground, schematic and offsets (the schematic's cell
// (offset x, 0, offset z) takes the sapling's place). The schematic writer draws its trees to it.
namespace solvenna {

struct SaplingRow {
  const char* name;
  const char* description;
  const char* image;
  // Compared by exact name with the node directly under the sapling; groups do not count.
  const char* ground;
  const char* schematic;
  // With 5, as for willow, the schematic's corner goes 5 nodes lower in x and z than the sapling.
  int offset;  // the same in x and z
};

// Two rows may share a ground, as willow and graytrees do: the sapling's name decides the tree.
inline constexpr SaplingRow kSaplings[] = {
    {"solvenna:willow_sapling", "Willow Sapling", "willow_sapling.png", "solvenna:gray_dirt", "willow", 5},
    {"solvenna:yellow_tree_sapling", "Healing Tree Sapling", "yellow_tree_sapling.png", "default:dirt_with_snow",
     "yellowtree", 4},
    {"solvenna:tree_sapling", "Tree Sapling", "solvenna_tree_sapling.png", "solvenna:green_dirt", "tree", 2},
    {"solvenna:jungle_tree_sapling", "Jungletree Sapling", "solvenna_jungle_tree_sapling.png", "solvenna:jungle_dirt",
     "jungletree", 6},
    {"solvenna:pine_tree_sapling", "Pine Sapling", "solvenna_pine_tree_sapling.png", "solvenna:cold_dirt", "pinetree",
     3},
    {"solvenna:big_tree_sapling", "Big Tree Sapling", "solvenna_big_tree_sapling.png", "solvenna:green_dirt",
     "bigtree", 4},
    {"solvenna:banana_tree_sapling", "Banana Tree Sapling", "banana_tree_sapling.png", "solvenna:grove_dirt",
     "bananatree", 3},
    {"solvenna:frost_tree_sapling", "Frost Sapling", "solvenna_frost_tree_sapling.png", "solvenna:crystal_dirt",
     "frosttrees", 4},
    {"solvenna:gray_tree_sapling", "Gray Sapling", "solvenna_gray_tree_sapling.png", "solvenna:gray_dirt", "graytrees",
     2},
    {"solvenna:mushroom_sapling", "Mushroom Sapling", "solvenna_mushroom_sapling.png", "solvenna:mushroom_dirt",
     "mushroomone", 4},
    {"solvenna:palm_sapling", "Palm Sapling", "quindle_palm_sapling.png", "default:sand", "palmtree", 4},
    {"solvenna:redwood_sapling", "Redwood Sapling", "redwood_sapling.png", "ornasse:red", "redwood", 9},
    {"solvenna:orange_tree_sapling", "Orange Tree Sapling", "orange_tree_sapling.png", "solvenna:prairie_dirt",
     "orangetree", 1},
    {"solvenna:acacia_sapling", "Acacia Sapling", "quindle_acacia_sapling.png", "default:desert_sand", "acaciatree", 5},
};

}  // namespace solvenna
