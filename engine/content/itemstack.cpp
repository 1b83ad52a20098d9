/*
 * Turns item stacks to and from their text form and takes items or tool life off them. A stack
 * without a name or with no count is empty, and normalize() clears whatever else such a stack
 * holds, so parsing and taking end with it. Malformed text gives an empty stack instead of an
 * error.
 */
#include "engine/content/itemstack.h"

#include <vector>

#include "engine/core/numtext.h"

namespace engine {

ItemStack ItemStack::from_string(std::string_view s) {
  s = trim(s);
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) parts.push_back(s.substr(i, j - i));
    i = j;
  }
  if (parts.empty() || parts.size() > 3) return {};
  ItemStack st;
  st.name = std::string(parts[0]);
  if (!st.name.empty() && st.name[0] == ':') st.name.erase(0, 1);
  st.count = 1;
  if (parts.size() >= 2) {
    auto c = parse_int(parts[1]);
    if (!c || *c < 1 || *c > 65535) return {};
    st.count = (int)*c;
  }
  if (parts.size() == 3) {
    auto w = parse_int(parts[2]);
    if (!w || *w < 0 || *w > 65535) return {};
    st.wear = (int)*w;
  }
  st.normalize();
  return st;
}

std::string ItemStack::to_string() const {
  if (empty()) return "";
  std::string s = name;
  if (count != 1 || wear != 0) {
    s += ' ';
    s += std::to_string(count);
  }
  if (wear != 0) {
    s += ' ';
    s += std::to_string(wear);
  }
  return s;
}

ItemStack ItemStack::take(int n) {
  if (empty() || n <= 0) return {};
  if (n > count) n = count;
  ItemStack out = *this;
  out.count = n;
  count -= n;
  normalize();
  return out;
}

bool ItemStack::add_wear(int amount) {
  if (empty()) return false;
  long w = (long)wear + amount;
  if (w >= kWearMax) {
    // One item breaks, not the whole stack: of 3 items, 2 stay with wear 0 and the result is still
    // true.
    take(1);
    wear = 0;
    if (!empty()) return true;
    clear();
    return true;
  }
  wear = w < 0 ? 0 : (int)w;
  return false;
}

int wear_per_use(int uses) {
  if (uses <= 0) return 0;
  // Adding uses - 1 rounds up: 100 uses give 65634 / 100 = 656, so 99 uses reach 64944 and the
  // 100th passes 65535.
  return (kWearMax + uses - 1) / uses;
}

}  // namespace engine
