// The screen resolution that pixel constants given at 96 dpi are scaled by.
// The window layer installs a source that reads the screen; tests set a fixed
// value (96 or 144) so layout arithmetic is exact.
#pragma once

#include <functional>

namespace platform {

using DpiSource = std::function<int()>;

// Vertical dots per inch; 96 until a source is installed.
int CurrentDpi();
// Replaces the source; an empty function restores the fixed 96.
void SetDpiSource(DpiSource source);

}  // namespace platform
