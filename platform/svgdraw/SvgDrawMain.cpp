// The program that draws SVG documents for platform::SvgDrawer, one after
// another as they arrive on standard input, each picture sent back on
// standard output. Each drawing has its processor time: once a drawing has
// used it the process ends, however far librsvg has got, and its parent
// starts another for the next document.
//
// A request is four 64-bit words in the machine's order (the most pixels
// to draw, the most pixels the document may state, the processor time in
// microseconds, the document's length) and the document. The answer is four
// 32-bit words (0 for a picture, 1 for a refusal; width; height; the
// message's length), the message, then width * height * 4 bytes of straight
// RGBA.
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SvgRaster.h"

namespace {

// Reads exactly `size` bytes; false at the end of the input.
bool ReadAll(void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = ::read(STDIN_FILENO, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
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

// The profiling timer counts the process's processor time; its signal ends
// the process. Zero disarms it.
void LimitProcessorTime(std::uint64_t microseconds) {
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(microseconds / 1'000'000);
  timer.it_value.tv_usec = static_cast<suseconds_t>(microseconds % 1'000'000);
  ::setitimer(ITIMER_PROF, &timer, nullptr);
}

}  // namespace

int main() {
  for (;;) {
    std::uint64_t request[4] = {};
    if (!ReadAll(request, sizeof request)) return 0;
    const std::uint64_t maxPixels = request[0], maxStatedPixels = request[1], length = request[3];
    if (length > (std::uint64_t{1} << 30)) return 2;
    std::vector<std::uint8_t> document(static_cast<std::size_t>(length));
    if (!ReadAll(document.data(), document.size())) return 2;
    LimitProcessorTime(request[2]);
    const platform::DecodeResult drawn = platform::RasterizeSvg(document, maxPixels, maxStatedPixels);
    LimitProcessorTime(0);
    const std::uint32_t header[4] = {drawn.ok() ? 0u : 1u, static_cast<std::uint32_t>(drawn.image.width),
                                     static_cast<std::uint32_t>(drawn.image.height),
                                     static_cast<std::uint32_t>(drawn.error.size())};
    if (!WriteAll(header, sizeof header) || !WriteAll(drawn.error.data(), drawn.error.size()) ||
        !WriteAll(drawn.image.pixels.data(), drawn.image.pixels.size())) {
      return 2;
    }
  }
}
