#pragma once
// Worker slots: the chunk pipeline runs its workers in slots 0..n-1, one thread per slot at a
// time; a thread that is no worker runs in slot 0 (it never generates while workers run). State
// that code running on workers keeps between calls (noise-map caches, queues of jobs of the
// chunk at hand) lives in a PerWorker, one value per slot.
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

// The slot of the calling thread.
int worker_slot();

// Makes the calling thread run in `slot` for one scope.
class WorkerSlot {
 public:
  explicit WorkerSlot(int slot);
  ~WorkerSlot();
  WorkerSlot(const WorkerSlot&) = delete;
  WorkerSlot& operator=(const WorkerSlot&) = delete;

 private:
  int outer_;
};

// One T per worker slot, made on first use. A copy starts empty.
template <class T>
class PerWorker {
 public:
  PerWorker() = default;
  PerWorker(const PerWorker&) {}
  PerWorker& operator=(const PerWorker&) {
    std::lock_guard lock(mutex_);
    values_.clear();
    return *this;
  }
  T& local() {
    const size_t slot = (size_t)worker_slot();
    std::lock_guard lock(mutex_);
    if (values_.size() <= slot) values_.resize(slot + 1);
    if (!values_[slot]) values_[slot] = std::make_unique<T>();
    return *values_[slot];
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<T>> values_;
};

}  // namespace engine
