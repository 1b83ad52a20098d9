/*
 * Implements the seeded generator, the scripted test source and the choice of source behind
 * shared_random. A draw asks the calling thread's own source first, then the process-wide one,
 * which is made from the clock on first use. The process-wide slot has no lock, so replacing it
 * must not overlap with draws on other threads.
 */
#include "engine/core/random.h"

#include <chrono>
#include <cmath>

namespace engine {

namespace {
constexpr uint64_t kMul = 6364136223846793005ull;
constexpr uint64_t kInc = 1442695040888963407ull;
}  // namespace

PcgRandom::PcgRandom(uint64_t seed) : state_(0) {
  next_u32();
  state_ += seed;
  next_u32();
}

uint32_t PcgRandom::next_u32() {
  uint64_t old = state_;
  state_ = old * kMul + kInc;
  uint32_t xorshifted = (uint32_t)(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = (uint32_t)(old >> 59u);
  // Rotates right by the top five bits of the old state; the mask keeps the left shift at 0 when
  // rot is 0.
  return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

int64_t PcgRandom::next(int64_t a, int64_t b) {
  if (a >= b) return a;
  uint64_t range = (uint64_t)b - (uint64_t)a;  // b - a, may exceed 2^32
  if (range < 0xFFFFFFFFull) {
    uint32_t bound = (uint32_t)range + 1;
    // This is 2^32 mod bound. For next(3, 15) bound is 13 and threshold 9: draws below 9 are
    // repeated, which leaves a multiple of 13 equally likely values.
    uint32_t threshold = (uint32_t)(-bound) % bound;
    for (;;) {
      uint32_t r = next_u32();
      if (r >= threshold) return a + (int64_t)(r % bound);
    }
  }
  for (;;) {
    uint64_t r = ((uint64_t)next_u32() << 32) | next_u32();
    // With the full 64-bit range, range + 1 would wrap to 0 and the modulo below would divide by
    // zero.
    if (range == UINT64_MAX) return (int64_t)((uint64_t)a + r);
    uint64_t bound = range + 1;
    uint64_t threshold = (-bound) % bound;
    if (r >= threshold) return (int64_t)((uint64_t)a + r % bound);
  }
}

double PcgRandom::next_real() {
  // 53 random bits give every representable step of [0, 1).
  uint64_t r = ((uint64_t)next_u32() << 21) ^ (uint64_t)next_u32();
  return (double)(r & ((1ull << 53) - 1)) / 9007199254740992.0;
}

ScriptedRandom::ScriptedRandom(std::vector<double> values) : queue_(values.begin(), values.end()) {}

double ScriptedRandom::real() {
  ++draws_;
  if (queue_.empty()) {
    ++extra_;
    return fallback_.next_real();
  }
  double v = queue_.front();
  queue_.pop_front();
  return v;
}

int64_t ScriptedRandom::integer(int64_t a, int64_t b) {
  ++draws_;
  if (queue_.empty()) {
    ++extra_;
    return fallback_.next(a, b);
  }
  double v = queue_.front();
  queue_.pop_front();
  int64_t i = (int64_t)std::trunc(v);
  if (i < a) i = a;
  if (i > b) i = b;
  return i;
}

namespace {
std::unique_ptr<Random>& slot() {
  static std::unique_ptr<Random> r;
  return r;
}
std::unique_ptr<Random> clock_seeded() {
  auto t = (uint64_t)std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return std::make_unique<PcgSource>(t);
}
}  // namespace

namespace {
thread_local Random* thread_source = nullptr;
}

// Remembers the source it replaces, so nested scopes must end in reverse order.
ThreadRandom::ThreadRandom(Random* r) : outer_(thread_source) { thread_source = r; }
ThreadRandom::~ThreadRandom() { thread_source = outer_; }

Random& shared_random() {
  if (thread_source) return *thread_source;
  auto& s = slot();
  if (!s) s = clock_seeded();
  return *s;
}

void set_random(std::unique_ptr<Random> r) { slot() = r ? std::move(r) : clock_seeded(); }

// The raw pointer is taken before the move empties r. Leaving the scope installs a new
// clock-seeded source; the one from before the scope does not come back.
ScopedRandom::ScopedRandom(std::unique_ptr<Random> r) : current_(r.get()) { set_random(std::move(r)); }
ScopedRandom::~ScopedRandom() { set_random(nullptr); }

}  // namespace engine
