#pragma once
// Where map blocks live between runs. The SQLite store keeps them in the world folder's
// map.sqlite; the memory store serves tests and dry runs.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/pos.h"

namespace engine {

class MapBlock;
class Registry;

class MapStorage {
 public:
  virtual ~MapStorage() = default;
  virtual std::optional<std::string> load(Pos bpos) = 0;
  // Writes a batch in one transaction; false (and nothing written) on failure.
  virtual bool save(const std::vector<std::pair<Pos, std::string>>& batch) = 0;
  virtual std::vector<Pos> list() = 0;
};

class MemoryStorage : public MapStorage {
 public:
  std::optional<std::string> load(Pos bpos) override;
  bool save(const std::vector<std::pair<Pos, std::string>>& batch) override;
  std::vector<Pos> list() override;

 private:
  std::map<Pos, std::string> blocks_;
};

// Block key in the store: x + y * 4096 + z * 4096^2, each coordinate in [-2048, 2047].
int64_t block_key(Pos bpos);
Pos block_from_key(int64_t key);

// Serialized block: node names stored with each block, so ids may change between runs.
std::string serialize_block(const MapBlock& b, const Registry& reg);
// Returns false and sets err on corrupt data; the block is then left untouched.
bool deserialize_block(std::string_view data, MapBlock& b, Registry& reg, std::string* err);

}  // namespace engine
