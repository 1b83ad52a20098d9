/*
 * Turns the corner options of the region commands into a checked box, generates the chunks in it
 * and reports what went wrong. The parsers return an error text, or nullopt on success, and check
 * syntax and range before any coordinate is narrowed or used. parse_box_command orders the corners
 * and caps the size; generate_region and report_damaged_in_box then rely on that order.
 */
#include "app/region.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/numtext.h"
#include "engine/mapgen/mapgen.h"

namespace app {

// Takes long long so that a large parsed number is checked before it is cast to int. Both ends are
// included: 31000 passes, 31001 does not.
static bool within(long long v) { return v >= -kRegionLimit && v <= kRegionLimit; }

std::optional<std::string> parse_corner3(const Args& args, const std::string& option, engine::Pos* out) {
  auto v = args.get(option);
  if (!v) return "--" + option + " X,Y,Z is required";
  auto p = engine::parse_pos(*v);
  if (!p) return "--" + option + " needs X,Y,Z as whole numbers, got \"" + *v + "\"";
  if (!within(p->x) || !within(p->y) || !within(p->z))
    return "--" + option + " lies outside -" + std::to_string(kRegionLimit) + ".." + std::to_string(kRegionLimit);
  *out = *p;
  return std::nullopt;
}

std::optional<std::string> parse_corner2(const Args& args, const std::string& option, int* x, int* z) {
  auto v = args.get(option);
  if (!v) return "--" + option + " X,Z is required";
  // Splits at the first comma. Without one, both numbers stay unset and the message is the same as
  // for malformed digits.
  auto comma = v->find(',');
  std::optional<long long> a, b;
  if (comma != std::string::npos) {
    a = engine::parse_int(std::string_view(*v).substr(0, comma));
    b = engine::parse_int(std::string_view(*v).substr(comma + 1));
  }
  if (!a || !b) return "--" + option + " needs X,Z as whole numbers, got \"" + *v + "\"";
  if (!within(*a) || !within(*b))
    return "--" + option + " lies outside -" + std::to_string(kRegionLimit) + ".." + std::to_string(kRegionLimit);
  *x = (int)*a;
  *z = (int)*b;
  return std::nullopt;
}

std::optional<std::string> parse_box_command(int argc, char** argv, const std::string& command,
                                             const std::set<std::string>& extra, Args* args, engine::Pos* lo,
                                             engine::Pos* hi) {
  // A copy, so the names added here do not change the shared kGenerateOptions.
  auto with_value = kGenerateOptions;
  with_value.insert({"from", "to"});
  with_value.insert(extra.begin(), extra.end());
  if (auto e = parse_args(argc, argv, 2, with_value, {}, *args)) return e;
  if (!args->positional.empty()) return command + " takes no arguments, got \"" + args->positional[0] + "\"";
  engine::Pos a, b;
  if (auto e = parse_corner3(*args, "from", &a)) return e;
  if (auto e = parse_corner3(*args, "to", &b)) return e;
  *lo = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
  *hi = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
  // What one command may generate is capped, so that its list of chunks stays small; counted in
  // chunks of the usual 80 nodes (one more per axis for the alignment).
  constexpr long long kMaxChunks = 100000;
  // An upper estimate per axis, relying on l <= h: 0 to 10,799 gives 134 + 2 = 136 and 0 to 239
  // gives 2 + 2 = 4, so a box of 136 x 136 x 4 = 73,984 chunks passes. A single node already
  // counts as 2 per axis.
  auto along = [](int l, int h) { return (long long)(h - l) / 80 + 2; };
  if (along(lo->x, hi->x) * along(lo->y, hi->y) * along(lo->z, hi->z) > kMaxChunks)
    return command + ": the box is too large; at most " + std::to_string(kMaxChunks) + " chunks (about 10,800 x 10,800 "
           "x 240 nodes) at a time";
  return std::nullopt;
}

int generate_region(engine::Api& api, engine::Pos p1, engine::Pos p2, bool lines, int* generated) {
  engine::Mapgen& mg = api.mapgen();
  const bool progress = isatty(fileno(stderr));
  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  engine::Log& log = api.log();
  if (!mg.generation_refused().empty()) {
    std::fprintf(stderr, "quarnish: nothing is generated: %s\n", mg.generation_refused().c_str());
    return 1;
  }
  // Drops failures left from earlier generation, so that the list taken after this run names only
  // its own chunks.
  mg.take_failures();
  int made = mg.ensure_generated(p1, p2, [&](const engine::ChunkTiming& t, int done, int total) {
    if (lines) {
      std::string line = "chunk " + engine::pos_to_string(t.chunk) + " from " + engine::pos_to_string(t.minp) + " to " +
                         engine::pos_to_string(t.maxp) + ": " + engine::fmt_num(std::round(t.total_ms * 10) / 10) +
                         " ms\n";
      log.write_lines(stdout, line);
    }
    if (progress) {
      const double s = seconds();
      char text[96];
      // The first report could come with no measurable time elapsed, so the rate falls back to 0.0
      // instead of dividing by zero.
      std::snprintf(text, sizeof text, "generating: %d/%d chunks, %.1f chunks/s", done, total, s > 0 ? done / s : 0.0);
      log.set_status_line(text);
    }
  });
  log.set_status_line("");
  // Seconds times 10000, rounded and divided by 10, give milliseconds with one decimal: 1.23456 s
  // prints as 1234.6.
  if (lines)
    std::printf("total: %d chunks generated in %s ms\n", made, engine::fmt_num(std::round(seconds() * 10000) / 10).c_str());
  // Set before the map is stored, so the caller has the count even if storing fails; the early
  // return for refused generation leaves it untouched.
  if (generated) *generated = made;
  const bool stored = api.map().save();
  if (!stored) std::fprintf(stderr, "quarnish: could not store the map\n");
  // Generation stopped at a failed read: what was asked for is not all there.
  const bool read = !api.map().read_failed();
  if (!read) std::fprintf(stderr, "quarnish: could not read the map; generation stopped\n");
  if (api.map().write_failed())
    std::fprintf(stderr, "quarnish: generation stopped at the first failed write; the world is as at its last save\n");
  auto failures = mg.take_failures();
  for (auto& f : failures)
    std::fprintf(stderr, "quarnish: chunk %s failed: %s\n", engine::pos_to_string(f.chunk).c_str(), f.what.c_str());
  const int damaged = lines ? report_damaged_in_box(api, p1, p2, stdout, "kept as stored, not generated again") : 0;
  // Success needs all four conditions. The number of chunks made is not one of them, so a box that
  // was already complete returns 0.
  return stored && read && failures.empty() && damaged == 0 ? 0 : 1;
}

// Compares whole blocks, both ends included, so a block that the box only partly covers counts. p1
// must not exceed p2 on any axis, or nothing matches.
int report_damaged_in_box(engine::Api& api, engine::Pos p1, engine::Pos p2, FILE* out, const char* what) {
  const engine::Pos b1 = engine::block_of(p1), b2 = engine::block_of(p2);
  int n = 0;
  // Walks the list of known damaged blocks, not the box, so the cost does not grow with the size
  // of the box.
  for (engine::Pos b : api.map().damaged_blocks())
    if (b.x >= b1.x && b.x <= b2.x && b.y >= b1.y && b.y <= b2.y && b.z >= b1.z && b.z <= b2.z) {
      std::fprintf(out, "damaged block %s: %s\n", engine::pos_to_string(b).c_str(), what);
      ++n;
    }
  return n;
}

}  // namespace app
