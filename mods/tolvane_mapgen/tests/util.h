#pragma once
// Worlds of the valley generator for tests: a tlm.conf written before loading, constant noise
// sets (scale 0 gives the offset), and a chunk buffer as the engine hands it over.
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "engine/api/api.h"
#include "engine/core/numtext.h"
#include "engine/core/random.h"
#include "engine/map/voxel.h"
#include "engine/mapgen/mapgen.h"
#include "engine/world/world.h"
#include "mods/tolvane_mapgen/tlm.h"
#include "tests/fixture.h"

namespace valley_test {

using Settings = std::vector<std::pair<std::string, std::string>>;

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A valley world; with `conf`, the world is started once more after writing it as tlm.conf.
inline std::unique_ptr<testing_world::TestWorld> world(const std::string& conf = "", Settings settings = {}) {
  auto w = std::make_unique<testing_world::TestWorld>(std::vector<std::string>{"default", "tolvane_mapgen"},
                                                      std::move(settings));
  if (!conf.empty()) {
    write_file(w->dir + "/tlm.conf", conf);
    w->restart();
  }
  return w;
}

inline tlm::Tlm& table(testing_world::TestWorld& w) { return *tlm::find(*w.api); }

// tlm.conf lines making every noise set constant: the given offsets, 0 for the others.
inline std::string constant_noises(const std::map<int, double>& offsets) {
  std::string out;
  for (int i = 1; i <= 20; ++i) {
    auto it = offsets.find(i);
    double v = it == offsets.end() ? 0 : it->second;
    out += "noise_" + std::to_string(i) + " = " + engine::fmt_num(v) + ", 0, (100,100,100), 0, 1, 0.5, 2\n";
  }
  return out;
}

inline engine::VoxelBuffer chunk_buffer(engine::Pos minp, engine::Pos maxp) {
  engine::VoxelBuffer vm(engine::IndexArea(minp - engine::Pos{16, 16, 16}, maxp + engine::Pos{16, 16, 16}),
                        engine::CONTENT_IGNORE);
  for (int z = minp.z; z <= maxp.z; ++z)
    for (int y = minp.y; y <= maxp.y; ++y)
      for (int x = minp.x; x <= maxp.x; ++x) vm.data[(size_t)vm.area().index(x, y, z)] = engine::CONTENT_AIR;
  return vm;
}

inline const std::string& name_at(engine::Api& api, const engine::VoxelBuffer& vm, engine::Pos p) {
  return api.registry().node_name(vm.get_node(p).content);
}

// A shared random source that always gives the same real number, and the low end for whole numbers.
struct ConstantRandom : engine::Random {
  explicit ConstantRandom(double v_) : v(v_) {}
  double v;
  double real() override { return v; }
  int64_t integer(int64_t a, int64_t) override { return a; }
};

inline std::unique_ptr<engine::ScopedRandom> constant_random(double v) {
  return std::make_unique<engine::ScopedRandom>(std::make_unique<ConstantRandom>(v));
}

// The usual chunk around the origin: y from -32 to 47.
inline constexpr engine::Pos kMinp{-32, -32, -32}, kMaxp{47, 47, 47};

}  // namespace valley_test
