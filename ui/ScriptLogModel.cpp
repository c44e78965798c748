/*
 * Keeps a log as logical lines and as wrapped pieces that refer to those lines by index and unit
 * range. Append splits the text, gives each line a level and wraps it; SetLayout supplies the
 * measuring function, width and visible count that wrapping and scrolling depend on. Lines added
 * before a usable layout are kept and get wrapped once one arrives. The two thumb functions are
 * free of state and convert between top line and thumb position.
 */
#include "ui/ScriptLogModel.h"

#include <algorithm>
#include <array>

#include "platform/Unicode.h"
#include "ui/DpiScale.h"

namespace ui {

namespace {

struct Keyword {
  std::u16string_view word;
  int level;
};

// Table order decides, not the position in the line: "http error" becomes an error because "error"
// stands before "http ". Words must be lower case, as they are compared with lower-cased text. The
// trailing blanks count, so a line ending in "created" does not match.
constexpr std::array<Keyword, 13> kKeywords = {{
    {u"warning", kLogWarning},
    {u"error", kLogError},
    {u"failed", kLogError},
    {u"finished.", kLogSuccess},
    {u"complete.", kLogSuccess},
    {u"created ", kLogSuccess},
    {u"wrote ", kLogSuccess},
    {u"updated ", kLogSuccess},
    {u"http ", kLogHttp},
    {u"updating chapter summary", kLogSummaries},
    {u"phase ", kLogProgress},
    {u"running script", kLogProgress},
    {u"cancel requested", kLogProgress},
}};

// A line may be broken after such a character, which then stays at the end of its piece.
bool IsBreakChar(char16_t c) {
  switch (c) {
    case u')': case u',': case u'-': case u'.': case u'/': case u':': case u';':
    case u'>': case u'\\': case u']': case u'|': case u'}':
      return true;
    default:
      return platform::unicode::IsSpace(c);
  }
}

}  // namespace

int LogLineLevel(std::u16string_view text) {
  const std::u16string lower = platform::unicode::ToLower(text);
  for (const Keyword& k : kKeywords) {
    if (lower.find(k.word) != std::u16string::npos) return k.level;
  }
  return kLogNormal;
}

ColorRef LogLevelColor(int level, const ThemePalette& p, ThemeIndex theme) {
  const bool dark = IsDarkTheme(theme);
  switch (level) {
    case kLogWarning: return dark ? 0x3CB4E6 : 0x146E96;
    case kLogError: return dark ? 0x8C8CFF : 0x2323AA;
    case kLogSuccess: return dark ? 0xAADCAA : 0x237823;
    case kLogHttp: return 0x9837AE;
    case kLogSummaries: return 0x3790AE;
    case kLogProgress: return MixWeighted(p.ControlText, 11, p.Accent, 6);
    default: return p.ControlText;
  }
}

// "a\r\nb\n" gives "a", "b" and an empty piece, and empty text gives one empty piece, so the
// result is never empty.
std::vector<std::u16string> SplitLogText(std::u16string_view text) {
  std::vector<std::u16string> pieces;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    pieces.emplace_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

// For "ab cd" with room for 4 units, the run "ab c" is cut back to "ab ", trimmed to "ab" and
// stored as start 0, count 2. The blank is skipped and "cd" follows as start 3, count 2.
void WrapLogLine(std::u16string_view text, int index, int width, const LogMeasure& measure,
                 std::vector<WrappedLogLine>& out) {
  const int length = static_cast<int>(text.size());
  if (length == 0) {
    out.push_back({index, 0, 0});
    return;
  }
  int s = 0;
  while (s < length) {
    // The longest run from s that fits, at least one unit.
    int lo = 1;
    int hi = length - s;
    while (lo < hi) {
      // Rounded up, because with lo = 1 and hi = 2 a rounded-down middle would stay at 1 and the
      // loop would not end. The search relies on longer runs not measuring narrower.
      const int mid = lo + (hi - lo + 1) / 2;
      if (measure(text.substr(s, mid)) <= width) lo = mid;
      else hi = mid - 1;
    }
    int n = lo;
    // Look back for a break only when text remains. A run without a break character is cut where
    // the width ends.
    if (s + n < length) {
      for (int j = n; j >= 1; --j) {
        if (IsBreakChar(text[s + j - 1])) {
          n = j;
          break;
        }
      }
    }
    int piece = n;
    while (piece > 0 && platform::unicode::IsSpace(text[s + piece - 1])) --piece;
    // The run is all blanks, which can happen only at the start of a line; it is kept as it is
    // instead of giving an empty piece.
    if (piece == 0) piece = n;
    out.push_back({index, s, piece});
    s += piece;
    while (s < length && platform::unicode::IsSpace(text[s])) ++s;
  }
}

LogThumb ComputeLogThumb(int clientHeight, int lineHeight, int wrappedCount, int topLine) {
  const int track = std::max(1, clientHeight - 20);
  const int lh = std::max(1, lineHeight);
  const long long content = std::max(1LL, static_cast<long long>(lh) * wrappedCount);
  LogThumb thumb;
  if (track < content) {
    thumb.fillsTrack = false;
    const int clampedContent = static_cast<int>(std::min<long long>(content, INT32_MAX));
    thumb.height = std::max(36, MulDiv(track, track, clampedContent));
    thumb.top = 10 + MulDiv(lh * topLine, std::max(1, track - thumb.height), std::max(1, clampedContent - track));
  } else {
    thumb.height = track;
  }
  return thumb;
}

int LogTopLineForThumb(int y, int clientHeight, int lineHeight, int wrappedCount, int visible) {
  const int track = std::max(1, clientHeight - 20);
  const int lh = std::max(1, lineHeight);
  const int content = static_cast<int>(std::min<long long>(std::max(1LL, 1LL * lh * wrappedCount), INT32_MAX));
  if (track >= content) return 0;
  const int h = std::max(36, MulDiv(track, track, content));
  y = std::clamp(y, 10, std::max(10, clientHeight - h - 10));
  const int offset = MulDiv(y - 10, std::max(1, content - track), std::max(1, track - h));
  return std::clamp(offset / lh, 0, std::max(0, wrappedCount - visible));
}

void ScriptLogModel::SetLayout(const LogMeasure& measure, int width, int visible, bool fontChanged) {
  measure_ = measure;
  // Set before wrapping, because Rewrap ends in ClampTop, which needs the new count.
  visible_ = std::max(visible, 1);
  if (fontChanged || width != width_) {
    width_ = width;
    Rewrap();
  } else {
    ClampTop();
  }
}

int ScriptLogModel::MaxTop() const { return std::max(0, static_cast<int>(wrapped.size()) - visible_); }

void ScriptLogModel::ClampTop() { topLine = std::clamp(topLine, 0, MaxTop()); }

void ScriptLogModel::Rewrap() {
  wrapped.clear();
  if (width_ <= 1 || !measure_) {
    topLine = 0;
    return;
  }
  for (size_t i = 0; i < lines.size(); ++i) WrapLogLine(lines[i].text, static_cast<int>(i), width_, measure_, wrapped);
  ClampTop();
}

void ScriptLogModel::Append(std::u16string_view text) {
  const bool follow = topLine >= MaxTop();
  for (std::u16string& piece : SplitLogText(text)) {
    // The level is read first, as the next statement moves the text away.
    const int level = LogLineLevel(piece);
    lines.push_back({std::move(piece), level});
    if (width_ > 1 && measure_) {
      WrapLogLine(lines.back().text, static_cast<int>(lines.size()) - 1, width_, measure_, wrapped);
    }
  }
  if (follow) topLine = MaxTop();
  ClampTop();
}

void ScriptLogModel::Clear() {
  lines.clear();
  wrapped.clear();
  topLine = 0;
  // The index would otherwise point at a line that is gone. Measure and width are kept, so Append
  // can wrap again at once.
  highlightedLine = -1;
}

int ScriptLogModel::LogicalLineOf(int wrappedIndex) const {
  if (wrappedIndex < 0 || wrappedIndex >= static_cast<int>(wrapped.size())) return -1;
  return wrapped[wrappedIndex].line;
}

}  // namespace ui
