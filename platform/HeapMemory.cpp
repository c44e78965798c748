#include "platform/HeapMemory.h"

#include <malloc.h>
#include <mimalloc.h>

#include <mutex>

// mimalloc's functions are there when the executable links it; this library
// leaves that choice to each executable (sanitizer builds keep their own
// allocator), so it refers to them weakly.
#pragma weak mi_collect
#pragma weak mi_process_info
#pragma weak mi_option_get
#pragma weak mi_option_set

namespace platform {
namespace {

std::mutex throughputMutex;
int throughputScopes = 0;
bool returnAtOnce = false;  // set by ReturnFreedPagesAtOnce
long throughputDelay = 0;   // the allocator's own decommit delay, kept when that changes it

}  // namespace

void ReturnFreedPagesAtOnce() {
  if (!mi_option_set) return;
  std::lock_guard lock(throughputMutex);
  if (!returnAtOnce) throughputDelay = mi_option_get(mi_option_decommit_delay);
  returnAtOnce = true;
  if (throughputScopes == 0) mi_option_set(mi_option_decommit_delay, 0);
}

HeapThroughputScope::HeapThroughputScope() {
  if (!mi_option_set) return;
  std::lock_guard lock(throughputMutex);
  if (throughputScopes++ == 0 && returnAtOnce) mi_option_set(mi_option_decommit_delay, throughputDelay);
}

HeapThroughputScope::~HeapThroughputScope() {
  if (!mi_option_set) return;
  std::lock_guard lock(throughputMutex);
  if (--throughputScopes == 0 && returnAtOnce) mi_option_set(mi_option_decommit_delay, 0);
}

void ReturnFreeHeapPages() {
  if (mi_collect) {
    mi_collect(true);
    return;
  }
  malloc_trim(0);
}

size_t HeapBytesHeld() {
  if (mi_process_info) {
    size_t elapsed = 0, user = 0, system = 0, rss = 0, peakRss = 0, commit = 0, peakCommit = 0, faults = 0;
    mi_process_info(&elapsed, &user, &system, &rss, &peakRss, &commit, &peakCommit, &faults);
    return commit;
  }
  return mallinfo2().uordblks;
}

}  // namespace platform
