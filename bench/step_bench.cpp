// One server step over a loaded world: 2,000 blocks (8 million nodes: stone, a dirt and grass
// surface with sand by water), 10 connected players with a global step each (and the air blocks
// of their active areas), three periodic block actions, 1,000 node timers and 50 resting item
// entities. Target: under 20 ms a step.
// The same world with the player-model and armor packages (their global steps animate the 10
// players and check their armor) stays under 20 ms, and costs under 0.2 ms more a step.
// A generated valley world with the base packages and the biome pack (every action they register),
// 10 players far apart, each with a full active area: under 20 ms a step on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

#include "bench/bench_world.h"
#include "engine/api/api.h"
#include "engine/mapgen/mapgen.h"
#include "engine/entities/entities.h"
#include "engine/players/players.h"
#include "engine/world/world.h"
#include "mods/haskeld/mods/playermodel/playermodel.h"
#include "mods/tarvick/armor.h"

using namespace engine;

namespace {

constexpr int kBx = 20, kBy = 5, kBz = 20;  // 2,000 blocks
constexpr int kSurface = 40;                // grass at y = 40, dirt below, stone under that

struct Loaded {
  std::string dir;
  std::unique_ptr<Api> api;
  int64_t timer_runs = 0;

  explicit Loaded(bool screens = false, bool bare = false) {
    log().set_quiet(true);
    dir = (std::filesystem::temp_directory_path() / ("quarnish-bench-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(dir);
    WorldOptions opt;
    opt.path = dir;
    opt.mapgen = "singlenode";
    std::string err;
    auto folder = WorldFolder::open(opt, {}, &err);
    folder->commit(&err);
    api = std::make_unique<Api>(std::move(*folder), Settings());
    Registry& reg = api->registry();
    NodeDef stone, dirt, grass, sand, water, furnace;
    stone.groups = {{"cracky", 3}, {"stone", 1}};
    dirt.groups = {{"crumbly", 3}, {"soil", 1}};
    grass.groups = {{"crumbly", 3}, {"soil", 1}};
    sand.groups = {{"crumbly", 3}, {"sand", 1}};
    water.groups = {{"water", 3}};
    water.walkable = false;
    furnace.on_timer = [this](Pos, double) { return ++timer_runs, true; };
    api->register_node("b:stone", stone);
    api->register_node("b:dirt", dirt);
    api->register_node("b:grass", grass);
    api->register_node("b:sand", sand);
    api->register_node("b:water", water);
    api->register_node("b:furnace", furnace);
    Node n_stone(*reg.content_id("b:stone")), n_dirt(*reg.content_id("b:dirt")),
        n_grass(*reg.content_id("b:grass")), n_sand(*reg.content_id("b:sand")),
        n_water(*reg.content_id("b:water"));
    Map& map = api->map();
    for (int bz = 0; bz < (bare ? 0 : kBz); ++bz)
      for (int by = 0; by < kBy; ++by)
        for (int bx = 0; bx < kBx; ++bx) {
          MapBlock* b = map.create_block({bx, by, bz});
          for (int i = 0; i < kBlockVolume; ++i) {
            Pos p = block_origin(b->bpos) + block_rel(i);
            Node n(CONTENT_AIR);
            bool shore = p.x % 64 < 8;
            if (p.y < kSurface - 3) n = n_stone;
            else if (p.y < kSurface) n = shore ? n_sand : n_dirt;
            else if (p.y == kSurface) n = shore ? (p.x % 64 < 4 ? n_water : n_sand) : n_grass;
            b->nodes[i] = n;
          }
          b->mark_changed();
        }
    World& w = api->world();
    AbmDef spread;  // soil turns to grass next to grass with air above
    spread.label = "grass spread";
    spread.nodenames = {"b:dirt"};
    spread.neighbors = {"b:grass"};
    spread.interval = 1;
    spread.chance = 50;
    spread.action = [this, n_grass](Pos p, Node, int, int) {
      if (api->map().get_node(p + Pos{0, 1, 0}).content == CONTENT_AIR) api->map().set_node(p, n_grass);
    };
    w.register_abm(spread);
    AbmDef shore_life;
    shore_life.label = "shore";
    shore_life.nodenames = {"group:sand"};
    shore_life.neighbors = {"group:water"};
    shore_life.interval = 2;
    shore_life.chance = 75;
    shore_life.action = [](Pos, Node, int, int) {};
    w.register_abm(shore_life);
    AbmDef rare;  // matches nothing loaded: must cost no scan
    rare.label = "rare";
    rare.nodenames = {"b:furnace_active", "group:lava"};
    rare.interval = 1;
    rare.chance = 1;
    rare.action = [](Pos, Node, int, int) {};
    w.register_abm(rare);
    for (int i = 0; i < (bare ? 0 : 1000); ++i) {
      Pos p{(i % 40) * 8, kSurface + 1, (i / 40) * 12};  // 1,000 distinct cells
      map.set_node(p, "b:furnace");
      w.start_timer(p, 1.0 + (i % 10) * 0.1);
    }
    if (screens) {
      playermodel::load(*api);
      tarvick::load(*api);
    }
    for (int i = 0; i < 10; ++i) {
      PlayerPtr pl = api->players().join("player" + std::to_string(i));
      pl->set_pos({16.0 * i, kSurface + 1, 16.0 * i});
      if (!screens) continue;
      // Half of them walk, half stand; each wears a full steel set.
      pl->controls.up = i % 2 == 0;
      Inventory* det = api->players().detached_inventory(pl->name() + "_armor");
      const char* pieces[] = {"tarvick:helmet_steel", "tarvick:chestplate_steel", "tarvick:leggings_steel",
                              "tarvick:boots_steel"};
      for (int k = 0; k < 4; ++k) {
        pl->inventory.set_stack("armor", k, ItemStack(pieces[k]));
        det->set_stack("armor", k, ItemStack(pieces[k]));
      }
    }
    w.register_globalstep([this](double) {
      for (const PlayerPtr& p : api->players().connected()) benchmark::DoNotOptimize(p->controls.up);
    });
    for (int i = 0; i < (bare ? 0 : 50); ++i) w.add_item({2.0 + i * 3, kSurface + 1, 5}, ItemStack("b:dirt", 3));
    for (int i = 0; i < 10; ++i) w.step();  // items settle
  }
  ~Loaded() {
    api.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Loaded& world() {
  static Loaded w;
  return w;
}

Loaded& screens_world() {
  static Loaded w(true);
  return w;
}

// Steps of 0.1 s: the one-second actions and most timers come due every tenth step.
void BM_Step(benchmark::State& state) {
  Loaded& w = world();
  for (auto _ : state) w.api->world().step(0.1);
  state.counters["blocks"] = (double)w.api->map().loaded_block_count();
  state.counters["players"] = (double)w.api->players().connected().size();
}
BENCHMARK(BM_Step)->Unit(benchmark::kMillisecond);

// Steps of 1 s: every action with an interval of 1 s and every timer runs in each step.
void BM_StepWithActionsDue(benchmark::State& state) {
  Loaded& w = world();
  int64_t scanned = 0, actions = 0, runs = 0;
  for (auto _ : state) {
    w.api->world().step(1.0);
    scanned += w.api->world().last_step().abm_blocks_scanned;
    actions += w.api->world().last_step().abm_actions;
    runs += w.api->world().last_step().timers_expired;
  }
  double n = (double)state.iterations();
  state.counters["blocks_scanned"] = scanned / n;
  state.counters["actions"] = actions / n;
  state.counters["timers"] = runs / n;
}
BENCHMARK(BM_StepWithActionsDue)->Unit(benchmark::kMillisecond);

// One step of 0.1 s; before every tenth, half of the players lose a point of health.
void step_losing_health(Loaded& w, int n) {
  if (n % 10 == 0)
    for (const PlayerPtr& p : w.api->players().connected())
      if (p->name().back() % 2 == 1) p->hp = p->hp > 2 ? p->hp - 1 : 20;
  w.api->world().step(0.1);
}

// As BM_Step, with the player-model and armor global steps; the difference to BM_Step is their
// cost. Every tenth step runs the damage check, and half of the players lose a point of health
// between checks so that wear is computed too.
void BM_StepWithPlayerScreens(benchmark::State& state) {
  Loaded& w = screens_world();
  int n = 0;
  for (auto _ : state) step_losing_health(w, ++n);
  state.counters["players"] = (double)w.api->players().connected().size();
}
BENCHMARK(BM_StepWithPlayerScreens)->Unit(benchmark::kMillisecond);

// The added cost alone: the same 10 players in a world with nothing else, without and with the
// two packages (range 1); the difference of the two is what their global steps cost a step.
void BM_PlayersOnly(benchmark::State& state) {
  static Loaded plain(false, true), screens(true, true);
  Loaded& w = state.range(0) ? screens : plain;
  int n = 0;
  for (auto _ : state) step_losing_health(w, ++n);
}
BENCHMARK(BM_PlayersOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The valley world: generated once (on every core), then stepped on one thread.
struct Valley {
  std::string dir;
  std::unique_ptr<Api> api;
  std::string error;

  Valley() {
    log().set_quiet(true);
    dir = (std::filesystem::temp_directory_path() / ("quarnish-bench-valley-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(dir);
    WorldOptions opt;
    opt.path = dir;
    opt.seed = 42;
    opt.packages = std::vector<std::string>{"default", "stairs", "flowers", "doors",   "bucket", "beds",
                                            "vessels", "wool",   "farming", "dye",     "solvenna", "tolvane_mapgen"};
    api = bench::open_world(opt, &error, true);
    if (!api) return;
    api->mapgen().set_threads((int)std::max(1u, std::thread::hardware_concurrency()));
    World& w = api->world();
    w.step();  // the first step records the generator's settings
    for (int i = 0; i < 10; ++i) {
      PlayerPtr p = api->players().join("player" + std::to_string(i));
      // 240 nodes apart, so that no two areas share a block; each stands on the ground there.
      api->players().static_spawn = {-1200.0 + 240 * i, 10, 300.0 - 60 * i};
      p->set_pos(api->players().engine_spawn_pos());
      w.update_active_area();
    }
    api->mapgen().set_threads(1);
    for (int i = 0; i < 50; ++i) w.step();
  }
  ~Valley() {
    api.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Valley& valley() {
  static Valley v;
  return v;
}

// Steps of 0.1 s, as the server runs them: each action comes due at its own interval.
void BM_ValleyStep(benchmark::State& state) {
  Valley& v = valley();
  if (!v.api) return state.SkipWithError(v.error.c_str());
  int64_t actions = 0;
  double slowest = 0;  // the steps where many actions come due at once
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    v.api->world().step(0.1);
    slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    actions += v.api->world().last_step().abm_actions;
  }
  state.counters["slowest_ms"] = slowest;
  state.counters["active_blocks"] = (double)v.api->world().active_block_count();
  state.counters["loaded_blocks"] = (double)v.api->map().loaded_block_count();
  state.counters["actions"] = benchmark::Counter((double)actions, benchmark::Counter::kAvgIterations);
  state.counters["registered_actions"] = (double)v.api->world().abms().size();
}
BENCHMARK(BM_ValleyStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
