#pragma once
// What a chunk's generation writes outside its own nodes, and how it lands in the neighbouring
// chunks whatever their order of generation.
//
// A chunk is generated from a neutral buffer (its margin "ignore", whatever is stored), so its own
// content depends on the seed and its position only. Every margin node it leaves non-"ignore" is a
// record into the neighbour that holds the node: soft (lands only where that neighbour's own
// content is air) or forced (lands anyway). The node finally stored at p in chunk C is the record
// at p of the highest-ranked generated neighbour whose record applies, else C's own content; the
// rank is a fixed order of chunk positions. That is applied when C is generated (for neighbours
// generated before) and, for a neighbour generated later, onto the stored C, and only where the
// stored node still holds what the composition gave it before (anything else is a player's edit).
//
// The log keeps per target chunk the records of each source, the sources whose records the stored
// target has not taken yet, and the target's own node under each record position. It is kept with
// the map's blocks (one named record per target chunk, written in the same save point) and holds
// in memory only a window of targets.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/content/registry.h"

namespace engine {

struct Spill {
  uint32_t index;  // of the node within the target chunk, x fastest, then y, then z
  content_t content;
  uint8_t param2;
  bool forced;
  bool operator==(const Spill&) const = default;
};
using Spills = std::vector<Spill>;  // sorted by index, once each

// The fixed order of chunks: the higher-ranked record wins.
inline bool rank_less(Pos a, Pos b) {
  if (a.z != b.z) return a.z < b.z;
  if (a.y != b.y) return a.y < b.y;
  return a.x < b.x;
}

struct SpillTarget {
  struct Source {
    Pos chunk;
    Spills spills;
    bool pending = false;  // not applied to the stored target yet
  };
  std::vector<Source> from;                 // ascending rank
  std::unordered_map<uint32_t, Node> base;  // own node (param1 0) under record positions
  uint64_t version = 0;                     // bumped by every change
  uint64_t stored_version = 0;              // the version the store holds
  bool has_pending() const;
  // The composed node at `index` over own content `own`, leaving out the sources `skip` says.
  Node compose(uint32_t index, Node own, const std::function<bool(const Source&)>& skip = nullptr) const;
};

class SpillLog {
 public:
  // Reads the stored records of these keys, in order.
  using Loader = std::function<std::vector<std::optional<std::string>>(const std::vector<std::string>& keys)>;
  SpillLog(const Registry& reg, int side) : reg_(reg), side_(side) {}
  void set_loader(Loader l) { loader_ = std::move(l); }

  int side() const { return side_; }
  uint32_t index_in(Pos chunk_min, Pos p) const {
    const Pos d = p - chunk_min;
    return ((uint32_t)d.z * (uint32_t)side_ + (uint32_t)d.y) * (uint32_t)side_ + (uint32_t)d.x;
  }
  Pos position(Pos chunk_min, uint32_t i) const {
    const int s = side_;
    return chunk_min + Pos{(int)(i % s), (int)(i / s % s), (int)(i / s / s)};
  }

  // The entry of a target chunk, read from the store on first use. The caller holds mutex().
  SpillTarget& target(Pos chunk);
  // Reads the entries of these targets that are not in memory, the store's reads outside mutex()
  // (which the caller does not hold): workers then wait for the store only for themselves.
  void prefetch(const std::vector<Pos>& chunks);
  // Adds (or replaces) a source's records into a target, pending when the target is stored.
  void add(Pos target, Pos source, Spills spills, bool pending);
  // Targets with pending sources.
  std::vector<Pos> pending_targets() const;

  // Save points: the changed targets as (key, bytes); then which of them the store holds.
  std::vector<std::pair<std::string, std::optional<std::string>>> collect();
  void committed(const std::vector<std::pair<std::string, std::optional<std::string>>>& written);
  // Drops targets the store holds beyond `keep` in memory.
  void trim(size_t keep);
  size_t size() const { return targets_.size(); }

  static std::string key(Pos chunk);
  std::string encode(const SpillTarget& t) const;
  std::optional<SpillTarget> decode(std::string_view bytes, std::string* err) const;
  // A target as the store's bytes give it (none: empty); damaged bytes are logged and read as empty.
  SpillTarget from_store(Pos chunk, const std::optional<std::string>& bytes) const;

  std::mutex& mutex() { return mutex_; }

 private:
  const Registry& reg_;
  int side_;
  Loader loader_;
  std::unordered_map<Pos, SpillTarget, PosHash> targets_;
  std::unordered_map<std::string, uint64_t> in_flight_;  // key -> version collected
  uint64_t trims_ = 0;  // targets dropped from memory: a read begun before may be out of date
  std::mutex mutex_;
};

}  // namespace engine
