// Counts every heap allocation of a program, for tests and benchmarks that
// bound peak memory: through the sanitizer's hooks in a sanitizer build,
// whose allocator must stay in charge, else by replacing operator new.
// Include it in exactly one source file of a program of its own, so that no
// other test pays for the counting.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (g++ ships no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace test::heap_counter {

inline std::atomic<size_t> liveBytes{0};
inline std::atomic<size_t> peakBytes{0};

inline void Allocated(size_t size) {
  const size_t now = liveBytes += size;
  size_t peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
}

inline void Freed(size_t size) { liveBytes -= size; }

}  // namespace test::heap_counter

namespace test {

// Starts a new peak at what is in use now, and returns that amount.
inline size_t StartHeapPeak() {
  const size_t now = heap_counter::liveBytes.load();
  heap_counter::peakBytes.store(now);
  return now;
}

// The most in use at once since StartHeapPeak.
inline size_t HeapPeak() { return heap_counter::peakBytes.load(); }

}  // namespace test

#if defined(__SANITIZE_ADDRESS__)
namespace {
void OnMalloc(const volatile void*, size_t size) { test::heap_counter::Allocated(size); }
void OnFree(const volatile void* p) {
  if (p) test::heap_counter::Freed(__sanitizer_get_allocated_size(p));
}
const int kHeapCounterHooks = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
namespace {
void* Counted(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  test::heap_counter::Allocated(malloc_usable_size(p));
  return p;
}
void Uncounted(void* p) {
  if (!p) return;
  test::heap_counter::Freed(malloc_usable_size(p));
  std::free(p);
}
}  // namespace
void* operator new(size_t size) { return Counted(size); }
void* operator new[](size_t size) { return Counted(size); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }
#endif
