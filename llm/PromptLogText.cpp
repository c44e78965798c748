// Formatting of prompt log entries for the window.
#include "llm/PromptLogText.h"

#include <ctime>

namespace llm {
namespace {

// Turns prompt log entries into styled lines of text and works out where their window opens.
// FormatPromptLogEntry is the centre of the text side: it builds a reply as a single status line,
// and a request as a header followed by a label and content pair for each message. The small
// helpers supply digits, clock time and padded labels. The window placement is separate arithmetic
// on the values passed in.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string Decimal(std::uint64_t number) { return Ascii(std::to_string(number)); }

std::u16string TwoDigits(int number) {
  return std::u16string{static_cast<char16_t>(u'0' + number / 10 % 10), static_cast<char16_t>(u'0' + number % 10)};
}

std::u16string ClockTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  // Fills the caller's own struct, unlike localtime, whose result is shared between calls.
  localtime_r(&seconds, &local);
  return TwoDigits(local.tm_hour) + u":" + TwoDigits(local.tm_min) + u":" + TwoDigits(local.tm_sec);
}

constexpr std::size_t kLabelWidth = 34;

std::u16string Label(const std::u16string& role) {
  std::u16string label = u"\u2500\u2500 " + role + u" ";
  // Pads with dashes to a common width: "system" makes a label of 10 units and gets 24 more. The
  // test also keeps the unsigned subtraction from wrapping for a long role, which is left
  // unpadded.
  if (label.size() < kLabelWidth) label.append(kLabelWidth - label.size(), u'\u2500');
  return label;
}

int LabelStyle(const std::u16string& role) {
  if (role == u"system") return kPromptLogSystemLabel;
  if (role == u"assistant") return kPromptLogAssistantLabel;
  return kPromptLogOtherLabel;
}

}  // namespace

std::u16string FormatThousands(std::uint64_t number) {
  const std::u16string digits = Decimal(number);
  std::u16string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the number of digits still to come is a multiple of 3: in 1234567
    // before the 2 and before the 5. The test for i > 0 prevents a leading comma in 123456.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(u',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

std::vector<PromptLogLine> FormatPromptLogEntry(const PromptLogEntry& entry) {
  std::vector<PromptLogLine> lines;
  if (entry.isResponse) {
    std::u16string line = u"#" + Decimal(entry.requestId);
    if (!entry.title.empty()) line += u" " + entry.title;
    line += u" \u2192 " + entry.statusText;
    lines.push_back({std::move(line), entry.failed ? kPromptLogFailedReply : kPromptLogReply});
    lines.push_back({u"", kPromptLogPlain});
    return lines;
  }
  std::u16string header = u"#" + Decimal(entry.id) + u"  " + ClockTime(entry.time) + u"  " + entry.title;
  if (!entry.model.empty()) header += u"  " + entry.model;
  // Estimates tokens as a quarter of the UTF-16 units, rounded up by the added 3: 10 units give 13
  // / 4 = 3.
  header += u"  \u2248" + FormatThousands((entry.totalChars + 3) / 4) + u" tokens";
  if (entry.stream) header += u"  stream";
  lines.push_back({std::move(header), kPromptLogHeader});
  for (const auto& [role, content] : entry.messages) {
    const int style = LabelStyle(role);
    lines.push_back({Label(role), style});
    // Each text style lies 3 above its label style (41 to 44, 42 to 45, 43 to 46), so the enum
    // values must keep that distance.
    lines.push_back({content, style + 3});
  }
  lines.push_back({u"", kPromptLogPlain});
  return lines;
}

WindowPlacement ComputePromptLogWindowRect(const WindowPlacement& stored, const WindowPlacement& workArea, int dpi) {
  // Multiplies before dividing so that integer division loses no more than the final fraction: 40
  // at 144 dpi gives 60.
  const auto scale = [dpi](int value) { return value * dpi / 96; };
  WindowPlacement placed = stored;
  const int workRight = workArea.x + workArea.width;
  const int workBottom = workArea.y + workArea.height;
  // A negative coordinate means that no place is stored. The stored width is still used, to align
  // the right edge.
  if (stored.x < 0 || stored.y < 0) {
    placed.x = workRight - scale(40) - stored.width;
    placed.y = workArea.y + scale(40);
    return placed;
  }
  const int inset = scale(60);
  // Asks for a strip of the window to remain reachable. At 96 dpi, with a work area from 0 to
  // 1920, x = 1860 stays but 1861 moves, as does a window whose right edge lies left of 60.
  if (stored.x > workRight - inset || stored.y > workBottom - inset || stored.x + stored.width < workArea.x + inset) {
    placed.x = workArea.x + inset;
    placed.y = workArea.y + inset;
  }
  return placed;
}

}  // namespace llm
