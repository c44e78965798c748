// The process heap: giving free pages back to the system after a large
// piece of work, and how much the heap holds, whichever allocator the
// executable was linked with (the program's mimalloc, or the C library's).
#pragma once

#include <cstddef>

namespace platform {

// Returns the heap's free pages to the system, so that a burst of work
// (laying out a whole book again) does not leave the process that much
// larger.
void ReturnFreeHeapPages();

// For a long-running window: the pages the heap frees go back to the system
// at once, rather than after a moment kept for reuse, so the process
// shrinks after each burst of work. Called once at start-up.
void ReturnFreedPagesAtOnce();

// While one lives, freed pages are kept a moment for reuse, as the allocator
// does by default: typesetting a book frees and allocates paragraphs at a
// high rate, and handing each freed page back at once costs it about a fifth
// of its time. Scopes may nest and overlap on several threads.
class HeapThroughputScope {
 public:
  HeapThroughputScope();
  ~HeapThroughputScope();
  HeapThroughputScope(const HeapThroughputScope&) = delete;
  HeapThroughputScope& operator=(const HeapThroughputScope&) = delete;
};

// The bytes the heap holds for the program: committed memory under
// mimalloc, the bytes handed out under the C library's heap.
size_t HeapBytesHeld();

}  // namespace platform
