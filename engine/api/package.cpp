/*
 * Reads and validates a package.conf into a PackageInfo, and sorts a set of them so that
 * dependencies come first. plan_load touches no files and expects names already checked by
 * read_package_conf. Both stop at the first problem and describe it in text instead of throwing.
 */
#include "engine/api/package.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "engine/core/numtext.h"

namespace engine {

bool valid_package_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// The loop runs one step past the end so that the last item is flushed like one followed by a
// comma. Blank items vanish: "a, ,b" gives a and b, and an empty string gives an empty list.
static std::vector<std::string> split_list(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ',') {
      std::string item(trim(std::string_view(s).substr(start, i - start)));
      if (!item.empty()) out.push_back(item);
      start = i + 1;
    }
  }
  return out;
}

std::optional<PackageInfo> read_package_conf(const std::string& folder, ParseError* err) {
  Settings conf(folder + "/package.conf");
  // The settings reader takes a missing file for an empty one; a package without its file is not one.
  std::error_code ec;
  // With the error_code overload a failed lookup returns false instead of throwing, so it is
  // reported here too.
  if (!std::filesystem::exists(conf.path(), ec)) {
    if (err) *err = ParseError{conf.path(), 0, "the file is missing"};
    return std::nullopt;
  }
  if (auto e = conf.load()) {
    if (err) *err = *e;
    return std::nullopt;
  }
  PackageInfo info;
  info.path = folder;
  auto name = conf.get("name");
  if (!name || !valid_package_name(*name)) {
    if (err) *err = ParseError{conf.path(), 0, "missing or invalid \"name\""};
    return std::nullopt;
  }
  info.name = *name;
  info.depends = split_list(conf.get_or("depends", ""));
  info.optional_depends = split_list(conf.get_or("optional_depends", ""));
  info.description = conf.get_or("description", "");
  // Pointers let one loop check both lists in place; an optional dependency with a bad name is
  // refused even if it would never be enabled.
  for (auto* list : {&info.depends, &info.optional_depends})
    for (auto& d : *list)
      if (!valid_package_name(d)) {
        if (err) *err = ParseError{conf.path(), 0, "invalid dependency name \"" + d + "\""};
        return std::nullopt;
      }
  return info;
}

// Works on indices into `enabled`: needs[i] holds the positions that must be placed before package
// i. The order is filled only after every dependency was resolved, so a missing one returns an
// empty order.
LoadPlan plan_load(const std::vector<PackageInfo>& enabled) {
  LoadPlan plan;
  std::map<std::string, size_t> at;
  for (size_t i = 0; i < enabled.size(); ++i) at[enabled[i].name] = i;
  // Sets, so a name listed twice or in both dependency lists counts once.
  std::vector<std::set<size_t>> needs(enabled.size());
  for (size_t i = 0; i < enabled.size(); ++i) {
    for (auto& d : enabled[i].depends) {
      auto it = at.find(d);
      if (it == at.end()) {
        plan.error = "package \"" + enabled[i].name + "\" depends on \"" + d + "\", which is not enabled or not found";
        return plan;
      }
      needs[i].insert(it->second);
    }
    for (auto& d : enabled[i].optional_depends) {
      auto it = at.find(d);
      if (it != at.end()) needs[i].insert(it->second);
    }
  }
  std::vector<bool> done(enabled.size(), false);
  // Each pass places one package, searching again from the front, so the earliest ready one wins.
  // For armor (needs model), base, model (optionally base) the picks are 1, 2, 0: base, model,
  // armor.
  for (size_t placed = 0; placed < enabled.size(); ++placed) {
    size_t pick = enabled.size();
    for (size_t i = 0; i < enabled.size() && pick == enabled.size(); ++i) {
      if (done[i]) continue;
      bool ready = std::all_of(needs[i].begin(), needs[i].end(), [&](size_t n) { return done[n]; });
      if (ready) pick = i;
    }
    // Nothing left is ready, as also happens when a package depends on itself. The names listed
    // include packages that merely wait on the cycle.
    if (pick == enabled.size()) {
      std::string names;
      for (size_t i = 0; i < enabled.size(); ++i)
        if (!done[i]) names += (names.empty() ? "" : ", ") + enabled[i].name;
      plan.error = "circular dependency among packages: " + names;
      // Drops what was already placed, so a caller cannot load half a plan.
      plan.order.clear();
      return plan;
    }
    done[pick] = true;
    plan.order.push_back(enabled[pick]);
  }
  return plan;
}

}  // namespace engine
