#pragma once
// A block of 16^3 nodes with its metadata, node timers and stored entities.
// Node index inside a block: x + 16 * (y + 16 * z) (x fastest, then y, then z).
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/defs.h"
#include "engine/map/nodemeta.h"

namespace engine {

constexpr int kBlockSize = 16;
constexpr int kBlockVolume = kBlockSize * kBlockSize * kBlockSize;

inline Pos block_of(Pos p) { return {floor_div(p.x, 16), floor_div(p.y, 16), floor_div(p.z, 16)}; }
inline Pos block_origin(Pos bpos) { return bpos * 16; }
inline int block_index(Pos rel) { return rel.x + kBlockSize * (rel.y + kBlockSize * rel.z); }
inline int block_index_of(Pos p) { return block_index({floor_mod(p.x, 16), floor_mod(p.y, 16), floor_mod(p.z, 16)}); }
inline Pos block_rel(int index) { return {index % 16, (index / 16) % 16, index / 256}; }

// An entity kept with the map while it is not active: name, position and saved data text.
struct StoredEntity {
  std::string name;
  Vec3 pos;
  std::string staticdata;
  bool operator==(const StoredEntity&) const = default;
};

// Whether a block changed since it was stored, and how often it was marked changed: bytes encoded
// ahead of a save point are good while the count stays the same.
struct ChangeFlag {
  bool on = false;
  uint32_t count = 0;
  ChangeFlag& operator=(bool b) {
    on = b;
    count += b;
    return *this;
  }
  operator bool() const { return on; }
};

struct MapBlock {
  Pos bpos;
  std::array<Node, kBlockVolume> nodes;
  std::unordered_map<int, std::unique_ptr<NodeMeta>> meta;  // by block index
  std::unordered_map<int, NodeTimer> timers;                // by block index
  std::vector<StoredEntity> entities;
  // False while the block only holds what a neighbour chunk's generation spilled into it (the rest
  // is "ignore"); the chunk pipeline generates such blocks and sets it.
  bool generated = true;
  ChangeFlag dirty;         // changed since it was last stored
  // The block's stored form, made ahead (by the worker that generated it) while dirty.count was
  // `encoded_at`; a save point takes it instead of encoding again.
  std::string encoded;
  uint32_t encoded_at = 0;
  // Held by a generation worker that writes it without the map's lock: meanwhile it is neither
  // stored nor dropped (changed and read under the lock that guards the map).
  int pins = 0;
  uint64_t last_used = 0;   // for unloading the least recently used blocks

  explicit MapBlock(Pos b = {}, Node fill = Node(CONTENT_AIR)) : bpos(b) { nodes.fill(fill); }

  // Blocks come and go by the thousand on many threads: one shared pool of their memory keeps the
  // threads' allocators from each holding on to their own peak.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;
  // Hands the pool's spare memory beyond `keep` blocks back to the system (once a large request
  // is done, so that what comes next does not stand on top of its peak).
  static void release_spare(size_t keep);

  // Sorted list of the content ids present; kept up to date lazily so that periodic block
  // actions can skip blocks that hold nothing they act on.
  const std::vector<content_t>& contents();
  // How many nodes hold each of contents(), in the same order.
  const std::vector<int>& content_counts();
  bool contains_any(const std::vector<bool>& wanted);  // wanted[id]
  void mark_changed() { dirty = true; summary_valid_ = false; }

 private:
  std::vector<content_t> contents_;
  std::vector<int> counts_;
  bool summary_valid_ = false;
};

}  // namespace engine
