/*
 * Holds the text fields and inventory of a node as one comparable value, plus the two numbers of a
 * node timer. Fields change only through the setters, since fields() is read-only, while
 * inventory() gives direct access for editing in place.
 */
#pragma once
// Node metadata: string fields and an inventory of named lists.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/map/inventory.h"

namespace engine {

class NodeMeta {
 public:
  explicit NodeMeta(const Registry* reg = nullptr) : inv_(reg) {}

  std::string get_string(std::string_view key) const;  // "" when absent
  void set_string(std::string_view key, std::string_view value);  // "" removes the key
  int get_int(std::string_view key) const;  // 0 when absent or not a number
  void set_int(std::string_view key, int v) { set_string(key, std::to_string(v)); }
  double get_float(std::string_view key) const;
  void set_float(std::string_view key, double v);
  bool has(std::string_view key) const { return fields_.find(key) != fields_.end(); }
  const std::map<std::string, std::string, std::less<>>& fields() const { return fields_; }

  Inventory& inventory() { return inv_; }
  const Inventory& inventory() const { return inv_; }
  // Erasing the last field makes this true again if the inventory is empty too; block
  // serialization leaves such metadata out.
  bool empty() const { return fields_.empty() && inv_.empty(); }
  bool operator==(const NodeMeta& o) const { return fields_ == o.fields_ && inv_ == o.inv_; }

 private:
  // std::less<> lets find() take a string_view without building a string, and the sorted order
  // keeps the written fields in a stable sequence.
  std::map<std::string, std::string, std::less<>> fields_;
  Inventory inv_;
};

struct NodeTimer {
  double timeout = 0;
  double elapsed = 0;
  bool operator==(const NodeTimer&) const = default;
};

}  // namespace engine
