#pragma once
// Random numbers.
//
// PcgRandom is the seeded generator: PCG32 (XSH RR output, 64-bit LCG state with multiplier
// 6364136223846793005 and stream increment 1442695040888963407). The seed s initialises the state
// as: state = 0; step; state += s; step. next(a, b) draws a 32-bit value and reduces it to the
// inclusive range [a, b] by rejection sampling (no modulo bias); a range wider than 2^32 combines
// two draws. Equal seeds give equal sequences on every platform.
//
// Random is the shared source that packages draw from without seeding it; tests swap in a
// ScriptedRandom that hands back a fixed sequence.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace engine {

class PcgRandom {
 public:
  explicit PcgRandom(uint64_t seed = 0);
  uint32_t next_u32();
  // Whole number in [a, b], both ends included; a > b returns a.
  int64_t next(int64_t a, int64_t b);
  // Real number in [0, 1).
  double next_real();

 private:
  uint64_t state_;
};

class Random {
 public:
  virtual ~Random() = default;
  virtual double real() = 0;                      // [0, 1)
  virtual int64_t integer(int64_t a, int64_t b) = 0;  // [a, b]
};

class PcgSource : public Random {
 public:
  explicit PcgSource(uint64_t seed) : rng_(seed) {}
  double real() override { return rng_.next_real(); }
  int64_t integer(int64_t a, int64_t b) override { return rng_.next(a, b); }

 private:
  PcgRandom rng_;
};

// Hands back the queued values in order: real() returns the next value as is, integer(a, b)
// the next value truncated and clamped into [a, b]. When the queue runs dry it falls back to a
// fixed-seed generator and counts the extra draws, so a test can check it scripted enough.
class ScriptedRandom : public Random {
 public:
  explicit ScriptedRandom(std::vector<double> values = {});
  void push(double v) { queue_.push_back(v); }
  double real() override;
  int64_t integer(int64_t a, int64_t b) override;
  int extra_draws() const { return extra_; }
  size_t remaining() const { return queue_.size(); }
  int draws() const { return draws_; }

 private:
  std::deque<double> queue_;
  PcgRandom fallback_{12345};
  int extra_ = 0;
  int draws_ = 0;
};

// The shared source. Seeded from the clock at start unless a test replaced it. While a thread
// generates a chunk (ThreadRandom below), the shared source of that thread is the chunk's own
// generator, so that code serving both generation and the running world (tree builders) draws
// from the chunk's generator while generating and from the shared source otherwise.
Random& shared_random();
void set_random(std::unique_ptr<Random> r);  // nullptr restores a clock-seeded source

// Replaces the shared source for one scope.
class ScopedRandom {
 public:
  explicit ScopedRandom(std::unique_ptr<Random> r);
  ~ScopedRandom();
  Random& get() { return *current_; }

 private:
  Random* current_;
};

// Makes `r` the shared source of the calling thread for one scope (the chunk pipeline's chunk
// generator); scopes nest.
class ThreadRandom {
 public:
  explicit ThreadRandom(Random* r);
  ~ThreadRandom();
  ThreadRandom(const ThreadRandom&) = delete;
  ThreadRandom& operator=(const ThreadRandom&) = delete;

 private:
  Random* outer_;
};

}  // namespace engine
