#pragma once
// The plant registry: the ground plants and trees that the chunk generator may place on a soil
// surface, what each is told of the surface, and the chooser.
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/pos.h"
#include "engine/map/voxel.h"
#include "mods/tolvane_mapgen/noise_sets.h"

namespace engine {
class Api;
}

namespace tlm {

// The noise values and climate of one soil surface node, handed to every plant's check and grow.
// c[n] is the value of noise n: taken at the column for the 2D sets, at the surface node itself
// for the filling and cave sets, at the node above it for the temperature. c[Noise::rivers] is
// the river distance (never below 0 here), c[Noise::valley_depth] noise 3 squared.
struct Conditions {
  Conditions() {
    // -1 unless the four-noise caves are computed
    for (Noise n : {Noise::cave1, Noise::cave2, Noise::cave3, Noise::cave4, Noise::lava}) (*this)[n] = -1;
  }
  std::array<double, kNoiseCount + 1> v{};
  double& operator[](Noise n) { return v[(size_t)number(n)]; }
  double operator[](Noise n) const { return v[(size_t)number(n)]; }
  std::optional<double> simple_cave1, simple_cave2;  // only with the simple caves
  double temp = 0;  // at the node above the surface
  double humidity = 0;
  double sea_water = 0, river_water = 0, water = 0;
  double thickness = 0;  // the dirt thickness, above 0 wherever a record is made
};

// What a plant record places. A name places one block. A list places one of its entries, chosen
// at random, stacked `n` high. Roles (trunk, leaves, fruit, roots, air, ignore ...; a role may hold
// a list of names) are for a grow function. The names become block ids at the first chunk.
struct PlantNodes {
  enum class Kind { name, list, roles };
  Kind kind = Kind::name;
  std::vector<std::string> names;  // name: one entry; list: the entries
  int n = 1;
  std::vector<std::pair<std::string, std::vector<std::string>>> roles;
  // Filled at the first chunk: ids[i] is the block of names[i], role_ids[i] those of roles[i].
  std::vector<engine::content_t> ids;
  std::vector<std::vector<engine::content_t>> role_ids;

  static PlantNodes one(std::string name);
  static PlantNodes list(std::vector<std::string> entries, int n = 1);
  static PlantNodes of_roles(std::vector<std::pair<std::string, std::vector<std::string>>> roles);
  // The block ids of a role (empty when there is no such role or before the first chunk), and
  // the first of them (ignore when there is none).
  std::span<const engine::content_t> role(std::string_view name) const;
  engine::content_t first(std::string_view name) const;
};

// One ground plant or tree that the chunk generator may place on a soil surface. Among the nodes
// that reach a record and that its check accepts, the share `cover` ends the walk there and the
// share `density` (at most `cover`) gets the plant.
struct PlantDef {
  PlantNodes nodes;
  double cover = 0;
  double density = 0;
  // Only the whole part counts; registration makes it floor(priority) + 1 / n, n being the
  // record's place in the registry.
  double priority = 0;
  // Given the conditions of the soil node and the position of the node above it.
  std::function<bool(const Conditions&, engine::Pos)> check;
  // Places the plant itself instead of the plain placement: the converted nodes, the position
  // and buffer index of the node above the soil, the chunk's buffer and index area.
  using Grow = std::function<void(const PlantNodes& nodes, engine::Pos pos, std::span<engine::content_t> data,
                                  const engine::IndexArea& area, int64_t index, const Conditions& c)>;
  Grow grow;
};

class PlantRegistry {
 public:
  explicit PlantRegistry(engine::Api& api) : api_(&api) {}
  // The plant registry: registration order until the first chunk, then highest priority first.
  // register_plant answers false (with a warning) once the first chunk has sorted it.
  std::vector<PlantDef> registered_plants;
  bool plants_sorted = false;
  bool register_plant(PlantDef def);
  // Sorts the registry and turns its names into block ids; records naming a block that nothing
  // registers are dropped with a warning. Runs as a first-chunk hook.
  void sort_plants();
  // Chooses and places the plant (if any) of one soil surface; `pos` and `index` are those of
  // the node above the soil.
  void choose_generate_plant(const Conditions& c, engine::Pos pos, std::span<engine::content_t> data,
                             const engine::IndexArea& area, int64_t index);

 private:
  engine::Api* api_;
};

}  // namespace tlm
