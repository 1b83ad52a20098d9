// Console lines and form fields, one command per line, over a small world in memory: never a
// crash, and every line gets one answer.
#include <cstdlib>

#include "app/console.h"
#include "engine/api/api.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  engine::WorldFolder f;
  f.path = "";
  f.mg_name = "singlenode";
  engine::Api api(std::move(f), engine::Settings());
  scenario::register_test_nodes(api);
  api.finish_loading();
  app::Console console(api);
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
