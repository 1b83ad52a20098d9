/*
 * Checks that parallel_for visits each index once and passes on an exception, with one, a few and
 * many threads.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/parallel.h"

namespace engine {

TEST(ParallelFor, EveryIndexOnceAndTheFirstErrorReachesTheCaller) {
  for (int threads : {1, 4, 32}) {
    std::vector<int> hits(1000, 0);
    // Each index writes its own element, so the threads need no lock.
    parallel_for(hits.size(), threads, [&](size_t i) { ++hits[i]; });
    for (int h : hits) ASSERT_EQ(h, 1) << threads << " threads";
    // With no items the function must not be called at all.
    parallel_for(0, threads, [&](size_t) { FAIL(); });
    EXPECT_THROW(parallel_for(100, threads,
                              [&](size_t i) {
                                if (i == 7) throw std::runtime_error("item 7");
                              }),
                 std::runtime_error);
  }
}

}  // namespace engine
