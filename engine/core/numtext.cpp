/*
 * Converts numbers and positions to text and back. The parsers trim, check the length, copy and
 * let the C library convert, then accept the result only if the whole text was used. Positions are
 * split into three parts first, and each part goes through the matching number parser.
 */
#include "engine/core/numtext.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace engine {

std::string fmt_num(double v) {
  if (v == 0) return "0";  // also turns -0 into "0"
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  // 14 significant digits hide rounding noise; from 1e14 upward the result has an exponent, as in
  // "1e+14".
  std::snprintf(buf, sizeof buf, "%.14g", v);
  return buf;
}

namespace {
// Appended piece by piece: `"(" + std::string` makes GCC 12 warn of an overlapping copy that
// cannot happen.
std::string coords(const std::string& x, const std::string& y, const std::string& z) {
  std::string s = "(";
  s.append(x).append(",").append(y).append(",").append(z).append(")");
  return s;
}
}  // namespace

std::string pos_to_string(Pos p) { return coords(std::to_string(p.x), std::to_string(p.y), std::to_string(p.z)); }

std::string pos_to_string(Vec3 p) { return coords(fmt_num(p.x), fmt_num(p.y), fmt_num(p.z)); }

std::string_view trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

std::optional<double> parse_number(std::string_view s) {
  s = trim(s);
  if (s.empty() || s.size() > 64) return std::nullopt;
  // strtod needs a terminated string, which a view does not promise.
  std::string t(s);
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  double v = std::strtod(t.c_str(), &end);
  // strtod also reads "inf" and "nan", so these are refused here.
  if (end != t.c_str() + t.size() || errno == ERANGE || std::isnan(v) || std::isinf(v)) return std::nullopt;
  return v;
}

std::optional<long long> parse_int(std::string_view s) {
  s = trim(s);
  if (s.empty() || s.size() > 24) return std::nullopt;
  std::string t(s);
  char* end = nullptr;
  errno = 0;
  // Base 10 is fixed: "010" is 10, and "0x10" stops at the x and is refused.
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (end != t.c_str() + t.size() || errno == ERANGE) return std::nullopt;
  return v;
}

static std::optional<std::vector<std::string_view>> split3(std::string_view s) {
  s = trim(s);
  // Parentheses are removed only as a pair. In "(1,2,3" the first part stays "(1", which the
  // number parsers refuse.
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs one step past the end so that the last part is closed too. "1,2," gives three parts, the
  // last one empty, and the number parsers refuse it. The parts are views into the caller's text.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ',') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() != 3) return std::nullopt;
  return parts;
}

std::optional<Pos> parse_pos(std::string_view s) {
  auto parts = split3(s);
  if (!parts) return std::nullopt;
  Pos p;
  int* out[3] = {&p.x, &p.y, &p.z};
  for (int i = 0; i < 3; ++i) {
    auto v = parse_int((*parts)[i]);
    // Checked while still a long long, so the narrowing below cannot overflow a 32-bit int, whose
    // maximum is 2147483647.
    if (!v || *v < -2000000000LL || *v > 2000000000LL) return std::nullopt;
    *out[i] = (int)*v;
  }
  return p;
}

std::optional<Vec3> parse_vec(std::string_view s) {
  auto parts = split3(s);
  if (!parts) return std::nullopt;
  Vec3 p;
  double* out[3] = {&p.x, &p.y, &p.z};
  for (int i = 0; i < 3; ++i) {
    auto v = parse_number((*parts)[i]);
    if (!v) return std::nullopt;
    *out[i] = *v;
  }
  return p;
}

}  // namespace engine
