/*
 * Turns a command's arguments into an Args, and an Args into a Session whose world is open and
 * whose packages are loaded; it also prints the usage and help texts. parse_args only sorts words
 * into options, flags and positionals, while open_session checks the values before it touches the
 * world folder. Failures travel back as a text and an exit code: kUsageError for a bad option
 * value, 1 for a world or package problem. A command that changes the world hands its Session to
 * end_session, which has the last say on the exit code.
 */
#include "app/cli.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <filesystem>

#include "app/catalogue.h"
#include "engine/api/loader.h"
#include "engine/api/startup.h"
#include "engine/core/numtext.h"
#include "engine/world/world.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/terrain.h"

namespace app {

// Names stand without their dashes, since parse_args cuts "--" off before it looks them up.
const std::set<std::string> kWorldOptions = {"world", "packages", "mapgen", "seed", "conf", "set"};
const std::set<std::string> kGenerateOptions = {"world", "packages", "mapgen", "seed", "conf", "set", "threads"};

// A value may follow an equals sign or be the next word: --seed=5 and --seed 5 both store "5"
// under seed. The first problem ends the parsing, and `out` then keeps what was read up to there.
std::optional<std::string> parse_args(int argc, char** argv, int first, const std::set<std::string>& with_value,
                                      const std::set<std::string>& flags, Args& out) {
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    // A bare "--" is a positional like any other word and does not end the options; so is a word
    // with a single dash, such as -5.
    if (a.rfind("--", 0) != 0 || a == "--") {
      out.positional.push_back(a);
      continue;
    }
    std::string name = a.substr(2), value;
    bool inline_value = false;
    // Only the first '=' splits, so --set=a=b gives the name set and the value a=b.
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inline_value = true;
    }
    if (flags.count(name)) {
      if (inline_value) return "option --" + name + " takes no value";
      out.flags.insert(name);
    } else if (with_value.count(name)) {
      if (!inline_value) {
        if (i + 1 >= argc) return "option --" + name + " needs a value";
        // The next word is taken whatever it looks like, so --from -16,0,-16 works. Advancing `i`
        // here keeps the loop from reading the value again as a positional.
        value = argv[++i];
      }
      if (name == "set") out.repeated.emplace_back(name, value);
      else out.values[name] = value;
    } else {
      return "unknown option --" + name;
    }
  }
  return std::nullopt;
}

// Trims each item and drops the empty ones: "a, b,,c" gives a, b and c, while " , " gives an empty
// list, which open_session refuses for --packages.
static std::vector<std::string> split_commas(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  // `i` runs one past the last character, so that the end of the text closes the last item as a
  // comma would.
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == ',') {
      std::string item(engine::trim(std::string_view(s).substr(start, i - start)));
      if (!item.empty()) out.push_back(item);
      start = i + 1;
    }
  return out;
}

// The steps go from checks without effect to lasting ones: option values, settings, folder and
// load plan, packages, commit. `error` and `code` are written only by `fail`, so on success they
// keep what the caller put there, and neither may be null.
std::unique_ptr<Session> open_session(const Args& args, std::string* error, int* code, Start start) {
  auto fail = [&](int c, const std::string& msg) -> std::unique_ptr<Session> {
    *code = c;
    *error = msg;
    return nullptr;
  };
  engine::WorldOptions opt;
  if (auto w = args.get("world")) {
    // --world= gives an empty text, which is not the same as leaving the option out: without this
    // check the path would be empty instead of the default folder.
    if (w->empty()) return fail(kUsageError, "--world needs a folder");
    opt.path = *w;
  } else {
    opt.path = engine::project_root() + "/worlds/default";
  }
  if (auto p = args.get("packages")) {
    auto list = split_commas(*p);
    if (list.empty()) return fail(kUsageError, "--packages needs at least one package name");
    for (auto& n : list)
      if (!engine::valid_package_name(n)) return fail(kUsageError, "invalid package name \"" + n + "\"");
    opt.packages = list;
  }
  if (auto m = args.get("mapgen")) {
    if (!engine::valid_package_name(*m)) return fail(kUsageError, "invalid generator name \"" + *m + "\"");
    if (!engine::known_generator_kind(*m))
      return fail(kUsageError, "unknown generator kind \"" + *m + "\"; one of v5, v6, v7, singlenode");
    opt.mapgen = *m;
  }
  if (auto s = args.get("seed")) {
    auto v = engine::parse_seed(*s);
    if (!v) return fail(kUsageError, "invalid seed \"" + *s + "\"");
    opt.seed = *v;
  }
  // hardware_concurrency() returns 0 when the number of cores is unknown, hence the lower bound of
  // 1.
  int threads = (int)std::max(1u, std::thread::hardware_concurrency());
  if (auto t = args.get("threads")) {
    auto v = engine::parse_int(*t);
    // The range is checked before the cast to int below, so the cast cannot change the number; 0
    // and 257 are both refused.
    if (!v || *v < 1 || *v > 256) return fail(kUsageError, "--threads needs a whole number from 1 to 256, got \"" + *t + "\"");
    threads = (int)*v;
  }
  engine::Settings settings;
  if (auto c = args.get("conf")) {
    settings.set_path(*c);
    // A settings file that does not exist is a usage error, while one that exists but fails to
    // load gives exit code 1.
    if (!std::filesystem::exists(*c)) return fail(kUsageError, "settings file not found: " + *c);
    if (auto e = settings.load()) return fail(1, e->text());
  }
  // Runs after the --conf file is loaded, so that the command line has the last word over the
  // file.
  for (auto& [k, kv] : args.repeated) {
    auto eq = kv.find('=');
    // An empty name is refused but an empty value is not: "=x" fails here, and "a=" sets a to an
    // empty text. Later equals signs belong to the value, so "a=b=c" sets a to "b=c".
    if (eq == std::string::npos || eq == 0) return fail(kUsageError, "--set needs KEY=VALUE, got \"" + kv + "\"");
    std::string key(engine::trim(std::string_view(kv).substr(0, eq)));
    if (!engine::Settings::valid_key(key)) return fail(kUsageError, "invalid setting name \"" + key + "\"");
    settings.set(key, engine::trim(std::string_view(kv).substr(eq + 1)));
  }

  std::string err;
  auto folder = engine::WorldFolder::open(opt, default_packages(), &err);
  if (!folder) return fail(1, err);
  std::string root = engine::project_root();
  // The plan is made while `folder` still holds the package list: the Api takes the folder over
  // below, and from then on it is reached through world_folder(). load_packages must get the same
  // catalogue as this call.
  engine::LoadPlan plan = engine::prepare_load(catalogue(), folder->packages, root);
  if (!plan.error.empty()) return fail(1, plan.error);

  auto session = std::make_unique<Session>();
  session->api = std::make_unique<engine::Api>(std::move(*folder), std::move(settings));
  session->api->mapgen().set_threads(threads);
  // An existing map file is checked before world.mt or map_meta.txt is written: a world whose map
  // cannot be opened is left exactly as it was. A new one is made only once every package loaded
  // (nothing is stored in it yet), so a package that cannot load leaves no folder or file behind.
  std::error_code ec;
  const std::string map_file = session->api->world_folder().file("map.sqlite");
  // exists() follows links, so a link whose target is gone looks like no file. The is_symlink test
  // makes it count as an existing map, which is opened before the packages load. With `ec` passed,
  // a file system error does not throw.
  const bool new_map = !std::filesystem::exists(map_file, ec) && !std::filesystem::is_symlink(map_file, ec);
  if (!new_map && !engine::Startup::open_storage(*session->api, &err)) return fail(1, err);
  // world.mt and map_meta.txt are written only once every package loaded, so a package that
  // cannot load leaves them as they were.
  engine::LoadResult res = engine::load_packages(*session->api, plan, catalogue());
  if (!res.ok) return fail(1, res.error);
  // `new_map` lets exactly one of the two open_storage calls run, and either way storage is open
  // before commit.
  if (new_map && !engine::Startup::open_storage(*session->api, &err)) return fail(1, err);
  if (!session->api->world_folder().commit(&err)) return fail(1, err);
  session->load_order = res.order;
  // With registrations_only the warning about unread settings is skipped too: the first step has
  // not run, so a setting that only this step reads would be listed as unread.
  if (start == Start::run) {
    session->api->world().step(0);
    // Loading and the first step have read what the packages and the engine use.
    std::string unread;
    for (const std::string& key : session->api->unread_settings()) unread += (unread.empty() ? "" : ", ") + key;
    if (!unread.empty())
      engine::log().warning("settings nothing read: " + unread + " (misspelt, or for a package that is not enabled)");
  }
  return session;
}

// The message goes to standard error, which leaves standard output to the command's results.
// `code` is set only when the result is null, so callers test the pointer and not the code.
std::unique_ptr<Session> open_session_or_report(const Args& args, int* code, Start start) {
  std::string err;
  auto s = open_session(args, &err, code, start);
  if (!s) std::fprintf(stderr, "quarnish: %s\n", err.c_str());
  return s;
}

// A command's own failure outranks a failed save: rc 2 stays 2, while rc 0 becomes 1. The Session
// itself lives on until its owner drops it.
int end_session(Session& s, int rc) {
  if (!s.api->world().shutdown()) {
    std::fprintf(stderr, "quarnish: could not save the world in %s (see the error above)\n", s.api->world_path().c_str());
    return rc ? rc : 1;
  }
  return rc;
}

// Returns the exit code so that a command can print and leave in one statement.
int usage_error(const std::string& msg) {
  std::fprintf(stderr, "quarnish: %s\n", msg.c_str());
  std::fprintf(stderr, "run 'quarnish help' for usage\n");
  return kUsageError;
}

namespace {

struct CommandHelp {
  const char* name;
  const char* synopsis;  // after the command name
  const char* summary;   // one line
  std::vector<std::pair<const char*, const char*>> options;  // beyond the world options
  // A row that leaves this out gets true. To set it to false, a row must also spell out its option
  // list, even an empty one, as `help` does.
  bool opens_world = true;
};

// The order of the rows is the order print_usage shows. The table is built on the first call and
// lives until the program ends, so the reference stays valid. Limits in these texts are copies:
// the range 1 to 256 for threads is enforced in open_session and has to be changed in both places.
const std::vector<CommandHelp>& command_help() {
  static const std::vector<CommandHelp> table = {
      {"run", "[world options] [--player NAME]",
       "open or create the world, load its packages, let a player join, generate the land around them, print a "
       "JSON summary",
       {{"--player NAME", "the player who joins (default singleplayer)"}, {"--threads N", "worker threads that generate chunks (1 to 256; default: the machine's cores)"}}},
      {"generate", "[world options] --from X,Y,Z --to X,Y,Z",
       "generate and store every chunk that touches the box, one line per chunk and a total",
       {{"--from X,Y,Z", "one corner of the box"}, {"--to X,Y,Z", "the opposite corner"}, {"--threads N", "worker threads that generate chunks (1 to 256; default: the machine's cores)"}}},
      {"render", "[world options] --from X,Z --to X,Z --out FILE.png [options]",
       "a PNG of the region seen from above (or a vertical slice), generating what is missing",
       {{"--from X,Z", "one corner of the region"},
        {"--to X,Z", "the opposite corner"},
        {"--out FILE.png", "the picture to write (its folder must exist)"},
        {"--section x=N|z=N", "a vertical slice at x = N (along z) or z = N (along x)"},
        {"--ymin N", "lowest height looked at (default -32)"},
        {"--ymax N", "highest height looked at (default 207)"},
        {"--legend", "add a key of the most common blocks below the picture"},
        {"--mark-spawn", "mark the static spawn (red) and the world's players (yellow)"},
        {"--threads N", "worker threads that generate chunks (1 to 256; default: the machine's cores)"}}},
      {"count", "[world options] --from X,Y,Z --to X,Y,Z",
       "generate what is missing, then print node name -> count in the box as one JSON object",
       {{"--from X,Y,Z", "one corner of the box"}, {"--to X,Y,Z", "the opposite corner"}, {"--threads N", "worker threads that generate chunks (1 to 256; default: the machine's cores)"}}},
      {"dump", "WHAT [world options]",
       "registered content as JSON lines; WHAT is items, aliases, recipes, ores, biomes, decorations, actions or "
       "entities",
       {}},
      {"check", "[--world DIR] [--repair]",
       "check the world's map.sqlite: SQLite's integrity check, damaged blocks and players, chunks stored in part; "
       "exit status 1 when any is found",
       {{"--repair", "move damaged block rows into the table damaged_blocks, so that they are generated again"}}},
      {"console", "[world options]",
       "the operator's console: commands on standard input, one JSON answer line each on standard output "
       "(its `help` lists them)",
       {{"--threads N", "worker threads that generate chunks (1 to 256; default: the machine's cores)"}}},
      {"help", "[COMMAND]", "this text, or the options of one command", {}, false},
  };
  return table;
}

// Kept by hand beside kWorldOptions: an option added there is accepted at once but shows in the
// help only with a row here.
const std::vector<std::pair<const char*, const char*>> kWorldOptionHelp = {
    {"--world DIR", "world folder (default: worlds/default under the project)"},
    {"--packages a,b,...", "packages a new world enables (on an existing world: enable these too)"},
    {"--mapgen NAME", "generator kind of a new world: v7 (default), v5, v6 or singlenode"},
    {"--seed N", "seed of a new world"},
    {"--conf FILE", "engine settings file (key = value lines)"},
    {"--set KEY=VALUE", "one engine setting; may be repeated"},
};

// Names are padded to 22 columns so that the texts line up; a longer name is printed whole and
// pushes its text to the right.
void print_options(const std::vector<std::pair<const char*, const char*>>& options) {
  for (const auto& [name, text] : options) std::printf("  %-22s %s\n", name, text);
}

}  // namespace

void print_usage() {
  std::printf("usage: quarnish COMMAND [options]\n\ncommands:\n");
  for (const CommandHelp& c : command_help()) std::printf("  %-10s %s\n", c.name, c.summary);
  std::printf("\nworld options (every command that opens a world):\n");
  print_options(kWorldOptionHelp);
  std::printf("\n'quarnish help COMMAND' lists the options of one command.\n");
}

// A name without a row in the table falls out of the loop and ends as a usage error.
int print_command_help(const std::string& command) {
  for (const CommandHelp& c : command_help()) {
    // `command` is a std::string, so this compares the texts and not the pointers.
    if (command != c.name) continue;
    std::printf("usage: quarnish %s %s\n\n%s\n", c.name, c.synopsis, c.summary);
    if (!c.options.empty()) {
      std::printf("\noptions:\n");
      print_options(c.options);
    }
    if (c.opens_world) {
      std::printf("\nworld options:\n");
      print_options(kWorldOptionHelp);
    }
    return 0;
  }
  return usage_error("no help for \"" + command + "\": not a command");
}

}  // namespace app
