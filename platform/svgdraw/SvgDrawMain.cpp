// The program that draws one SVG document for platform::DrawSvgInChild: the
// document arrives on standard input, the picture leaves on standard output,
// and the process ends itself once it has used its processor time, however
// far librsvg has got.
//
// Arguments: the most pixels to draw, the most pixels the document may
// state, and the processor time in microseconds. The answer is a header of
// four 32-bit words in the machine's order (0 for a picture, 1 for a refusal; width;
// height; the message's length), the message, then width * height * 4 bytes
// of straight RGBA.
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SvgRaster.h"

namespace {

bool ParseNumber(const char* text, std::uint64_t& value) {
  const std::string_view view(text);
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  return error == std::errc() && end == view.data() + view.size();
}

bool WriteAll(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// The processor time is counted by a profiling timer, whose signal ends the
// process; the hard limit on processor seconds stands behind it.
void LimitProcessorTime(std::uint64_t microseconds) {
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(microseconds / 1'000'000);
  timer.it_value.tv_usec = static_cast<suseconds_t>(microseconds % 1'000'000);
  ::setitimer(ITIMER_PROF, &timer, nullptr);
  rlimit seconds{};
  seconds.rlim_cur = seconds.rlim_max = static_cast<rlim_t>(microseconds / 1'000'000 + 2);
  ::setrlimit(RLIMIT_CPU, &seconds);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t maxPixels = 0, maxStatedPixels = 0, microseconds = 0;
  if (argc != 4 || !ParseNumber(argv[1], maxPixels) || !ParseNumber(argv[2], maxStatedPixels) ||
      !ParseNumber(argv[3], microseconds)) {
    return 2;
  }
  LimitProcessorTime(microseconds);
  std::vector<std::uint8_t> document;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 2;
    if (got == 0) break;
    document.insert(document.end(), chunk, chunk + got);
  }
  const platform::DecodeResult drawn = platform::RasterizeSvg(document, maxPixels, maxStatedPixels);
  const std::uint32_t header[4] = {drawn.ok() ? 0u : 1u, static_cast<std::uint32_t>(drawn.image.width),
                                   static_cast<std::uint32_t>(drawn.image.height),
                                   static_cast<std::uint32_t>(drawn.error.size())};
  const bool written = WriteAll(header, sizeof header) && WriteAll(drawn.error.data(), drawn.error.size()) &&
                       WriteAll(drawn.image.pixels.data(), drawn.image.pixels.size());
  return written ? 0 : 2;
}
