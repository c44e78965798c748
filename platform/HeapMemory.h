// The process heap (the C library's): giving free pages back to the system
// after a large piece of work, and how much the heap holds.
#pragma once

#include <cstddef>

namespace platform {

// Returns the heap's free pages to the system, so that a burst of work
// (laying out a whole book again) does not leave the process that much
// larger.
void ReturnFreeHeapPages();

// The bytes the heap has handed out and not had back.
size_t HeapBytesHeld();

}  // namespace platform
