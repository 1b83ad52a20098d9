// Console lines and form fields, one command per line, over a small world in memory: never a
// crash, and every line gets one answer.
#include <cstdlib>
#include <memory>

#include "app/console.h"
#include "engine/api/api.h"
#include "engine/api/startup.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/scenario.h"

namespace {

// A world lives for a number of inputs (making one costs more than running many lines), then a
// fresh one keeps memory bounded.
struct World {
  std::unique_ptr<engine::Api> api;
  std::unique_ptr<app::Console> console;
  int uses = 0;
  app::Console& get() {
    if (!api || ++uses > 200) {
      console.reset();
      engine::WorldFolder f;
      f.path = "";
      f.mg_name = "singlenode";
      api = std::make_unique<engine::Api>(std::move(f), engine::Settings());
      scenario::register_test_nodes(*api);
      engine::Startup::finish_loading(*api);
      console = std::make_unique<app::Console>(*api);
      uses = 0;
    }
    return *console;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  static World world;
  app::Console& console = world.get();
  std::string_view in = fuzz::text(data, size);
  int lines = 0;
  while (!in.empty() && lines < 64) {
    size_t nl = in.find('\n');
    std::string_view line = in.substr(0, nl);
    in = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
    ++lines;
    // Long runs of time and generation are bounded by the console, but too slow to fuzz.
    if (line.starts_with("step") || line.starts_with("generate")) continue;
    nlohmann::ordered_json answer = console.execute(line);
    if (!answer.contains("ok")) std::abort();
    (void)app::answer_text(answer);
  }
  return 0;
}
