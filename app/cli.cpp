#include "app/cli.h"

#include <cstdio>
#include <filesystem>

#include "app/catalogue.h"
#include "engine/api/loader.h"
#include "engine/core/numtext.h"
#include "engine/world/world.h"
#include "engine/mapgen/terrain.h"

namespace app {

const std::set<std::string> kWorldOptions = {"world", "packages", "mapgen", "seed", "conf", "set"};

std::optional<std::string> parse_args(int argc, char** argv, int first, const std::set<std::string>& with_value,
                                      const std::set<std::string>& flags, Args& out) {
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) != 0 || a == "--") {
      out.positional.push_back(a);
      continue;
    }
    std::string name = a.substr(2), value;
    bool inline_value = false;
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

static std::vector<std::string> split_commas(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == ',') {
      std::string item(engine::trim(std::string_view(s).substr(start, i - start)));
      if (!item.empty()) out.push_back(item);
      start = i + 1;
    }
  return out;
}

std::unique_ptr<Session> open_session(const Args& args, std::string* error, int* code, Start start) {
  auto fail = [&](int c, const std::string& msg) -> std::unique_ptr<Session> {
    *code = c;
    *error = msg;
    return nullptr;
  };
  engine::WorldOptions opt;
  if (auto w = args.get("world")) {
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
  engine::Settings settings;
  if (auto c = args.get("conf")) {
    settings.set_path(*c);
    if (!std::filesystem::exists(*c)) return fail(kUsageError, "settings file not found: " + *c);
    if (auto e = settings.load()) return fail(1, e->text());
  }
  for (auto& [k, kv] : args.repeated) {
    auto eq = kv.find('=');
    if (eq == std::string::npos || eq == 0) return fail(kUsageError, "--set needs KEY=VALUE, got \"" + kv + "\"");
    std::string key(engine::trim(std::string_view(kv).substr(0, eq)));
    if (!engine::Settings::valid_key(key)) return fail(kUsageError, "invalid setting name \"" + key + "\"");
    settings.set(key, engine::trim(std::string_view(kv).substr(eq + 1)));
  }

  std::string err;
  auto folder = engine::WorldFolder::open(opt, default_packages(), &err);
  if (!folder) return fail(1, err);
  std::string root = engine::project_root();
  engine::LoadPlan plan = engine::prepare_load(catalogue(), folder->packages, root);
  if (!plan.error.empty()) return fail(1, plan.error);

  auto session = std::make_unique<Session>();
  session->api = std::make_unique<engine::Api>(std::move(*folder), std::move(settings));
  // The map file is checked before world.mt or map_meta.txt is written: a world whose map
  // cannot be opened is left exactly as it was.
  if (!session->api->open_storage(&err)) return fail(1, err);
  // world.mt and map_meta.txt are written only once every package loaded, so a package that
  // cannot load leaves them as they were.
  engine::LoadResult res = engine::load_packages(*session->api, plan, catalogue());
  if (!res.ok) return fail(1, res.error);
  if (!session->api->world_folder().commit(&err)) return fail(1, err);
  session->load_order = res.order;
  if (start == Start::run) session->api->world().step(0);
  return session;
}

std::unique_ptr<Session> open_session_or_report(const Args& args, int* code, Start start) {
  std::string err;
  auto s = open_session(args, &err, code, start);
  if (!s) std::fprintf(stderr, "quarnish: %s\n", err.c_str());
  return s;
}

int usage_error(const std::string& msg) {
  std::fprintf(stderr, "quarnish: %s\n", msg.c_str());
  std::fprintf(stderr, "run 'quarnish help' for usage\n");
  return kUsageError;
}

void print_usage() {
  std::printf(
      "usage: quarnish COMMAND [options]\n"
      "\n"
      "commands:\n"
      "  run [--player NAME]     open or create the world, load its packages, let a player join\n"
      "                          (default singleplayer), generate the land around them, print a summary\n"
      "  dump WHAT               registered content as JSON lines; WHAT is items, aliases, recipes,\n"
      "                          ores, biomes or decorations\n"
      "  generate --from X,Y,Z --to X,Y,Z\n"
      "                          generate and store every chunk that touches the box, one line per chunk\n"
      "  render --from X,Z --to X,Z --out FILE.png [--section x=N|z=N] [--ymin N] [--ymax N]\n"
      "                          a PNG of the region seen from above (or a vertical slice), generating\n"
      "                          what is missing; heights -32..207 unless given\n"
      "  count --from X,Y,Z --to X,Y,Z\n"
      "                          generate what is missing, then print node name -> count in the box\n"
      "  check [--world DIR]     check the world's map.sqlite: SQLite's integrity check, damaged\n"
      "                          blocks and chunks stored in part; exit status 1 when any is found\n"
      "  console                 the operator's console: commands on standard input, one JSON\n"
      "                          answer line each on standard output (see the README)\n"
      "  help                    this text\n"
      "\n"
      "world options (every command that opens a world):\n"
      "  --world DIR             world folder (default: worlds/default under the project)\n"
      "  --packages a,b,...      packages a new world enables (on an existing world: enable these too)\n"
      "  --mapgen NAME           generator kind of a new world: v7 (default), v5, v6 or singlenode\n"
      "  --seed N                seed of a new world\n"
      "  --conf FILE             engine settings file (key = value lines)\n"
      "  --set KEY=VALUE         one engine setting; may be repeated\n");
}

}  // namespace app
