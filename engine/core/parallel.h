#pragma once
// Runs f(0..n-1) on up to `threads` threads (the caller's among them), handing out the indices
// one at a time so that uneven items balance. f must not depend on the order. The first
// exception thrown by f is rethrown on the caller once every thread is done.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

template <class F>
void parallel_for(size_t n, int threads, F&& f) {
  const size_t extra = std::min<size_t>(n, (size_t)std::max(threads, 1)) - (n ? 1 : 0);
  if (extra == 0) {
    for (size_t i = 0; i < n; ++i) f(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::exception_ptr error;
  std::mutex error_mutex;
  auto work = [&] {
    try {
      for (size_t i; (i = next.fetch_add(1)) < n;) f(i);
    } catch (...) {
      std::lock_guard lock(error_mutex);
      if (!error) error = std::current_exception();
      next = n;  // the others stop taking work
    }
  };
  {
    std::vector<std::jthread> pool;
    pool.reserve(extra);
    for (size_t t = 0; t < extra; ++t) pool.emplace_back(work);
    work();
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace engine
