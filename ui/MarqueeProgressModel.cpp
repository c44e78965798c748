// The marquee strip's elapsed-time text and block steps.
#include "ui/MarqueeProgressModel.h"

#include <charconv>

namespace ui {

std::u16string FormatElapsed(std::uint64_t milliseconds) {
  const std::uint64_t seconds = milliseconds / 1000;
  char buffer[32];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, seconds / 60).ptr;
  *end++ = ':';
  const std::uint64_t within = seconds % 60;
  *end++ = static_cast<char>('0' + within / 10);
  *end++ = static_cast<char>('0' + within % 10);
  return std::u16string(buffer, end);
}

int NextMarqueePosition(int position, int clientWidth) {
  position += kMarqueeStep;
  return clientWidth < position ? -kMarqueeBlockWidth : position;
}

}  // namespace ui
