#pragma once
// The operator's console: one command per line, one line of JSON per answer,
// {"ok":true,...} or {"ok":false,"error":"..."}. The command set is documented in the README;
// positions are written X,Y,Z, slot indexes count from 0, and positions not generated yet are
// generated before a command reads or changes them.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/api/api.h"

namespace app {

class Console {
 public:
  explicit Console(engine::Api& api);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Runs one command line; never throws.
  nlohmann::ordered_json execute(std::string_view line);
  bool quit_requested() const { return quit_; }

  struct Command;

 private:
  engine::Api& api_;
  int log_sink_ = 0;
  std::vector<std::string> log_lines_;  // action lines since the last "log"
  size_t sounds_seen_ = 0;
  bool quit_ = false;
  friend struct ConsoleCommands;
};

// The answer as the console writes it: one line, invalid UTF-8 replaced.
std::string answer_text(const nlohmann::ordered_json& answer);

// Reads commands until "quit" or the end of the input, answering each on `out`, then shuts the
// world down (shutdown handlers, then saving). Returns 0, or 1 when the world could not be saved.
int run_console(engine::Api& api, std::istream& in, std::ostream& out);

}  // namespace app
