/*
 * Writes log lines to standard error and hands them to the attached sinks, while a status line
 * stays at the foot of the terminal. Both write() and print() lock the log's mutex, put out the
 * text through write_lines_locked() and then call the sinks with the lock still held, which works
 * because the mutex is recursive. Quiet mode and the shown level limit only the output, so sinks
 * such as LogCapture still get the line. The free functions go through the single instance that
 * log() builds on first use.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

std::string_view log_level_name(LogLevel l) {
  switch (l) {
    case LogLevel::error: return "ERROR";
    case LogLevel::warning: return "WARNING";
    case LogLevel::action: return "ACTION";
    case LogLevel::info: return "INFO";
    case LogLevel::verbose: return "VERBOSE";
  }
  return "?";
}

void Log::write(LogLevel level, std::string_view line) {
  std::lock_guard lock(mutex_);
  std::string s(line);
  // A lower number is more severe: with action (2) shown, warning (1) passes and info (3) does
  // not.
  if (!quiet_ && (int)level <= (int)shown_) {
    std::string text = "[";
    text.append(log_level_name(level)).append("]: ").append(s).push_back('\n');
    write_lines_locked(stderr, text);
  }
  // Copy: a sink may remove itself while running.
  auto sinks = sinks_;
  for (auto& [id, sink] : sinks) sink(level, s);
}

namespace {
constexpr std::string_view kClearLine = "\r\033[K";
}  // namespace

// The caller holds mutex_. `text` must end in a newline, or the redrawn status line would be glued
// to its last line. `f` is flushed before the redraw because it may be a buffered stream other
// than standard error.
void Log::write_lines_locked(std::FILE* f, std::string_view text) {
  if (!status_.empty()) {
    std::fwrite(kClearLine.data(), 1, kClearLine.size(), stderr);
    std::fflush(stderr);
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
  if (!status_.empty()) {
    std::fwrite(status_.data(), 1, status_.size(), stderr);
    std::fflush(stderr);
  }
}

void Log::write_lines(std::FILE* f, std::string_view text) {
  std::lock_guard lock(mutex_);
  write_lines_locked(f, text);
}

void Log::set_status_line(std::string_view text) {
  std::lock_guard lock(mutex_);
  // With nothing standing and nothing to show, not even the clearing escape sequence reaches
  // standard error.
  if (status_.empty() && text.empty()) return;
  std::string out(kClearLine);
  out += text;
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
  status_ = text;
}

int Log::add_sink(Sink s) {
  std::lock_guard lock(mutex_);
  int id = next_id_++;
  sinks_.emplace_back(id, std::move(s));
  return id;
}

void Log::remove_sink(int id) {
  std::lock_guard lock(mutex_);
  sinks_.erase(std::remove_if(sinks_.begin(), sinks_.end(), [&](auto& p) { return p.first == id; }), sinks_.end());
}

namespace {
std::FILE* package_out = nullptr;  // null: standard output
}  // namespace

std::FILE* package_output() { return package_out ? package_out : stdout; }
void set_package_output(std::FILE* f) { package_out = f; }
void Log::print(std::string_view line) {
  std::lock_guard lock(mutex_);
  std::string s(line);
  if (!quiet_) write_lines_locked(package_output(), s + "\n");
  auto sinks = sinks_;
  for (auto& [id, sink] : sinks) sink(LogLevel::info, s);
}

void print_line(std::string_view line) { log().print(line); }
void write_lines(std::FILE* f, std::string_view text) { log().write_lines(f, text); }

std::string dump_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

Log& log() {
  static Log instance;
  return instance;
}

LogCapture::LogCapture(LogLevel min) : min_(min) {
  // The sink holds `this`, so the object must stay at one address until the destructor has removed
  // the sink.
  id_ = log().add_sink([this](LogLevel l, const std::string& s) {
    if ((int)l <= (int)min_) lines_.emplace_back(l, s);
  });
}

LogCapture::~LogCapture() { log().remove_sink(id_); }

std::vector<std::string> LogCapture::at(LogLevel level) const {
  std::vector<std::string> out;
  for (auto& [l, s] : lines_)
    if (l == level) out.push_back(s);
  return out;
}

bool LogCapture::contains(std::string_view text) const {
  for (auto& [l, s] : lines_)
    if (s.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace engine
