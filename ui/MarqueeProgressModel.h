// The arithmetic of the marquee progress strip: the elapsed-time text and
// the sliding block's steps.
#pragma once

#include <cstdint>
#include <string>

namespace ui {

constexpr int kMarqueeBlockWidth = 80;
constexpr int kMarqueeStep = 10;

// "M:SS" with whole minutes and the seconds within the minute: 61,500 ms is
// "1:01", 3,600,000 ms "60:00".
std::u16string FormatElapsed(std::uint64_t milliseconds);
// The block's next left edge: 10 further on, back to -80 once past the width.
int NextMarqueePosition(int position, int clientWidth);

}  // namespace ui
