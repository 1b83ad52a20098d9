/*
 * Keeps a slot number per thread, 0 until a WorkerSlot sets it and restored when that scope ends.
 */
#include "engine/core/worker.h"

namespace engine {

namespace {
thread_local int current_slot = 0;
}

int worker_slot() { return current_slot; }

WorkerSlot::WorkerSlot(int slot) : outer_(current_slot) { current_slot = slot; }
WorkerSlot::~WorkerSlot() { current_slot = outer_; }

}  // namespace engine
