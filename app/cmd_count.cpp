/*
 * Counts the nodes in a box by name and prints one JSON object. Missing land is generated first;
 * the box is then read in pieces that add to one array of counts indexed by content id, and ids
 * become names only at the end. Once the session is open, both ways out pass through end_session,
 * so a failed save shows in the exit code.
 */
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "app/region.h"
#include "engine/mapgen/mapgen.h"

namespace app {

int cmd_count(int argc, char** argv) {
  Args args;
  engine::Pos lo, hi;
  if (auto e = parse_box_command(argc, argv, "count", {}, &args, &lo, &hi)) return usage_error(*e);
  int code = 0;
  auto s = open_session_or_report(args, &code);
  if (!s) return code;
  engine::Api& api = *s->api;
  if (int rc = generate_region(api, lo, hi, false)) return end_session(*s, rc);

  // Read the box a chunk-sized piece at a time, so that memory stays bounded for large boxes.
  std::vector<int64_t> by_id(api.registry().content_count(), 0);
  const int step = api.mapgen().chunk_side();
  for (int z = lo.z; z <= hi.z; z += step)
    for (int y = lo.y; y <= hi.y; y += step)
      for (int x = lo.x; x <= hi.x; x += step) {
        engine::Pos p1{x, y, z};
        // Both corners are inclusive, hence the - 1: with a step of 80, x from 0 to 100 is read as
        // 0..79 and 80..100.
        engine::Pos p2{std::min(x + step - 1, hi.x), std::min(y + step - 1, hi.y), std::min(z + step - 1, hi.z)};
        api.map().load_box(engine::block_of(p1), engine::block_of(p2));  // decoded on every thread first
        engine::VoxelBuffer vm;
        vm.read_from_map(api.map(), p1, p2);
        for (int zz = p1.z; zz <= p2.z; ++zz)
          for (int yy = p1.y; yy <= p2.y; ++yy) {
            // Nodes along x lie next to each other in the buffer, so one index per row is enough.
            size_t i = (size_t)vm.area().index(p1.x, yy, zz);
            for (int xx = p1.x; xx <= p2.x; ++xx, ++i) {
              engine::content_t c = vm.data[i];
              // Covers an id beyond the registry's size when the array was made.
              if (c >= by_id.size()) by_id.resize((size_t)c + 1, 0);
              ++by_id[c];
            }
          }
        api.map().unload_unused(api.mapgen().block_cap());
      }
  // Counts are added, so ids that share a name share one entry; ids that never occurred are left
  // out.
  std::map<std::string, int64_t> by_name;
  for (size_t id = 0; id < by_id.size(); ++id)
    if (by_id[id]) by_name[api.registry().node_name((engine::content_t)id)] += by_id[id];
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (auto& [name, n] : by_name) j[name] = n;
  std::printf("%s\n", j.dump().c_str());
  // The box's damaged blocks were counted as "ignore": the count is not the whole box's.
  const int damaged = report_damaged_in_box(api, lo, hi, stderr, "kept as stored; its nodes are counted as \"ignore\"");
  return end_session(*s, damaged ? 1 : 0);
}

}  // namespace app
