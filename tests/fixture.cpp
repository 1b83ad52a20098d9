/*
 * Builds a throwaway world on disk, loads packages into it and deletes it afterwards. Construction
 * and restart share one opening path, which reuses the stored packages, settings, map generator
 * and seed. A failure on that path throws with the stage and the error text.
 */
#include "tests/fixture.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "app/catalogue.h"
#include "engine/api/startup.h"

namespace testing_world {

// Process id plus counter keeps names distinct between calls and between running processes: tag
// "world" first in process 812 ends in "-world-812-0". Leftovers under a reused id are deleted
// first.
std::string temp_dir(const std::string& tag) {
  static std::atomic<int> counter{0};
  auto base = std::filesystem::temp_directory_path() /
              ("quarnish-test-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  return base.string();
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::map<std::string, std::string> folder_bytes(const std::string& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  // With `ec`, a missing folder gives an empty map instead of throwing. Empty subfolders leave no
  // entry.
  for (auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
    if (e.is_regular_file()) out[std::filesystem::relative(e.path(), dir).string()] = read_file(e.path().string());
  return out;
}

TestWorld::TestWorld(std::vector<std::string> packages, std::vector<std::pair<std::string, std::string>> settings,
                     std::string mapgen, uint64_t seed)
    : packages_(std::move(packages)), settings_(std::move(settings)), mapgen_(std::move(mapgen)), seed_(seed) {
  dir = temp_dir("world");
  open();
}

void TestWorld::open() {
  engine::WorldOptions opt;
  opt.path = dir;
  opt.packages = packages_;
  opt.mapgen = mapgen_;
  opt.seed = seed_;
  std::string err;
  auto folder = engine::WorldFolder::open(opt, packages_, &err);
  if (!folder) throw std::runtime_error("world: " + err);
  // Planned before the commit, so a package error throws while the folder is still uncommitted.
  auto plan = engine::prepare_load(app::catalogue(), folder->packages, engine::project_root());
  if (!plan.error.empty()) throw std::runtime_error("load: " + plan.error);
  if (!folder->commit(&err)) throw std::runtime_error("world: " + err);
  engine::Settings s;
  for (auto& [k, v] : settings_) s.set(k, v);
  api = std::make_unique<engine::Api>(std::move(*folder), std::move(s));
  if (!engine::Startup::open_storage(*api, &err)) throw std::runtime_error("world: " + err);
  result = engine::load_packages(*api, plan, app::catalogue());
  if (!result.ok) throw std::runtime_error("load: " + result.error);
}

// The old Api is destroyed before the folder is reopened, so pointers and references into it die
// here.
void TestWorld::restart() {
  if (!api->save()) throw std::runtime_error("world: saving failed");
  api.reset();
  open();
}

TestWorld::~TestWorld() {
  // Released first, so the Api is gone before its folder is deleted.
  api.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace testing_world
