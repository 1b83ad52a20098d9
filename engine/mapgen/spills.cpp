#include "engine/mapgen/spills.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/numtext.h"
#include "engine/map/bytes.h"
#include "engine/map/compress.h"

namespace engine {

namespace {
constexpr uint8_t kFormat = 2;      // zstd
constexpr uint8_t kZlibFormat = 1;  // the first records, still read
// An entry larger than this when inflated is damaged: a chunk has side^3 nodes at most, twice.
constexpr size_t kMaxInflated = size_t{1} << 30;
}  // namespace

bool SpillTarget::has_pending() const {
  return std::any_of(from.begin(), from.end(), [](const Source& s) { return s.pending; });
}

Node SpillTarget::compose(uint32_t index, Node own, const std::function<bool(const Source&)>& skip) const {
  for (auto it = from.rbegin(); it != from.rend(); ++it) {
    if (skip && skip(*it)) continue;
    auto r = std::lower_bound(it->spills.begin(), it->spills.end(), index,
                              [](const Spill& s, uint32_t i) { return s.index < i; });
    if (r == it->spills.end() || r->index != index) continue;
    if (r->forced || own.content == CONTENT_AIR) return Node(r->content, 0, r->param2);
  }
  return own;
}

std::string SpillLog::key(Pos c) { return "spill:" + std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z); }

SpillTarget SpillLog::from_store(Pos chunk, const std::optional<std::string>& bytes) const {
  if (!bytes) return {};
  std::string err;
  if (auto d = decode(*bytes, &err)) return std::move(*d);
  log().error("mapgen: the spill record of chunk " + pos_to_string(chunk) + " is damaged (" + err + "); it is ignored");
  return {};
}

SpillTarget& SpillLog::target(Pos chunk) {
  auto it = targets_.find(chunk);
  if (it != targets_.end()) return it->second;
  SpillTarget t = loader_ ? from_store(chunk, loader_({key(chunk)}).front()) : SpillTarget{};
  return targets_.emplace(chunk, std::move(t)).first->second;
}

void SpillLog::prefetch(const std::vector<Pos>& chunks) {
  if (!loader_) return;
  std::vector<Pos> want;
  uint64_t trims = 0;
  {
    std::lock_guard lock(mutex_);
    for (Pos c : chunks)
      if (!targets_.count(c)) want.push_back(c);
    trims = trims_;
  }
  if (want.empty()) return;
  std::vector<std::string> keys;
  for (Pos c : want) keys.push_back(key(c));
  const std::vector<std::optional<std::string>> bytes = loader_(keys);
  std::lock_guard lock(mutex_);
  // A target dropped meanwhile may have been changed and stored after this read: target() reads
  // it again under the lock.
  if (trims != trims_) return;
  for (size_t k = 0; k < want.size(); ++k)
    if (!targets_.count(want[k]))  // else another thread was first, or it changed meanwhile
      targets_.emplace(want[k], from_store(want[k], bytes[k]));
}

void SpillLog::add(Pos target_chunk, Pos source, Spills spills, bool pending) {
  SpillTarget& t = target(target_chunk);
  auto it = std::lower_bound(t.from.begin(), t.from.end(), source,
                             [](const SpillTarget::Source& s, Pos p) { return rank_less(s.chunk, p); });
  if (it != t.from.end() && it->chunk == source) {
    if (it->spills == spills) return;  // the same chunk generated again gives the same records
    it->spills = std::move(spills);
    it->pending = it->pending || pending;
  } else {
    t.from.insert(it, SpillTarget::Source{source, std::move(spills), pending});
  }
  ++t.version;
}

std::vector<Pos> SpillLog::pending_targets() const {
  std::vector<Pos> out;
  for (const auto& [c, t] : targets_)
    if (t.has_pending()) out.push_back(c);
  std::sort(out.begin(), out.end(), rank_less);
  return out;
}

std::vector<std::pair<std::string, std::optional<std::string>>> SpillLog::collect() {
  std::vector<std::pair<std::string, std::optional<std::string>>> out;
  for (auto& [c, t] : targets_) {
    if (t.version == t.stored_version) continue;
    std::string k = key(c);
    in_flight_[k] = t.version;
    out.emplace_back(std::move(k), encode(t));
  }
  return out;
}

void SpillLog::committed(const std::vector<std::pair<std::string, std::optional<std::string>>>& written) {
  for (const auto& [k, v] : written) {
    auto f = in_flight_.find(k);
    if (f == in_flight_.end()) continue;
    const uint64_t version = f->second;
    in_flight_.erase(f);
    // The key names the chunk: find it back.
    Pos c{};
    if (std::sscanf(k.c_str(), "spill:%d,%d,%d", &c.x, &c.y, &c.z) != 3) continue;
    auto it = targets_.find(c);
    if (it != targets_.end()) it->second.stored_version = std::max(it->second.stored_version, version);
  }
}

void SpillLog::trim(size_t keep) {
  if (targets_.size() <= keep) return;
  for (auto it = targets_.begin(); it != targets_.end() && targets_.size() > keep;) {
    const SpillTarget& t = it->second;
    // Only what the store holds may go; pending work stays until it is done.
    if (t.version == t.stored_version && !t.has_pending() && !in_flight_.count(key(it->first))) {
      it = targets_.erase(it);
      ++trims_;
    } else {
      ++it;
    }
  }
}

// Format: u8 version (2: zstd, 1: zlib), u32 inflated size, the compressed stream of: u16 names, names; u32 sources, each
// i32 x y z, u8 pending, u32 records of (u32 index, u16 name, u8 param2, u8 forced); u32 bases of
// (u32 index, u16 name, u8 param2).
std::string SpillLog::encode(const SpillTarget& t) const {
  // Save points encode many targets under the map's lock: the name table is an array by id.
  thread_local std::vector<int32_t> slot(65536, -1);
  std::vector<content_t> ids;
  auto name = [&](content_t c) {
    int32_t& s = slot[c];
    if (s < 0) {
      s = (int32_t)ids.size();
      ids.push_back(c);
    }
    return (uint16_t)s;
  };
  bytes::Writer body;
  body.u32((uint32_t)t.from.size());
  for (const auto& s : t.from) {
    body.u32((uint32_t)s.chunk.x);
    body.u32((uint32_t)s.chunk.y);
    body.u32((uint32_t)s.chunk.z);
    body.u8(s.pending ? 1 : 0);
    body.u32((uint32_t)s.spills.size());
    for (const Spill& r : s.spills) {
      body.u32(r.index);
      body.u16(name(r.content));
      body.u8(r.param2);
      body.u8(r.forced ? 1 : 0);
    }
  }
  // By index, so the bytes are the same for the same content whatever the history.
  std::vector<uint32_t> at;
  at.reserve(t.base.size());
  for (const auto& [i, n] : t.base) at.push_back(i);
  std::sort(at.begin(), at.end());
  body.u32((uint32_t)at.size());
  for (uint32_t i : at) {
    const Node n = t.base.at(i);
    body.u32(i);
    body.u16(name(n.content));
    body.u8(n.param2);
  }
  for (content_t c : ids) slot[c] = -1;
  bytes::Writer all;
  all.u16((uint16_t)ids.size());
  for (content_t c : ids) {
    const std::string& n = reg_.node_name(c);
    all.u16((uint16_t)n.size());
    all.raw(n);
  }
  all.raw(body.data());
  bytes::Writer out;
  out.u8(kFormat);
  out.u32((uint32_t)all.data().size());
  zstd_append(all.data(), out.data());
  return std::move(out.data());
}

std::optional<SpillTarget> SpillLog::decode(std::string_view in, std::string* err) const {
  bytes::Reader head(in);
  const uint8_t format = head.u8();
  const uint32_t size = head.u32();
  if (!head.ok()) return *err = head.error(), std::nullopt;
  if (format != kFormat && format != kZlibFormat) return *err = "unknown format " + std::to_string(format), std::nullopt;
  if (size > kMaxInflated) return *err = "inflated size out of range", std::nullopt;
  const std::string_view packed = head.take(head.remaining());
  auto plain = format == kFormat ? unzstd_exact(packed, size, err) : inflate_exact(packed, size, err);
  if (!plain) return std::nullopt;
  bytes::Reader r(*plain);
  const uint16_t names = r.u16();
  std::vector<std::optional<content_t>> ids;
  for (uint16_t k = 0; k < names && r.ok(); ++k) {
    std::string_view n = r.take(r.u16());
    ids.push_back(reg_.content_id(n));
  }
  auto id = [&](uint16_t k) -> std::optional<content_t> {
    if (k >= ids.size()) {
      r.fail("name index out of range");
      return std::nullopt;
    }
    return ids[k];
  };
  const uint32_t volume = (uint32_t)side_ * side_ * side_;
  SpillTarget t;
  const uint32_t sources = r.count(17, "source");
  for (uint32_t s = 0; s < sources && r.ok(); ++s) {
    SpillTarget::Source src;
    src.chunk.x = (int32_t)r.u32();
    src.chunk.y = (int32_t)r.u32();
    src.chunk.z = (int32_t)r.u32();
    src.pending = r.u8() != 0;
    const uint32_t n = r.count(8, "record");
    for (uint32_t k = 0; k < n && r.ok(); ++k) {
      Spill sp{r.u32(), CONTENT_IGNORE, 0, false};
      auto c = id(r.u16());
      sp.param2 = r.u8();
      sp.forced = r.u8() != 0;
      if (sp.index >= volume || (!src.spills.empty() && src.spills.back().index >= sp.index)) r.fail("record out of order");
      // A node nothing registers any more is left out, as if it had not been written.
      if (c) sp.content = *c, src.spills.push_back(sp);
    }
    if (!t.from.empty() && !rank_less(t.from.back().chunk, src.chunk)) r.fail("sources out of order");
    t.from.push_back(std::move(src));
  }
  const uint32_t bases = r.count(7, "base");
  for (uint32_t k = 0; k < bases && r.ok(); ++k) {
    const uint32_t i = r.u32();
    auto c = id(r.u16());
    const uint8_t p2 = r.u8();
    if (i >= volume) r.fail("base out of range");
    t.base[i] = Node(c.value_or(CONTENT_IGNORE), 0, p2);
  }
  if (r.ok() && !r.at_end()) r.fail("bytes after the end");
  if (!r.ok()) return *err = r.error(), std::nullopt;
  return t;
}

}  // namespace engine
