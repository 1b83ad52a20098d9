/*
 * Exercises Registry through its public calls: built-in content, alias resolution, repeated
 * registration and names that come from stored data. Every test builds its own Registry, so no
 * state passes between them, but inside a test the order of registrations matters because later
 * checks depend on earlier ones.
 */
#include <gtest/gtest.h>

#include "engine/content/registry.h"

using namespace engine;

TEST(Registry, BuiltinsAndUnknownLookups) {
  Registry r;
  EXPECT_EQ(r.content_id("air"), CONTENT_AIR);
  EXPECT_EQ(r.content_id("ignore"), CONTENT_IGNORE);
  EXPECT_FALSE(r.content_id("nope:nothing"));
  EXPECT_EQ(r.find_item("nope:nothing"), nullptr);
  EXPECT_EQ(r.get_group("nope:nothing", "cracky"), 0);
  EXPECT_EQ(r.node(60000).name, "unknown");  // an id beyond the table has a defined answer
  EXPECT_TRUE(r.node(CONTENT_AIR).buildable_to);
}

TEST(Registry, AliasesChainsLaterHoldsAndMissingTargets) {
  Registry r;
  NodeDef stone;
  stone.description = "Stone";
  stone.groups = {{"cracky", 3}};
  r.register_node("default:stone", stone);
  // At this point b is not yet an alias, so the chain a -> b -> default:stone must work although
  // its links arrive in this order.
  r.register_alias("a", "b");
  r.register_alias("b", "default:stone");
  EXPECT_EQ(r.resolve("a"), "default:stone");
  EXPECT_EQ(r.get_group("a", "cracky"), 3);
  r.register_alias("c", "x:missing");
  EXPECT_EQ(r.find_item("c"), nullptr);
  // The alias with a missing target is still listed, so a, b and c make three.
  ASSERT_EQ(r.aliases().size(), 3u);
  r.register_alias("c", "default:stone");  // the later registration holds, same place in order
  EXPECT_EQ(r.resolve("c"), "default:stone");
  EXPECT_EQ(r.aliases().size(), 3u);
  r.register_alias("loop1", "loop2");
  r.register_alias("loop2", "loop1");
  EXPECT_EQ(r.find_item("loop1"), nullptr);  // a loop resolves to nothing, and ends
  // A registered name wins over an alias of the same name.
  r.register_alias("default:stone", "x:other");
  EXPECT_EQ(r.find_node("default:stone")->description, "Stone");
}

TEST(Registry, ReregistrationOverrideAndOrder) {
  Registry r;
  NodeDef a;
  a.description = "A";
  r.register_node("m:a", a);
  ItemDef stick;
  stick.description = "Stick";
  r.register_craftitem("m:stick", stick);
  // Kept to check below that registering the name again leaves its numeric id unchanged.
  content_t id = *r.content_id("m:a");
  NodeDef a2;
  a2.description = "A2";
  r.register_node(":m:a", a2);  // leading colon: another namespace's name
  EXPECT_EQ(*r.content_id("m:a"), id);
  EXPECT_EQ(r.find_node("m:a")->description, "A2");
  // The callback also writes d.name; the checks below still find the item as m:stick, so that
  // change must not rename it.
  EXPECT_TRUE(r.override_item("m:stick", [](ItemDef& d) { d.groups["stick"] = 1; d.name = "ignored"; }));
  EXPECT_EQ(r.get_group("m:stick", "stick"), 1);
  EXPECT_FALSE(r.override_item("m:none", [](ItemDef&) {}));
  // Registering m:a a second time neither adds an entry nor moves it behind m:stick.
  EXPECT_EQ(r.items_in_order(), (std::vector<std::string>{"m:a", "m:stick"}));
  ItemDef tool;
  r.register_tool("m:stick", tool);  // a craft item re-registered as a tool
  EXPECT_EQ(r.find_item("m:stick")->kind, ItemKind::tool);
  // m:stick was the only craft item, so its change of kind brings the count to zero.
  EXPECT_EQ(r.count(ItemKind::craft), 0u);
  ItemDef hand;
  hand.kind = ItemKind::none;
  hand.description = "Hand";
  r.register_item(":", hand);
  EXPECT_EQ(r.hand().description, "Hand");
}

TEST(Registry, StoredNamesKeepUnknownPlaceholders) {
  Registry r;
  content_t u = r.id_for_stored_name("gone:block");
  EXPECT_GT(u, CONTENT_UNKNOWN);
  EXPECT_EQ(r.node_name(u), "gone:block");
  EXPECT_TRUE(r.node(u).unknown);
  // Holding a placeholder id does not make the name count as registered.
  EXPECT_FALSE(r.content_id("gone:block"));
  EXPECT_EQ(r.id_for_stored_name("gone:block"), u);
}
