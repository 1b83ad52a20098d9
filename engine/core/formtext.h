#pragma once
// Text put into a form from outside (metadata values, names) is escaped, so that it can only
// ever be the value it stands for and never end or start a form element.
#include <string>
#include <string_view>

namespace engine {

inline std::string form_escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\\' || c == '[' || c == ']' || c == ';' || c == ',' || c == '$') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace engine
