// The armor's settings and their configuration files (typed assignments, never run).
#include <algorithm>
#include <cmath>

#include "engine/core/assign.h"
#include "engine/core/log.h"
#include "mods/tarvick/armor.h"

namespace tarvick {

using engine::Assignment;

namespace {

// A hostile file must not queue an endless number of evaluations after each join.
constexpr int kMaxInitTimes = 100;

}  // namespace

// The order here is the order in which load registers the recipes, and apply_armor_conf edits the
// list without sorting it, so a new entry belongs where its recipes should come.
std::vector<std::pair<std::string, std::string>> default_materials() {
  return {{"wood", "group:wood"},           {"cactus", "default:cactus"},   {"steel", "default:steel_ingot"},
          {"bronze", "default:bronze_ingot"}, {"diamond", "default:diamond"}, {"gold", "default:gold_ingot"},
          {"mithril", "dravenholt:mithril_ingot"}};
}

std::vector<std::string> apply_armor_conf(ArmorSettings& s, std::string_view text, const std::string& file) {
  return apply_armor_conf(s, engine::parse_assignments(text, file), file);
}

// Changes s in place, one assignment after another, so the last accepted value for a name wins and
// a skipped one leaves what was there before. That lets the package's file and then the world's be
// applied to the same settings. In the result the parser's warnings come first, then those found
// here.
std::vector<std::string> apply_armor_conf(ArmorSettings& s, const engine::AssignmentFile& parsed,
                                          const std::string& file) {
  std::vector<std::string> warnings;
  for (const engine::ParseError& e : parsed.warnings) warnings.push_back(e.text());
  // The name is cut to 60 characters so that one long line cannot fill the log.
  auto skip = [&](const Assignment& a, const std::string& why) {
    warnings.push_back(file + ":" + std::to_string(a.line) + ": " + a.name.substr(0, 60) + ": " + why + "; skipped");
  };
  struct Number {
    const char* name;
    double ArmorSettings::*field;
    bool positive_or_zero;
  };
  static const Number numbers[] = {{"ARMOR_INIT_DELAY", &ArmorSettings::ARMOR_INIT_DELAY, true},
                                   {"ARMOR_BONES_DELAY", &ArmorSettings::ARMOR_BONES_DELAY, true},
                                   {"ARMOR_UPDATE_TIME", &ArmorSettings::ARMOR_UPDATE_TIME, true},
                                   {"ARMOR_LEVEL_MULTIPLIER", &ArmorSettings::ARMOR_LEVEL_MULTIPLIER, false},
                                   {"ARMOR_HEAL_MULTIPLIER", &ArmorSettings::ARMOR_HEAL_MULTIPLIER, false}};
  for (const Assignment& a : parsed.assignments) {
    if (a.table == "ARMOR_MATERIALS") {
      auto& m = s.ARMOR_MATERIALS;
      auto it = std::find_if(m.begin(), m.end(), [&](const auto& e) { return e.first == a.key; });
      if (a.type == Assignment::Type::nil) {
        if (it != m.end()) m.erase(it);
      } else if (a.type == Assignment::Type::text) {
        // An existing key keeps its place and a new one goes to the end: setting gold again leaves
        // it before mithril.
        if (it != m.end()) it->second = a.text;
        else m.emplace_back(a.key, a.text);
      } else {
        skip(a, "a material takes a \"text\" or nil");
      }
      continue;
    }
    if (!a.table.empty()) {
      skip(a, "not an armor setting");
      continue;
    }
    if (a.name == "ARMOR_DROP" || a.name == "ARMOR_DESTROY") {
      if (a.type != Assignment::Type::boolean) {
        skip(a, "wants true or false");
        continue;
      }
      (a.name == "ARMOR_DROP" ? s.ARMOR_DROP : s.ARMOR_DESTROY) = a.boolean;
      continue;
    }
    if (a.name == "ARMOR_INIT_TIMES") {
      if (a.type != Assignment::Type::number || !std::isfinite(a.number) || a.number < 0) {
        skip(a, "wants a number of at least 0");
        continue;
      }
      // The minimum is taken while the value is still a double, because casting one beyond the
      // range of int is undefined: 2.7 gives 2, and 1e12 gives 100.
      s.ARMOR_INIT_TIMES = (int)std::min<double>(std::floor(a.number), kMaxInitTimes);
      if (a.number > kMaxInitTimes)
        warnings.push_back(file + ":" + std::to_string(a.line) + ": ARMOR_INIT_TIMES: at most " +
                           std::to_string(kMaxInitTimes) + " evaluations; " + std::to_string(kMaxInitTimes) + " used");
      continue;
    }
    const Number* n = nullptr;
    for (const Number& c : numbers)
      if (a.name == c.name) n = &c;
    if (!n) {
      skip(a, "not an armor setting");
      continue;
    }
    // NaN and infinity are refused for every name in the table; a negative number passes only for
    // the two multipliers.
    if (a.type != Assignment::Type::number || !std::isfinite(a.number) || (n->positive_or_zero && a.number < 0)) {
      skip(a, n->positive_or_zero ? "wants a number of at least 0" : "wants a number");
      continue;
    }
    s.*(n->field) = a.number;
  }
  for (const std::string& w : warnings) engine::log().warning(w);
  return warnings;
}

std::optional<std::string> material_of(std::string_view item_name) {
  auto colon = item_name.find(':');
  std::string_view name = colon == std::string_view::npos ? item_name : item_name.substr(colon + 1);
  // Walks back from the end, and testing before the decrement keeps the unsigned index from
  // wrapping. In "a_b_" the final underscore has nothing after it, so the one at index 1 is taken
  // and gives "b_"; in "_a" index 0 has nothing before it, so there is no material.
  for (size_t i = name.size(); i-- > 0;)
    if (name[i] == '_' && i > 0 && i + 1 < name.size()) return std::string(name.substr(i + 1));
  return std::nullopt;
}

}  // namespace tarvick
