/*
 * Checks that for_each_item visits each live name once after names have moved between node and
 * item kinds, one of them twice.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/content/registry.h"

using namespace engine;

TEST(RegistryWalk, EveryLiveItemOnceWhateverItsKindBecame) {
  Registry reg;
  reg.register_craftitem("a:flip", ItemDef{});
  reg.register_node("a:block", NodeDef{});
  reg.register_tool("a:tool", ItemDef{});
  reg.register_node("a:flip", NodeDef{});       // item -> node
  reg.register_craftitem("a:block", ItemDef{});  // node -> item
  reg.register_craftitem("a:flip", ItemDef{});   // and back to an item
  reg.register_item(":", ItemDef{});             // the hand is not walked
  std::vector<std::string> seen;
  reg.for_each_item([&](const ItemDef& d) { seen.push_back(d.name); });
  // Sorting leaves the walk's order out of the check. Duplicates stay in the vector, so a second
  // visit to a:flip would fail.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"a:block", "a:flip", "a:tool"}));
}
