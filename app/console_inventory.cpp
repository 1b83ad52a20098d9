// The console's commands for forms and inventories.
#include "app/console_commands.h"

namespace app {

namespace {

// Turns each %XX into one byte and copies everything else unchanged, including "+". Returns
// nothing for a cut-off or non-hex escape, so callers can refuse the whole word instead of using
// half of it.
std::optional<std::string> percent_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // Both digits must exist: in "a%4" the sign is at 1 and 1 + 2 reaches the size 3, so it fails,
    // while "%41" passes.
    if (i + 2 >= s.size()) return std::nullopt;
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int a = hex(s[i + 1]), b = hex(s[i + 2]);
    if (a < 0 || b < 0) return std::nullopt;
    // For "%41" this is 4 * 16 + 1 = 65, the letter A.
    out.push_back((char)(a * 16 + b));
    // Skips the two digits; the loop's own increment skips the percent sign.
    i += 2;
  }
  return out;
}

}  // namespace

ordered_json ConsoleCommands::fields(const Words& w) {
  if (w.size() < 2) refuse("usage: fields NAME FORMNAME key=value ...");
  PlayerPtr p = player(w[0]);
  std::string formname;
  // A lone "-" leaves the form name empty; a form really named "-" can be written %2D.
  if (w[1] != "-") {
    auto f = percent_decode(w[1]);
    if (!f) refuse("invalid percent-encoding in \"" + w[1].substr(0, 60) + "\"");
    formname = *f;
  }
  engine::Fields fs;
  for (size_t i = 2; i < w.size(); ++i) {
    // Splits at the first "=" and before decoding, so "a=b=c" sets a to "b=c", and a key that
    // contains "=" must write it as %3D. An empty key is refused, an empty value is not.
    auto eq = w[i].find('=');
    if (eq == std::string::npos || eq == 0) refuse("invalid field \"" + w[i].substr(0, 60) + "\", expected key=value");
    auto k = percent_decode(w[i].substr(0, eq));
    auto v = percent_decode(w[i].substr(eq + 1));
    if (!k || !v) refuse("invalid percent-encoding in \"" + w[i].substr(0, 60) + "\"");
    // A key given twice keeps its last value.
    fs[*k] = *v;
  }
  // Reached only when every field was readable, so one malformed word means nothing is submitted.
  if (!api.players().submit_fields(p->name(), formname, fs))
    refuse("form \"" + formname.substr(0, 60) + "\" is not open for " + p->name());
  return ok();
}

// A slot the list does not have is the operator's mistake, not an empty move.
void ConsoleCommands::slot_in_range(const InvLocation& loc, const std::string& list, int index) {
  engine::Inventory* in = api.players().inventory_at(loc);
  if (!in) refuse("no inventory at " + loc.to_string());
  int size = in->get_size(list);  // 0 for a list resized to 0, which the inventory no longer holds
  // Indexes count from 0, so a list of 8 slots takes 0..7 and a list of size 0 refuses every
  // index. The callers have already ruled out negative indexes.
  if (index >= size)
    refuse("slot " + std::to_string(index) + " is out of range: list \"" + list.substr(0, 60) + "\" at " +
           loc.to_string() + " has " + std::to_string(size) + " slots");
}

ordered_json ConsoleCommands::move(const Words& w) {
  need(w, 8, 8, "move NAME FROM_LOCATION FROM_LIST FROM_INDEX TO_LOCATION TO_LIST TO_INDEX COUNT");
  PlayerPtr p = player(w[0]);
  // The player's name is passed as the current player for both locations. A node location also
  // gets its chunk generated here, before its inventory is looked up.
  InvLocation from = location(w[1], p->name()), to = location(w[4], p->name());
  int fi = (int)whole(w[3], 0, 65535, "index"), ti = (int)whole(w[6], 0, 65535, "index");
  int count = (int)whole(w[7], 0, 65535, "count");
  // Both ends are checked before move_item, so a bad target slot leaves the source untouched.
  slot_in_range(from, w[2], fi);
  slot_in_range(to, w[5], ti);
  ordered_json j = ok();
  j["moved"] = api.players().move_item(p, from, w[2], fi, to, w[5], ti, count);
  return j;
}

ordered_json ConsoleCommands::inv(const Words& w) {
  need(w, 1, 2, "inv LOCATION [LIST]");
  InvLocation loc = location(w[0], "");
  if (loc.type == InvLocation::Type::player)
    if (PlayerPtr p = api.players().get(loc.name)) api.players().update_craft_preview(*p);
  // Fetched after the craft preview was updated, so the listing shows the fresh preview. The
  // update is skipped for a player who is not connected.
  engine::Inventory* in = api.players().inventory_at(loc);
  if (!in) refuse("no inventory at " + loc.to_string());
  std::string only = w.size() == 2 ? w[1] : "";
  ordered_json j = ok();
  j["location"] = loc.to_string();
  j["lists"] = inventory_json(*in, only);
  // A list resized to 0 is no longer held: it shows with no slots.
  if (!only.empty() && !in->has_list(only))
    j["lists"][only] = ordered_json{{"width", 0}, {"size", 0}, {"items", ordered_json::array()}};
  return j;
}

ordered_json ConsoleCommands::form(const Words& w) {
  need(w, 1, 1, "form NAME");
  PlayerPtr p = player(w[0]);
  ordered_json j = ok();
  // Both keys are present even with no form open, as null, so a reader need not test for them.
  // With several forms, the front one is answered, the same one place and rightclick report.
  if (p->shown_forms.empty()) {
    j["formname"] = nullptr;
    j["formspec"] = nullptr;
  } else {
    j["formname"] = p->shown_forms.front().formname;
    j["formspec"] = p->shown_forms.front().formspec;
  }
  j["inventory_formspec"] = p->inventory_formspec;
  return j;
}

}  // namespace app
