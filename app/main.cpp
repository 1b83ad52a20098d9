// quarnish: the engine's command line.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "app/cli.h"
#include "app/commands.h"
#include "engine/core/log.h"
#include "engine/core/stop.h"

namespace {

// SIGTERM, SIGINT and SIGHUP ask the command to stop: long work ends at the next chunk or
// console line, the world is saved as on a normal end, and the exit status is 128 + the signal.
// A second one of the same kind ends the process at once.
void on_stop_signal(int sig) { engine::stop_signal().store(sig); }

void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;  // and no SA_RESTART: a console waiting for input wakes up
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  // Past a file size limit a write then fails and is reported, instead of the process dying
  // half-way through a save point.
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  static const std::map<std::string, std::function<int(int, char**)>> commands = {
      {"run", app::cmd_run},
      {"dump", app::cmd_dump},
      {"console", app::cmd_console},
      {"generate", app::cmd_generate},
      {"render", app::cmd_render},
      {"count", app::cmd_count},
      {"check", app::cmd_check},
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
  catch_stop_signals();
  int rc = it->second(argc, argv);
  if (int sig = engine::stop_signal().load()) {
    std::fprintf(stderr, "quarnish: stopped by signal %d (%s)%s\n", sig, strsignal(sig),
                 rc == 0 ? "; the world was saved" : "");
    return rc == 0 ? 128 + sig : rc;
  }
  return rc;
}
