/*
 * Trims glibc's heap and counts its bytes in use, arenas plus mmapped blocks.
 */
#include "platform/HeapMemory.h"

#include <malloc.h>

namespace platform {

void ReturnFreeHeapPages() { malloc_trim(0); }

size_t HeapBytesHeld() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

}  // namespace platform
