// Splits a loop over a range into parts run on short-lived threads.
#pragma once

#include <cstdint>
#include <functional>

namespace upscale {

// Runs body(begin, end) over [0, count) in t = min(workers, max(count, 1))
// parts, part i being [i x count / t, (i + 1) x count / t). Parts 0..t-2 run
// on new threads and the last on the calling thread; a part whose thread
// cannot be started runs on the calling thread, as do all after it. Returns
// after every part has finished; the first exception, in part order, is
// thrown again then. workers <= 0 means the processor count.
void ParallelFor(std::int64_t count, int workers, const std::function<void(std::int64_t, std::int64_t)>& body);

// The processor count, at least 1.
int ProcessorCount();

}  // namespace upscale
