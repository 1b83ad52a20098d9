// Every input kept for the fuzz targets (seeds, and findings turned into regression cases) runs
// clean through its target; scripts/fuzz does the fuzzing itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#define FUZZ_TARGETS(X) X(block) X(schematic) X(settings) X(world_files) X(player) X(console)
#define DECLARE(name) extern "C" int name##_fuzz_one(const uint8_t* data, size_t size);
FUZZ_TARGETS(DECLARE)
#undef DECLARE

TEST(FuzzCorpus, EveryKeptInputRunsClean) {
  struct Target {
    const char* name;
    int (*one)(const uint8_t*, size_t);
  };
#define ENTRY(name) Target{#name, name##_fuzz_one},
  const Target targets[] = {FUZZ_TARGETS(ENTRY)};
#undef ENTRY
  for (const Target& t : targets) {
    std::filesystem::path dir = std::filesystem::path(QUARNISH_SOURCE_DIR) / "tests/fuzz" / t.name;
    int inputs = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(e.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      SCOPED_TRACE(e.path().string());
      EXPECT_EQ(t.one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
      ++inputs;
    }
    EXPECT_GT(inputs, 0) << t.name << " has no kept inputs";
  }
}
