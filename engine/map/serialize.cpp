// Stored block format, version 2 (version 1 is still read). Integers are big-endian; a "str" is a u32 byte length and the
// bytes; an "f64" is the IEEE-754 binary64 bit pattern as a u64, so numbers come back exactly.
//
//   header   "QBLK"  u8 version (2)  u8 flags (bit 0: generated; other bits 0)
//            u32 payload length (before compression)
//   body     one zstd frame of the payload with its content size and checksum, up to the end of
//            the data (version 1: a zlib stream, RFC 1950)
//
//   payload  u16 name count N (1..4096), N x str node name     (local id -> node name)
//            4096 local ids, then 4096 x u8 param1, then 4096 x u8 param2
//              (node index x + 16 * (y + 16 * z); columns compress better than records);
//              the ids as 4096 high bytes, then 4096 low bytes (version 1: 4096 x u16), since
//              long runs of equal bytes are what the compressor is fastest on
//            u32 metadata count, each:
//              u16 node index, u32 field count, fields (str key, str value),
//              u32 list count, lists (str name, u32 width, u32 size 1..65535, size x stack)
//              stack: str item name; "" is an empty slot and nothing follows it; else
//                     u32 count (>= 1), u32 wear (0..65535), u32 meta count, (str key, str value)
//            u32 timer count, each: u16 node index, f64 timeout, f64 elapsed
//            u32 entity count, each: str name, f64 x, f64 y, f64 z, str staticdata
//            nothing after
//
// Node names travel with each block, so content ids may differ between runs; a name that is not
// registered now keeps a placeholder id (Registry::id_for_stored_name) and is written back as it
// was. Metadata and timers are written in node index order, so a block always gives the same
// bytes. Empty metadata is not written, nor is anything the reader refuses (a non-finite number,
// a node index outside the block, an entity without a name, an inventory list with no slots, too
// many, or an empty or repeated name), so what is written can always be read back.
#include <algorithm>
#include <array>
#include <span>
#include <cmath>

#include "engine/content/registry.h"
#include "engine/map/bytes.h"
#include "engine/map/compress.h"
#include "engine/map/mapblock.h"
#include "engine/map/storage.h"

namespace engine {

namespace {

constexpr std::string_view kMagic = "QBLK";
constexpr uint8_t kVersion = 2;
constexpr uint8_t kVersionZlib = 1;
constexpr uint8_t kFlagGenerated = 1;
constexpr size_t kHeaderSize = 4 + 1 + 1 + 4;
// Far above any real block; a bigger length field is damage, not data.
constexpr uint32_t kMaxPayload = 64u << 20;
constexpr size_t kMaxSlots = 65535;  // as Inventory::set_size allows

void write_pairs(bytes::Writer& w, const auto& fields) {
  w.u32((uint32_t)fields.size());
  for (const auto& [k, v] : fields) {
    w.str(k);
    w.str(v);
  }
}

void write_stack(bytes::Writer& w, const ItemStack& s) {
  if (s.empty()) {
    w.str("");
    return;
  }
  w.str(s.name);
  w.u32((uint32_t)s.count);
  w.u32((uint32_t)std::clamp(s.wear, 0, kWearMax));
  write_pairs(w, s.meta);
}

void write_meta(bytes::Writer& w, const NodeMeta& m) {
  write_pairs(w, m.fields());
  std::vector<const InventoryList*> lists;
  for (const auto& l : m.inventory().lists())
    if (!l.name.empty() && !l.slots.empty() && l.slots.size() <= kMaxSlots && m.inventory().find(l.name) == &l)
      lists.push_back(&l);
  w.u32((uint32_t)lists.size());
  for (const InventoryList* lp : lists) {
    const InventoryList& l = *lp;
    w.str(l.name);
    w.u32((uint32_t)l.width);
    w.u32((uint32_t)l.slots.size());
    for (const auto& s : l.slots) write_stack(w, s);
  }
}

bool finite(double v) { return std::isfinite(v); }
bool in_block(int idx) { return idx >= 0 && idx < kBlockVolume; }

template <class Map>
std::vector<int> sorted_keys(const Map& m) {
  std::vector<int> keys;
  keys.reserve(m.size());
  for (const auto& [k, v] : m) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::string payload_of(const MapBlock& b, const Registry& reg) {
  bytes::Writer w;
  w.data().reserve(4 * kBlockVolume + 512);
  // Content id -> local id, kept per thread and reset after each block: only the few ids a
  // block holds are touched, however many the registry has.
  thread_local std::vector<uint16_t> local_of;
  const size_t ncontent = reg.content_count();
  if (local_of.size() < ncontent) local_of.resize(ncontent, UINT16_MAX);
  uint16_t* lo = local_of.data();
  std::array<content_t, kBlockVolume> seen;  // local id -> content id
  std::array<uint16_t, kBlockVolume> ids;
  uint16_t count = 0;
  const Node* nodes = b.nodes.data();
  content_t last = CONTENT_IGNORE;
  uint16_t last_local = UINT16_MAX;
  for (int i = 0; i < kBlockVolume; ++i) {
    content_t c = nodes[i].content;
    if (c != last || last_local == UINT16_MAX) {  // runs are the common case
      last = c;
      if (c >= ncontent) c = CONTENT_UNKNOWN;
      if (lo[c] == UINT16_MAX) {
        lo[c] = count;
        seen[count++] = c;
      }
      last_local = lo[c];
    }
    ids[i] = last_local;
  }
  std::span<const content_t> names(seen.data(), count);
  for (content_t c : names) local_of[c] = UINT16_MAX;
  w.u16((uint16_t)names.size());
  for (content_t c : names) w.str(reg.node_name(c));
  char* col = w.grow(4 * kBlockVolume);
  for (int i = 0; i < kBlockVolume; ++i) {
    col[i] = (char)(ids[i] >> 8);
    col[kBlockVolume + i] = (char)ids[i];
    col[2 * kBlockVolume + i] = (char)b.nodes[i].param1;
    col[3 * kBlockVolume + i] = (char)b.nodes[i].param2;
  }

  std::vector<int> meta_at;
  for (int idx : sorted_keys(b.meta))
    if (in_block(idx) && b.meta.at(idx) && !b.meta.at(idx)->empty()) meta_at.push_back(idx);
  w.u32((uint32_t)meta_at.size());
  for (int idx : meta_at) {
    w.u16((uint16_t)idx);
    write_meta(w, *b.meta.at(idx));
  }

  std::vector<int> timer_at;
  for (int idx : sorted_keys(b.timers)) {
    const NodeTimer& t = b.timers.at(idx);
    if (in_block(idx) && finite(t.timeout) && finite(t.elapsed)) timer_at.push_back(idx);
  }
  w.u32((uint32_t)timer_at.size());
  for (int idx : timer_at) {
    w.u16((uint16_t)idx);
    w.f64(b.timers.at(idx).timeout);
    w.f64(b.timers.at(idx).elapsed);
  }

  std::vector<const StoredEntity*> ents;
  for (const auto& e : b.entities)
    if (!e.name.empty() && finite(e.pos.x) && finite(e.pos.y) && finite(e.pos.z)) ents.push_back(&e);
  w.u32((uint32_t)ents.size());
  for (const StoredEntity* e : ents) {
    w.str(e->name);
    w.f64(e->pos.x);
    w.f64(e->pos.y);
    w.f64(e->pos.z);
    w.str(e->staticdata);
  }
  return std::move(w.data());
}

// --- reading ---

constexpr size_t kMinStr = 4;
constexpr size_t kMinStack = kMinStr;

bool read_pairs(bytes::Reader& r, std::map<std::string, std::string, std::less<>>& out, std::string_view what) {
  uint32_t n = r.count(2 * kMinStr, what);
  for (uint32_t i = 0; i < n && r.ok(); ++i) {
    std::string k = r.str();
    std::string v = r.str();
    if (!r.ok()) break;
    if (!out.emplace(std::move(k), std::move(v)).second) return r.fail(std::string("duplicate ") + std::string(what));
  }
  return r.ok();
}

bool read_stack(bytes::Reader& r, ItemStack& s) {
  std::string name = r.str();
  if (!r.ok() || name.empty()) return r.ok();
  uint32_t count = r.u32();
  uint32_t wear = r.u32();
  std::map<std::string, std::string, std::less<>> meta;
  if (!read_pairs(r, meta, "item metadata")) return false;
  if (count < 1 || count > INT32_MAX) return r.fail("item count " + std::to_string(count) + " out of range");
  if (wear > (uint32_t)kWearMax) return r.fail("item wear " + std::to_string(wear) + " out of range");
  s.name = std::move(name);
  s.count = (int)count;
  s.wear = (int)wear;
  s.meta.insert(meta.begin(), meta.end());
  return true;
}

bool read_meta(bytes::Reader& r, NodeMeta& m) {
  std::map<std::string, std::string, std::less<>> fields;
  if (!read_pairs(r, fields, "metadata field")) return false;
  for (auto& [k, v] : fields) {
    if (v.empty()) return r.fail("empty metadata field \"" + k + "\"");
    m.set_string(k, v);
  }
  uint32_t nlists = r.count(3 * 4, "inventory list");
  for (uint32_t l = 0; l < nlists && r.ok(); ++l) {
    std::string name = r.str();
    uint32_t width = r.u32();
    uint32_t size = r.count(kMinStack, "inventory slot");
    if (!r.ok()) break;
    if (name.empty() || m.inventory().has_list(name)) return r.fail("bad or duplicate inventory list \"" + name + "\"");
    if (size < 1 || size > kMaxSlots || width > INT32_MAX) return r.fail("inventory list \"" + name + "\" has a bad size");
    std::vector<ItemStack> slots(size);
    for (auto& s : slots)
      if (!read_stack(r, s)) return false;
    m.inventory().set_list(name, std::move(slots));
    m.inventory().set_width(name, (int)width);
  }
  return r.ok();
}

bool read_index(bytes::Reader& r, int& idx, std::string_view what) {
  idx = r.u16();
  if (r.ok() && idx >= kBlockVolume) return r.fail(std::string(what) + " at node index " + std::to_string(idx));
  return r.ok();
}

bool read_payload(bytes::Reader& r, MapBlock& b, Registry& reg, bool planar, bool* no_ids) {
  uint16_t nnames = r.u16();
  if (r.ok() && (nnames < 1 || nnames > kBlockVolume)) return r.fail("bad name count " + std::to_string(nnames));
  std::vector<std::string> names;
  for (uint16_t i = 0; i < nnames && r.ok(); ++i) {
    names.push_back(r.str());
    if (r.ok() && names.back().empty()) return r.fail("empty node name");
  }
  std::string_view ids = r.take(2 * kBlockVolume), p1 = r.take(kBlockVolume), p2 = r.take(kBlockVolume);
  if (!r.ok()) return false;
  auto local_id = [&](int i) {
    if (planar) return (uint16_t)(((uint8_t)ids[i] << 8) | (uint8_t)ids[kBlockVolume + i]);
    return (uint16_t)(((uint8_t)ids[2 * i] << 8) | (uint8_t)ids[2 * i + 1]);
  };
  // Check every index before asking the registry for ids: a corrupt block must not leave
  // placeholder names behind.
  for (int i = 0; i < kBlockVolume; ++i) {
    uint16_t li = local_id(i);
    if (li >= nnames) return r.fail("node name index " + std::to_string(li) + " out of range");
  }
  uint32_t nmeta = r.count(2 + 4 + 4, "metadata");
  for (uint32_t i = 0; i < nmeta && r.ok(); ++i) {
    int idx = 0;
    if (!read_index(r, idx, "metadata")) break;
    auto m = std::make_unique<NodeMeta>(&reg);
    if (!read_meta(r, *m)) break;
    if (m->empty()) return r.fail("empty metadata at node index " + std::to_string(idx));
    if (!b.meta.emplace(idx, std::move(m)).second) return r.fail("duplicate metadata at node index " + std::to_string(idx));
  }
  uint32_t ntimers = r.count(2 + 8 + 8, "timer");
  for (uint32_t i = 0; i < ntimers && r.ok(); ++i) {
    int idx = 0;
    if (!read_index(r, idx, "timer")) break;
    NodeTimer t{r.f64(), r.f64()};
    if (!r.ok()) break;
    if (!finite(t.timeout) || !finite(t.elapsed)) return r.fail("timer is not a finite number");
    if (!b.timers.emplace(idx, t).second) return r.fail("duplicate timer at node index " + std::to_string(idx));
  }
  uint32_t nents = r.count(kMinStr + 3 * 8 + kMinStr, "entity");
  for (uint32_t i = 0; i < nents && r.ok(); ++i) {
    StoredEntity e;
    e.name = r.str();
    e.pos = {r.f64(), r.f64(), r.f64()};
    e.staticdata = r.str();
    if (!r.ok()) break;
    if (e.name.empty() || !finite(e.pos.x) || !finite(e.pos.y) || !finite(e.pos.z))
      return r.fail("bad stored entity");
    b.entities.push_back(std::move(e));
  }
  if (!r.ok()) return false;
  if (!r.at_end()) return r.fail(std::to_string(r.remaining()) + " bytes after the end of the block");

  std::vector<content_t> content(nnames);
  for (uint16_t i = 0; i < nnames; ++i) {
    content[i] = reg.id_for_stored_name(names[i]);
    // The id space is full: reading on would write the name back as "unknown" and lose it.
    if (content[i] == CONTENT_UNKNOWN && names[i] != reg.node_name(CONTENT_UNKNOWN)) {
      *no_ids = true;
      return r.fail("node \"" + names[i].substr(0, 80) + "\" gets no id: more node names in this session than ids");
    }
  }
  for (int i = 0; i < kBlockVolume; ++i) {
    uint16_t li = local_id(i);
    b.nodes[i] = Node(content[li], (uint8_t)p1[i], (uint8_t)p2[i]);
  }
  return true;
}

}  // namespace

std::string serialize_block(const MapBlock& b, const Registry& reg) {
  std::string payload = payload_of(b, reg);
  bytes::Writer w;
  w.raw(kMagic);
  w.u8(kVersion);
  w.u8(b.generated ? kFlagGenerated : 0);
  w.u32((uint32_t)payload.size());
  zstd_append(payload, w.data());
  return std::move(w.data());
}

bool deserialize_block(std::string_view data, MapBlock& b, Registry& reg, std::string* err, DecodeFault* fault) {
  std::string why;
  if (fault) *fault = DecodeFault::damaged;
  auto fail = [&](std::string msg) {
    if (err) *err = std::move(msg);
    return false;
  };
  bytes::Reader head(data);
  std::string_view magic = head.take(kMagic.size());
  uint8_t version = head.u8();
  uint8_t flags = head.u8();
  uint32_t size = head.u32();
  if (!head.ok()) return fail("block data too short (" + std::to_string(data.size()) + " bytes)");
  if (magic != kMagic) return fail("not a stored block (bad magic)");
  if (version != kVersion && version != kVersionZlib) return fail("unsupported block format version " + std::to_string(version));
  if (flags & ~kFlagGenerated) return fail("unknown block flags " + std::to_string(flags));
  std::string_view body = data.substr(kHeaderSize);
  // zlib cannot expand more than about 1032:1, so a length beyond that is damage; checking it
  // first keeps a corrupt length from allocating much. A zstd frame states its own length, which
  // must agree with the header before anything is allocated.
  if (size > kMaxPayload || (version == kVersionZlib && size > body.size() * 1032 + 64))
    return fail("payload length " + std::to_string(size) + " does not fit the data");
  auto payload = version == kVersionZlib ? inflate_exact(body, size, &why) : unzstd_exact(body, size, &why);
  if (!payload) return fail(why);

  MapBlock tmp(b.bpos);
  bytes::Reader r(*payload);
  bool no_ids = false;
  if (!read_payload(r, tmp, reg, version != kVersionZlib, &no_ids)) {
    if (fault && no_ids) *fault = DecodeFault::out_of_ids;
    return fail(r.error());
  }
  b.nodes = tmp.nodes;
  b.generated = (flags & kFlagGenerated) != 0;
  b.meta = std::move(tmp.meta);
  // Items stored under an old name read as the item the name stands for now, as nodes do.
  for (auto& [idx, m] : b.meta)
    if (m) m->inventory().resolve_aliases(reg);
  b.timers = std::move(tmp.timers);
  b.entities = std::move(tmp.entities);
  b.mark_changed();
  b.dirty = false;
  return true;
}

}  // namespace engine
