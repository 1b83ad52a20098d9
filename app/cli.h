#pragma once
// Command-line plumbing shared by the commands: options, opening a world, usage errors.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/api/api.h"
#include "engine/api/worldfolder.h"

namespace app {

constexpr int kUsageError = 2;

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;      // --name VALUE (last one holds)
  std::vector<std::pair<std::string, std::string>> repeated;  // every --set KEY=VALUE, in order
  std::set<std::string> flags;                    // --name
  bool has(const std::string& k) const { return values.count(k) || flags.count(k); }
  std::optional<std::string> get(const std::string& k) const {
    auto it = values.find(k);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

// The options every command that opens a world accepts.
extern const std::set<std::string> kWorldOptions;
// Those and --threads N (worker threads for generating; default: the machine's cores), for the
// commands that generate: run, generate, render, count, console.
extern const std::set<std::string> kGenerateOptions;

// Parses argv[first..]; `with_value` lists options that take a value, `flags` those that don't.
// Returns an error text on an unknown option or a missing value.
std::optional<std::string> parse_args(int argc, char** argv, int first, const std::set<std::string>& with_value,
                                      const std::set<std::string>& flags, Args& out);

struct Session {
  std::unique_ptr<engine::Api> api;
  std::vector<std::string> load_order;
};

// Opens (or creates) the world the options name and loads its packages. A usage problem
// (bad option value) gives kUsageError, a world or package problem 1; `error` says what.
// With `start`, the world's first server step runs right after loading (a step of 0 s), so what
// packages arranged for it (the valley generator recording its settings) happens before any chunk
// is generated; `dump` only reads the registrations and starts nothing.
enum class Start { run, registrations_only };
std::unique_ptr<Session> open_session(const Args& args, std::string* error, int* code, Start start = Start::run);

// open_session that reports a failure on standard error; null then, with the exit code in `code`.
std::unique_ptr<Session> open_session_or_report(const Args& args, int* code, Start start = Start::run);

// Ends a command's session as a server stop does: the shutdown handlers run (the valley
// generator's statistics), then everything is stored. Returns `rc`, or 1 when storing failed.
int end_session(Session& s, int rc);

int usage_error(const std::string& msg);
void print_usage();
// `quarnish help COMMAND`: the command's synopsis and options; a usage error for an unknown one.
int print_command_help(const std::string& command);

}  // namespace app
