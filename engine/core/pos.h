/*
 * Small value types for block and real positions, and the integer helpers for cutting coordinates
 * into cells. A real position becomes a block through round_pos, and floor_div and floor_mod then
 * give the cell number and the offset inside it, for negative coordinates too. Pos can key ordered
 * containers through operator< and hashed ones through PosHash.
 */
#pragma once
// Block positions (whole numbers) and real positions (players, entities, noise origins).
#include <cmath>
#include <cstdint>
#include <functional>

namespace engine {

struct Pos {
  int x = 0, y = 0, z = 0;
  constexpr Pos() = default;
  constexpr Pos(int x_, int y_, int z_) : x(x_), y(y_), z(z_) {}
  constexpr Pos operator+(Pos o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Pos operator-(Pos o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Pos operator*(int k) const { return {x * k, y * k, z * k}; }
  constexpr Pos& operator+=(Pos o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr bool operator==(const Pos&) const = default;
  // Compares z first, then y, then x, so (5,0,0) sorts before (0,1,0).
  constexpr bool operator<(const Pos& o) const {
    if (z != o.z) return z < o.z;
    if (y != o.y) return y < o.y;
    return x < o.x;
  }
};

struct Vec3 {
  double x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3(Pos p) : x(p.x), y(p.y), z(p.z) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(double k) const { return {x * k, y * k, z * k}; }
  constexpr bool operator==(const Vec3&) const = default;
  double length() const { return std::sqrt(x * x + y * y + z * z); }
};

// The block that holds a real position: block centres are at whole numbers.
inline Pos round_pos(Vec3 v) {
  // Halves go up on both sides of zero: 0.5 gives 1 and -0.5 gives 0.
  return {(int)std::floor(v.x + 0.5), (int)std::floor(v.y + 0.5), (int)std::floor(v.z + 0.5)};
}

// Needs b > 0. Rounds down, not toward zero: floor_div(-1, 16) is -((1 + 15) / 16) = -1.
inline int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Needs b > 0; the result is in 0..b-1, so floor_mod(-1, 16) is 15.
inline int floor_mod(int a, int b) { int m = a % b; return m < 0 ? m + b : m; }

struct PosHash {
  size_t operator()(const Pos& p) const noexcept {
    uint64_t h = (uint64_t)(uint32_t)p.x * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t)(uint32_t)p.y * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= (uint64_t)(uint32_t)p.z * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return (size_t)h;
  }
};

}  // namespace engine
