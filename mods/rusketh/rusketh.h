#pragma once
// The land generator: a replacement world generator that fills every chunk from fourteen noise
// sets (terrain pass), lays a climate-dependent surface band with plants and temporary saplings
// (surface pass), and places new and respawning players on its land.
//
// It keeps no package table: its functions are globals kept in the table store under their own
// names (`rusketh_main`, `rusketh_ore`, ...), as RusketMain etc. below.
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/pos.h"
#include "engine/map/voxel.h"
#include "engine/mapgen/noise.h"

namespace engine {
class Api;
class Random;
}  // namespace engine

namespace rusketh {

using engine::Pos;

// Terrain constants.
inline constexpr double YWATER = 0;
inline constexpr double TERCEN = -70;
inline constexpr double TERAMP = 140;
inline constexpr double GRADNORM = 48;
inline constexpr double CONTAMP = 1.1;
inline constexpr double RIDGEW = 5;
inline constexpr double RIDGEAMP = 0.4;
inline constexpr double RIDGETHR = -0.1;
inline constexpr double PLSTEEP = 5;
inline constexpr double PLTHR = 0.6;
inline constexpr double PLCOMP = 0.5;
inline constexpr double VALLEYW = 5;
inline constexpr double RIVERVALLEYAMOUNT = 0.4;
inline constexpr double RIVERTHR = 0.56;
inline constexpr double RIVERW = 256;
inline constexpr double STUN = 0.0144;
inline constexpr double TEMPGRAD = 192;
inline constexpr double CLOUDHEIGHT = 160;
inline constexpr double CLOUDGRAD = 8;
inline constexpr double DSURF = 0.06;
inline constexpr double VOLCSIZEA = 0.03;
inline constexpr double VOLCSIZEB = 0.11;
inline constexpr bool CLOUDS = false;

// Spawn search range in chunks on either side of the origin.
inline constexpr int PLSCA = 40;

// The plant thresholds, each compared with the node's chance value.
struct FloraChances {
  double SNPINE = 0.0278, PINE = 0.0278, LTREE = 0.0204, CACTUS = 0.0004, JTREE = 0.04, DRYSHRC = 0.0069,
         DRYSHRH = 0.0039, GRASS = 0.25, GRGRASS = 0.0044, PAPYRUS = 0.1111, JGRASS = 0.25, FLOWER = 0.0625;
};
inline constexpr FloraChances flora_chances{};

// The noise sets: seven 3D, then seven 2D (sampled over x and z).
enum N3 { np_base_rho0, np_base_rho1, np_strata, np_cave_a, np_cave_b, np_fissure, np_pr, kNoise3 };
enum N2 { np_temp, np_base_ridge, np_river, np_mountain, np_plateau, np_large_scale, np_volcano_field, kNoise2 };
struct NoiseSets {
  std::array<engine::NoiseParams, kNoise3> n3;
  std::array<engine::NoiseParams, kNoise2> n2;
};
const NoiseSets& noise_sets();

// The per-column terms of the density (they depend on the 2D values only).
struct Column {
  double b = 0, n_surface_base = 0, n_surface_cont = 0, n_ridge_base = 0, n_mount_coef = 0, n_plateau = 0,
         n_river_underground = 0, river_rel = 0, n_river_thinner = 0, river_ch = 0, n_grad = 0, n_humidity = 0,
         depth_surface = 0;
  double inv_grad = 0;  // 1 / n_grad
};
// r: base ridge, L: large scale, m: mountain, P: plateau, v: river.
Column column_terms(double r, double L, double m, double P, double v);

struct Density {
  double n_base_rho = 0, surface_noriver = 0, density = 0, river_depth = 0;
};
// The density of a node at height y with the 3D values rho0, rho1 over its column's terms. The
// terrain pass and the spawn search share it.
Density node_density(const Column& c, double rho0, double rho1, double y);

// Whether a node is a tunnel or a fissure, and its volcano value.
bool is_void(double rho0, double rho1, double ca, double cb, double f, double n_base_rho, double y);
double volcano_field(double V, double n_base_rho, double y);
// The same with the height term atan((YWATER - y) / 2048) given.
double volcano_field_at(double V, double n_base_rho, double atan_y);

// What the terrain pass sets at a node, by the first of its rules that holds.
enum class Rule { water, keep, lava, crater, obsidian, ore, sandstone, desert_stone, gravel, stone };
struct NodeValues {
  double y = 0, density = 0, surface_noriver = 0, n_base_rho = 0, depth_surface = 0.06, n_humidity = 0, n_plateau = 0;
  bool is_void = false;
  double volcano = 1;  // n_volcano_field
  double p = 0.5, s = 0, T = 0;  // chance, strata value (signed), temperature
};
Rule terrain_rule(const NodeValues& v);

// Block ids looked up per chunk; nothing for a name no package registers (nothing is then written).
struct Ids {
  std::optional<engine::content_t> air, ignore, stone, water_source, sandstone, gravel, desert_stone, obsidian, sand,
      desert_sand, dirt_with_snow, snowblock, ice, dirt, dirt_with_grass, dry_shrub, junglegrass, lava_source, clay,
      cloud, pine_sapling, sapling, junglesapling, papyrus, cactus;
  // Flowing forms, open to the surface pass like their sources.
  std::optional<engine::content_t> water_flowing, lava_flowing;
  std::array<std::optional<engine::content_t>, 6> ores;   // coal, copper, iron, gold, diamond, mese
  std::array<std::optional<engine::content_t>, 5> grass;  // grass_1..5
  std::array<std::optional<engine::content_t>, 6> flowers;
};
Ids lookup_ids(engine::Api& api);

// The working data of one chunk, over the widened box (the chunk and one node around it). Per
// column: index z * (side + 2) + x. Per node: a ring of `layers` layers (every layer of the box
// when layers = ey), each in the columns' order, so that the surface pass can follow the terrain
// pass a few layers behind and a chunk keeps only those layers.
struct Work {
  Pos wmin, wmax;  // the widened box
  int ex = 0, ey = 0, ez = 0;
  int layers = 0;
  // The highest layer whose nodes hold values: above it the bounds of the noise sets prove every
  // node open (density below any threshold of the rules), so the passes stop there.
  int top = INT_MAX;
  std::vector<double> density, river_depth, p;    // per node
  // Per node of the rim (the widened box outside the chunk): 1 where the terrain pass would leave
  // it open (air, water, lava, a void), 0 where closed, the band counting as filled. The surface
  // pass reads its neighbours outside the chunk here, never from the map, so a chunk comes out
  // the same whichever neighbours were generated before it.
  std::vector<uint8_t> rim_open;
  std::vector<double> n_humidity, volc_heat, n_river_thinner, T, M, depth_surface;  // per column
  int64_t node(int x, int y, int z) const {
    return ((int64_t)((y - wmin.y) % layers) * ez + (z - wmin.z)) * ex + (x - wmin.x);
  }
  int64_t col(int x, int z) const { return (int64_t)(z - wmin.z) * ex + (x - wmin.x); }
};

// The buffer a pass writes into. The terrain pass writes the chunk only; what the surface pass's
// plants and cacti put outside it lands on air or on nodes not generated yet, never on a block of
// a neighbour.
struct Canvas {
  engine::VoxelBuffer& vm;
  const Ids& ids;
  Pos minp, maxp;
  bool inside(Pos p) const {
    return p.x >= minp.x && p.x <= maxp.x && p.y >= minp.y && p.y <= maxp.y && p.z >= minp.z && p.z <= maxp.z;
  }
  bool can_place(Pos p) const;
  // Writes `id` at p when the name is registered, p is in the buffer and may be placed on.
  void put(Pos p, const std::optional<engine::content_t>& id) const;
  engine::content_t get(Pos p) const;  // "ignore" outside the buffer
};

// The surface pass, one layer after the other from the chunk's bottom layer; a layer's nodes and
// the five layers above it must have been through the terrain pass (its cacti reach that high).
class SurfaceWalk {
 public:
  SurfaceWalk(const Canvas& cv, const Work& w);
  void layer(int y);
  // The last layer the pass walks: one above the chunk, or the top of the working data.
  int last() const;
  static constexpr int kReach = 5;

 private:
  const Canvas& cv_;
  const Work& w_;
  int sx_;
  std::vector<uint8_t> stable_, under_;
};

// Both passes over a chunk, the surface pass following the terrain pass (noise maps a few layers
// at a time). `w` is set up here.
void chunk_passes(const Canvas& cv, Work& w, uint64_t world_seed);
// The surface pass alone over working data of every layer (for tests).
void surface_pass(const Canvas& cv, const Work& w);

// Ore choice from the chance value.
void rusketh_ore(std::vector<engine::content_t>& data, int64_t index, double p, const Ids& ids);
// Placers.
void rusketh_grass(std::vector<engine::content_t>& data, int64_t index, double p, const Ids& ids);
void rusketh_flower(std::vector<engine::content_t>& data, int64_t index, double p, const Ids& ids);
void rusketh_papyrus(const Canvas& cv, Pos at, double p);
void rusketh_cactus(const Canvas& cv, Pos at, double p);

// Surface class choice (1..12) at a band node.
int surface_class(double y, double p, double H, double n_temp, double river_depth, double M);

// Generates one chunk: set-up, terrain pass, surface pass, write-back.
void rusketh_main(engine::Api& api, Pos minp, Pos maxp);

// Spawn search: the point found (or the fallback), and the attempts made.
struct SpawnResult {
  engine::Vec3 pos;
  int attempts = 0;
  bool found = false;
};
// One attempt over the box whose lowest corner is (x0, -32, z0), 80 nodes a side; `lazy`
// evaluates only what the walk reaches (heights above the sea), the full form every node.
std::optional<Pos> spawn_attempt(uint64_t world_seed, int x0, int z0, bool lazy = true);
SpawnResult find_spawn(uint64_t world_seed, engine::Random& random);
// The search over any attempt function (box corner x0, z0 -> the qualifying node).
SpawnResult find_spawn(engine::Random& random, const std::function<std::optional<Pos>(int x0, int z0)>& attempt);

// The globals in the table store.
struct RuskethMain {
  std::function<void(Pos minp, Pos maxp)> run;
};
struct RuskethOre {
  std::function<void(std::vector<engine::content_t>& data, int64_t index, double p)> run;
};
struct RuskethSpawnPlayer {
  std::function<void(engine::ObjectPtr player)> run;
};

void load(engine::Api& api);
// The package's scripts, in load order.
void load_functions(engine::Api& api);
void load_nodes(engine::Api& api);
void load_abms(engine::Api& api);

}  // namespace rusketh
