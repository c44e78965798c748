// The marquee strip's elapsed-time text and block steps.
#include "ui/MarqueeProgressModel.h"

#include "platform/Numbers.h"

namespace ui {

std::u16string FormatElapsed(std::uint64_t milliseconds) {
  const std::uint64_t seconds = milliseconds / 1000;
  std::string text = platform::FormatUnsigned(seconds / 60);
  const std::uint64_t within = seconds % 60;
  text += ':';
  text += static_cast<char>('0' + within / 10);
  text += static_cast<char>('0' + within % 10);
  return std::u16string(text.begin(), text.end());
}

int NextMarqueePosition(int position, int clientWidth) {
  // The comparison below is strict, so a left edge that lands exactly on the width stays there for
  // one step, out of sight: at width 100 the positions run 90, 100, -80.
  position += kMarqueeStep;
  return clientWidth < position ? -kMarqueeBlockWidth : position;
}

}  // namespace ui
