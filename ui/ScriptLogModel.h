// The log view's model: lines with their levels, wrapping to a width, the
// first visible wrapped line and the slim scroll bar's arithmetic. Wrapping
// is incremental: an append wraps only the new lines, and everything is
// re-wrapped only when the width or the font changes, so a long run keeps
// appends cheap.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Color.h"
#include "ui/Theme.h"

namespace ui {

enum LogLevel : int {
  kLogNormal = 0,
  kLogError = 1,
  kLogWarning = 2,
  kLogSuccess = 3,
  kLogProgress = 4,
  kLogSummaries = 5,
  kLogHttp = 6,
};

struct LogLine {
  std::u16string text;
  int level = kLogNormal;
};

struct WrappedLogLine {
  int line = 0;   // index of the logical line
  int start = 0;  // first UTF-16 unit
  int count = 0;  // units in this piece
};

// The level the first keyword found decides ("warning", "error", "failed",
// "finished.", ...), matched anywhere in the lower-cased line.
int LogLineLevel(std::u16string_view text);
ColorRef LogLevelColor(int level, const ThemePalette& palette, ThemeIndex theme);
// Splits at CR, LF or CRLF; the piece after the last break is always kept.
std::vector<std::u16string> SplitLogText(std::u16string_view text);

// Width in pixels of a run of text in the log's font.
using LogMeasure = std::function<int(std::u16string_view)>;
// Appends the wrapped pieces of `text` (logical line `index`) for `width`.
void WrapLogLine(std::u16string_view text, int index, int width, const LogMeasure& measure,
                 std::vector<WrappedLogLine>& out);

// The slim scroll bar's thumb in a client `clientHeight` high.
struct LogThumb {
  int top = 10;
  int height = 0;
  bool fillsTrack = true;
};
LogThumb ComputeLogThumb(int clientHeight, int lineHeight, int wrappedCount, int topLine);
// The top line for a wanted thumb top `y`, clamped to 0 .. max(0, N - V).
int LogTopLineForThumb(int y, int clientHeight, int lineHeight, int wrappedCount, int visible);

class ScriptLogModel {
 public:
  std::vector<LogLine> lines;
  std::vector<WrappedLogLine> wrapped;
  int topLine = 0;
  int highlightedLine = -1;

  // Sets the measuring function, the text width and the visible line count;
  // re-wraps everything when the width or `fontChanged` says it is needed.
  void SetLayout(const LogMeasure& measure, int width, int visible, bool fontChanged);
  // Adds the lines of `text`, wrapping only them; follows the end when the
  // view showed it before.
  void Append(std::u16string_view text);
  void Rewrap();
  void Clear();
  int MaxTop() const;
  void ClampTop();
  int Width() const { return width_; }
  int Visible() const { return visible_; }
  // The whole logical line a wrapped line belongs to, or -1.
  int LogicalLineOf(int wrappedIndex) const;

 private:
  LogMeasure measure_;
  int width_ = 0;
  int visible_ = 1;
};

}  // namespace ui
