// Block serialization. Provisional plain format; see storage.h for the contract.
#include <cstring>

#include "engine/content/registry.h"
#include "engine/map/mapblock.h"
#include "engine/map/storage.h"

namespace engine {

namespace {
void put_u16(std::string& o, uint16_t v) { o.push_back((char)(v >> 8)); o.push_back((char)(v & 0xff)); }
void put_u32(std::string& o, uint32_t v) { put_u16(o, (uint16_t)(v >> 16)); put_u16(o, (uint16_t)v); }
void put_str(std::string& o, const std::string& s) { put_u32(o, (uint32_t)s.size()); o += s; }

struct Reader {
  std::string_view d;
  size_t at = 0;
  bool ok = true;
  uint8_t u8() { if (at + 1 > d.size()) { ok = false; return 0; } return (uint8_t)d[at++]; }
  uint16_t u16() { uint16_t a = u8(); return (uint16_t)((a << 8) | u8()); }
  uint32_t u32() { uint32_t a = u16(); return (a << 16) | u16(); }
  std::string str() {
    uint32_t n = u32();
    if (!ok || at + n > d.size()) { ok = false; return {}; }
    std::string s(d.substr(at, n));
    at += n;
    return s;
  }
};
}  // namespace

std::string serialize_block(const MapBlock& b, const Registry& reg) {
  std::string o;
  o += "QB1";
  o.push_back(b.generated ? 1 : 0);
  std::vector<content_t> local;
  std::vector<int> map(reg.content_count() + 1, -1);
  std::string nodes;
  for (const Node& n : b.nodes) {
    content_t c = n.content;
    if (c >= map.size()) c = CONTENT_UNKNOWN;
    if (map[c] < 0) { map[c] = (int)local.size(); local.push_back(c); }
    put_u16(nodes, (uint16_t)map[c]);
    nodes.push_back((char)n.param1);
    nodes.push_back((char)n.param2);
  }
  put_u16(o, (uint16_t)local.size());
  for (content_t c : local) put_str(o, reg.node_name(c));
  o += nodes;
  put_u32(o, (uint32_t)b.meta.size());
  for (auto& [idx, m] : b.meta) {
    put_u16(o, (uint16_t)idx);
    put_u32(o, (uint32_t)m->fields().size());
    for (auto& [k, v] : m->fields()) { put_str(o, k); put_str(o, v); }
    const auto& lists = m->inventory().lists();
    put_u32(o, (uint32_t)lists.size());
    for (auto& l : lists) {
      put_str(o, l.name);
      put_u32(o, (uint32_t)l.width);
      put_u32(o, (uint32_t)l.slots.size());
      for (auto& s : l.slots) put_str(o, s.to_string());
    }
  }
  put_u32(o, (uint32_t)b.timers.size());
  for (auto& [idx, t] : b.timers) {
    put_u16(o, (uint16_t)idx);
    put_str(o, std::to_string(t.timeout));
    put_str(o, std::to_string(t.elapsed));
  }
  put_u32(o, (uint32_t)b.entities.size());
  for (auto& e : b.entities) {
    put_str(o, e.name);
    put_str(o, std::to_string(e.pos.x) + " " + std::to_string(e.pos.y) + " " + std::to_string(e.pos.z));
    put_str(o, e.staticdata);
  }
  return o;
}

bool deserialize_block(std::string_view data, MapBlock& b, Registry& reg, std::string* err) {
  Reader r{data};
  if (data.substr(0, 3) != "QB1") { if (err) *err = "bad magic"; return false; }
  r.at = 3;
  MapBlock tmp(b.bpos);
  tmp.generated = r.u8() != 0;
  uint16_t nnames = r.u16();
  std::vector<content_t> ids;
  for (uint16_t i = 0; i < nnames && r.ok; ++i) ids.push_back(reg.id_for_stored_name(r.str()));
  for (int i = 0; i < kBlockVolume && r.ok; ++i) {
    uint16_t li = r.u16();
    uint8_t p1 = r.u8(), p2 = r.u8();
    if (li >= ids.size()) { r.ok = false; break; }
    tmp.nodes[i] = Node(ids[li], p1, p2);
  }
  uint32_t nmeta = r.u32();
  for (uint32_t i = 0; i < nmeta && r.ok; ++i) {
    int idx = r.u16();
    auto m = std::make_unique<NodeMeta>(&reg);
    uint32_t nf = r.u32();
    for (uint32_t f = 0; f < nf && r.ok; ++f) { std::string k = r.str(); m->set_string(k, r.str()); }
    uint32_t nl = r.u32();
    for (uint32_t l = 0; l < nl && r.ok; ++l) {
      std::string name = r.str();
      uint32_t w = r.u32(), n = r.u32();
      if (n > 65535) { r.ok = false; break; }
      std::vector<ItemStack> slots;
      for (uint32_t s = 0; s < n && r.ok; ++s) slots.push_back(ItemStack::from_string(r.str()));
      m->inventory().set_list(name, slots);
      m->inventory().set_width(name, (int)w);
    }
    if (idx >= kBlockVolume) r.ok = false;
    else tmp.meta[idx] = std::move(m);
  }
  uint32_t nt = r.u32();
  for (uint32_t i = 0; i < nt && r.ok; ++i) {
    int idx = r.u16();
    NodeTimer t;
    t.timeout = std::atof(r.str().c_str());
    t.elapsed = std::atof(r.str().c_str());
    tmp.timers[idx] = t;
  }
  uint32_t ne = r.u32();
  for (uint32_t i = 0; i < ne && r.ok; ++i) {
    StoredEntity e;
    e.name = r.str();
    std::string p = r.str();
    std::sscanf(p.c_str(), "%lf %lf %lf", &e.pos.x, &e.pos.y, &e.pos.z);
    e.staticdata = r.str();
    tmp.entities.push_back(e);
  }
  if (!r.ok) { if (err) *err = "truncated data"; return false; }
  b.nodes = tmp.nodes;
  b.generated = tmp.generated;
  b.meta = std::move(tmp.meta);
  b.timers = std::move(tmp.timers);
  b.entities = std::move(tmp.entities);
  b.mark_changed();
  b.dirty = false;
  return true;
}

}  // namespace engine
