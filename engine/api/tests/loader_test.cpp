/*
 * Tests the ordering of packages, the table store, and whole loading runs with small lambdas as
 * load functions. The packages are built in memory and go straight to plan_load, so no
 * package.conf is read. The loading tests then pass that plan to load_packages with a fresh Api
 * and look at what ran, what was kept and what was logged.
 */
#include <gtest/gtest.h>

#include "engine/api/package.h"
#include "engine/api/api.h"
#include "engine/api/loader.h"
#include "engine/api/tables.h"

using namespace engine;

// Leaves path and description empty, which neither plan_load nor load_packages reads.
static PackageInfo pkg(std::string n, std::vector<std::string> deps = {}, std::vector<std::string> opt = {}) {
  PackageInfo p;
  p.name = std::move(n);
  p.depends = std::move(deps);
  p.optional_depends = std::move(opt);
  return p;
}

static std::vector<std::string> names(const LoadPlan& p) {
  std::vector<std::string> out;
  for (auto& i : p.order) out.push_back(i.name);
  return out;
}

TEST(Loader, OrdersByDependenciesKeepingTies) {
  // armor comes first but waits for model, which waits for base; "absent" is only optional, so it
  // must not raise an error.
  auto plan = plan_load({pkg("armor", {"model"}), pkg("base"), pkg("model", {}, {"base", "absent"})});
  ASSERT_TRUE(plan.error.empty()) << plan.error;
  EXPECT_EQ(names(plan), (std::vector<std::string>{"base", "model", "armor"}));
}

TEST(Loader, MissingDependencyAndCycleAreErrors) {
  auto missing = plan_load({pkg("a", {"b"})});
  EXPECT_NE(missing.error.find("\"b\""), std::string::npos);
  // c has no part in the cycle and is placed first, so the empty order below shows that partial
  // results are cleared.
  auto cycle = plan_load({pkg("a", {"b"}), pkg("b", {"a"}), pkg("c")});
  EXPECT_NE(cycle.error.find("circular"), std::string::npos);
  EXPECT_TRUE(cycle.order.empty());
}

TEST(Tables, CreateReplacesAndFindChecksType) {
  struct T { int v = 1; };
  TableStore s;
  // create returns a reference to the stored object, so the 5 is written into the table itself.
  s.create<T>("t").v = 5;
  EXPECT_EQ(s.find<T>("t")->v, 5);
  s.create<T>("t");
  EXPECT_EQ(s.find<T>("t")->v, 1);  // afresh
  // The entry exists but holds another type: find must give null, not a miscast pointer.
  EXPECT_EQ(s.find<int>("t"), nullptr);
  EXPECT_EQ(s.find<T>("none"), nullptr);
}

#include "engine/api/api.h"
#include "engine/api/loader.h"

TEST(Loader, AReportedLoadErrorStopsLoadingWithOneMessage) {
  Api api(WorldFolder{}, Settings{});
  std::vector<std::string> ran;
  // The folders stay empty because load_packages uses only the name and the load function.
  std::vector<CatalogueEntry> cat = {
      {"a", "", [&](Api&) { ran.push_back("a"); }},
      {"b", "", [&](Api& x) { ran.push_back("b"); x.report_load_error("config.txt: missing"); x.report_load_error("second"); }},
      {"c", "", [&](Api&) { ran.push_back("c"); }},
  };
  LoadPlan plan = plan_load({pkg("a"), pkg("b"), pkg("c")});
  LoadResult r = load_packages(api, plan, cat);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "package b: config.txt: missing");
  // b is listed because its load function ran to its end before the error was looked at; c never
  // started.
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
  // The early return must clear the loading flag as well.
  EXPECT_FALSE(api.loading());
}

// A recipe naming an item no package registers is dropped once loading is over, with one warning
// naming its package and the item; items registered by a later package, aliases and groups count.
TEST(Loader, RecipesNamingUnregisteredItemsAreSkippedWithOneWarning) {
  Api api(WorldFolder{}, Settings{});
  auto recipe = [](std::string output, std::vector<std::string> items) {
    CraftDef d;
    d.type = CraftType::shapeless;
    d.output = std::move(output);
    d.items = std::move(items);
    return d;
  };
  std::vector<CatalogueEntry> cat = {
      {"a", "", [&](Api& x) {
         x.register_craftitem("a:seaweed", {});
         x.register_craft(recipe("dye:dark_green 3", {"a:seaweed"}));    // no dye package
         x.register_craft(recipe("a:dried", {"b:salt", "group:sand"}));  // b comes later
         x.register_craft(recipe("a:rope", {"a:weed"}));                 // an alias of a:seaweed
         x.register_craft(recipe("a:seaweed", {"a:nothing", "a:seaweed"}));
         x.register_craftitem("a:dried", {});
         x.register_craftitem("a:rope", {});
         x.register_alias("a:weed", "a:seaweed");
       }},
      {"b", "", [&](Api& x) { x.register_craftitem("b:salt", {}); }},
  };
  // Capturing has to start before load_packages, which is where the warnings are issued.
  LogCapture log(LogLevel::warning);
  // b depends on a, so a's recipe using b:salt is registered while that item does not exist yet.
  LoadResult r = load_packages(api, plan_load({pkg("a"), pkg("b", {"a"})}), cat);
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<std::string> outputs;
  for (const CraftDef& d : api.craft().all()) outputs.push_back(d.output);
  // Two of the four recipes remain, in the order they were registered.
  EXPECT_EQ(outputs, (std::vector<std::string>{"a:dried", "a:rope"}));
  // The recipe is quoted with its count, "dye:dark_green 3", while the missing item is named
  // without it. The second recipe falls although its output and its other ingredient are
  // registered.
  EXPECT_EQ(log.at(LogLevel::warning),
            (std::vector<std::string>{
                "package a: shapeless recipe for \"dye:dark_green 3\" skipped: it names \"dye:dark_green\", which no "
                "enabled package registers",
                "package a: shapeless recipe for \"a:seaweed\" skipped: it names \"a:nothing\", which no enabled "
                "package registers"}));
  // After loading a recipe is checked as it comes.
  log.clear();
  // Loading is over, so no later package can supply c:sea and the refusal shows at once in the
  // return value.
  EXPECT_FALSE(api.register_craft(recipe("b:salt", {"c:sea"})));
  EXPECT_TRUE(api.register_craft(recipe("b:salt 2", {"a:seaweed"})));
  // Two recipes kept from loading plus the one just accepted.
  EXPECT_EQ(api.craft().all().size(), 3u);
  // The log was cleared, so this single warning belongs to the refused recipe.
  EXPECT_EQ(log.at(LogLevel::warning).size(), 1u);
}
