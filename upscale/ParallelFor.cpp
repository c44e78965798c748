// Splits a loop over a range into parts run on short-lived threads.
#include "upscale/ParallelFor.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace upscale {

// Divides an index range into contiguous parts, runs them on new threads and the calling one, and
// reports a failure only after all threads are joined.
int ProcessorCount() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

void ParallelFor(std::int64_t count, int workers, const std::function<void(std::int64_t, std::int64_t)>& body) {
  if (workers <= 0) workers = ProcessorCount();
  // A count of 0 still makes one part, so body(0, 0) is called.
  const std::int64_t parts = std::min<std::int64_t>(workers, std::max<std::int64_t>(count, 1));
  if (parts == 1) {
    body(0, count);
    return;
  }
  // One slot per part lets threads store exceptions without a lock.
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(parts));
  auto runPart = [&](std::int64_t i) {
    try {
      // Neighbouring parts share a bound, leaving no gap: 10 items in 3 parts give 0..3, 3..6 and
      // 6..10.
      body(i * count / parts, (i + 1) * count / parts);
    } catch (...) {
      errors[static_cast<std::size_t>(i)] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(parts - 1));
  std::int64_t started = 0;
  for (; started < parts - 1; ++started) {
    try {
      threads.emplace_back(runPart, started);
    } catch (const std::system_error&) {
      break;  // this part and the later ones run here
    }
  }
  for (std::int64_t i = started; i < parts; ++i) runPart(i);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}

}  // namespace upscale
