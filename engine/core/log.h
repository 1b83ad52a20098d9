#pragma once
// The engine log. Lines at or above the shown level go to standard error; every line also
// reaches the attached sinks (the console's "log" command, tests).
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { error = 0, warning = 1, action = 2, info = 3, verbose = 4 };

std::string_view log_level_name(LogLevel l);

class Log {
 public:
  using Sink = std::function<void(LogLevel, const std::string&)>;

  void write(LogLevel level, std::string_view line);
  void error(std::string_view s) { write(LogLevel::error, s); }
  void warning(std::string_view s) { write(LogLevel::warning, s); }
  void action(std::string_view s) { write(LogLevel::action, s); }
  void info(std::string_view s) { write(LogLevel::info, s); }
  void verbose(std::string_view s) { write(LogLevel::verbose, s); }

  void set_shown_level(LogLevel l) { shown_ = l; }
  LogLevel shown_level() const { return shown_; }
  void set_quiet(bool q) { quiet_ = q; }  // nothing to standard error (tests)
  bool quiet() const { return quiet_; }
  // A plain line without level (what packages print); sinks see it at info level.
  void print(std::string_view line);
  int add_sink(Sink s);
  void remove_sink(int id);

  // A line that stands at the foot of standard error (a progress line on a terminal); empty for
  // none. Every line written through the log, print() or write_lines() clears it first and draws
  // it again after, so the two never run together.
  void set_status_line(std::string_view text);
  // Writes whole lines to `f` as one piece, around the status line.
  void write_lines(std::FILE* f, std::string_view text);

 private:
  void write_lines_locked(std::FILE* f, std::string_view text);

  LogLevel shown_ = LogLevel::action;
  bool quiet_ = false;
  int next_id_ = 1;
  std::vector<std::pair<int, Sink>> sinks_;
  std::string status_;          // the status line standing on standard error, or empty
  std::recursive_mutex mutex_;  // whole lines from worker threads; a sink may log
};

// The process's log; all engine and package code writes here.
Log& log();

// Where packages print their own lines (progress, statistics): standard output unless the
// program chose otherwise. The command line sends them to standard error, beside the log, so
// that what a command prints on standard output stays its own.
std::FILE* package_output();
void set_package_output(std::FILE* f);
// What a package prints as plain output (no level, no tag): to package_output(), and to the
// log's sinks (Log::print).
void print_line(std::string_view line);
// Whole lines a package writes to `f` itself (standard error, package_output()), kept apart from
// a progress line (Log::write_lines).
void write_lines(std::FILE* f, std::string_view text);
// A text as the engine's value dump writes it: in double quotes, with '"' and '\\' escaped.
std::string dump_text(std::string_view text);

// Collects the lines of a scope (tests, the console).
class LogCapture {
 public:
  explicit LogCapture(LogLevel min = LogLevel::verbose);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<std::pair<LogLevel, std::string>>& lines() const { return lines_; }
  std::vector<std::string> at(LogLevel level) const;
  bool contains(std::string_view text) const;
  void clear() { lines_.clear(); }

 private:
  int id_;
  LogLevel min_;
  std::vector<std::pair<LogLevel, std::string>> lines_;
};

}  // namespace engine
