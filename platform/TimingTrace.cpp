// The timing trace: set-up from the environment, section bookkeeping and the
// line writer.
#include "platform/TimingTrace.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/Environment.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace platform {
namespace {

// The longest value the trace accepts is 259 UTF-16 units: the name had to
// fit a buffer of 260 with its terminator, and a trace file named by a longer
// value stays off rather than open some other file.
constexpr size_t kMaxNameUnits = 260;

thread_local int32_t tDepth = 0;

uint64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

TimingTrace& TimingTrace::Get() {
  // Never destroyed: sections may still end while static objects go away.
  static TimingTrace* const trace = [] {
    const std::optional<std::string> value = GetVariable("QUILLFERN_TIMING");
    return new TimingTrace(value ? std::string_view(*value) : std::string_view());
  }();
  return *trace;
}

TimingTrace::TimingTrace(std::string_view fileName) {
  if (fileName.empty() || Utf8ToUtf16(fileName).size() >= kMaxNameUnits) return;
  // Append mode: several processes may share one trace file, and every line
  // lands whole at its end.
  fd_ = ::open(std::string(fileName).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  originNs_ = NowNs();
}

TimingTrace::~TimingTrace() {
  if (fd_ >= 0) ::close(fd_);
}

void TimingTrace::WriteLine(uint64_t sequence, int32_t depth, uint64_t startNs, uint64_t endNs,
                            const char* name) const {
  const double startMs = static_cast<double>(startNs - originNs_) / 1e6;
  const double durationMs = static_cast<double>(endNs - startNs) / 1e6;
  std::string line;
  line.reserve(64 + std::char_traits<char>::length(name));
  line += FormatUnsigned(sequence);
  line += '\t';
  line += FormatInt(depth);
  line += '\t';
  line += FormatFixedDigits(startMs, 3);
  line += '\t';
  line += FormatFixedDigits(durationMs, 4);
  line += '\t';
  line += name;
  line += '\n';
  // One write per line, unbuffered: the file is complete up to the last
  // finished section even when the process dies.
  [[maybe_unused]] const ssize_t written = ::write(fd_, line.data(), line.size());
}

void TimingTrace::WriteFinished(const char* name, double durationMs) {
  if (!IsOn()) return;
  const uint64_t endNs = NowNs();
  const uint64_t sinceOrigin = endNs - originNs_;
  const double wanted = durationMs > 0 ? durationMs * 1e6 : 0;
  const uint64_t duration = wanted >= double(sinceOrigin) ? sinceOrigin : static_cast<uint64_t>(wanted);
  WriteLine(NextSequence(), 0, endNs - duration, endNs, name);
}

ScopedTiming::ScopedTiming(const char* name, TimingTrace& trace) {
  if (!trace.IsOn()) return;
  trace_ = &trace;
  name_ = name;
  sequence_ = trace.NextSequence();
  depth_ = tDepth++;
  startNs_ = NowNs();
}

ScopedTiming::~ScopedTiming() {
  if (name_ == nullptr) return;
  const uint64_t endNs = NowNs();
  --tDepth;
  trace_->WriteLine(sequence_, depth_, startNs_, endNs, name_);
}

}  // namespace platform
