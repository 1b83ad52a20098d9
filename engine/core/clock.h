#pragma once
#include <ctime>

namespace engine {
// Processor time used by the process, in seconds (the generators' timing marks).
inline double cpu_seconds() { return (double)std::clock() / CLOCKS_PER_SEC; }
}  // namespace engine
