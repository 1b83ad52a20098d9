#pragma once
// The engine's settings-file format: one "key = value" per line, '#' starts a comment line.
// Read strictly (a bad line is reported with file and line) and written back in the order
// read, with comments and keys nobody asked for kept.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct ParseError {
  std::string file;
  int line = 0;  // 0 when the error is about the whole file
  std::string message;
  std::string text() const;  // "file:line: message"
};

// Files of outside input are small: anything larger is refused rather than read into memory.
constexpr size_t kMaxInputFile = 1 << 20;

// Reads a whole file of outside input: the one opener for every file a package or a world reads.
// A missing file gives nothing with `missing` set; one that exists but cannot be read (no
// permission, a folder, a pipe or a device in its place, larger than `max_bytes`) gives nothing
// with `error` naming the file and saying why.
std::optional<std::string> read_small_file(const std::string& path, bool* missing, std::string* error,
                                           size_t max_bytes = kMaxInputFile);

class Settings {
 public:
  Settings() = default;
  explicit Settings(std::string path) : path_(std::move(path)) {}

  // Reads `path` (set by the constructor). A missing file is an empty store and no error; a file
  // that exists but cannot be read is an error (read_small_file), and the store is left as it was.
  std::optional<ParseError> load();
  // Parses text as if it were the content of `name`.
  std::optional<ParseError> parse(std::string_view text, const std::string& name);
  // Writes every key back (atomically: a temporary file renamed over the old one).
  bool save() const;
  bool save_as(const std::string& path) const;
  std::string serialize() const;

  bool has(std::string_view key) const;
  std::optional<std::string> get(std::string_view key) const;
  std::string get_or(std::string_view key, std::string_view fallback) const;
  // true for "true", "1", "yes", "on"; false for "false", "0", "no", "off"; nothing otherwise.
  std::optional<bool> get_bool(std::string_view key) const;
  bool get_bool_or(std::string_view key, bool fallback) const;
  std::optional<double> get_number(std::string_view key) const;
  void set(std::string_view key, std::string_view value);
  void set_bool(std::string_view key, bool v) { set(key, v ? "true" : "false"); }
  bool remove(std::string_view key);
  std::vector<std::string> keys() const;
  // The line of the file the key was read from (the later one for a repeated key); 0 when the
  // key was not read from a file.
  int line_of(std::string_view key) const;
  const std::string& path() const { return path_; }
  void set_path(std::string p) { path_ = std::move(p); }

  static std::optional<bool> parse_bool(std::string_view v);
  // Keys are letters, digits, '_', '.', '-', ':' (so that a key can never break a line).
  static bool valid_key(std::string_view key);

  // The keys held that no has() or get*() asked for, in file order: settings nothing uses (a
  // misspelt name, a package that is not enabled).
  std::vector<std::string> unread_keys() const;

 private:
  void note_read(std::string_view key) const;

  // Keys asked for; readers may run on several threads.
  struct ReadKeys {
    mutable std::mutex mutex;
    std::set<std::string, std::less<>> keys;
    ReadKeys() = default;
    ReadKeys(const ReadKeys& o) : keys(o.copy()) {}
    ReadKeys& operator=(const ReadKeys& o) {
      if (this != &o) {
        auto k = o.copy();
        std::lock_guard lock(mutex);
        keys = std::move(k);
      }
      return *this;
    }
    std::set<std::string, std::less<>> copy() const {
      std::lock_guard lock(mutex);
      return keys;
    }
  };

  struct Line {
    std::string key;   // empty for a comment or blank line
    std::string text;  // value, or the raw comment line
    int line = 0;      // where it was read; 0 when set in memory
  };
  std::string path_;
  std::vector<Line> lines_;
  std::map<std::string, size_t, std::less<>> index_;
  mutable ReadKeys read_;
};

}  // namespace engine
