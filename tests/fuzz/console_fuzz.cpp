// Console lines and form fields, one command per line, over a world in memory: never a crash, and
// every line gets one answer. An input whose first byte is odd runs in a world of the game's own
// packages (the base game and the valley generator), where `step` and `generate` of small boxes
// run too; the others run in a small world of test nodes.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/catalogue.h"
#include "app/console.h"
#include "engine/api/api.h"
#include "engine/api/loader.h"
#include "engine/api/startup.h"
#include "engine/core/numtext.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/scenario.h"

namespace {

// The game's packages keep files in their world's folder: one of its own, gone at the end.
struct Folder {
  std::string path;
  Folder() {
    char tmpl[] = "/tmp/quarnish-fuzz-console-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    path = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A world lives for a number of inputs (making one costs more than running many lines), then a
// fresh one keeps memory bounded.
struct World {
  bool game = false;
  int lifetime = 200;
  std::unique_ptr<engine::Api> api;
  std::unique_ptr<app::Console> console;
  int uses = 0;
  app::Console& get() {
    if (!api || ++uses > lifetime) {
      console.reset();
      api.reset();
      engine::WorldFolder f;
      f.path = "";
      if (game) {
        static Folder folder;
        f.path = folder.path;
        f.packages = {"default", "tolvane_mapgen"};
        f.seed = 11;
        api = std::make_unique<engine::Api>(std::move(f), engine::Settings());
        const auto& cat = app::catalogue();
        engine::LoadPlan plan = engine::prepare_load(cat, {"default", "tolvane_mapgen"}, engine::project_root());
        if (!plan.error.empty() || !engine::load_packages(*api, plan, cat).ok) std::abort();
      } else {
        f.mg_name = "singlenode";
        api = std::make_unique<engine::Api>(std::move(f), engine::Settings());
        scenario::register_test_nodes(*api);
        engine::Startup::finish_loading(*api);
      }
      console = std::make_unique<app::Console>(*api);
      uses = 0;
    }
    return *console;
  }
};

// Long runs of time and generation are bounded by the console, but too slow to fuzz: in the
// game's world a short step and a small box near the origin run, elsewhere neither.
bool too_slow(std::string_view line, bool game) {
  const bool step = line.starts_with("step"), generate = line.starts_with("generate");
  if (!step && !generate) return false;
  if (!game) return true;
  std::vector<std::string_view> words;
  for (size_t at = 0; at < line.size();) {
    size_t sp = line.find(' ', at);
    if (sp == std::string_view::npos) sp = line.size();
    if (sp > at) words.push_back(line.substr(at, sp - at));
    at = sp + 1;
  }
  if (step) {
    if (words.size() != 2) return false;  // a usage error, answered at once
    char* end = nullptr;
    std::string n(words[1]);
    double s = std::strtod(n.c_str(), &end);
    return !(end && *end == '\0') || !(std::fabs(s) <= 2);
  }
  if (words.size() != 3) return false;
  auto a = engine::parse_pos(words[1]), b = engine::parse_pos(words[2]);
  if (!a || !b) return false;
  auto near = [](engine::Pos p) { return std::abs(p.x) <= 200 && std::abs(p.y) <= 100 && std::abs(p.z) <= 200; };
  return !near(*a) || !near(*b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  static World test_world, game_world = [] {
    World w;
    w.game = true;
    w.lifetime = 2000;
    return w;
  }();
  const bool game = size > 0 && (data[0] & 1);
  app::Console& console = (game ? game_world : test_world).get();
  std::string_view in = fuzz::text(data, size);
  int lines = 0;
  while (!in.empty() && lines < 64) {
    size_t nl = in.find('\n');
    std::string_view line = in.substr(0, nl);
    in = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
    ++lines;
    if (too_slow(line, game)) continue;
    nlohmann::ordered_json answer = console.execute(line);
    if (!answer.contains("ok")) std::abort();
    (void)app::answer_text(answer);
  }
  return 0;
}
