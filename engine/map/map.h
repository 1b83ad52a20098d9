#pragma once
// The map: blocks of 16^3 nodes, loaded from the store on demand, written back in batches.
// A position whose block is neither in memory nor in the store is "not loaded".
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/content/registry.h"
#include "engine/map/mapblock.h"
#include "engine/map/storage.h"

namespace engine {

class VoxelBuffer;

// While a thread generates a chunk, its node access through the map goes to the chunk's buffer
// (chunk plus margin) instead: reads outside the buffer see nothing ("ignore", not loaded) and
// writes outside it are refused, and nothing else of the map is reachable from that thread. So
// chunk handlers run on the workers, side by side, without the map's lock, and what they see
// never depends on what else was generated before.
struct ChunkView {
  VoxelBuffer* vm = nullptr;
  std::string refused;  // the first access outside the buffer, empty if none
  // Records an access outside the buffer. Debug builds throw, so the handler fails loudly.
  void refuse(const char* what, Pos p);
};

class Map {
 public:
  // The view of the calling thread, or null. The scope sets it (null pauses it) and restores
  // the one before on exit.
  static ChunkView* thread_view();
  class ViewScope {
   public:
    explicit ViewScope(ChunkView* v);
    ~ViewScope();
    ViewScope(const ViewScope&) = delete;
    ViewScope& operator=(const ViewScope&) = delete;

   private:
    ChunkView* outer_;
  };

  explicit Map(Registry& reg);
  ~Map();
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  Registry& registry() { return reg_; }
  void set_storage(std::unique_ptr<MapStorage> s) { storage_ = std::move(s); }
  MapStorage* storage() { return storage_.get(); }

  // Single nodes.
  std::optional<Node> get_node_or_nothing(Pos p);
  Node get_node(Pos p);  // "ignore" when not loaded
  // Replaces the node: runs the old node's on_destruct, clears metadata and timer, then runs the
  // new node's on_construct. False when the position is not loaded.
  bool set_node(Pos p, Node n);
  bool set_node(Pos p, std::string_view name, uint8_t param2 = 0);
  // Replaces the node but keeps metadata and timer; no callbacks.
  bool swap_node(Pos p, Node n);
  bool remove_node(Pos p) { return set_node(p, Node(CONTENT_AIR)); }
  // Writes a node with no callbacks and no metadata change (generation, light, liquids).
  bool set_node_raw(Pos p, Node n);

  // Metadata. get_meta creates it (the block must be loaded); find_meta never creates.
  NodeMeta* get_meta(Pos p);
  const NodeMeta* find_meta(Pos p);
  void clear_meta(Pos p);

  // Node timers.
  void set_timer(Pos p, NodeTimer t);
  std::optional<NodeTimer> get_timer(Pos p);
  void stop_timer(Pos p);

  // Blocks.
  bool is_loaded(Pos p) { return get_block(block_of(p)) != nullptr; }
  MapBlock* get_block(Pos bpos);              // from memory, else from the store; null if neither
  MapBlock* get_block_in_memory(Pos bpos);    // never touches the store
  // A block in memory, without the use bookkeeping: several threads may read at once while
  // nothing changes the map.
  const MapBlock* peek_block(Pos bpos) const {
    auto it = blocks_.find(bpos);
    return it == blocks_.end() ? nullptr : it->second.get();
  }
  // An all-air block unless one exists; null where a damaged block is kept apart.
  MapBlock* create_block(Pos bpos);
  // The same, taking `fresh` (an all-air block at bpos, made by the caller) if one is created.
  MapBlock* create_block(Pos bpos, std::unique_ptr<MapBlock> fresh);
  // Takes a block that the caller read from the store and deserialized itself (to decode many on
  // several threads); a block already in memory wins. Returns the block in memory.
  MapBlock* adopt_block(std::unique_ptr<MapBlock> b);
  bool block_exists(Pos bpos);                // in memory or in the store
  // Reads the stored blocks among `bpos` that are not in memory, decoding them on threads():
  // what get_block would do for each, many at once. Damaged ones are left for get_block to report.
  void load_blocks(std::vector<Pos> bpos);
  void load_box(Pos blo, Pos bhi);  // the blocks of a box, in block units
  // Forgets that these blocks are not in the store (they are looked up again when asked for): a
  // look over a large box would otherwise keep a record of every block of it.
  void forget_missing(const std::vector<Pos>& bpos);
  // The same in three steps, so that the reading and decoding can run outside a lock that
  // guards the map: which blocks of a box (in block units) need reading; reading and decoding
  // them (touches only the store, which serialises its calls); taking them in. What was read
  // before a save point that ended since is dropped (the store may have changed meanwhile).
  struct Loaded {
    std::vector<Pos> want;
    std::vector<std::pair<Pos, std::string>> copies;  // bytes of blocks on their way to the store
    std::vector<std::unique_ptr<MapBlock>> blocks;
    std::vector<Pos> absent;
    uint64_t drops = 0;  // the map's count of unloads when the reading began
  };
  Loaded blocks_to_read(Pos blo, Pos bhi) const;
  void read_blocks(Loaded& l, int threads) const;
  void take_loaded(Loaded l);
  // Threads that decode and encode many blocks at once (loading, save points).
  void set_threads(int n) { threads_ = std::max(n, 1); }
  int threads() const { return threads_; }
  template <class F>
  void for_each_loaded_block(F&& f) {
    for (auto& [k, b] : blocks_) f(*b);
  }
  size_t loaded_block_count() const { return blocks_.size(); }

  // A save point: every changed block, every player record (set_save_point_part) and the named
  // records in one transaction, so that a crash leaves the world as it was at one save point.
  // False when the store refused. Damaged blocks kept apart are left as stored, and do not fail it.
  bool save();
  // Stores and drops the least recently used blocks until at most `keep` stay in memory. A
  // changed block is written only within a save point (of the whole map and the players), never
  // alone. When the store refuses, nothing is dropped.
  void unload_unused(size_t keep);
  // The same in three steps, for a caller that guards the map with a lock and lets the store
  // write outside it: begin_unload (under the lock) encodes every changed block, takes the
  // player records and drops the blocks, whose bytes answer for them until end_unload;
  // write_unload (outside it) stores them in one transaction; end_unload (under it) takes the
  // outcome (when the store refused, every block is back in memory, changed). Nothing when no
  // changed block has to go.
  struct Unload {
    BlockBatch blocks;
    PlayerRecords players;
    std::vector<std::pair<int, MetaRecords>> meta;  // per part, for its `committed`
    std::vector<std::unique_ptr<MapBlock>> dropped;  // out of the map; write_unload frees them
  };
  std::optional<Unload> begin_unload(size_t keep);
  // Encodes a changed block for the next save point ahead of time, on the caller's thread (which
  // must be the only one to touch the block meanwhile).
  void encode_ahead(MapBlock& b) const;
  bool write_unload(Unload& u) const;
  void end_unload(const Unload& u, bool stored);
  // What else goes into each save point: `collect` gives the player records to write, and
  // `committed` hears of them once the transaction holding them is done.
  void set_save_point_part(std::function<PlayerRecords()> collect,
                           std::function<void(const PlayerRecords&)> committed) {
    collect_players_ = std::move(collect);
    players_committed_ = std::move(committed);
  }
  // Blocks that unloads never drop (the world's active area around players): they stay in memory
  // beside the cap.
  void set_keep_in_memory(std::function<bool(Pos bpos)> keep) { keep_ = std::move(keep); }
  // Named records that go into each save point (trims' too): `collect` gives the records to write,
  // `committed` hears of them once the transaction holding them is done. Any number of parts;
  // the id removes one.
  int add_save_point_meta(std::function<MetaRecords()> collect, std::function<void(const MetaRecords&)> committed);
  void remove_save_point_meta(int id);
  // A stored named record; nothing when there is none. A failed read is logged and counts as a
  // failed read of the store (read_failed()), so a caller never takes it for "not stored".
  std::optional<std::string> load_meta(const std::string& key);
  // The same for many keys, in order; safe from several threads at once.
  std::vector<std::optional<std::string>> load_meta_many(const std::vector<std::string>& keys);
  // Called for every node change made through set_node, swap_node and set_node_raw callers
  // that ask for it; light, liquids and falling nodes hook in here.
  using ChangeObserver = std::function<void(Pos, Node old_node, Node new_node)>;
  int add_observer(ChangeObserver o);
  void remove_observer(int id);
  void notify(Pos p, Node old_node, Node new_node);

  // Positions of nodes with one of the given ids in the box (corners in any order), in the order
  // x fastest, then y, then z. Unloaded parts are skipped.
  std::vector<Pos> find_nodes_in_area(Pos a, Pos b, const std::vector<content_t>& ids);
  // The nearest such node within a cube of the given radius, or nothing.
  std::optional<Pos> find_node_near(Pos center, int radius, const std::vector<content_t>& ids);

  // Any stored block that cannot be decoded or read is reported once and left in the store
  // untouched. It is not missing: it reads as not loaded, no block is created in its place, its
  // chunk is never generated again, and every change into it is refused.
  const std::vector<std::string>& load_errors() const { return load_errors_; }
  bool is_damaged(Pos bpos) const { return corrupt_.count(bpos) != 0; }
  // The store was asked for the block and holds none, and the map holds none either.
  bool known_absent(Pos bpos) const {
    return missing_.count(bpos) && !blocks_.count(bpos) && !pending_.count(bpos) && !corrupt_.count(bpos);
  }
  std::vector<Pos> damaged_blocks() const;  // the ones found so far, sorted
  bool is_corrupt(Pos bpos) const { return is_damaged(bpos); }
  // A read of the store failed (not "not stored") in this session.
  bool read_failed() const { return read_failed_; }
  // The last save point (a trim's too) was refused by the store: a full disk, say. Work that
  // makes more blocks stops then, instead of keeping them all in memory.
  bool write_failed() const { return write_failed_; }
  bool store_failed() const { return read_failed_ || write_failed_; }

 private:
  struct PosKeyHash {
    size_t operator()(const Pos& p) const noexcept { return PosHash()(p); }
  };
  Registry& reg_;
  std::unique_ptr<MapStorage> storage_;
  std::unordered_map<Pos, std::unique_ptr<MapBlock>, PosKeyHash> blocks_;
  std::unordered_map<Pos, bool, PosKeyHash> missing_;  // known not to be in the store
  std::unordered_map<Pos, std::string, PosKeyHash> pending_;  // dropped, on their way to the store
  std::unordered_set<Pos, PosKeyHash> corrupt_;        // stored but unreadable
  std::vector<std::pair<int, ChangeObserver>> observers_;
  int next_observer_ = 1;
  uint64_t use_clock_ = 0;
  std::vector<std::string> load_errors_;  // under errors_mutex_: records are read on generation workers
  std::mutex errors_mutex_;
  std::atomic<bool> read_failed_ = false;
  void note_load_error(const std::string& msg, bool failed);
  std::atomic<bool> write_failed_ = false;  // read by generation workers while a trim writes
  int threads_ = 1;
  // Unloads, and the last few of their lists (sorted), for what
  // was read outside the lock meanwhile.
  uint64_t drops_ = 0;
  std::deque<std::pair<uint64_t, std::vector<Pos>>> recent_drops_;
  std::function<PlayerRecords()> collect_players_;
  std::function<void(const PlayerRecords&)> players_committed_;
  std::function<bool(Pos)> keep_;
  struct MetaPart {
    int id;
    std::function<MetaRecords()> collect;
    std::function<void(const MetaRecords&)> committed;
  };
  std::vector<MetaPart> meta_parts_;
  int next_meta_part_ = 1;

  bool write_save_point();
  std::vector<std::pair<int, MetaRecords>> collect_meta() const;
  void meta_committed(const std::vector<std::pair<int, MetaRecords>>& meta) const;
  static MetaRecords flatten(const std::vector<std::pair<int, MetaRecords>>& meta);
  BlockBatch encode_changed();
  void want_block(Loaded& l, Pos b) const;  // for reading, unless it is in memory or known
};

}  // namespace engine
