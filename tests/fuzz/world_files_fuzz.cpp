// world.mt and map_meta.txt as a world folder holds them (the input split at its first NUL):
// never a crash, and an error names the file.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/api/worldfolder.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  // One folder per process, removed at exit.
  static const struct Folder {
    std::string path = std::filesystem::temp_directory_path() / ("quarnish-fuzz-world-" + std::to_string(getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } folder;
  const std::string& dir = folder.path;
  std::string_view in = fuzz::text(data, size);
  size_t cut = in.find('\0');
  std::ofstream(dir + "/world.mt", std::ios::binary | std::ios::trunc) << in.substr(0, cut);
  std::ofstream(dir + "/map_meta.txt", std::ios::binary | std::ios::trunc)
      << (cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1));
  engine::WorldOptions opt;
  opt.path = dir;
  std::string err;
  auto w = engine::WorldFolder::open(opt, {"default"}, &err);
  if (!w && err.rfind(dir + "/", 0) != 0) std::abort();
  (void)engine::parse_seed(std::string(in.substr(0, std::min<size_t>(in.size(), 64))));
  return 0;
}
