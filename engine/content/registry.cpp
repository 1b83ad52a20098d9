/*
 * Keeps node definitions in a table indexed by content id, other items in a list indexed by
 * position, and name maps that lead into both. Registration drops a leading colon, adds or
 * replaces the definition, notes the name's order and raises the generation counter; definition
 * lookups follow aliases first, then try the node map before the item map. Decoding stored blocks
 * may append placeholder nodes from several threads under stored_mutex_, so registration has to
 * stay out of that phase: the main maps are read without a lock.
 */
#include "engine/content/registry.h"

#include <mutex>

#include <algorithm>
#include <unordered_set>

namespace engine {

int get_group(const Groups& g, const std::string& name) {
  auto it = g.find(name);
  return it == g.end() ? 0 : it->second;
}

std::string item_kind_name(ItemKind k) {
  switch (k) {
    case ItemKind::none: return "none";
    case ItemKind::node: return "node";
    case ItemKind::craft: return "craftitem";
    case ItemKind::tool: return "tool";
  }
  return "none";
}

Box Box::normalized() const {
  return {std::min(x1, x2), std::min(y1, y2), std::min(z1, z2), std::max(x1, x2), std::max(y1, y2), std::max(z1, z2)};
}

// The three pushes must stay in this order, since a node's id is its position in nodes_: air gets
// 0, ignore 1 and unknown 2. Other code relies on it, for instance for_each_item, which starts its
// node walk just past CONTENT_UNKNOWN.
Registry::Registry() {
  NodeDef air;
  air.name = "air";
  air.description = "Air";
  air.drawtype = DrawType::airlike;
  air.paramtype = ParamType::light;
  air.sunlight_propagates = true;
  air.walkable = false;
  air.pointable = false;
  air.diggable = false;
  air.buildable_to = true;
  air.floodable = true;
  air.set_ground_content(false);
  air.drop = Drops::nothing();
  air.groups = {{"not_in_creative_inventory", 1}};
  nodes_.push_back(air);

  NodeDef ignore;
  ignore.name = "ignore";
  ignore.description = "Ignore";
  ignore.drawtype = DrawType::airlike;
  ignore.paramtype = ParamType::none;
  ignore.sunlight_propagates = false;
  ignore.walkable = false;
  ignore.pointable = false;
  ignore.diggable = false;
  ignore.buildable_to = true;  // the engine may write generated content over it
  ignore.set_ground_content(false);
  ignore.drop = Drops::nothing();
  ignore.groups = {{"not_in_creative_inventory", 1}};
  nodes_.push_back(ignore);

  NodeDef unknown;
  unknown.name = "unknown";
  unknown.description = "Unknown Node";
  unknown.unknown = true;
  unknown.set_ground_content(false);
  unknown.drop = Drops::nothing();
  unknown.groups = {{"not_in_creative_inventory", 1}};
  nodes_.push_back(unknown);

  // Only air and ignore are entered by name. The entry at CONTENT_UNKNOWN is reached by id alone,
  // so a package that registers a node called "unknown" gets a separate id for it.
  node_ids_["air"] = CONTENT_AIR;
  node_ids_["ignore"] = CONTENT_IGNORE;

  ItemDef hand;
  hand.kind = ItemKind::none;
  hand.name = "";
  hand.stack_max = 1;
  items_.push_back(hand);
  item_live_.push_back(true);
  item_index_[""] = 0;
}

std::string Registry::strip_colon(std::string_view name) {
  if (name == ":") return "";
  if (!name.empty() && name[0] == ':') name.remove_prefix(1);
  return std::string(name);
}

void Registry::note_order(const std::string& name) {
  if (name.empty() || in_order_.count(name)) return;
  in_order_[name] = true;
  order_.push_back(name);
}

void Registry::forget_item(const std::string& name) {
  // A name changing kind (node <-> item) leaves its old entry as an unknown placeholder.
  auto n = node_ids_.find(name);
  // The built-in ids 0 to 2 are left alone. Any other node's slot is reset rather than removed, as
  // ids are positions and blocks may still hold this one; node_name() goes on answering with the
  // old name.
  if (n != node_ids_.end() && n->second > CONTENT_UNKNOWN) {
    NodeDef& d = nodes_[n->second];
    std::string keep = d.name;
    d = NodeDef();
    d.name = keep;
    d.unknown = true;
    d.drop = Drops::nothing();
  }
  auto i = item_index_.find(name);
  if (i != item_index_.end() && !name.empty()) {
    // Erasing from items_ would shift the positions held in item_index_, so the dead entry stays
    // and is only flagged.
    item_live_[i->second] = false;
    item_index_.erase(i);
  }
}

NodeDef& Registry::register_node(std::string_view raw, NodeDef def) {
  std::string name = strip_colon(raw);
  ++generation_;
  def.kind = ItemKind::node;
  def.name = name;
  def.unknown = false;
  // The name may have been a craft item or tool until now; retiring that entry keeps for_each_item
  // from visiting the name twice.
  if (auto i = item_index_.find(name); i != item_index_.end()) {
    item_live_[i->second] = false;
    item_index_.erase(i);
  }
  {
    // A name stored blocks held before it was registered keeps its placeholder's id.
    std::lock_guard lock(stored_mutex_);
    // Moving the entry into node_ids_ makes the lookup below find it and overwrite the placeholder
    // in its slot. If decoded blocks hold id 700 for this name, node(700) then gives the new
    // definition and the blocks need no change.
    if (auto s = stored_ids_.find(name); s != stored_ids_.end()) {
      node_ids_[name] = s->second;
      stored_ids_.erase(s);
    }
  }
  auto it = node_ids_.find(name);
  if (it != node_ids_.end()) {
    nodes_[it->second] = std::move(def);
    note_order(name);
    return nodes_[it->second];
  }
  content_t id = (content_t)nodes_.size();
  nodes_.push_back(std::move(def));
  node_ids_[name] = id;
  note_order(name);
  return nodes_.back();
}

ItemDef& Registry::register_item(std::string_view raw, ItemDef def) {
  std::string name = strip_colon(raw);
  if (def.kind == ItemKind::node) {
    // A plain ItemDef cannot carry node fields; register it as a node with defaults.
    NodeDef nd;
    static_cast<ItemDef&>(nd) = def;
    return register_node(name, std::move(nd));
  }
  ++generation_;
  def.name = name;
  if (node_ids_.count(name)) forget_item(name);
  auto it = item_index_.find(name);
  if (it != item_index_.end()) {
    items_[it->second] = std::move(def);
    note_order(name);
    return items_[it->second];
  }
  item_index_[name] = items_.size();
  items_.push_back(std::move(def));
  item_live_.push_back(true);
  note_order(name);
  return items_.back();
}

void Registry::for_each_item(const std::function<void(const ItemDef&)>& f) const {
  for (size_t id = CONTENT_UNKNOWN + 1; id < nodes_.size(); ++id)
    if (!nodes_[id].unknown) f(nodes_[id]);
  // An entry left behind when its name became a node is no longer live.
  for (size_t i = 0; i < items_.size(); ++i)
    if (item_live_[i] && !items_[i].name.empty()) f(items_[i]);  // the hand has no name
}

ItemDef& Registry::register_craftitem(std::string_view name, ItemDef def) {
  def.kind = ItemKind::craft;
  return register_item(name, std::move(def));
}

ItemDef& Registry::register_tool(std::string_view name, ItemDef def) {
  def.kind = ItemKind::tool;
  // A stack_max of 99 becomes 1 here, even one set on purpose; another value, such as 5, is kept.
  if (def.stack_max == 99) def.stack_max = 1;
  return register_item(name, std::move(def));
}

void Registry::register_alias(std::string_view alias, std::string_view target) {
  std::string a = strip_colon(alias);
  std::string t = strip_colon(target);
  // A repeated alias changes its target but not its place in alias_order_. Each name listed there
  // has an entry in aliases_, which the at() in aliases() depends on.
  if (!aliases_.count(a)) alias_order_.push_back(a);
  aliases_[a] = t;
  ++generation_;
}

std::vector<std::pair<std::string, std::string>> Registry::aliases() const {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(alias_order_.size());
  for (const auto& a : alias_order_) out.emplace_back(a, aliases_.at(a));
  return out;
}

std::string Registry::resolve(std::string_view raw) const {
  std::string name = strip_colon(raw);
  // A registered name ends the walk at once, so it wins over an alias of the same name, while an
  // unknown placeholder does not. With a -> b and b -> c, where c is registered, the third pass
  // returns c.
  for (int steps = 0; steps < 64; ++steps) {
    auto n = node_ids_.find(name);
    if ((n != node_ids_.end() && !nodes_[n->second].unknown) || item_index_.count(name)) return name;
    auto it = aliases_.find(name);
    if (it == aliases_.end()) return name;
    name = it->second;
  }
  return name;  // an alias loop: resolves to a name nothing registers
}

// The pointer leads into the node pages or the deque, neither of which moves its elements when it
// grows, so it stays valid while other names are registered.
ItemDef* Registry::find_mut(std::string_view raw) {
  std::string name = resolve(raw);
  auto n = node_ids_.find(name);
  if (n != node_ids_.end()) {
    NodeDef& d = nodes_[n->second];
    return d.unknown ? nullptr : &d;
  }
  auto i = item_index_.find(name);
  if (i != item_index_.end()) return &items_[i->second];
  return nullptr;
}

const ItemDef* Registry::find_item(std::string_view name) const { return const_cast<Registry*>(this)->find_mut(name); }

const NodeDef* Registry::find_node(std::string_view raw) const {
  std::string name = resolve(raw);
  auto n = node_ids_.find(name);
  if (n == node_ids_.end()) return nullptr;
  const NodeDef& d = nodes_[n->second];
  return d.unknown ? nullptr : &d;
}

const ItemDef& Registry::hand() const { return items_[item_index_.at("")]; }

bool Registry::override_item(std::string_view name, const std::function<void(ItemDef&)>& edit) {
  ItemDef* d = find_mut(name);
  if (!d) return false;
  std::string keep = d->name;
  ItemKind kind = d->kind;
  edit(*d);
  d->name = keep;  // an override never renames or changes the kind
  d->kind = kind;
  ++generation_;
  return true;
}

bool Registry::override_node(std::string_view name, const std::function<void(NodeDef&)>& edit) {
  std::string r = resolve(name);
  auto n = node_ids_.find(r);
  if (n == node_ids_.end() || nodes_[n->second].unknown) return false;
  NodeDef& d = nodes_[n->second];
  std::string keep = d.name;
  edit(d);
  d.name = keep;
  d.kind = ItemKind::node;
  ++generation_;
  return true;
}

bool Registry::add_group(std::string_view name, const Groups& ratings) {
  return override_item(name, [&](ItemDef& d) {
    for (const auto& [group, rating] : ratings) {
      if (rating == 0) d.groups.erase(group);
      else d.groups[group] = rating;
    }
  });
}

int Registry::get_group(std::string_view name, std::string_view group) const {
  const ItemDef* d = find_item(name);
  if (!d) return 0;
  auto it = d->groups.find(std::string(group));
  return it == d->groups.end() ? 0 : it->second;
}

int Registry::stack_max(std::string_view name) const {
  const ItemDef* d = find_item(name);
  return d ? std::max(1, d->stack_max) : 99;
}

// Placeholders count as absent here, unlike in id_for_stored_name, which hands out their ids.
std::optional<content_t> Registry::content_id(std::string_view name) const {
  auto n = node_ids_.find(resolve(name));
  if (n == node_ids_.end() || nodes_[n->second].unknown) return std::nullopt;
  return n->second;
}

content_t Registry::content_id_or(std::string_view name, content_t fallback) const {
  auto id = content_id(name);
  return id ? *id : fallback;
}

content_t Registry::id_for_stored_name(std::string_view raw) {
  // Blocks are decoded on several threads at once (the generation workers). Registered names,
  // nearly every lookup, need no lock: nothing is registered while blocks are decoded.
  std::string name(raw);
  auto n = node_ids_.find(name);
  if (n != node_ids_.end()) return n->second;
  // The search and the append below share one lock, so two threads that meet the same new name get
  // the same id.
  std::lock_guard lock(stored_mutex_);
  if (auto s = stored_ids_.find(name); s != stored_ids_.end()) return s->second;
  // Stored names are not resolved through aliases only when registered; otherwise follow them.
  std::string r = resolve(name);
  n = node_ids_.find(r);
  if (n != node_ids_.end() && !nodes_[n->second].unknown) return n->second;
  // At the limit the name gets the shared unknown node, which does not carry the stored name. The
  // last placeholder id given out is 65534.
  if (nodes_.size() >= 65535) return CONTENT_UNKNOWN;
  NodeDef d;
  d.name = name;
  d.unknown = true;
  d.description = "Unknown Node";
  d.drop = Drops::nothing();
  d.set_ground_content(false);
  content_t id = (content_t)nodes_.size();
  nodes_.push_back(std::move(d));
  // Recorded here and not in node_ids_, which other threads may be reading. The placeholder gets
  // no place in order_, and the generation stays as it is.
  stored_ids_[name] = id;
  return id;
}

// Walks order_, which holds a name once however often it was registered and leaves out the hand
// and stored-name placeholders.
size_t Registry::count(ItemKind k) const {
  size_t c = 0;
  for (const auto& name : order_) {
    const ItemDef* d = find_item(name);
    if (d && d->kind == k) ++c;
  }
  return c;
}

}  // namespace engine
