/*
 * Keeps blocks of nodes in memory, fetches them from a store when first asked for, and writes
 * changes back in batches that also carry player and named records. Lookups go through get_block,
 * which tries memory, then bytes still on their way to the store, then the store, and remembers
 * absent and unreadable positions. On a thread that has a ChunkView set, node reads and writes go
 * to that view's buffer and block access is refused. Bulk loading and unloading are split into
 * steps so that slow work can run without the map's lock; the steps must run in order, and unload
 * serials expose reads that went stale in between. The end of the file holds the in-memory store
 * and the packing of block positions into integer keys.
 */
#include "engine/map/map.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/parallel.h"
#include "engine/core/numtext.h"
#include "engine/map/voxel.h"

namespace engine {

namespace {
// Each thread has its own view pointer, so a generating worker is redirected while other threads
// still reach the map itself.
thread_local ChunkView* t_view = nullptr;

// A view without a buffer holds no position, so every node read or write through it ends in
// refuse.
bool view_holds(const ChunkView& v, Pos p) { return v.vm && v.vm->area().contains(p); }
}  // namespace

// Release builds keep only the first message and carry on, so callers still need a result to
// return after this call. Debug builds throw and never get that far.
void ChunkView::refuse(const char* what, Pos p) {
  std::string msg = std::string(what) + " at " + pos_to_string(p) + " lies outside the chunk's buffer";
#ifndef NDEBUG
  throw std::logic_error("map access refused during chunk generation: " + msg);
#else
  if (refused.empty()) refused = std::move(msg);
#endif
}

ChunkView* Map::thread_view() { return t_view; }
// Scopes nest: each remembers the view it replaced. Passing null gives the thread normal map
// access until the scope ends.
Map::ViewScope::ViewScope(ChunkView* v) : outer_(t_view) { t_view = v; }
Map::ViewScope::~ViewScope() { t_view = outer_; }

// A new map starts with a store in memory, so saving and unloading work before set_storage is
// called.
Map::Map(Registry& reg) : reg_(reg), storage_(std::make_unique<MemoryStorage>()) {}
Map::~Map() = default;

// Each hit also advances the use clock, which makes this a write to the map even for a plain
// lookup. begin_unload drops the blocks with the lowest stamps first.
MapBlock* Map::get_block_in_memory(Pos bpos) {
  if (ChunkView* v = t_view) {
    v->refuse("a block", block_origin(bpos));
    return nullptr;
  }
  auto it = blocks_.find(bpos);
  if (it == blocks_.end()) return nullptr;
  it->second->last_used = ++use_clock_;
  return it->second.get();
}

// Returns null for an absent block and for an unreadable one alike; is_damaged and known_absent
// tell them apart. Both outcomes are remembered, so the store is asked once per position, not on
// every lookup.
MapBlock* Map::get_block(Pos bpos) {
  if (ChunkView* v = t_view) {
    v->refuse("a block", block_origin(bpos));
    return nullptr;
  }
  if (MapBlock* b = get_block_in_memory(bpos)) return b;
  if (!storage_ || missing_.count(bpos) || corrupt_.count(bpos)) return nullptr;
  // An empty result from load can mean "not stored" or "read failed". Comparing the error count
  // before and after the call separates the two.
  uint64_t errors = storage_->read_errors();
  // Bytes waiting in pending_ are newer than what the store holds until the write ends, so they
  // must be preferred.
  auto pending = pending_.find(bpos);
  auto data = pending != pending_.end() ? std::optional<std::string>(pending->second) : storage_->load(bpos);
  if (!data && storage_->read_errors() != errors) {
    // Not known to be missing: keep it apart, so nothing is generated or written in its place.
    note_load_error("map: block " + pos_to_string(bpos) + " could not be read from the store", true);
    corrupt_.insert(bpos);
    return nullptr;
  }
  if (!data) {
    // Cached until create_block or adopt_block puts a block here, or forget_missing clears the
    // entry.
    missing_[bpos] = true;
    return nullptr;
  }
  auto block = std::make_unique<MapBlock>(bpos);
  std::string err;
  DecodeFault fault;
  if (!deserialize_block(*data, *block, reg_, &err, &fault)) {
    // Leave the stored bytes alone: a later version (or a session with fewer names) may read them.
    // The block counts as not loaded; everything else goes on.
    std::string msg = fault == DecodeFault::out_of_ids
                          ? "map: block " + pos_to_string(bpos) + " was not loaded and is kept as stored: " + err
                          : "map: block " + pos_to_string(bpos) + " is damaged; kept as stored, not loaded (" + err +
                                "; 'quarnish check --repair' sets it aside to be generated again)";
    note_load_error(msg, false);
    corrupt_.insert(bpos);
    return nullptr;
  }
  // Only a block that decoded completely reaches this point and enters blocks_; a failed decode
  // leaves nothing half filled in memory.
  block->last_used = ++use_clock_;
  MapBlock* raw = block.get();
  blocks_[bpos] = std::move(block);
  return raw;
}

MapBlock* Map::create_block(Pos bpos) { return create_block(bpos, nullptr); }

// If a block already exists, `fresh` is discarded and the existing one is returned.
MapBlock* Map::create_block(Pos bpos, std::unique_ptr<MapBlock> fresh) {
  if (ChunkView* v = t_view) {
    v->refuse("a new block", block_origin(bpos));
    return nullptr;
  }
  // Going through get_block loads a stored block first, so a new empty one never replaces it.
  if (MapBlock* b = get_block(bpos)) return b;
  // get_block also gives null for a damaged block. Without this test an empty block would be
  // created here and later overwrite the stored bytes.
  if (corrupt_.count(bpos)) return nullptr;
  auto block = fresh ? std::move(fresh) : std::make_unique<MapBlock>(bpos);
  // Marked dirty at once, so that even an untouched new block is written at the next save point.
  block->dirty = true;
  block->last_used = ++use_clock_;
  MapBlock* raw = block.get();
  blocks_[bpos] = std::move(block);
  missing_.erase(bpos);
  return raw;
}

// Unlike create_block, this leaves the dirty flag alone: the block came from the store and needs
// no writing back. The caller's copy is freed when the position is already in memory.
MapBlock* Map::adopt_block(std::unique_ptr<MapBlock> b) {
  const Pos bpos = b->bpos;
  if (MapBlock* have = get_block_in_memory(bpos)) return have;
  b->last_used = ++use_clock_;
  missing_.erase(bpos);
  MapBlock* raw = b.get();
  blocks_[bpos] = std::move(b);
  return raw;
}

// This loads the block as a side effect. A damaged block counts as not existing here.
bool Map::block_exists(Pos bpos) { return get_block(bpos) != nullptr; }

// Sorts a position into one of three outcomes: skipped when its state is already known, copied
// from pending_ when its bytes are still being written, or listed for the store.
void Map::want_block(Loaded& l, Pos b) const {
  if (blocks_.count(b) || missing_.count(b) || corrupt_.count(b)) return;
  if (auto it = pending_.find(b); it != pending_.end())
    l.copies.emplace_back(b, it->second);
  else
    l.want.push_back(b);
}

void Map::load_blocks(std::vector<Pos> bpos) {
  if (!storage_) return;
  // Sorting and removing duplicates keeps a position given twice from being read and decoded
  // twice.
  std::sort(bpos.begin(), bpos.end());
  bpos.erase(std::unique(bpos.begin(), bpos.end()), bpos.end());
  Loaded l;
  // The serial has to be taken before reading, so that take_loaded can recognise unloads that
  // happened since.
  l.drops = drops_;
  for (Pos b : bpos) want_block(l, b);
  read_blocks(l, threads_);
  take_loaded(std::move(l));
}

void Map::forget_missing(const std::vector<Pos>& bpos) {
  for (Pos b : bpos) missing_.erase(b);
}

void Map::load_box(Pos blo, Pos bhi) {
  Loaded l = blocks_to_read(blo, bhi);
  read_blocks(l, threads_);
  take_loaded(std::move(l));
}

// Both corners are included: from (0,0,0) to (1,1,1) is eight blocks. Only looks at the map,
// without stamping use, and copies pending bytes so that read_blocks needs nothing guarded by the
// map's lock.
Map::Loaded Map::blocks_to_read(Pos blo, Pos bhi) const {
  Loaded out;
  out.drops = drops_;
  if (!storage_) return out;
  for (int z = blo.z; z <= bhi.z; ++z)
    for (int y = blo.y; y <= bhi.y; ++y)
      for (int x = blo.x; x <= bhi.x; ++x) want_block(out, {x, y, z});
  return out;
}

void Map::read_blocks(Loaded& out, int threads) const {
  if (!storage_) return;
  // The pending copies come first and load_many appends what the store finds, so both kinds are
  // decoded in the same pass.
  std::vector<std::pair<Pos, std::string>> stored = std::move(out.copies);
  // A failed read is in neither list: get_block reports it when the block is asked for.
  storage_->load_many(out.want, stored, out.absent);
  // One slot per block is made beforehand, so each worker writes only its own. A slot stays null
  // when decoding fails; take_loaded skips it and get_block reports it later.
  out.blocks.resize(stored.size());
  parallel_for(stored.size(), threads, [&](size_t k) {
    auto b = std::make_unique<MapBlock>(stored[k].first);
    std::string err;
    if (deserialize_block(stored[k].second, *b, reg_, &err)) out.blocks[k] = std::move(b);
  });
}

// Checks what was read against unloads since. With reading begun at serial 3 and the map now at
// 12, the eight lists kept are 5 to 12. List 4 is gone, so it can't be known what was dropped
// then, and the whole result is discarded. At serial 11 the lists reach back to 4 and each
// position can be checked.
void Map::take_loaded(Loaded loaded) {
  // A block dropped since the reading began may have been read as the store held it before the
  // map wrote it back: that one is left for get_block.
  if (loaded.drops != drops_ && (recent_drops_.empty() || recent_drops_.front().first > loaded.drops + 1)) return;
  auto dropped_since = [&](Pos p) {
    for (const auto& [serial, list] : recent_drops_)
      if (serial > loaded.drops && std::binary_search(list.begin(), list.end(), p)) return true;
    return false;
  };
  // Blocks with pending bytes are skipped as well, since those bytes may be newer than what was
  // read. A block loaded meanwhile by someone else wins inside adopt_block.
  for (auto& b : loaded.blocks)
    if (b && !pending_.count(b->bpos) && !dropped_since(b->bpos)) adopt_block(std::move(b));
  for (Pos b : loaded.absent)
    if (!blocks_.count(b) && !pending_.count(b) && !dropped_since(b)) missing_[b] = true;
}

std::optional<Node> Map::get_node_or_nothing(Pos p) {
  if (ChunkView* v = t_view) {
    if (view_holds(*v, p)) {
      Node n = v->vm->get_node(p);
      // Ignore nodes in the buffer are reported as nothing, the same answer as for a position that
      // is not loaded.
      if (n.content == CONTENT_IGNORE) return std::nullopt;
      return n;
    }
    v->refuse("a read", p);
    return std::nullopt;
  }
  MapBlock* b = get_block(block_of(p));
  if (!b) return std::nullopt;
  return b->nodes[block_index_of(p)];
}

Node Map::get_node(Pos p) {
  auto n = get_node_or_nothing(p);
  return n ? *n : Node(CONTENT_IGNORE);
}

// A write from a generating thread: into the chunk's buffer, with no callbacks.
static bool view_write(ChunkView& v, Pos p, Node n) {
  if (!view_holds(v, p)) {
    v.refuse("a write", p);
    return false;
  }
  v.vm->set_node(p, n);
  return true;
}

// Writing the same node again returns true without marking the block changed, which spares a
// needless write at the next save point. Observers are not told; a caller that wants that calls
// notify itself.
bool Map::set_node_raw(Pos p, Node n) {
  if (ChunkView* v = t_view) return view_write(*v, p, n);
  MapBlock* b = get_block(block_of(p));
  if (!b) return false;
  Node& slot = b->nodes[block_index_of(p)];
  if (slot == n) return true;
  slot = n;
  b->mark_changed();
  return true;
}

// The order is on_destruct with the old node still in place, then the write, then observers, then
// after_destruct, then on_construct. The last three therefore already see the new node. On a
// generating thread only the buffer is written.
bool Map::set_node(Pos p, Node n) {
  if (ChunkView* v = t_view) return view_write(*v, p, n);
  MapBlock* b = get_block(block_of(p));
  if (!b) return false;
  // A copy, not a reference: on_destruct may change or unload the block, and notify and
  // after_destruct need the node as it was.
  Node old = b->nodes[block_index_of(p)];
  const NodeDef& olddef = reg_.node(old.content);
  if (olddef.on_destruct) olddef.on_destruct(p);
  // The destruct callback may have changed the map; look the block up again.
  b = get_block(block_of(p));
  if (!b) return false;
  int idx = block_index_of(p);
  b->nodes[idx] = n;
  // Metadata and timer belong to the old node; left in place, the new node would inherit them.
  b->meta.erase(idx);
  b->timers.erase(idx);
  b->mark_changed();
  notify(p, old, n);
  if (olddef.after_destruct) olddef.after_destruct(p, old);
  const NodeDef& def = reg_.node(n.content);
  if (def.on_construct) def.on_construct(p);
  return true;
}

bool Map::set_node(Pos p, std::string_view name, uint8_t param2) {
  auto id = reg_.content_id(name);
  if (!id) return false;
  return set_node(p, Node(*id, 0, param2));
}

// Skips the node definitions' callbacks, but observers are still told. Metadata and timer stay as
// they were.
bool Map::swap_node(Pos p, Node n) {
  if (ChunkView* v = t_view) return view_write(*v, p, n);
  MapBlock* b = get_block(block_of(p));
  if (!b) return false;
  Node old = b->nodes[block_index_of(p)];
  b->nodes[block_index_of(p)] = n;
  b->mark_changed();
  notify(p, old, n);
  return true;
}

// Marks the block dirty on each call, even if the caller only reads; find_meta avoids both that
// and creating an entry.
NodeMeta* Map::get_meta(Pos p) {
  MapBlock* b = get_block(block_of(p));
  if (!b) return nullptr;
  auto& slot = b->meta[block_index_of(p)];
  if (!slot) slot = std::make_unique<NodeMeta>(&reg_);
  b->dirty = true;  // the caller may change it through the pointer
  return slot.get();
}

const NodeMeta* Map::find_meta(Pos p) {
  MapBlock* b = get_block(block_of(p));
  if (!b) return nullptr;
  auto it = b->meta.find(block_index_of(p));
  return it == b->meta.end() ? nullptr : it->second.get();
}

void Map::clear_meta(Pos p) {
  MapBlock* b = get_block(block_of(p));
  if (!b) return;
  // erase returns the number of entries removed, so clearing what isn't there leaves the block
  // unchanged.
  if (b->meta.erase(block_index_of(p))) b->dirty = true;
}

void Map::set_timer(Pos p, NodeTimer t) {
  MapBlock* b = get_block(block_of(p));
  if (!b) return;
  b->timers[block_index_of(p)] = t;
  b->dirty = true;
}

std::optional<NodeTimer> Map::get_timer(Pos p) {
  MapBlock* b = get_block(block_of(p));
  if (!b) return std::nullopt;
  auto it = b->timers.find(block_index_of(p));
  if (it == b->timers.end()) return std::nullopt;
  return it->second;
}

void Map::stop_timer(Pos p) {
  MapBlock* b = get_block(block_of(p));
  if (!b) return;
  if (b->timers.erase(block_index_of(p))) b->dirty = true;
}

// Pinned blocks are passed over and stay dirty, so a later save point picks them up. Dirty flags
// are not cleared here: the callers do that, each at its own moment.
BlockBatch Map::encode_changed() {
  std::vector<MapBlock*> changed;
  for (auto& [bpos, b] : blocks_)
    if (!b->pins && b->dirty && !corrupt_.count(bpos)) changed.push_back(b.get());
  BlockBatch batch(changed.size());
  // Encoding is most of a save point's cost; the store then takes the bytes on one thread. Blocks
  // encoded ahead (by generation's workers) are only handed over: threads started for those would
  // wait for cores the workers hold, with the map's lock held meanwhile.
  auto ahead = [](const MapBlock& b) { return !b.encoded.empty() && b.encoded_at == b.dirty.count; };
  size_t to_encode = 0;
  for (const MapBlock* b : changed) to_encode += !ahead(*b);
  // One thread per 64 blocks still to encode, up to the limit: 63 give one thread, 64 give two,
  // 200 give four.
  const int threads = (int)std::min<size_t>((size_t)threads_, to_encode / 64 + 1);
  parallel_for(changed.size(), threads, [&](size_t k) {
    MapBlock& b = *changed[k];
    std::string data;
    if (ahead(b))
      data = std::move(b.encoded);
    else
      data = serialize_block(b, reg_);
    b.encoded = std::string();
    data.shrink_to_fit();  // the encoder reserves room for incompressible data; thousands wait here
    batch[k] = {b.bpos, std::move(data)};
  });
  return batch;
}

// The dirty count is stored with the bytes. encode_changed uses them only while the two counts
// still match, and otherwise encodes again.
void Map::encode_ahead(MapBlock& b) const {
  if (!b.dirty) return;  // a block in memory is never a damaged one
  b.encoded = serialize_block(b, reg_);
  b.encoded_at = b.dirty.count;
}

int Map::add_save_point_meta(std::function<MetaRecords()> collect, std::function<void(const MetaRecords&)> committed) {
  int id = next_meta_part_++;
  meta_parts_.push_back({id, std::move(collect), std::move(committed)});
  return id;
}

void Map::remove_save_point_meta(int id) {
  std::erase_if(meta_parts_, [&](const MetaPart& p) { return p.id == id; });
}

// `failed` is true when the store could not deliver, and false when it delivered bytes that would
// not decode. Only the first kind sets read_failed_.
void Map::note_load_error(const std::string& msg, bool failed) {
  log().error(msg);
  std::lock_guard lock(errors_mutex_);
  load_errors_.push_back(msg);
  if (failed) read_failed_ = true;
}

std::optional<std::string> Map::load_meta(const std::string& key) { return std::move(load_meta_many({key}).front()); }

std::vector<std::optional<std::string>> Map::load_meta_many(const std::vector<std::string>& keys) {
  std::vector<std::optional<std::string>> out(keys.size());
  if (!storage_) return out;
  std::vector<std::string> errors(keys.size());
  storage_->load_meta_many(keys, out, errors);
  for (size_t k = 0; k < keys.size(); ++k)
    if (!out[k] && !errors[k].empty())
      note_load_error("map: record \"" + keys[k] + "\" could not be read from the store: " + errors[k], true);
  return out;
}

std::vector<std::pair<int, MetaRecords>> Map::collect_meta() const {
  std::vector<std::pair<int, MetaRecords>> out;
  for (const MetaPart& p : meta_parts_)
    if (p.collect)
      if (MetaRecords r = p.collect(); !r.empty()) out.emplace_back(p.id, std::move(r));
  return out;
}

// Parts are looked up again by id, so a part removed while the store was writing is simply not
// called.
void Map::meta_committed(const std::vector<std::pair<int, MetaRecords>>& meta) const {
  for (const auto& [id, records] : meta)
    for (const MetaPart& p : meta_parts_)
      if (p.id == id && p.committed) p.committed(records);
}

MetaRecords Map::flatten(const std::vector<std::pair<int, MetaRecords>>& meta) {
  MetaRecords out;
  for (const auto& [id, records] : meta) out.insert(out.end(), records.begin(), records.end());
  return out;
}

bool Map::write_save_point() {
  if (!storage_) return true;
  BlockBatch batch = encode_changed();
  PlayerRecords players = collect_players_ ? collect_players_() : PlayerRecords{};
  auto meta = collect_meta();
  if (batch.empty() && players.empty() && meta.empty()) return true;
  // Nothing is marked clean before the store accepts. On refusal the blocks stay dirty and the
  // next save point tries them again.
  if (!storage_->save_point(batch, players, flatten(meta))) {
    write_failed_ = true;
    return false;
  }
  for (auto& [bpos, data] : batch) blocks_[bpos]->dirty = false;
  write_failed_ = false;
  if (players_committed_) players_committed_(players);
  meta_committed(meta);
  return true;
}

bool Map::save() {
  // Damaged blocks stay as they are stored (encode_changed skips them): everything else is
  // written, and each was reported when it was found.
  return write_save_point();
}

std::vector<Pos> Map::damaged_blocks() const {
  std::vector<Pos> out(corrupt_.begin(), corrupt_.end());
  std::sort(out.begin(), out.end());
  return out;
}

// Returns nothing in three cases: memory is within the limit, only unchanged blocks had to go
// (already dropped here), or there is no store to take changes. Otherwise the result must go
// through write_unload and end_unload.
std::optional<Map::Unload> Map::begin_unload(size_t keep) {
  if (blocks_.size() <= keep) return std::nullopt;
  std::vector<std::pair<uint64_t, Pos>> order;
  order.reserve(blocks_.size());
  for (auto& [bpos, b] : blocks_)
    if (!b->pins && !(keep_ && keep_(bpos))) order.emplace_back(b->last_used, bpos);
  // Pinned and kept blocks are not candidates, so the limit may be missed: with 1000 blocks, keep
  // at 900 and 40 candidates, 40 are dropped and 960 stay.
  const size_t drop = std::min(blocks_.size() - keep, order.size());
  // Only the split matters: the first `drop` entries become the least recently used, in no
  // particular order, which is cheaper than a full sort.
  std::nth_element(order.begin(), order.begin() + (std::ptrdiff_t)drop, order.end(),
                   [](auto& a, auto& b) { return a.first < b.first; });
  bool changed = false;
  for (size_t i = 0; i < drop && !changed; ++i) changed = blocks_[order[i].second]->dirty;
  auto note_drops = [&] {
    std::vector<Pos> dropped;
    dropped.reserve(drop);
    for (size_t i = 0; i < drop; ++i) dropped.push_back(order[i].second);
    // take_loaded searches these lists by bisection, so they must be sorted.
    std::sort(dropped.begin(), dropped.end());
    recent_drops_.emplace_back(++drops_, std::move(dropped));
    if (recent_drops_.size() > 8) recent_drops_.pop_front();
  };
  if (!changed) {
    note_drops();
    for (size_t i = 0; i < drop; ++i) blocks_.erase(order[i].second);
    return std::nullopt;
  }
  // A changed block goes out only with everything else changed, players included: written alone
  // it would pair newer blocks with older player data after a crash (items counted twice).
  // Without a store the blocks in memory are the only copy.
  if (!storage_) {
    log().error("map: could not store blocks; keeping them in memory");
    return std::nullopt;
  }
  Unload u;
  u.blocks = encode_changed();
  u.players = collect_players_ ? collect_players_() : PlayerRecords{};
  u.meta = collect_meta();
  std::unordered_map<Pos, size_t, PosKeyHash> at;
  for (size_t k = 0; k < u.blocks.size(); ++k) {
    // Cleared before the write, so that a change made while the store is busy sets the flag anew
    // and is not lost. end_unload sets it again if the store refuses.
    blocks_[u.blocks[k].first]->dirty = false;
    at[u.blocks[k].first] = k;
  }
  // Until the store has them, the bytes of dropped blocks answer for them.
  note_drops();
  u.dropped.reserve(drop);
  for (size_t i = 0; i < drop; ++i) {
    const Pos bpos = order[i].second;
    // Copied, not moved, because write_unload still needs the bytes in the batch. Unchanged blocks
    // get no entry, as the store already has them.
    if (auto it = at.find(bpos); it != at.end()) pending_[bpos] = u.blocks[it->second].second;
    auto node = blocks_.extract(bpos);
    u.dropped.push_back(std::move(node.mapped()));  // freed by the caller, outside its lock
  }
  return u;
}

bool Map::write_unload(Unload& u) const {
  u.dropped.clear();
  return storage_->save_point(u.blocks, u.players, flatten(u.meta));
}

// Must follow each write_unload, whatever the outcome, as this is what empties pending_.
void Map::end_unload(const Unload& u, bool stored) {
  if (stored) {
    write_failed_ = false;
    if (players_committed_) players_committed_(u.players);
    meta_committed(u.meta);
  } else {
    // The store refused: every block is as it was, changed and in memory.
    write_failed_ = true;
    log().error("map: could not store blocks; keeping them in memory");
    for (const auto& [bpos, data] : u.blocks) {
      // A block may be in memory because it was never dropped, or because get_block brought it
      // back from pending_. That copy may hold newer changes, so it is only marked dirty and not
      // replaced by the older bytes.
      if (MapBlock* b = get_block_in_memory(bpos)) {
        b->dirty = true;
        continue;
      }
      auto b = std::make_unique<MapBlock>(bpos);
      std::string err;
      if (deserialize_block(data, *b, reg_, &err)) {
        b->dirty = true;
        adopt_block(std::move(b));
      }
    }
  }
  // Comes last: after success the store answers for these blocks, after a refusal the blocks
  // restored above do.
  pending_.clear();
}

void Map::unload_unused(size_t keep) {
  if (auto u = begin_unload(keep)) end_unload(*u, write_unload(*u));
}

int Map::add_observer(ChangeObserver o) {
  int id = next_observer_++;
  observers_.emplace_back(id, std::move(o));
  return id;
}

void Map::remove_observer(int id) {
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [&](auto& p) { return p.first == id; }),
                   observers_.end());
}

void Map::notify(Pos p, Node old_node, Node new_node) {
  // Runs over the live list, so an observer must not add or remove observers from inside its call.
  for (auto& [id, o] : observers_) o(p, old_node, new_node);
}

std::vector<Pos> Map::find_nodes_in_area(Pos a, Pos b, const std::vector<content_t>& ids) {
  Pos lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
  Pos hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
  // A table indexed by id makes the test per node one lookup, however many ids are wanted. Ids
  // beyond the table are ignored.
  std::vector<bool> wanted(reg_.content_count() + 1, false);
  for (content_t id : ids)
    if (id < wanted.size()) wanted[id] = true;
  std::vector<Pos> out;
  if (ChunkView* v = t_view) {
    const IndexArea& va = v->vm->area();
    // The search still runs on the part of the box inside the buffer; one corner that lies outside
    // is named in the refusal.
    if (!va.contains(lo) || !va.contains(hi)) v->refuse("a search", va.contains(lo) ? hi : lo);
    for (int z = std::max(lo.z, va.min.z); z <= std::min(hi.z, va.max.z); ++z)
      for (int y = std::max(lo.y, va.min.y); y <= std::min(hi.y, va.max.y); ++y)
        for (int x = std::max(lo.x, va.min.x); x <= std::min(hi.x, va.max.x); ++x) {
          content_t c = v->vm->data[(size_t)va.index(x, y, z)];
          if (c < wanted.size() && wanted[c]) out.push_back({x, y, z});
        }
    return out;
  }
  for (int z = lo.z; z <= hi.z; ++z)
    for (int y = lo.y; y <= hi.y; ++y)
      for (int x = lo.x; x <= hi.x; ++x) {
        // Goes through get_block, so a search can load blocks from the store.
        MapBlock* blk = get_block(block_of({x, y, z}));
        if (!blk) continue;
        content_t c = blk->nodes[block_index_of({x, y, z})].content;
        if (c < wanted.size() && wanted[c]) out.push_back({x, y, z});
      }
  return out;
}

// Searches a cube but compares squared straight distance: with radius 2, a corner at offset
// (2,2,2) still counts, at 12. On a tie the first in search order wins, as only a smaller distance
// replaces the best.
std::optional<Pos> Map::find_node_near(Pos c, int radius, const std::vector<content_t>& ids) {
  std::optional<Pos> best;
  long best_d = LONG_MAX;
  for (Pos p : find_nodes_in_area(c - Pos{radius, radius, radius}, c + Pos{radius, radius, radius}, ids)) {
    Pos d = p - c;
    long dist = (long)d.x * d.x + (long)d.y * d.y + (long)d.z * d.z;
    if (dist < best_d) {
      best_d = dist;
      best = p;
    }
  }
  return best;
}

MapStorage::MapStorage(const MapStorage& o) {
  // The source's records are copied under its own lock, so no save point can change them halfway.
  std::lock_guard lock(o.records_mutex_);
  players_ = o.players_;
  meta_ = o.meta_;
}

bool MapStorage::save_point(const BlockBatch& blocks, const PlayerRecords& players, const MetaRecords& meta) {
  // Blocks go first: if they are refused, no player or named record is touched. A named record
  // without a value deletes its key.
  if (!save(blocks)) return false;
  std::lock_guard lock(records_mutex_);
  for (const auto& [name, data] : players) players_[name] = data;
  for (const auto& [key, value] : meta)
    if (value)
      meta_[key] = *value;
    else
      meta_.erase(key);
  return true;
}

std::optional<std::string> MapStorage::load_player(const std::string& name, std::string*) {
  std::lock_guard lock(records_mutex_);
  auto it = players_.find(name);
  if (it == players_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> MapStorage::load_meta(const std::string& key, std::string*) {
  std::lock_guard lock(records_mutex_);
  auto it = meta_.find(key);
  if (it == meta_.end()) return std::nullopt;
  return it->second;
}

// Both `out` and `errors` must already be as long as `keys`, since results are stored by index.
void MapStorage::load_meta_many(const std::vector<std::string>& keys, std::vector<std::optional<std::string>>& out,
                                std::vector<std::string>& errors) {
  for (size_t k = 0; k < keys.size(); ++k) out[k] = load_meta(keys[k], &errors[k]);
}

void MapStorage::load_many(const std::vector<Pos>& want, BlockBatch& found, std::vector<Pos>& absent) {
  for (Pos b : want) {
    // A position whose read failed goes in neither list, so that the caller doesn't take it for
    // absent.
    const uint64_t errors = read_errors();
    if (auto bytes = load(b)) found.emplace_back(b, std::move(*bytes));
    else if (read_errors() == errors) absent.push_back(b);
  }
}

std::optional<std::string> MemoryStorage::load(Pos bpos) {
  std::lock_guard lock(mutex_);
  auto it = blocks_.find(bpos);
  if (it == blocks_.end()) return std::nullopt;
  return it->second;
}

bool MemoryStorage::save(const std::vector<std::pair<Pos, std::string>>& batch) {
  std::lock_guard lock(mutex_);
  for (auto& [p, d] : batch) blocks_[p] = d;
  return true;
}

std::vector<Pos> MemoryStorage::list() {
  std::lock_guard lock(mutex_);
  std::vector<Pos> out;
  for (auto& [p, d] : blocks_) out.push_back(p);
  return out;
}

// Packs a position into one number, x lowest, and is reversible while each coordinate is within
// -2048 to 2047. Position (1,2,3) gives 50331648 + 8192 + 1 = 50339841.
int64_t block_key(Pos b) { return (int64_t)b.z * 16777216LL + (int64_t)b.y * 4096LL + (int64_t)b.x; }

// Takes x off first, then y, then z; each is subtracted before dividing, so the division is exact
// for negative parts too. Key 4095 leaves remainder 4095, which reads as x = -1; (4095 + 1) / 4096
// = 1 then gives y = 1 and z = 0.
Pos block_from_key(int64_t key) {
  auto unsigned_to_signed = [](int64_t i, int64_t max_positive) { return i < max_positive ? i : i - 2 * max_positive; };
  // The % operator keeps the sign of its left side: -1 % 4096 is -1, which is moved up to 4095
  // here.
  auto pythonmod = [](int64_t i, int64_t mod) { int64_t m = i % mod; return m < 0 ? m + mod : m; };
  Pos p;
  p.x = (int)unsigned_to_signed(pythonmod(key, 4096), 2048);
  key = (key - p.x) / 4096;
  p.y = (int)unsigned_to_signed(pythonmod(key, 4096), 2048);
  key = (key - p.y) / 4096;
  p.z = (int)unsigned_to_signed(pythonmod(key, 4096), 2048);
  return p;
}

}  // namespace engine
