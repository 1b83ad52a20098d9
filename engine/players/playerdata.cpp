// Player records, in the settings format: in map.sqlite's players table, and in an older
// world's players/<name> files.
//
//   position = (x,y,z)       pitch = P      yaw = Y      hp = N      breath = N
//   wield_index = I          inventory = [{"name":"main","width":0,"items":["default:dirt 5","",...]},...]
//
// An item with metadata is written as {"item":"name count wear","meta":{...}}. The file is read
// strictly: a value that does not parse refuses the join with the file, line and key named, and
// the file is left as it is.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/numtext.h"
#include "engine/players/services.h"
#include "engine/core/log.h"
#include "engine/players/players.h"

namespace engine {

namespace {

using nlohmann::json;

// Slots are stored by position, so an empty slot is written too and keeps the ones after it at
// their index. A stack without metadata becomes a plain string and one with metadata an object;
// inventory_from_json accepts both shapes.
json inventory_json(const Inventory& inv) {
  json lists = json::array();
  for (const InventoryList& l : inv.lists()) {
    json items = json::array();
    for (const ItemStack& s : l.slots) {
      if (s.meta.empty()) {
        items.push_back(s.to_string());
      } else {
        json meta = json::object();
        for (const auto& [k, v] : s.meta) meta[k] = v;
        items.push_back(json{{"item", s.to_string()}, {"meta", meta}});
      }
    }
    lists.push_back(json{{"name", l.name}, {"width", l.width}, {"items", items}});
  }
  return lists;
}

// Fills `inv` from the stored form; false with `error` set on anything malformed.
bool inventory_from_json(const json& j, Inventory& inv, std::string* error) {
  if (!j.is_array()) return *error = "expected a list of inventory lists", false;
  // The lists are built in a cleared copy that replaces inv only at the end, so an error in a
  // later list leaves the caller's inventory as it was.
  Inventory out = inv;
  out.clear();
  for (const json& l : j) {
    if (!l.is_object() || !l.contains("name") || !l["name"].is_string() || !l.contains("items") ||
        !l["items"].is_array())
      return *error = "an inventory list needs \"name\" and \"items\"", false;
    std::string name = l["name"].get<std::string>();
    if (name.empty()) return *error = "an inventory list has an empty name", false;
    int width = 0;
    if (l.contains("width")) {
      // The type is tested before the value is read, so 2.5 or "3" is refused. The width key may
      // be absent, which leaves 0.
      if (!l["width"].is_number_integer() || l["width"].get<long long>() < 0 || l["width"].get<long long>() > 65535)
        return *error = "list \"" + name + "\": bad width", false;
      width = l["width"].get<int>();
    }
    const json& items = l["items"];
    if (items.empty() || items.size() > 65535) return *error = "list \"" + name + "\": bad size", false;
    std::vector<ItemStack> slots;
    for (const json& it : items) {
      std::string text;
      json meta;
      if (it.is_string()) {
        text = it.get<std::string>();
      } else if (it.is_object() && it.contains("item") && it["item"].is_string()) {
        text = it["item"].get<std::string>();
        if (it.contains("meta")) meta = it["meta"];
      } else {
        return *error = "list \"" + name + "\": bad item", false;
      }
      ItemStack s = ItemStack::from_string(text);
      // Text that yields an empty stack counts as malformed, while "" is an ordinary empty slot.
      if (!text.empty() && s.empty()) return *error = "list \"" + name + "\": bad item \"" + text + "\"", false;
      // Without a "meta" key meta stays null and nothing is copied. Only string values reach the
      // stack.
      if (meta.is_object())
        for (auto& [k, v] : meta.items())
          if (v.is_string()) s.meta[k] = v.get<std::string>();
      slots.push_back(std::move(s));
    }
    out.set_list(name, std::move(slots));
    out.set_width(name, width);
  }
  inv = std::move(out);
  return true;
}

// Searches the raw text again to give an error its line number, counted from 1, or 0 when no line
// sets the key. With "pitch = 0", "hp = x", "hp = y" and the key hp, found becomes 2 and then 3.
int line_of(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  int n = 0, found = 0;
  while (std::getline(in, line)) {
    ++n;
    auto t = trim(line);
    // What follows the key must begin with '=' once trimmed, so the key hp matches "hp = 20" but
    // not "hp_max = 20".
    if (t.rfind(key, 0) == 0 && trim(t.substr(key.size())).rfind('=', 0) == 0) found = n;  // the later line holds
  }
  return found;
}

}  // namespace

// The name goes into the path as it is, so it must have passed valid_player_name, which admits no
// slash or dot. load_player checks that first.
std::string Players::data_path(const std::string& name) const { return s_.world_path + "/players/" + name; }

namespace {

constexpr size_t kMaxRecord = 1 << 20;

// The keys written here are the ones read_player_record looks for, so a new field has to be added
// to both.
std::string record_of(const Player& p) {
  Settings s;
  s.set("position", pos_to_string(p.get_pos()));
  s.set("pitch", fmt_num(p.pitch));
  s.set("yaw", fmt_num(p.yaw));
  s.set("hp", std::to_string(p.hp));
  s.set("breath", std::to_string(p.breath));
  s.set("wield_index", std::to_string(p.wield_index));
  // The indent of -1 keeps the JSON on one line, as the value of one key. The replace handler
  // substitutes invalid UTF-8 in names or metadata, where the default would throw.
  s.set("inventory", inventory_json(p.inventory).dump(-1, ' ', false, json::error_handler_t::replace));
  return s.serialize();
}

}  // namespace

bool read_player_record(Player& p, const std::string& text, const std::string& where, std::string* error) {
  if (text.size() > kMaxRecord) return *error = where + ": larger than 1 MiB", false;
  Settings s;
  if (auto e = s.parse(text, where)) return *error = e->text(), false;
  auto bad = [&](const std::string& key, const std::string& msg) {
    int line = line_of(text, key);
    *error = where + (line ? ":" + std::to_string(line) : "") + ": " + key + ": " + msg;
    return false;
  };
  if (auto v = s.get("position")) {
    auto pos = parse_vec(*v);
    if (!pos || std::abs(pos->x) > 31000 || std::abs(pos->y) > 31000 || std::abs(pos->z) > 31000)
      return bad("position", "expected (x,y,z) within the map, got \"" + v->substr(0, 60) + "\"");
    p.set_pos(*pos);
  }
  for (auto [key, field] : {std::pair{"pitch", &p.pitch}, std::pair{"yaw", &p.yaw}})
    if (auto v = s.get(key)) {
      auto n = parse_number(*v);
      if (!n) return bad(key, "expected a number, got \"" + v->substr(0, 60) + "\"");
      *field = *n;
    }
  for (auto [key, field] : {std::pair{"hp", &p.hp}, std::pair{"breath", &p.breath}, std::pair{"wield_index", &p.wield_index}})
    if (auto v = s.get(key)) {
      auto n = parse_int(*v);
      if (!n || *n < 0 || *n > 65535) return bad(key, "expected a whole number 0..65535, got \"" + v->substr(0, 60) + "\"");
      *field = (int)*n;
    }
  // A breath above the maximum (an older record, a changed maximum) is kept within it.
  p.breath = std::clamp(p.breath, 0, std::max(0, p.breath_max));
  if (auto v = s.get("inventory")) {
    json j = json::parse(*v, nullptr, false);
    if (j.is_discarded()) return bad("inventory", "not valid JSON");
    std::string err;
    if (!inventory_from_json(j, p.inventory, &err)) return bad("inventory", err);
    // Items stored under an old name stack with the same item under its current one.
    if (const Registry* reg = p.inventory.registry()) p.inventory.resolve_aliases(*reg);
  }
  return true;
}

// Looks for the newest data first: the record still waiting in unsaved_, then the database, then
// an older world's file. Only when all three have nothing is the player new.
bool Players::load_player(Player& p, bool* is_new, std::string* error) {
  if (!valid_player_name(p.name())) return *error = "invalid player name", false;
  const std::string& name = p.name();
  std::optional<std::string> record;
  std::string where = s_.world_path + "/map.sqlite: player " + name;
  // Someone who leaves and rejoins before a save point has their latest state only here; the
  // database would give back an older one.
  if (auto it = unsaved_.find(name); it != unsaved_.end()) {
    record = it->second;
  } else {
    std::string err;
    // No record and a failed read both come back empty, so err tells them apart. Without that test
    // a failed read could pass for a new player.
    record = s_.map.storage() ? s_.map.storage()->load_player(name, &err) : std::nullopt;
    if (!err.empty()) return *error = err, false;
  }
  if (!record) {
    // An older world: its file is read once, and stays until the record is stored.
    std::string path = data_path(name), err;
    bool missing = false;
    auto text = read_small_file(path, &missing, &err);
    if (missing) {
      *is_new = true;
      return true;
    }
    if (!text) return *error = err, false;
    if (!read_player_record(p, *text, path, error)) return false;
    // records_saved removes this file once the database holds the player's record.
    old_files_[name] = path;
    *is_new = false;
    return true;
  }
  if (!read_player_record(p, *record, where, error)) return false;
  *is_new = false;
  return true;
}

// Nothing reaches the disk here. The record replaces any earlier one waiting under the same name
// until records_for_save_point hands it out.
bool Players::save_player(const Player& p) {
  if (!valid_player_name(p.name())) return false;
  unsaved_[p.name()] = record_of(p);
  return true;
}

bool Players::save_all() {
  // The map's save point writes every connected player's record: nothing to do before it.
  return true;
}

// Connected players are laid over the waiting records, so one who left and rejoined is written
// with their present state. unsaved_ is left alone until records_saved confirms the write.
std::vector<std::pair<std::string, std::string>> Players::records_for_save_point() const {
  std::map<std::string, std::string> out = unsaved_;
  for (const PlayerPtr& p : connected_)
    if (valid_player_name(p->name())) out[p->name()] = record_of(*p);
  return {out.begin(), out.end()};
}

void Players::records_saved(const std::vector<std::pair<std::string, std::string>>& records) {
  for (const auto& [name, data] : records) {
    auto it = unsaved_.find(name);
    // The entry goes only if it equals what was written. If hp = 20 was written and the player
    // then left with hp = 5, the newer record stays for the next save point.
    if (it != unsaved_.end() && it->second == data) unsaved_.erase(it);
    if (auto f = old_files_.find(name); f != old_files_.end()) {
      std::error_code ec;
      // The error code keeps a failed removal from throwing. A file left behind is not read while
      // the database has a record for that player.
      std::filesystem::remove(f->second, ec);
      old_files_.erase(f);
    }
  }
}

}  // namespace engine
