/*
 * Exercises inventories, item stack text and wear, and map nodes through their public calls. Each
 * test builds its own Registry, so tests share no ids or items. The map tests create a block
 * before writing nodes, because set_node refuses a position whose block is absent.
 */
#include <gtest/gtest.h>

#include "engine/map/map.h"

using namespace engine;

TEST(Inventory, AddRemoveRoomAndStackLimits) {
  Registry r;
  ItemDef bucket;
  bucket.stack_max = 1;
  r.register_craftitem("b:full", bucket);
  Inventory inv(&r);
  inv.set_size("main", 2);
  EXPECT_TRUE(inv.add_item("main", ItemStack("x:a", 150)).count == 0);  // 99 + 51
  EXPECT_EQ(inv.get_stack("main", 1).count, 51);
  // The second slot holds 51 and takes 48 more to reach 99, so 12 of the 60 come back to the
  // caller.
  ItemStack left = inv.add_item("main", ItemStack("x:a", 60));
  EXPECT_EQ(left.count, 12);
  EXPECT_FALSE(inv.room_for_item("main", ItemStack("x:b", 1)));
  EXPECT_TRUE(inv.contains_item("main", ItemStack("x:a", 198)));
  EXPECT_EQ(inv.remove_item("main", ItemStack("x:a", 100)).count, 100);
  inv.set_size("other", 2);
  EXPECT_EQ(inv.add_item("other", ItemStack("b:full", 2)).count, 0);
  EXPECT_EQ(inv.get_stack("other", 0).count, 1);
  EXPECT_TRUE(inv.get_stack("nolist", 3).empty());
  EXPECT_TRUE(inv.is_empty("nolist"));
}

TEST(ItemStack, TextForm) {
  EXPECT_EQ(ItemStack::from_string("default:wood 4").count, 4);
  EXPECT_EQ(ItemStack::from_string("default:pick_wood 1 300").wear, 300);
  EXPECT_TRUE(ItemStack::from_string("x 0").empty());
  EXPECT_TRUE(ItemStack::from_string("x y z w").empty());
  EXPECT_EQ(ItemStack("a:b", 3).to_string(), "a:b 3");
  EXPECT_EQ(ItemStack("a:b", 1).to_string(), "a:b");
  // 199 uses add 65272 wear and leave the tool whole; the 200th brings the sum to 65600 and
  // empties the stack.
  EXPECT_EQ(wear_per_use(200), 328);  // 200 uses exactly, not 201
  ItemStack tool("t:pick", 1);
  int uses = 0;
  while (!tool.empty()) { tool.add_wear(wear_per_use(200)); ++uses; }
  EXPECT_EQ(uses, 200);
}

TEST(Map, SetSwapMetaAndCallbacks) {
  Registry r;
  std::vector<std::string> calls;
  NodeDef chest;
  chest.on_construct = [&](Pos p) { calls.push_back("construct " + std::to_string(p.x)); };
  chest.on_destruct = [&](Pos) { calls.push_back("destruct"); };
  r.register_node("m:chest", chest);
  r.register_node("m:open", NodeDef());
  Map map(r);
  Pos p{5, 6, 7};
  EXPECT_FALSE(map.get_node_or_nothing(p));
  EXPECT_EQ(map.get_node(p).content, CONTENT_IGNORE);
  EXPECT_FALSE(map.set_node(p, "m:chest"));  // not loaded
  map.create_block(block_of(p));
  ASSERT_TRUE(map.set_node(p, "m:chest"));
  map.get_meta(p)->set_string("owner", "ann");
  ASSERT_TRUE(map.swap_node(p, Node(*r.content_id("m:open"))));
  EXPECT_EQ(map.find_meta(p)->get_string("owner"), "ann");  // swap keeps metadata
  ASSERT_TRUE(map.set_node(p, "m:chest"));
  EXPECT_EQ(map.find_meta(p), nullptr);  // set clears it
  // swap_node runs no callbacks, so the chest it replaced was never destructed; the last set_node
  // replaced m:open, which has none.
  EXPECT_EQ(calls, (std::vector<std::string>{"construct 5", "construct 5"}));
}

TEST(Map, BlocksComeBackIdenticalThroughStorage) {
  Registry r;
  r.register_node("m:stone", NodeDef());
  Map map(r);
  // Negative coordinates round down: x -20 lies in block -2 (nodes -32 to -17), at local x 12.
  Pos p{-20, 3, 40};
  MapBlock* b = map.create_block(block_of(p));
  b->nodes[block_index_of(p)] = Node(*r.content_id("m:stone"), 7, 3);
  map.get_meta(p)->set_string("text", "hi");
  map.get_meta(p)->inventory().set_size("main", 3);
  map.get_meta(p)->inventory().set_stack("main", 1, ItemStack("m:stone", 5));
  map.set_timer(p, {3.5, 1.25});
  ASSERT_TRUE(map.save());
  std::string before = serialize_block(*map.get_block(block_of(p)), r);
  // Dropping every block forces the get_node below to read the stored bytes back, rather than find
  // the block in memory.
  map.unload_unused(0);
  EXPECT_EQ(map.loaded_block_count(), 0u);
  EXPECT_EQ(map.get_node(p), Node(*r.content_id("m:stone"), 7, 3));
  EXPECT_EQ(map.find_meta(p)->get_string("text"), "hi");
  EXPECT_EQ(map.find_meta(p)->inventory().get_stack("main", 1).count, 5);
  EXPECT_EQ(map.get_timer(p)->elapsed, 1.25);
  EXPECT_EQ(serialize_block(*map.get_block(block_of(p)), r), before);
}

// Negative coordinates borrow from the higher ones in the sum, which decoding must undo:
// (-1,-1,-1) packs to -1 - 4096 - 16777216 = -16781313.
TEST(Map, BlockKeys) {
  for (Pos b : {Pos{0, 0, 0}, Pos{-1, -1, -1}, Pos{2047, -2048, 5}, Pos{-300, 12, -2048}})
    EXPECT_EQ(block_from_key(block_key(b)), b);
}
