// How much memory the system could still give this process, read from the
// kernel's own estimate; tests put a source of their own in its place.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

using AvailableMemorySource = std::function<std::uint64_t()>;

// Bytes of memory the system could hand out now without swapping: the
// kernel's MemAvailable (free memory and the caches it can drop). The most
// a uint64_t holds when it cannot be read, so that nothing is refused on a
// system that does not say. Safe on any thread.
std::uint64_t AvailableMemoryBytes();
// Replaces where AvailableMemoryBytes looks; an empty function puts the
// kernel's estimate back.
void SetAvailableMemorySource(AvailableMemorySource source);

}  // namespace platform
