// Start-up of the land generator: constants and noise sets (rusketh.h), the terrain set-up
// handler, the functions, nodes and abms parts, `rusketh_main`, then the chunk handler.
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/mapgen/mapgen.h"
#include "engine/players/players.h"
#include "mods/rusketh/rusketh.h"

namespace rusketh {

namespace {

// Processor time of the calling thread, in milliseconds: chunks may be generated on several
// threads at once, and each line reports its own chunk.
double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

}  // namespace

void load_functions(engine::Api& api) {
  engine::Api* a = &api;
  api.tables().create<RuskethOre>("rusketh_ore").run = [a](std::vector<engine::content_t>& data, int64_t i,
                                                          double p) { rusketh_ore(data, i, p, lookup_ids(*a)); };
  auto& spawn = api.tables().create<RuskethSpawnPlayer>("rusketh_spawn_player");
  spawn.run = [a](engine::ObjectPtr player) {
    if (!player) return;
    SpawnResult r = find_spawn(a->mapgen().params().seed, a->random());
    player->set_pos(r.pos);
  };
  api.players().register_on_newplayer([a](engine::PlayerPtr p) {
    a->tables().find<RuskethSpawnPlayer>("rusketh_spawn_player")->run(p);
  });
  api.players().register_on_respawnplayer([a](engine::PlayerPtr p) {
    a->tables().find<RuskethSpawnPlayer>("rusketh_spawn_player")->run(p);
    return true;
  });
}

void load(engine::Api& api) {
  api.mapgen().register_on_mapgen_init([](engine::MapgenParams& p) {
    p.mg_name = "singlenode";
    for (const char* f : {"nolight", "nocaves"})
      if (!p.has_flag(f)) p.flags.push_back(f);
  });
  load_functions(api);
  load_nodes(api);
  load_abms(api);
  engine::Api* a = &api;
  api.tables().create<RuskethMain>("rusketh_main").run = [a](Pos minp, Pos maxp) { rusketh_main(*a, minp, maxp); };
  auto generate = [a](Pos minp, Pos maxp, uint64_t) {
    const double t0 = thread_cpu_ms();
    a->tables().find<RuskethMain>("rusketh_main")->run(minp, maxp);
    const double ms = thread_cpu_ms() - t0;
    engine::write_lines(stderr, "[rusketh] " + engine::fmt_num(std::ceil(ms)) + " ms\n");
  };
  // It generates chunks on the workers, several at once; beside the valley generator it runs
  // after that one, on the same buffer, and writes where its own rules set a node.
  api.mapgen().register_chunk_generator(generate);
}

}  // namespace rusketh
