#include <cstdio>
#include <iostream>
#include <unistd.h>

#include <streambuf>
#include <string>

#include "app/cli.h"
#include "app/commands.h"
#include "app/console.h"

namespace app {

namespace {
// Writes to a file descriptor, flushed with the stream.
class FdBuf : public std::streambuf {
 public:
  explicit FdBuf(int fd) : fd_(fd) {}
  ~FdBuf() override { sync(); close(fd_); }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) pending_.push_back((char)c);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, (size_t)n);
    return n;
  }
  int sync() override {
    size_t done = 0;
    while (done < pending_.size()) {
      ssize_t w = write(fd_, pending_.data() + done, pending_.size() - done);
      if (w <= 0) return -1;
      done += (size_t)w;
    }
    pending_.clear();
    return 0;
  }

 private:
  int fd_;
  std::string pending_;
};
}  // namespace

int cmd_console(int argc, char** argv) {
  Args args;
  if (auto e = parse_args(argc, argv, 2, kGenerateOptions, {}, args)) return usage_error(*e);
  if (!args.positional.empty()) return usage_error("console takes no arguments, got \"" + args.positional[0] + "\"");
  // Answers own standard output; anything else printed there (package debug lines) goes to
  // standard error with the log, so that every line a driver reads is an answer.
  std::fflush(stdout);
  std::cout.flush();
  int answers = dup(STDOUT_FILENO);
  if (answers < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::fprintf(stderr, "quarnish: cannot set up standard output\n");
    return 1;
  }
  FdBuf buf(answers);
  std::ostream out(&buf);
  int code = 0;
  auto s = open_session_or_report(args, &code);
  if (!s) return code;
  return run_console(*s->api, std::cin, out);
}

}  // namespace app
