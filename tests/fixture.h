#pragma once
// A temporary world with a chosen set of packages loaded, for tests.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/api/api.h"
#include "engine/api/loader.h"

namespace testing_world {

std::string temp_dir(const std::string& tag);
// Whole-file helpers for checking that a folder is left exactly as it was.
std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);
std::map<std::string, std::string> folder_bytes(const std::string& dir);  // relative path -> bytes

struct TestWorld {
  std::string dir;
  std::unique_ptr<engine::Api> api;
  engine::LoadResult result;

  // Creates a fresh world folder and loads `packages` (and what they need must be listed too).
  // `settings` are engine settings (key, value).
  explicit TestWorld(std::vector<std::string> packages, std::vector<std::pair<std::string, std::string>> settings = {},
                     std::string mapgen = "v7", uint64_t seed = 42);
  // Reopens the same folder (a restart): saves first.
  void restart();
  ~TestWorld();

  engine::Api& operator*() { return *api; }
  engine::Api* operator->() { return api.get(); }

 private:
  void open();
  std::vector<std::string> packages_;
  std::vector<std::pair<std::string, std::string>> settings_;
  std::string mapgen_;
  uint64_t seed_;
};

}  // namespace testing_world
