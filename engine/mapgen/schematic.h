#pragma once
// Schematics: a box of nodes kept in a file (a tree, a crater) and placed into a buffer or onto
// the live map.
//
// File format, version 1 (integers little-endian):
//   4 bytes       magic "QSCM"
//   u16           version, 1
//   u16 u16 u16   size x, y, z: each 1..kMaxSide, volume at most kMaxVolume
//   u8 * size.y   chance of each layer, bottom first (0 never, 255 always, n: n in 255)
//   u16           number of names N, 1..65535
//   N times       u16 length (1..kMaxName), then the node name's bytes
//   u32           length of the compressed body in bytes
//   body          zlib stream of volume * 4 bytes, one record per cell, x fastest, then y, then z:
//                 u16 name index (< N), u8 chance (0: the cell is not written, 255 always,
//                 n: n in 255), u8 param2
// Nothing may follow the body. A reader that meets anything else reports what and where.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/registry.h"
#include "engine/map/voxel.h"

namespace engine {

class Map;

struct SchematicCell {
  uint16_t name = 0;   // index into Schematic::names
  uint8_t prob = 255;  // 0: not written
  uint8_t param2 = 0;
  bool operator==(const SchematicCell&) const = default;
};

struct Schematic {
  static constexpr int kMaxSide = 1024;
  static constexpr int64_t kMaxVolume = int64_t{1} << 22;
  static constexpr size_t kMaxName = 1024;

  Pos size{0, 0, 0};
  std::vector<uint8_t> layer_prob;   // size.y entries
  std::vector<std::string> names;
  std::vector<SchematicCell> cells;  // x fastest, then y, then z

  // A schematic of the given size, every cell not written, every layer always.
  static Schematic empty(Pos size, std::vector<std::string> names);
  int64_t volume() const { return (int64_t)size.x * size.y * size.z; }
  size_t index(int x, int y, int z) const { return ((size_t)z * size.y + y) * size.x + x; }
  SchematicCell& at(int x, int y, int z) { return cells[index(x, y, z)]; }
  const SchematicCell& at(int x, int y, int z) const { return cells[index(x, y, z)]; }
  // Sizes within the limits, and tables that match them; false names the first fault.
  bool valid(std::string* err = nullptr) const;
  bool operator==(const Schematic&) const = default;
};

std::optional<std::string> encode_schematic(const Schematic& s, std::string* err = nullptr);
std::optional<Schematic> decode_schematic(std::string_view bytes, std::string* err = nullptr);
// Files. Saving writes a temporary file beside the target and renames it over the target.
std::optional<Schematic> load_schematic(const std::string& path, std::string* err = nullptr);
bool save_schematic(const std::string& path, const Schematic& s, std::string* err = nullptr);

// Turns about the vertical axis; a quarter turn takes +z to +x.
enum class Rotation { r0, r90, r180, r270, random };
// "0", "90", "180", "270" or "random"; nothing for anything else.
std::optional<Rotation> parse_rotation(std::string_view text);
Pos rotated_size(Pos size, int quarter_turns);
// param2 of a node of that kind turned with it (facedir, wallmounted); others keep theirs.
uint8_t rotate_param2(ParamType2 type, uint8_t param2, int quarter_turns);

struct PlaceOptions {
  Rotation rotation = Rotation::r0;
  // Node names of the schematic replaced by others at placement (the later pair of a name holds).
  std::vector<std::pair<std::string, std::string>> replacements;
  // Unforced placement writes only into air and "ignore" (space not generated yet).
  bool force_placement = false;
  // Seeds the chances and a random rotation; unset draws one from the shared random source.
  std::optional<uint64_t> seed;
};

// Places the schematic with the minimum corner of its (turned) box at minp. Cells outside the
// buffer, not written, lost to their chance, or naming a node nothing registers are skipped.
// Returns the number of nodes written.
int64_t place_schematic(VoxelBuffer& vm, const Registry& reg, const Schematic& s, Pos minp,
                        const PlaceOptions& opt = {});
// The same on the live map: the box is read into a buffer, placed into and written back (blocks
// that do not exist yet are created as not generated), with the light around brought up to date.
// Liquids next to the box are the caller's to report to the runtime flow.
int64_t place_schematic_on_map(Map& map, const Registry& reg, const Schematic& s, Pos minp,
                               const PlaceOptions& opt = {});

}  // namespace engine
