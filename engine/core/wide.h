#pragma once
// Marks a hot function to be built twice, for processors with and without AVX2, the fitting one
// picked when the program starts: wider lanes for its loops, and the same results bit for bit, as
// no fused multiply-add is used. Not under the sanitizers: the choice is made before their runtimes
// start.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define QUARNISH_WIDE_LANES __attribute__((target_clones("avx2", "default")))
#else
#define QUARNISH_WIDE_LANES
#endif
