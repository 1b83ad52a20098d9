// Craft lookups with 2,000 recipes registered: target under 5 microseconds per lookup.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>


#include "engine/content/craft.h"
#include "engine/content/registry.h"

using namespace engine;

namespace {

constexpr int kRecipes = 2000;
constexpr int kMaterials = 200;

std::string numbered(const char* prefix, int i) {
  std::string s(prefix);
  s += std::to_string(i);
  return s;
}
std::string mat(int i) { return numbered("b:mat", i); }

// Materials in a few overlapping groups; recipes of every kind and of the common shapes, many
// sharing a shape and a group so that the buckets are not trivially small.
struct World {
  Registry reg;
  CraftRegistry craft{reg};
  World() {
    for (int i = 0; i < kMaterials; ++i) {
      ItemDef d;
      d.groups[numbered("g", i % 10)] = 1;
      d.groups[numbered("h", i % 7)] = 1;
      d.groups["flammable"] = 1;
      reg.register_craftitem(mat(i), d);
    }
    ItemDef stick;
    stick.groups = {{"stick", 1}};
    reg.register_craftitem("b:stick", stick);
    for (int r = 0; r < kRecipes; ++r) {
      CraftDef d;
      d.output = numbered("b:out", r);
      const std::string a = mat(r % kMaterials), b = mat((r * 7 + 3) % kMaterials);
      const std::string g = numbered("group:g", r % 10);
      switch (r % 8) {
        case 0: d.recipe = {{a, a, a}, {"", "group:stick", ""}, {"", "group:stick", ""}}; break;
        case 1: d.recipe = {{a, b}, {b, a}}; break;
        case 2: d.recipe = {{g, g, g}, {g, b, g}, {g, g, g}}; break;
        case 3: d.recipe = {{a, a, a}, {b, b, b}, {a, a, a}}; break;
        case 4: d.recipe = {{a}, {b}}; break;
        case 5:
          d.type = CraftType::shapeless;
          d.items = {a, b, "group:flammable"};
          break;
        case 6:
          d.type = CraftType::cooking;
          d.items = {a};
          break;
        case 7:
          d.type = CraftType::fuel;
          d.output.clear();
          d.items = {r % 16 == 7 ? g : a};
          d.burntime = 5;
          break;
      }
      craft.register_craft(d);
    }
  }
  static CraftInput grid(std::vector<std::string> cells, int width = 3, CraftMethod m = CraftMethod::normal) {
    CraftInput in;
    in.method = m;
    in.width = width;
    for (auto& c : cells) in.items.emplace_back(c, c.empty() ? 0 : 1);
    return in;
  }
};

World& world() {
  static World w;
  return w;
}

void run(benchmark::State& state, const CraftInput& in, bool expect_match) {
  World& w = world();
  w.craft.get_craft_result(in);  // builds the index outside the timing
  for (auto _ : state) {
    auto r = w.craft.get_craft_result(in);
    if (r.has_value() != expect_match) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(r);
  }
}

void BM_ShapedItems3x3(benchmark::State& s) {
  // Recipe 3: a a a / b b b / a a a with a = mat3, b = mat24.
  std::string a = mat(3), b = mat(24);
  run(s, World::grid({a, a, a, b, b, b, a, a, a}), true);
}
void BM_ShapedGroupsAndSticks(benchmark::State& s) {
  run(s, World::grid({mat(8), mat(8), mat(8), "", "b:stick", "", "", "b:stick", ""}), true);
}
void BM_ShapedAllGroup(benchmark::State& s) {
  // Recipe 2: group g2 around b = mat17; any g2 members fill the ring.
  std::string g = mat(12), g2 = mat(22), b = mat(17);
  run(s, World::grid({g, g2, g, g2, b, g2, g, g2, g}), true);
}
void BM_Shaped2x2InCorner(benchmark::State& s) {
  std::string a = mat(1), b = mat(10);
  run(s, World::grid({"", "", "", "", a, b, "", b, a}), true);
}
void BM_Shapeless(benchmark::State& s) {
  // Recipe 5: mat5, mat38 and any flammable item, in any cells.
  run(s, World::grid({"", mat(38), "", mat(100), "", "", "", "", mat(5)}), true);
}
void BM_NoMatchFullGrid(benchmark::State& s) {
  std::string a = mat(5);
  run(s, World::grid({a, mat(6), a, mat(7), a, mat(8), a, mat(9), a}), false);
}
void BM_Cooking(benchmark::State& s) { run(s, World::grid({mat(6)}, 1, CraftMethod::cooking), true); }
void BM_FuelByGroup(benchmark::State& s) { run(s, World::grid({mat(17)}, 1, CraftMethod::fuel), true); }

}  // namespace

BENCHMARK(BM_ShapedItems3x3);
BENCHMARK(BM_ShapedGroupsAndSticks);
BENCHMARK(BM_ShapedAllGroup);
BENCHMARK(BM_Shaped2x2InCorner);
BENCHMARK(BM_Shapeless);
BENCHMARK(BM_NoMatchFullGrid);
BENCHMARK(BM_Cooking);
BENCHMARK(BM_FuelByGroup);
