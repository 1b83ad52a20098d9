#pragma once
// The linking-book building set: its table `haskeld` (the sound sets), the block templates, and
// the set's global functions (extend_chain, on_door3_punched, linkingbook_sound).
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

#include "engine/content/defs.h"

namespace engine {
class Api;
class NodeMeta;
}

namespace haskeld {

// Fills the entries missing from the record it is given (the caller's entries win) and returns
// that same record.
using SoundFn = std::function<engine::SoundSet&(engine::SoundSet&)>;

struct Haskeld {
  SoundFn node_sound_defaults, node_sound_metal_defaults, node_sound_stone_defaults, node_sound_wood_defaults,
      node_sound_glass_defaults, node_sound_leaves_defaults;
};
// A sound set filled from nothing.
inline engine::SoundSet fresh(const SoundFn& f) {
  engine::SoundSet s;
  return f ? f(s) : s;
}

// What each sound block plays: per block id, position -> (handle, sound name). Kept in memory only.
struct PlayingSound {
  int handle = 0;
  std::string name;
};
struct Sounds {
  std::map<std::string, std::map<engine::Pos, PlayingSound>> by_id;
};

// Block templates: each registers `haskeld:<id>` (image "haskeld_<id>.png").
void GLOWLIKE(engine::Api& api, const std::string& id, const std::string& description,
              std::optional<engine::DrawType> drawtype = std::nullopt);
void METALLIKE(engine::Api& api, const std::string& id, const std::string& description, bool fence = false);
void TREELIKE(engine::Api& api, const std::string& id, const std::string& description, bool fence = false);
void STONELIKE(engine::Api& api, const std::string& id, const std::string& description);
void SOUNDNODE(engine::Api& api, const std::string& id, const std::string& description,
               std::optional<engine::DrawType> drawtype = std::nullopt);
// `option`: 0 is false or absent; any other value is true, and for kind "eat" the hit points.
void PLANTLIKE(engine::Api& api, const std::string& id, const std::string& description, const std::string& kind,
               double option = 0);

// The chain's fill: runs of chain down, then up, through air; at most 64 blocks each way, and
// never into a cell protected against `placer`.
void extend_chain(engine::Api& api, engine::Pos pos, const std::string& placer = "");
// Toggles a key-code door; `skip` leaves out the ownership test (a correct key code).
void on_door3_punched(engine::Api& api, engine::Pos pos, engine::Node node, engine::ObjectPtr puncher, bool skip);
void linkingbook_sound(engine::Api& api, engine::Vec3 pos);

// The ownership rule of doors and linking books: an empty "owner" is claimed by `player`, else
// only the owner passes.
bool has_privilege(engine::NodeMeta* meta, const engine::ObjectPtr& player);
// Fuel rows (item, burn time in seconds).
void register_fuels(engine::Api& api, std::initializer_list<std::pair<const char*, double>> rows);

// Door facing (wall-mount 2..5) from a look direction.
int door_facing(engine::Vec3 look);
// A linking book's destination: three numbers, or nothing when the text does not fit the pattern.
std::optional<engine::Vec3> parse_destination(const std::string& text);

void load(engine::Api& api);

// The scripts of the start-up, in order.
void load_doors(engine::Api& api);
void load_sound_sets(engine::Api& api, Haskeld& h);
void load_books(engine::Api& api);
void load_blocks(engine::Api& api);  // templates' blocks, direct blocks, water, tool, bars, recipes, aliases

}  // namespace haskeld
