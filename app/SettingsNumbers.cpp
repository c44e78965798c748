/*
 * Turns typed text into a bounded 32-bit number, working in 64 bits so that overflow and negation
 * can be told apart before the result is capped.
 */
#include "app/SettingsNumbers.h"

#include <algorithm>

namespace app {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

uint32_t ParseUnsignedAtMost(std::u16string_view text, uint32_t fallback, uint32_t maximum) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  const bool negative = at < text.size() && text[at] == u'-';
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) ++at;
  if (at == text.size() || !IsDigit(text[at])) return fallback;
  constexpr uint64_t kLargest = UINT32_MAX;
  uint64_t value = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    // Stopping at 2^32 keeps any digit count from overflowing 64 bits and still marks the number
    // as too large.
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[at] - u'0'), kLargest + 1);
  }
  // "-1" becomes 2^32 - 1 and is then cut to `maximum`; for "-0" the mask turns 2^32 back into 0.
  if (value > kLargest) value = kLargest;  // out of range, negated or not
  else if (negative) value = (kLargest + 1 - value) & kLargest;
  return static_cast<uint32_t>(std::min<uint64_t>(value, maximum));
}

}  // namespace app
