/*
 * Keeps each field as text and converts on access: numbers are formatted on the way in and parsed
 * on the way out. Setting an empty value erases the key, so an empty string from get_string()
 * means the field is absent.
 */
#include "engine/map/nodemeta.h"

#include "engine/core/numtext.h"

namespace engine {

std::string NodeMeta::get_string(std::string_view key) const {
  auto it = fields_.find(key);
  return it == fields_.end() ? std::string() : it->second;
}

void NodeMeta::set_string(std::string_view key, std::string_view value) {
  if (value.empty()) {
    auto it = fields_.find(key);
    if (it != fields_.end()) fields_.erase(it);
    return;
  }
  auto it = fields_.find(key);
  if (it != fields_.end()) it->second = std::string(value);
  else fields_.emplace(std::string(key), std::string(value));
}

int NodeMeta::get_int(std::string_view key) const {
  auto v = parse_number(get_string(key));
  if (!v) return 0;
  // The range test comes before the cast because converting a too large double to int is
  // undefined. 3000000000 gives 0, not a clamped value, while 2.9 is cut to 2.
  if (*v > 2147483647.0 || *v < -2147483648.0) return 0;
  return (int)*v;
}

double NodeMeta::get_float(std::string_view key) const {
  auto v = parse_number(get_string(key));
  return v ? *v : 0.0;
}

void NodeMeta::set_float(std::string_view key, double v) { set_string(key, fmt_num(v)); }

}  // namespace engine
