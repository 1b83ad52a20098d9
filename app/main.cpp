// quarnish: the engine's command line.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "app/cli.h"
#include "app/commands.h"
#include "engine/core/log.h"

int main(int argc, char** argv) {
  static const std::map<std::string, std::function<int(int, char**)>> commands = {
      {"run", app::cmd_run},
      {"dump", app::cmd_dump},
      {"console", app::cmd_console},
      {"generate", app::cmd_generate},
      {"render", app::cmd_render},
      {"count", app::cmd_count},
  };
  if (argc >= 3 && !std::strcmp(argv[1], "help")) {
    if (argc > 3) return app::usage_error("help takes at most one command");
    return app::print_command_help(argv[2]);
  }
  if (argc < 2 || !std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    app::print_usage();
    return argc < 2 ? app::kUsageError : 0;
  }
  // Lines packages print go beside the log, so that standard output carries only the command's own.
  engine::set_package_output(stderr);
  auto it = commands.find(argv[1]);
  if (it == commands.end()) return app::usage_error(std::string("unknown command \"") + argv[1] + "\"");
  return it->second(argc, argv);
}
