// Start-up of the valley generator: the table `tlm`, the shared helpers, the settings store
// (which loads the generator of the world's version), the spawn hooks, the chunk handler at the
// head of the list, and the blocks.
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/mapgen/mapgen.h"
#include "engine/players/players.h"
#include "games/quarnish/mods/default/default.h"
#include "mods/tolvane_mapgen/tlm.h"

namespace tlm {

Pos2d pos2d(const PosArg& p) {
  return std::visit(
      [](const auto& v) -> Pos2d {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, double>) return {v, v};
        else if constexpr (std::is_same_v<T, engine::Vec3>) return {v.x, v.z};
        else return v;
      },
      p);
}

engine::Vec3 pos3d(const PosArg& p, double height) {
  return std::visit(
      [height](const auto& v) -> engine::Vec3 {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, double>) return {v, v, v};
        else if constexpr (std::is_same_v<T, engine::Vec3>) return v;
        else return {v.x, height, v.y};
      },
      p);
}

std::string displaytime(double seconds) {
  double micro = std::floor(seconds * 1000000 + 0.5);  // halves up
  return engine::fmt_num(micro / 1000) + " ms";
}

Tlm::Tlm(engine::Api& a) : NoiseSets(a), SettingsStore(a), PlantRegistry(a), api(&a) {}

Tlm* find(engine::Api& api) { return api.tables().find<Tlm>("tlm"); }

namespace {
// The lines of the chunk this thread generates, while it does.
thread_local std::string* chunk_lines = nullptr;
}  // namespace

ChunkLines::ChunkLines() : outer_(chunk_lines) { chunk_lines = &lines_; }

ChunkLines::~ChunkLines() {
  chunk_lines = outer_;
  // One write for the whole chunk: chunks generated beside it cannot come in between.
  if (!lines_.empty()) engine::write_lines(engine::package_output(), lines_);
}

void Tlm::say(double level, std::string_view line) const {
  if (loglevel < level) return;
  std::string out = "[Tolvane Mapgen] ";
  out += line;
  out += '\n';
  if (chunk_lines) *chunk_lines += out;
  else engine::write_lines(engine::package_output(), out);
}

bool Tlm::register_on_first_mapgen(std::function<void()> f) {
  if (!registered_on_first_mapgen) return false;
  registered_on_first_mapgen->push_back(std::move(f));
  return true;
}

void Tlm::run_first_mapgen_hooks() {
  if (!registered_on_first_mapgen) return;
  // Dropped before running, so that a hook cannot register another one.
  auto hooks = std::move(*registered_on_first_mapgen);
  registered_on_first_mapgen.reset();
  for (auto& h : hooks) h();
}

namespace {

double read_log_level(engine::Api& api) {
  auto text = api.settings().get("tlm_log_level");
  if (!text) return 0;
  auto v = engine::parse_number(*text);
  if (!v) {
    api.log().warning("[Tolvane Mapgen] tlm_log_level = \"" + *text + "\" is not a number; logging stays off");
    return 0;
  }
  return *v;
}

}  // namespace

void load(engine::Api& api) {
  Tlm& t = api.tables().create<Tlm>("tlm", api);
  if (const auto* self = api.current_package()) t.path = self->path;
  t.loglevel = read_log_level(api);
  t.say(2, "Loading basic functions ...");

  api.mapgen().register_on_mapgen_init([](engine::MapgenParams& mp) {
    mp.mg_name = "singlenode";
    if (!mp.has_flag("nolight")) mp.flags.push_back("nolight");
  });

  // The base ores, for the engine's ore placement. Where the base package registered them itself
  // (a world made for one of the engine's own kinds) both registrations stand; the engine places
  // a record equal to an earlier one once.
  if (auto* d = api.tables().find<default_::Default>("default"))
    if (d->register_ores) d->register_ores();

  t.say(2, "Loading settings API ...");
  load_settings(api, t);

  // Handlers find the table when they run, so that they stay harmless should it be replaced.
  engine::Api* ap = &api;
  bool spawn = t.define("spawn", true);
  if (spawn && t.spawnplayer)
    api.players().register_on_newplayer([ap](engine::PlayerPtr p) {
      if (Tlm* tt = find(*ap); tt && tt->spawnplayer) tt->spawnplayer(std::move(p));
    });
  bool respawn = t.define("respawn", true);
  if (respawn && t.spawnplayer)
    api.players().register_on_respawnplayer([ap](engine::PlayerPtr p) {
      Tlm* tt = find(*ap);
      return tt && tt->spawnplayer && tt->spawnplayer(std::move(p));
    });

  // The handler is taken as the version's generator left it.
  if (t.generate) api.mapgen().register_chunk_generator(t.generate);
  // The first-chunk hooks run before any worker starts on a chunk.
  api.mapgen().register_on_first_chunk([ap] {
    if (Tlm* tt = find(*ap)) tt->run_first_mapgen_hooks();
  });

  t.say(2, "Loading nodes ...");
  load_nodes(api, t);
  t.say(1, "Loaded !");
}

}  // namespace tlm
