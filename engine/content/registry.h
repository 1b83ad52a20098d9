#pragma once
// The content registry: nodes, craft items, tools and the hand; numeric ids for node names;
// aliases; groups; overrides. Registration order is kept (the registered-items table).
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/content/defs.h"

namespace engine {

class Registry {
 public:
  Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // A leading ':' (":default:wood") names an item of another namespace; it is dropped. The bare
  // name ":" (or "") is the hand. Registering a name again replaces the whole definition and
  // keeps the item's id and its place in the registration order.
  NodeDef& register_node(std::string_view name, NodeDef def);
  ItemDef& register_craftitem(std::string_view name, ItemDef def);
  ItemDef& register_tool(std::string_view name, ItemDef def);
  // def.kind decides (none for the hand).
  ItemDef& register_item(std::string_view name, ItemDef def);
  // The later registration of an alias holds. An alias is kept even when its target is missing.
  void register_alias(std::string_view alias, std::string_view target);

  // Edits single fields of a registered item (aliases resolved); false when nothing is registered.
  bool override_item(std::string_view name, const std::function<void(ItemDef&)>& edit);
  bool override_node(std::string_view name, const std::function<void(NodeDef&)>& edit);
  // Merges ratings into a registered item's groups: a rating of 0 removes the group, any other
  // sets it, groups not given stay. False (and nothing changed) when nothing is registered.
  bool add_group(std::string_view name, const Groups& ratings);

  // Follows aliases (chains included, loops stopped) unless the name itself is registered.
  std::string resolve(std::string_view name) const;
  const ItemDef* find_item(std::string_view name) const;  // nullptr when nothing is registered
  const NodeDef* find_node(std::string_view name) const;
  bool registered(std::string_view name) const { return find_item(name) != nullptr; }
  const ItemDef& hand() const;
  // Level of a group on an item; 0 when absent or when the item is unknown.
  int get_group(std::string_view name, std::string_view group) const;
  int stack_max(std::string_view name) const;  // 99 for unknown items

  // Node ids. air (0) and ignore (1) always exist; unknown (2) stands for unregistered names.
  std::optional<content_t> content_id(std::string_view name) const;
  content_t content_id_or(std::string_view name, content_t fallback) const;
  // For stored data: the id of the registered node, else a placeholder that keeps the name.
  content_t id_for_stored_name(std::string_view name);
  const NodeDef& node(content_t id) const { return id < nodes_.size() ? nodes_[id] : nodes_[CONTENT_UNKNOWN]; }
  const std::string& node_name(content_t id) const { return node(id).name; }
  size_t content_count() const { return nodes_.size(); }

  // Every registered item once (nodes, craft items, tools; not the hand), in no set order: the
  // fast walk for code that sorts what it collects.
  void for_each_item(const std::function<void(const ItemDef&)>& f) const;
  // Names in registration order (the hand excluded), and aliases in registration order.
  const std::vector<std::string>& items_in_order() const { return order_; }
  std::vector<std::pair<std::string, std::string>> aliases() const;
  size_t count(ItemKind k) const;
  // Grows with every change to a definition: caches keyed on definitions compare it.
  uint64_t generation() const { return generation_; }

  static std::string strip_colon(std::string_view name);

 private:
  ItemDef* find_mut(std::string_view name);
  void note_order(const std::string& name);
  void forget_item(const std::string& name);

  // Node definitions by content id, in pages that never move: a reader (a generation worker)
  // may index one while a placeholder for a stored name is appended under the lock.
  class NodeTable {
   public:
    static constexpr size_t kPage = 256, kPages = 256;  // 65,536 ids
    size_t size() const { return size_.load(std::memory_order_acquire); }
    NodeDef& operator[](size_t i) { return pages_[i / kPage][i % kPage]; }
    const NodeDef& operator[](size_t i) const { return pages_[i / kPage][i % kPage]; }
    NodeDef& back() { return (*this)[size() - 1]; }
    void push_back(NodeDef d) {
      const size_t n = size_.load(std::memory_order_relaxed);
      if (!pages_[n / kPage]) pages_[n / kPage] = std::make_unique<NodeDef[]>(kPage);
      pages_[n / kPage][n % kPage] = std::move(d);
      size_.store(n + 1, std::memory_order_release);  // published whole
    }

   private:
    std::array<std::unique_ptr<NodeDef[]>, kPages> pages_;
    std::atomic<size_t> size_{0};
  };
  NodeTable nodes_;
  // Placeholders for names that stored blocks hold and no package registers, made while blocks
  // are decoded on many threads: kept apart from node_ids_, which workers read without a lock.
  std::mutex stored_mutex_;
  std::unordered_map<std::string, content_t> stored_ids_;
  std::deque<ItemDef> items_;  // craft items, tools and the hand
  std::vector<bool> item_live_;  // per entry of items_: still the item of its name
  std::unordered_map<std::string, content_t> node_ids_;
  std::unordered_map<std::string, size_t> item_index_;
  std::unordered_map<std::string, std::string> aliases_;
  std::vector<std::string> alias_order_;
  std::vector<std::string> order_;
  std::unordered_map<std::string, bool> in_order_;
  uint64_t generation_ = 0;
};

}  // namespace engine
