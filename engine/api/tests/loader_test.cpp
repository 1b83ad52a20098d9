/*
 * Tests the ordering of packages, the typed table store and the way loading stops on an error. The
 * packages are built in memory by pkg() and passed straight to plan_load, so no package.conf is
 * read.
 */
#include <gtest/gtest.h>

#include "engine/api/package.h"
#include "engine/api/tables.h"

using namespace engine;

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
  // "absent" is only an optional dependency, so it is ignored, while "base" is enabled and must
  // come before model. armor is listed first but has to wait for model.
  auto plan = plan_load({pkg("armor", {"model"}), pkg("base"), pkg("model", {}, {"base", "absent"})});
  ASSERT_TRUE(plan.error.empty()) << plan.error;
  EXPECT_EQ(names(plan), (std::vector<std::string>{"base", "model", "armor"}));
}

TEST(Loader, MissingDependencyAndCycleAreErrors) {
  auto missing = plan_load({pkg("a", {"b"})});
  EXPECT_NE(missing.error.find("\"b\""), std::string::npos);
  // c has no dependencies and is placed in the first round; the cycle shows in the second. The
  // empty order below therefore proves that c was taken out again.
  auto cycle = plan_load({pkg("a", {"b"}), pkg("b", {"a"}), pkg("c")});
  EXPECT_NE(cycle.error.find("circular"), std::string::npos);
  EXPECT_TRUE(cycle.order.empty());
}

TEST(Tables, CreateReplacesAndFindChecksType) {
  struct T { int v = 1; };
  TableStore s;
  s.create<T>("t").v = 5;
  EXPECT_EQ(s.find<T>("t")->v, 5);
  s.create<T>("t");
  EXPECT_EQ(s.find<T>("t")->v, 1);  // afresh
  EXPECT_EQ(s.find<int>("t"), nullptr);
  EXPECT_EQ(s.find<T>("none"), nullptr);
}

#include "engine/api/api.h"
#include "engine/api/loader.h"

TEST(Loader, AReportedLoadErrorStopsLoadingWithOneMessage) {
  Api api(WorldFolder{}, Settings{});
  std::vector<std::string> ran;
  // b reports two errors in one call. The result must carry the first one, prefixed with the
  // package name, and c must not run.
  std::vector<CatalogueEntry> cat = {
      {"a", "", [&](Api&) { ran.push_back("a"); }},
      {"b", "", [&](Api& x) { ran.push_back("b"); x.report_load_error("config.txt: missing"); x.report_load_error("second"); }},
      {"c", "", [&](Api&) { ran.push_back("c"); }},
  };
  LoadPlan plan = plan_load({pkg("a"), pkg("b"), pkg("c")});
  LoadResult r = load_packages(api, plan, cat);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "package b: config.txt: missing");
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(api.loading());
}
