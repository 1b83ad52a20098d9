/*
 * Reads, keeps and writes back a settings file. load() fetches the text through read_small_file()
 * and passes it to parse(), which fills lines_ (each line in file order, comments included) and
 * index_ (key to position in lines_). Lookups go through index_, and serialize() walks lines_, so
 * the two must change together. Successful has() and get() calls also note the key, and
 * unread_keys() later reports the ones left over.
 */
#include "engine/core/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/numtext.h"

namespace engine {

std::string ParseError::text() const {
  if (line > 0) return file + ":" + std::to_string(line) + ": " + message;
  return file + ": " + message;
}

// Blanks, '=' and '#' are refused as well as line breaks: parse() splits at the first '=' and
// takes a line starting with '#' as a comment, so such a key would not read back as itself.
bool Settings::valid_key(std::string_view key) {
  if (key.empty() || key.size() > 200) return false;
  for (char c : key) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '.' || c == '-' || c == ':' || c == '/';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> read_small_file(const std::string& path, bool* missing, std::string* error,
                                           size_t max_bytes) {
  *missing = false;
  // The default limit of 1 << 20 reads as "1 MiB", while a limit of 1000 reads as "1000 bytes".
  const std::string too_large = path + ": cannot be read: larger than " +
                                (max_bytes % (1 << 20) == 0 ? std::to_string(max_bytes >> 20) + " MiB"
                                                            : std::to_string(max_bytes) + " bytes");
  struct stat st {};
  // lstat looks at the name itself, so only a name that is not there counts as missing. A link
  // whose target is gone passes here and fails at stat below, which makes it an error instead of
  // an empty store.
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      *missing = true;
      return std::nullopt;
    }
    *error = path + ": cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  // A link is followed, but must lead to a regular file: /dev/zero is never read.
  if (stat(path.c_str(), &st) != 0) {
    *error = path + ": cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = path + ": cannot be read: " + (S_ISDIR(st.st_mode) ? "not a regular file (a folder)" : "not a regular file");
    return std::nullopt;
  }
  if ((uint64_t)st.st_size > max_bytes) {
    *error = too_large;
    return std::nullopt;
  }
  // Without O_NONBLOCK, opening a pipe that has no writer would hang here before fstat could
  // reject it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = path + ": cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  // What was opened is what was looked at, even if the name was swapped for a pipe meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = path + ": cannot be read: not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = path + ": cannot be read: " + std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, (size_t)n);
    // The size is checked again after each piece, so at most one buffer beyond the limit is ever
    // held.
    if (out.size() > max_bytes) {  // it grew while being read
      *error = too_large;
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return out;
}

std::optional<ParseError> Settings::load() {
  bool missing = false;
  std::string err;
  auto text = read_small_file(path_, &missing, &err);
  if (missing) return std::nullopt;
  // The error text starts with the path and ": ", which ParseError::text() adds again. For the
  // path "a.conf" the first 8 characters are cut, leaving "cannot be read: ...". The min keeps
  // substr from throwing on a shorter text.
  if (!text) return ParseError{path_, 0, err.substr(std::min(err.size(), path_.size() + 2))};
  return parse(*text, path_);
}

std::optional<ParseError> Settings::parse(std::string_view text, const std::string& name) {
  // Everything is gathered in locals and moved into the members only at the end, so a bad line
  // leaves the store as it was.
  std::vector<Line> lines;
  std::map<std::string, size_t, std::less<>> index;
  int lineno = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view raw = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineno;
    std::string_view line = raw;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view t = trim(line);
    if (t.empty() || t[0] == '#') {
      // "a = 1\n" has size 6, and after its first line pos is 6 too, so the loop runs once more on
      // an empty rest and stops here. An empty text stops here at once and gives an empty store.
      if (nl == text.size() && t.empty()) break;  // no phantom blank line at the end
      // Kept byte for byte (a CRLF line ending too), so rewriting the file never changes it.
      lines.push_back({"", std::string(raw)});
      continue;
    }
    raw = line;
    if (raw.find('\0') != std::string_view::npos)
      return ParseError{name, lineno, "contains a NUL character"};
    // Only the first '=' separates: "a = b=c" gives the key "a" and the value "b=c". The value may
    // be empty.
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
      return ParseError{name, lineno, "expected \"key = value\", got \"" + std::string(t.substr(0, 80)) + "\""};
    std::string key(trim(t.substr(0, eq)));
    std::string value(trim(t.substr(eq + 1)));
    if (!valid_key(key)) return ParseError{name, lineno, "invalid key \"" + key.substr(0, 80) + "\""};
    auto it = index.find(key);
    if (it != index.end()) {
      // A repeated key keeps its first place but takes the later value and line number: "a = 1",
      // "b = 2", "a = 3" is written back as "a = 3", "b = 2", and line_of("a") is 3.
      lines[it->second].text = value;  // the later line holds
      lines[it->second].line = lineno;
    } else {
      index.emplace(key, lines.size());
      lines.push_back({key, value, lineno});
    }
    if (nl == text.size()) break;
  }
  lines_ = std::move(lines);
  index_ = std::move(index);
  return std::nullopt;
}

std::string Settings::serialize() const {
  std::string out;
  for (const auto& l : lines_) {
    if (l.key.empty()) out += l.text;
    else out += l.key + " = " + l.text;
    out += '\n';
  }
  return out;
}

bool Settings::save() const { return save_as(path_); }

bool Settings::save_as(const std::string& path) const {
  if (path.empty()) return false;
  // The temporary file lies beside the target, so the rename stays within one file system and
  // replaces the old file in one step. The inner block closes the stream before that. When writing
  // fails, the function returns before the rename and the old file remains.
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << serialize();
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Const because lookups are const; read_ is mutable and has its own mutex, which guards only the
// noted keys, not lines_ or index_. Looking first avoids building a string for a key already
// noted.
void Settings::note_read(std::string_view key) const {
  std::lock_guard lock(read_.mutex);
  if (read_.keys.find(key) == read_.keys.end()) read_.keys.emplace(key);
}

std::vector<std::string> Settings::unread_keys() const {
  auto read = read_.copy();
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (!l.key.empty() && !read.count(l.key)) out.push_back(l.key);
  return out;
}

bool Settings::has(std::string_view key) const {
  // A key that is not held is not noted, here or in get().
  if (index_.find(key) == index_.end()) return false;
  note_read(key);
  return true;
}

std::optional<std::string> Settings::get(std::string_view key) const {
  auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  note_read(key);
  return lines_[it->second].text;
}

std::string Settings::get_or(std::string_view key, std::string_view fallback) const {
  auto v = get(key);
  return v ? *v : std::string(fallback);
}

std::optional<bool> Settings::parse_bool(std::string_view v) {
  v = trim(v);
  if (v == "true" || v == "1" || v == "yes" || v == "on") return true;
  if (v == "false" || v == "0" || v == "no" || v == "off") return false;
  return std::nullopt;
}

std::optional<bool> Settings::get_bool(std::string_view key) const {
  auto v = get(key);
  if (!v) return std::nullopt;
  return parse_bool(*v);
}

// The fallback also covers a value that is no boolean: "maybe" gives it just as a missing key
// does, and so does "TRUE", since parse_bool is case-sensitive.
bool Settings::get_bool_or(std::string_view key, bool fallback) const {
  auto v = get_bool(key);
  return v ? *v : fallback;
}

std::optional<double> Settings::get_number(std::string_view key) const {
  auto v = get(key);
  if (!v) return std::nullopt;
  return parse_number(*v);
}

void Settings::set(std::string_view key, std::string_view value) {
  // Values are single lines: a newline would split one setting into two on the next read.
  std::string v(value);
  for (char& c : v)
    if (c == '\n' || c == '\r') c = ' ';
  auto it = index_.find(key);
  if (it != index_.end()) {
    lines_[it->second].text = v;
    return;
  }
  index_.emplace(std::string(key), lines_.size());
  lines_.push_back({std::string(key), v});
}

bool Settings::remove(std::string_view key) {
  auto it = index_.find(key);
  if (it == index_.end()) return false;
  size_t at = it->second;
  lines_.erase(lines_.begin() + (long)at);
  index_.erase(it);
  // Erasing moves all later lines up by one. With keys at 0, 2 and 3, removing the one at 2 must
  // turn 3 into 2, or that key would point past its line.
  for (auto& [k, i] : index_)
    if (i > at) --i;
  return true;
}

std::vector<std::string> Settings::keys() const {
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (!l.key.empty()) out.push_back(l.key);
  return out;
}

// Gives 0 for an unknown key too, and does not count as reading the key.
int Settings::line_of(std::string_view key) const {
  auto it = index_.find(key);
  return it == index_.end() ? 0 : lines_[it->second].line;
}

}  // namespace engine
