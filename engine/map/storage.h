#pragma once
// Where map blocks live between runs. The SQLite store keeps them in the world folder's
// map.sqlite; the memory store serves tests and dry runs.
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/pos.h"

namespace engine {

struct MapBlock;
class Registry;

using BlockBatch = std::vector<std::pair<Pos, std::string>>;
// Player data kept with the map: player name -> the player's record (the settings format).
using PlayerRecords = std::vector<std::pair<std::string, std::string>>;
// Small named records kept with the map, written in the same transaction as the blocks and players
// (the world's clock, generation bookkeeping): key -> bytes; an empty optional erases the key.
using MetaRecords = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A store may be used from several threads (the map's reads and one writer); every call of the
// SQLite store is serialised inside it.
class MapStorage {
 public:
  MapStorage() = default;
  MapStorage(const MapStorage& o);
  MapStorage& operator=(const MapStorage&) = delete;
  virtual ~MapStorage() = default;
  // Nothing when the block is not stored, or when it could not be read: read_errors() tells the
  // two apart.
  virtual std::optional<std::string> load(Pos bpos) = 0;
  // Reads many blocks at once: `found` gets the stored ones, `absent` the ones not stored; a block
  // that could not be read is in neither (read_errors() counts it).
  virtual void load_many(const std::vector<Pos>& want, BlockBatch& found, std::vector<Pos>& absent);
  // Writes a batch in one transaction; false (and nothing written) on failure. The blocks of one
  // chunk, with their generated flags, given in one batch are stored whole or not at all.
  virtual bool save(const BlockBatch& batch) = 0;
  virtual std::vector<Pos> list() = 0;
  // A save point: the blocks, the player records and the named records in one transaction, all
  // or nothing.
  virtual bool save_point(const BlockBatch& blocks, const PlayerRecords& players, const MetaRecords& meta);
  bool save_point(const BlockBatch& blocks, const PlayerRecords& players) { return save_point(blocks, players, {}); }
  // A player's stored record; nothing when there is none (or it could not be read: `error`).
  virtual std::optional<std::string> load_player(const std::string& name, std::string* error);
  // A named record; nothing when there is none (or it could not be read: `error`).
  virtual std::optional<std::string> load_meta(const std::string& key, std::string* error);
  // The same for many keys: `out` and `errors` (sized as `keys`) get each key's answer.
  virtual void load_meta_many(const std::vector<std::string>& keys, std::vector<std::optional<std::string>>& out,
                              std::vector<std::string>& errors);
  // How many reads failed (not "not stored") since the store was opened.
  virtual uint64_t read_errors() const { return 0; }
  // The names of the players with a stored record, sorted.
  virtual std::vector<std::string> list_players() {
    std::vector<std::string> out;
    for (const auto& [name, data] : players_) out.push_back(name);
    return out;
  }

 private:
  // For stores without tables of their own; guarded, as loads may come from several threads.
  mutable std::mutex records_mutex_;
  std::map<std::string, std::string> players_;
  std::map<std::string, std::string> meta_;
};

class MemoryStorage : public MapStorage {
 public:
  MemoryStorage() = default;
  MemoryStorage(const MemoryStorage& o) : MapStorage(o), blocks_(o.blocks_) {}
  std::optional<std::string> load(Pos bpos) override;
  bool save(const BlockBatch& batch) override;
  std::vector<Pos> list() override;

 private:
  std::mutex mutex_;  // loads may come from several threads while one writes
  std::map<Pos, std::string> blocks_;
};

// Block key in the store: x + y * 4096 + z * 4096^2, each coordinate in [-2048, 2047].
int64_t block_key(Pos bpos);
Pos block_from_key(int64_t key);

// Serialized block: node names stored with each block, so ids may change between runs.
std::string serialize_block(const MapBlock& b, const Registry& reg);
// Why a stored block could not be decoded: its bytes are damaged, or they are sound but this
// session's registry has no ids left for the block's node names.
enum class DecodeFault { damaged, out_of_ids };
// Returns false and sets err (and fault) on data that cannot be decoded; the block is then left
// untouched.
bool deserialize_block(std::string_view data, MapBlock& b, Registry& reg, std::string* err,
                       DecodeFault* fault = nullptr);

}  // namespace engine
