// A diagnostic trace that appends one line per timed section of code to the
// file named by QUILLFERN_TIMING; off (and nearly free) when it is unset.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace platform {

// The trace file: one line per finished section, in the order sections end,
// fields separated by one tab and the line ended by one line feed:
//   sequence  depth  start-ms(3 decimals)  duration-ms(4 decimals)  name
// The sequence numbers count the sections in the order they started (the
// first is 1, unique across threads); the depth is the number of sections of
// the same thread open when the section started; times are measured from the
// trace's start on the monotonic clock. Each line is one append-mode write,
// so lines stay whole when threads or processes write at once.
class TimingTrace {
 public:
  // The process's trace, set up on the first call from QUILLFERN_TIMING:
  // unset, empty, 260 UTF-16 units or longer, or naming a file that cannot be
  // opened for appending leaves the trace off for the life of the process.
  static TimingTrace& Get();

  // A trace over the file `fileName` names, with the same rules as Get();
  // for tests and tools that want a trace of their own.
  explicit TimingTrace(std::string_view fileName);
  ~TimingTrace();
  TimingTrace(const TimingTrace&) = delete;
  TimingTrace& operator=(const TimingTrace&) = delete;

  bool IsOn() const { return fd_ >= 0; }
  // Writes the line of a section timed elsewhere (another thread), at depth
  // 0, ending now and lasting `durationMs`. Nothing when the trace is off.
  void WriteFinished(const char* name, double durationMs);

 private:
  friend class ScopedTiming;

  uint64_t NextSequence() { return sequence_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Writes one finished section's line; failures are ignored.
  void WriteLine(uint64_t sequence, int32_t depth, uint64_t startNs, uint64_t endNs, const char* name) const;

  int fd_ = -1;
  uint64_t originNs_ = 0;
  std::atomic<uint64_t> sequence_{0};
};

// One open section, from construction to destruction, on the stack of the
// code being timed. `name` ("Class::Operation") must outlive the section;
// when the trace is off the section does nothing and allocates nothing.
class ScopedTiming {
 public:
  explicit ScopedTiming(const char* name) : ScopedTiming(name, TimingTrace::Get()) {}
  ScopedTiming(const char* name, TimingTrace& trace);
  ~ScopedTiming();
  ScopedTiming(const ScopedTiming&) = delete;
  ScopedTiming& operator=(const ScopedTiming&) = delete;

 private:
  TimingTrace* trace_ = nullptr;
  const char* name_ = nullptr;  // null: inactive
  uint64_t sequence_ = 0;
  int32_t depth_ = 0;
  uint64_t startNs_ = 0;
};

}  // namespace platform
