// How much stack the calling thread has left, so that code which recurses
// over input it does not control can stop with an error before overflowing.
#pragma once

#include <cstdint>

namespace platform {

// Lowest address of the calling thread's stack (it grows down), or 0 when
// the system does not say. Cached per thread.
uintptr_t CurrentThreadStackLow();

// The address of the caller's current frame, for comparing against the low end.
inline uintptr_t CurrentStackPosition() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

}  // namespace platform
