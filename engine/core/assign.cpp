/*
 * Turns text made of "name = value" lines into a list of typed assignments and a list of warnings.
 * Each line is handled on its own: trimmed, split at the first equals sign, its name checked, then
 * its value read as quoted text, boolean, nil or number. A line that fails a step adds a warning
 * with its line number and is dropped, and the rest of the text is still read.
 */
#include "engine/core/assign.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "engine/core/settings.h"

namespace engine {

namespace {


std::string_view trim_view(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool identifier(std::string_view s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// A quoted text with the escapes \" \\ \n \t; `rest` receives what follows the closing quote.
std::optional<std::string> quoted(std::string_view v, std::string_view* rest) {
  // v must not be empty. The other kind of quote is plain text inside this one, and rest is set
  // only when the closing quote is found.
  const char q = v[0];
  std::string out;
  for (size_t i = 1; i < v.size(); ++i) {
    char c = v[i];
    if (c == q) {
      *rest = v.substr(i + 1);
      return out;
    }
    if (c == '\\') {
      if (++i >= v.size()) return std::nullopt;
      switch (v[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': case '"': case '\'': out += v[i]; break;
        default: return std::nullopt;
      }
      continue;
    }
    out += c;
  }
  return std::nullopt;
}

// Strips a trailing "-- comment" from text outside quotes.
std::string_view strip_comment(std::string_view v) {
  // Fit for unquoted values alone: a quoted text may hold "--" itself, so the parser lets quoted()
  // find its end instead.
  size_t p = v.find("--");
  return p == std::string_view::npos ? v : v.substr(0, p);
}

}  // namespace

AssignmentFile parse_assignments(std::string_view text, const std::string& name) {
  AssignmentFile out;
  int line_no = 0;
  size_t pos = 0;
  // The bound is inclusive, and the last line sets pos to size + 1 to end the loop. Thus "a=1\n"
  // (4 characters) gives a second, blank line at pos 4, which is skipped.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++line_no;
    std::string_view line = trim_view(raw);
    if (line.empty() || line.starts_with("--") || line.starts_with("#")) continue;
    auto warn = [&](const std::string& msg) { out.warnings.push_back({name, line_no, msg}); };
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      warn("not an assignment");
      continue;
    }
    Assignment a;
    a.line = line_no;
    a.name = std::string(trim_view(line.substr(0, eq)));
    // Splits at the first dot. In "a.b.c" the key becomes "b.c", which identifier() refuses for
    // its dot, so tables go one level deep.
    size_t dot = a.name.find('.');
    if (dot != std::string::npos) {
      a.table = a.name.substr(0, dot);
      a.key = a.name.substr(dot + 1);
      if (!identifier(a.table) || !identifier(a.key)) {
        warn("invalid name \"" + a.name + "\"");
        continue;
      }
    } else {
      a.key = a.name;
      if (!identifier(a.name)) {
        warn("invalid name \"" + a.name + "\"");
        continue;
      }
    }
    std::string_view v = trim_view(line.substr(eq + 1));
    if (!v.empty() && (v[0] == '"' || v[0] == '\'')) {
      std::string_view rest;
      auto t = quoted(v, &rest);
      rest = trim_view(rest);
      if (!t || !(rest.empty() || rest.starts_with("--"))) {
        warn("malformed text value");
        continue;
      }
      a.type = Assignment::Type::text;
      a.text = std::move(*t);
    } else {
      v = trim_view(strip_comment(v));
      if (v == "true" || v == "false") {
        a.type = Assignment::Type::boolean;
        a.boolean = v == "true";
      } else if (v == "nil") {
        a.type = Assignment::Type::nil;
      } else {
        double d = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
        // The whole value has to be used up: "12x" stops at the x and is refused. from_chars also
        // reads "inf" and "nan", which isfinite() turns away.
        if (v.empty() || ec != std::errc() || p != v.data() + v.size() || !std::isfinite(d)) {
          warn("value of \"" + a.name + "\" is not true, false, a number, a quoted text or nil");
          continue;
        }
        a.type = Assignment::Type::number;
        a.number = d;
      }
    }
    if (a.table.empty() && a.type == Assignment::Type::nil) {
      warn("nil is only for table entries");
      continue;
    }
    out.assignments.push_back(std::move(a));
  }
  return out;
}

// An empty optional means that no text could be read; bad lines come back as warnings inside the
// result, labelled with the path.
std::optional<AssignmentFile> read_assignments(const std::string& path, bool* missing, std::string* error) {
  auto text = read_small_file(path, missing, error);
  if (!text) return std::nullopt;
  return parse_assignments(*text, path);
}

}  // namespace engine
