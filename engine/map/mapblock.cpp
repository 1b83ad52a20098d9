/*
 * Recycles block memory through one mutex-guarded free list, and works out on demand which content
 * ids a block holds and how often. A freed block goes onto the list, and the next allocation takes
 * the one returned last. contents() rebuilds ids and counts together while the summary flag is
 * clear; mark_changed() clears it, so code that writes nodes directly must call that before asking
 * again.
 */
#include "engine/map/mapblock.h"

#include <algorithm>
#include <mutex>
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

namespace {
struct BlockPool {
  std::mutex mutex;
  std::vector<void*> free;
};
BlockPool& block_pool() {
  static BlockPool* pool = new BlockPool;  // outlives every block, static ones included
  return *pool;
}
}  // namespace

void* MapBlock::operator new(size_t size) {
  // Both operators test the size, so each pooled piece fits exactly one MapBlock.
  if (size == sizeof(MapBlock)) {
    BlockPool& pool = block_pool();
    std::lock_guard lock(pool.mutex);
    if (!pool.free.empty()) {
      void* p = pool.free.back();
      pool.free.pop_back();
      return p;
    }
  }
  return ::operator new(size);
}

void MapBlock::operator delete(void* p, size_t size) noexcept {
  if (!p) return;
  if (size == sizeof(MapBlock)) {
    BlockPool& pool = block_pool();
    std::lock_guard lock(pool.mutex);
    // push_back may need memory and throw; the block then goes back to the heap below.
    try {
      pool.free.push_back(p);
      return;
    } catch (...) {
    }
  }
  ::operator delete(p);
}

void MapBlock::release_spare(size_t keep) {
  {
    BlockPool& pool = block_pool();
    std::lock_guard lock(pool.mutex);
    if (pool.free.size() <= keep) return;
    while (pool.free.size() > keep) {
      ::operator delete(pool.free.back());
      pool.free.pop_back();
    }
  }
#if defined(__GLIBC__)
  malloc_trim(0);  // the freed blocks lie between others: without it the pages stay with the process
#endif
}

const std::vector<content_t>& MapBlock::contents() {
  if (!summary_valid_) {
    contents_.clear();
    content_t last = nodes[0].content;
    contents_.push_back(last);
    for (const Node& n : nodes) {
      if (n.content == last) continue;
      last = n.content;
      if (std::find(contents_.begin(), contents_.end(), last) == contents_.end()) contents_.push_back(last);
    }
    std::sort(contents_.begin(), contents_.end());
    counts_.assign(contents_.size(), 0);
    size_t at = 0;
    // Index 0 matches this id, so the pair starts in step. Nodes 5, 5, 2 give contents 2, 5 and
    // counts 1, 2.
    content_t last_seen = contents_[0];
    for (const Node& n : nodes) {
      if (n.content != last_seen) {
        last_seen = n.content;
        at = std::lower_bound(contents_.begin(), contents_.end(), last_seen) - contents_.begin();
      }
      ++counts_[at];
    }
    summary_valid_ = true;
  }
  return contents_;
}

const std::vector<int>& MapBlock::content_counts() {
  // Called for its side effect: it refreshes counts_ when stale.
  contents();
  return counts_;
}

bool MapBlock::contains_any(const std::vector<bool>& wanted) {
  for (content_t c : contents())
    if (c < wanted.size() && wanted[c]) return true;
  return false;
}

}  // namespace engine
