/*
 * Stores schematics as compact binary files and places them, turned in quarter steps, into a voxel
 * buffer or straight onto the map. Encoding validates before writing, and decoding checks every
 * field as it reads, so both sides keep to the same limits. Placement resolves names to content
 * ids once, then draws layer and cell chances from a single seeded generator in a fixed order. The
 * map variant runs the same placement on a copy of the affected box and writes back only the
 * differences, so both variants must draw the random turn from the same seed at the same point.
 */
#include "engine/mapgen/schematic.h"

#include <zlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "engine/map/map.h"
#include "engine/mapgen/light.h"

namespace engine {

namespace {

// The largest volume's cells compress to less than their 16 MiB, with room for the names.
constexpr size_t kMaxSchematicFile = size_t{32} << 20;

// File layout, numbers low byte first: these 4 bytes, a 16-bit version, three 16-bit sides, one
// chance byte per layer, a 16-bit name count, each name behind its 16-bit length, then a 32-bit
// length and the zlib body. The layer chances thus begin at byte 12.
constexpr char kMagic[4] = {'Q', 'S', 'C', 'M'};
// The decoder accepts exactly this value, so raising it makes existing files unreadable unless the
// decoder also learns to take the older number.
constexpr uint16_t kVersion = 1;

// Returns false in every case so that a check can report and leave in one statement; err may be
// null.
bool fail(std::string* err, std::string text) {
  if (err) *err = std::move(text);
  return false;
}

void put16(std::string& out, uint16_t v) {
  out.push_back((char)(v & 0xff));
  out.push_back((char)(v >> 8));
}
void put32(std::string& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back((char)((v >> (8 * k)) & 0xff));
}

// Bounds-checked reading: every read past the end fails and stays failed.
class Reader {
 public:
  // Only views the input: the pieces handed out by bytes() point into the caller's buffer and live
  // no longer than it does.
  explicit Reader(std::string_view b) : b_(b) {}
  bool bytes(size_t n, std::string_view* out) {
    // pos_ never exceeds the size, so this subtraction cannot wrap, whereas pos_ + n could for a
    // huge n. A refused read leaves pos_ alone, so error messages give the offset where that read
    // began.
    if (b_.size() - pos_ < n) return false;
    *out = b_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool u8(uint8_t* v) {
    std::string_view s;
    if (!bytes(1, &s)) return false;
    *v = (uint8_t)s[0];
    return true;
  }
  bool u16(uint16_t* v) {
    std::string_view s;
    if (!bytes(2, &s)) return false;
    *v = (uint16_t)((uint8_t)s[0] | ((uint8_t)s[1] << 8));
    return true;
  }
  bool u32(uint32_t* v) {
    std::string_view s;
    if (!bytes(4, &s)) return false;
    *v = 0;
    // The cast to uint8_t comes first because char may be signed, and a byte of 0x80 or more would
    // otherwise spread ones into the higher bits.
    for (int k = 0; k < 4; ++k) *v |= (uint32_t)(uint8_t)s[(size_t)k] << (8 * k);
    return true;
  }
  size_t pos() const { return pos_; }
  size_t left() const { return b_.size() - pos_; }

 private:
  std::string_view b_;
  size_t pos_ = 0;
};

}  // namespace

// Starts with every layer at 255, certain, and every cell at chance 0, so placing the result
// unchanged writes nothing. A side below 1 or too large a volume leaves the cells empty, and
// valid() refuses such a schematic.
Schematic Schematic::empty(Pos size, std::vector<std::string> names) {
  Schematic s;
  s.size = size;
  s.names = std::move(names);
  if (size.x > 0 && size.y > 0 && size.z > 0 && s.volume() <= kMaxVolume) {
    s.layer_prob.assign((size_t)size.y, 255);
    s.cells.assign((size_t)s.volume(), SchematicCell{0, 0, 0});
  }
  return s;
}

// Placement indexes layers by height and names by cell without further checks and relies on this
// test. The name limit of 65535 is what the file's 16-bit count can hold.
bool Schematic::valid(std::string* err) const {
  if (size.x < 1 || size.y < 1 || size.z < 1 || size.x > kMaxSide || size.y > kMaxSide || size.z > kMaxSide)
    return fail(err, "size " + std::to_string(size.x) + "x" + std::to_string(size.y) + "x" + std::to_string(size.z) +
                         " out of range 1.." + std::to_string(kMaxSide));
  if (volume() > kMaxVolume) return fail(err, "volume " + std::to_string(volume()) + " over " + std::to_string(kMaxVolume));
  if (layer_prob.size() != (size_t)size.y) return fail(err, "layer chances do not match the height");
  if (cells.size() != (size_t)volume()) return fail(err, "cells do not match the size");
  if (names.empty() || names.size() > 65535) return fail(err, "1 to 65535 names needed");
  for (const auto& n : names)
    if (n.empty() || n.size() > kMaxName) return fail(err, "a name is empty or longer than " + std::to_string(kMaxName));
  for (const auto& c : cells)
    if (c.name >= names.size()) return fail(err, "a cell names index " + std::to_string(c.name));
  return true;
}

std::optional<std::string> encode_schematic(const Schematic& s, std::string* err) {
  if (!s.valid(err)) return std::nullopt;
  std::string body;
  body.reserve(s.cells.size() * 4);
  for (const auto& c : s.cells) {
    put16(body, c.name);
    body.push_back((char)c.prob);
    body.push_back((char)c.param2);
  }
  // zlen goes in as the worst-case capacity and comes back as the length actually written, to
  // which the string is then cut.
  uLongf zlen = compressBound((uLong)body.size());
  std::string z(zlen, '\0');
  if (compress2((Bytef*)z.data(), &zlen, (const Bytef*)body.data(), (uLong)body.size(), 6) != Z_OK) {
    fail(err, "compression failed");
    return std::nullopt;
  }
  z.resize(zlen);
  std::string out(kMagic, 4);
  put16(out, kVersion);
  put16(out, (uint16_t)s.size.x);
  put16(out, (uint16_t)s.size.y);
  put16(out, (uint16_t)s.size.z);
  out.append(s.layer_prob.begin(), s.layer_prob.end());
  put16(out, (uint16_t)s.names.size());
  for (const auto& n : s.names) {
    put16(out, (uint16_t)n.size());
    out += n;
  }
  put32(out, (uint32_t)z.size());
  out += z;
  return out;
}

// Rebuilds a schematic that meets the conditions of valid() without calling it, since each is
// checked on the way. The size is tested before anything is allocated from it, which bounds the
// memory a damaged header can ask for.
std::optional<Schematic> decode_schematic(std::string_view bytes, std::string* err) {
  Reader r(bytes);
  auto bad = [&](const std::string& what) -> std::optional<Schematic> {
    fail(err, "schematic: " + what + " (at byte " + std::to_string(r.pos()) + ")");
    return std::nullopt;
  };
  std::string_view magic;
  if (!r.bytes(4, &magic) || magic != std::string_view(kMagic, 4)) return bad("not a schematic file");
  uint16_t version, sx, sy, sz;
  if (!r.u16(&version)) return bad("truncated header");
  if (version != kVersion) return bad("unsupported version " + std::to_string(version));
  if (!r.u16(&sx) || !r.u16(&sy) || !r.u16(&sz)) return bad("truncated header");
  Schematic s;
  s.size = {sx, sy, sz};
  if (sx < 1 || sy < 1 || sz < 1 || sx > Schematic::kMaxSide || sy > Schematic::kMaxSide || sz > Schematic::kMaxSide ||
      s.volume() > Schematic::kMaxVolume)
    return bad("size " + std::to_string(sx) + "x" + std::to_string(sy) + "x" + std::to_string(sz) + " out of range");
  std::string_view layers;
  if (!r.bytes(sy, &layers)) return bad("truncated layer chances");
  s.layer_prob.assign(layers.begin(), layers.end());
  uint16_t count;
  if (!r.u16(&count)) return bad("truncated name table");
  if (count == 0) return bad("no names");
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t len;
    std::string_view name;
    if (!r.u16(&len) || !r.bytes(len, &name)) return bad("truncated name table");
    if (len == 0 || len > Schematic::kMaxName) return bad("bad name length " + std::to_string(len));
    s.names.emplace_back(name);
  }
  uint32_t zlen;
  std::string_view z;
  if (!r.u32(&zlen) || !r.bytes(zlen, &z)) return bad("truncated body");
  // The body must end the file exactly; extra bytes are an error and not ignored.
  if (r.left() != 0) return bad(std::to_string(r.left()) + " bytes after the body");
  std::string body((size_t)s.volume() * 4, '\0');
  uLongf blen = (uLongf)body.size();
  uLong used = (uLong)z.size();
  int rc = uncompress2((Bytef*)body.data(), &blen, (const Bytef*)z.data(), &used);
  // A 2x2x2 schematic must unpack to exactly 32 bytes. A longer stream fails in zlib for lack of
  // room, a shorter one shows in blen, and unused input behind the stream shows in used.
  if (rc != Z_OK || blen != body.size() || used != z.size()) return bad("body does not hold one record per cell");
  s.cells.resize((size_t)s.volume());
  for (size_t i = 0; i < s.cells.size(); ++i) {
    const unsigned char* p = (const unsigned char*)body.data() + 4 * i;
    SchematicCell& c = s.cells[i];
    c.name = (uint16_t)(p[0] | (p[1] << 8));
    c.prob = p[2];
    c.param2 = p[3];
    if (c.name >= count) return bad("cell " + std::to_string(i) + " names index " + std::to_string(c.name));
  }
  return s;
}

std::optional<Schematic> load_schematic(const std::string& path, std::string* err) {
  // The opener every package file goes through: a pipe or a device in a package's schematics/
  // is refused, never waited on or read without end.
  bool missing = false;
  std::string e;
  auto bytes = read_small_file(path, &missing, &e, kMaxSchematicFile);
  if (!bytes) {
    fail(err, missing ? path + ": cannot be read: no such file" : e);
    return std::nullopt;
  }
  auto s = decode_schematic(*bytes, &e);
  if (!s) fail(err, path + ": " + e);
  return s;
}

// Writes a neighbouring temporary file and renames it over the target, so a failed write leaves
// the existing schematic untouched.
bool save_schematic(const std::string& path, const Schematic& s, std::string* err) {
  auto bytes = encode_schematic(s, err);
  if (!bytes) return false;
  std::string tmp = path + ".tmp";
  {
    // The inner block closes the stream before the rename, which some platforms refuse for an open
    // file.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes->data(), (std::streamsize)bytes->size()) || !out.flush())
      return fail(err, "schematic: cannot write " + tmp);
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return fail(err, "schematic: cannot replace " + path);
  }
  return true;
}

// Only these exact spellings are accepted; "450", "-90" or an empty text give nullopt.
std::optional<Rotation> parse_rotation(std::string_view t) {
  if (t == "0") return Rotation::r0;
  if (t == "90") return Rotation::r90;
  if (t == "180") return Rotation::r180;
  if (t == "270") return Rotation::r270;
  if (t == "random") return Rotation::random;
  return std::nullopt;
}

// An odd number of quarter turns swaps x and z: 3x5x7 becomes 7x5x3 for k = 1 or 3. Height never
// changes.
Pos rotated_size(Pos size, int k) { return (k & 1) ? Pos{size.z, size.y, size.x} : size; }

namespace {

using Mat = std::array<int, 9>;  // row-major 3x3, acting on column vectors (x, y, z)

// The product applies b first and then a, so the order of the arguments matters to the callers
// below.
Mat mul(const Mat& a, const Mat& b) {
  Mat m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[(size_t)(3 * i + j)] += a[(size_t)(3 * i + k)] * b[(size_t)(3 * k + j)];
  return m;
}

// A quarter turn about y taking +z to +x: (x, y, z) -> (z, y, -x).
constexpr Mat kTurn{0, 0, 1, 0, 1, 0, -1, 0, 0};

// facedir f: the node's up axis f / 4 (+y, +z, -z, +x, -x, -y), turned f % 4 times about it.
// Orientation matrix: the up axis mapping times the turns; a turned node is the facedir whose
// matrix equals kTurn^k times the old one.
const std::array<std::array<uint8_t, 4>, 24>& facedir_turns() {
  static const auto table = [] {
    const Mat axes[6] = {
        {1, 0, 0, 0, 1, 0, 0, 0, 1},    // +y
        {1, 0, 0, 0, 0, -1, 0, 1, 0},   // +z
        {1, 0, 0, 0, 0, 1, 0, -1, 0},   // -z
        {0, 1, 0, -1, 0, 0, 0, 0, 1},   // +x
        {0, -1, 0, 1, 0, 0, 0, 0, 1},   // -x
        {-1, 0, 0, 0, -1, 0, 0, 0, 1},  // -y
    };
    std::array<Mat, 24> m;
    for (int f = 0; f < 24; ++f) {
      Mat t = axes[f / 4];
      // Multiplying on the right turns the node about its own up axis before that axis is tilted
      // into place.
      for (int r = 0; r < f % 4; ++r) t = mul(t, kTurn);
      m[(size_t)f] = t;
    }
    std::array<std::array<uint8_t, 4>, 24> out{};
    for (int f = 0; f < 24; ++f) {
      Mat t = m[(size_t)f];
      for (int k = 0; k < 4; ++k) {
        // The 24 matrices are all different and cover every proper rotation of a cube, so exactly
        // one g matches.
        for (int g = 0; g < 24; ++g)
          if (m[(size_t)g] == t) out[(size_t)f][(size_t)k] = (uint8_t)g;
        // Multiplying on the left turns the already oriented node about the world's y axis. For an
        // upright node this counts up, 0 to 1, but for an upside-down one it counts down: 20
        // becomes 23.
        t = mul(kTurn, t);
      }
    }
    return out;
  }();
  return table;
}

}  // namespace

uint8_t rotate_param2(ParamType2 type, uint8_t p2, int k) {
  // Keeps the low two bits, so k = 5 acts as 1 and k = -1 as 3.
  k &= 3;
  if (k == 0) return p2;
  if (type == ParamType2::facedir) {
    // The low five bits hold the direction and the upper three are carried over: 33 is 32 + 1, and
    // one turn gives 32 + 2 = 34. Values 24 to 31 name no direction and stay as they are.
    uint8_t f = p2 & 31;
    if (f >= 24) return p2;
    return (uint8_t)((p2 & ~31) | facedir_turns()[f][(size_t)k]);
  }
  if (type == ParamType2::wallmounted) {
    // 0 ceiling, 1 floor, then the walls +x, -x, +z, -z; a quarter turn takes +z to +x.
    static constexpr uint8_t kQuarter[6] = {0, 1, 5, 4, 2, 3};
    uint8_t w = p2 & 7;
    if (w >= 6) return p2;
    // Repeated steps run through the walls as 4, 2, 5, 3 and back to 4, while ceiling and floor
    // map to themselves.
    for (int i = 0; i < k; ++i) w = kQuarter[w];
    return (uint8_t)((p2 & ~7) | w);
  }
  return p2;
}

int64_t place_schematic(VoxelBuffer& vm, const Registry& reg, const Schematic& s, Pos minp, const PlaceOptions& opt) {
  if (!s.valid()) return 0;
  uint64_t seed = opt.seed ? *opt.seed : (uint64_t)shared_random().integer(0, INT64_MAX);
  PcgRandom rng(seed);
  // The turn must remain the generator's first draw, because place_schematic_on_map repeats that
  // draw to size its box.
  int k = opt.rotation == Rotation::random ? (int)rng.next(0, 3) : (int)opt.rotation;
  std::unordered_map<std::string, std::string> replace;
  // Replacements are looked up once per name and not chained: with a to b and b to c, a cell named
  // a becomes b.
  for (const auto& [from, to] : opt.replacements) replace[from] = to;
  std::vector<std::optional<content_t>> ids;
  for (const auto& n : s.names) {
    auto it = replace.find(n);
    ids.push_back(reg.content_id(it != replace.end() ? it->second : n));
  }
  const IndexArea& a = vm.area();
  const Pos sz = s.size;
  int64_t written = 0;
  // Height is the outer loop because a layer's chance is drawn once for the whole layer.
  for (int y = 0; y < sz.y; ++y) {
    uint8_t lp = s.layer_prob[(size_t)y];
    // A chance of 128 passes for draws 1..128 out of 255. The values 0 and 255 are settled without
    // a draw, and a dropped layer draws nothing for its cells.
    if (lp == 0 || (lp < 255 && rng.next(1, 255) > lp)) continue;
    for (int z = 0; z < sz.z; ++z)
      for (int x = 0; x < sz.x; ++x) {
        const SchematicCell& c = s.at(x, y, z);
        // Drawn before the name, bounds and occupancy checks, so which cells are chosen depends on
        // the schematic and the seed, not on what the buffer holds or where it ends.
        if (c.prob == 0 || (c.prob < 255 && rng.next(1, 255) > c.prob)) continue;
        const auto& id = ids[c.name];
        if (!id) continue;
        int dx = x, dz = z;
        // The same quarter turn as kTurn, shifted back to start at 0. With x side 3 and z side 5,
        // cell x = 0, z = 4 lands for k = 1 at dx = 4, dz = 2, inside the turned 5 by 3 box.
        switch (k) {
          case 1: dx = z; dz = sz.x - 1 - x; break;
          case 2: dx = sz.x - 1 - x; dz = sz.z - 1 - z; break;
          case 3: dx = sz.z - 1 - z; dz = x; break;
          default: break;
        }
        Pos p = minp + Pos{dx, y, dz};
        if (!a.contains(p)) continue;
        size_t i = (size_t)a.index(p);
        // Without force, only air and ignore cells are filled.
        if (!opt.force_placement && vm.data[i] != CONTENT_AIR && vm.data[i] != CONTENT_IGNORE) continue;
        vm.data[i] = *id;
        vm.param2[i] = rotate_param2(reg.node(*id).paramtype2, c.param2, k);
        if (opt.force_placement) vm.mark_forced(i);
        // Counts every cell written, including one that already held the same content.
        ++written;
      }
  }
  return written;
}

int64_t place_schematic_on_map(Map& map, const Registry& reg, const Schematic& s, Pos minp, const PlaceOptions& opt) {
  if (!s.valid()) return 0;
  PlaceOptions o = opt;
  // Fixes the seed in the local copy, so the draw made here and the one inside place_schematic see
  // the same sequence.
  if (!o.seed) o.seed = (uint64_t)shared_random().integer(0, INT64_MAX);
  // A random turn is drawn first, so the box read here is the one the placement fills.
  int k = o.rotation == Rotation::random ? (int)PcgRandom(*o.seed).next(0, 3) : (int)o.rotation;
  Pos maxp = minp + rotated_size(s.size, k) - Pos{1, 1, 1};
  VoxelBuffer vm;
  vm.read_from_map(map, minp, maxp);
  // This buffer spans exactly minp to maxp, so the comparison below runs over the cells the
  // placement can reach and no others.
  VoxelBuffer box(IndexArea(minp, maxp));
  for (int z = minp.z; z <= maxp.z; ++z)
    for (int y = minp.y; y <= maxp.y; ++y)
      for (int x = minp.x; x <= maxp.x; ++x) box.set_node({x, y, z}, vm.get_node({x, y, z}));
  const VoxelBuffer before = box;
  int64_t written = place_schematic(box, reg, s, minp, o);
  // Nothing placed means the map is not written and no light is redone.
  if (written == 0) return 0;
  // Only what the placement changed goes back; the rest stays as the map holds it.
  for (size_t i = 0; i < box.data.size(); ++i)
    if (box.data[i] == before.data[i] && box.param2[i] == before.param2[i]) box.data[i] = CONTENT_IGNORE;
  write_to_map_with_light(box, map, reg);
  return written;
}

}  // namespace engine
