// The log view: levels, splitting, wrapping, following the end, the slim
// scroll bar and the window's clicks.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/panel.h>

#include "platform/ui/WxText.h"
#include "tests/ui/UiTestHelpers.h"
#include "ui/DpiScale.h"
#include "ui/ScriptLogWnd.h"

using namespace ui;

namespace {

// One pixel per UTF-16 unit.
int Units(std::u16string_view text) { return static_cast<int>(text.size()); }

std::vector<std::u16string> Pieces(std::u16string_view text, int width) {
  std::vector<WrappedLogLine> out;
  WrapLogLine(text, 0, width, Units, out);
  std::vector<std::u16string> pieces;
  for (const auto& w : out) pieces.emplace_back(text.substr(w.start, w.count));
  return pieces;
}

}  // namespace

TEST(ScriptLogModel, Levels) {
  struct Case {
    const char16_t* text;
    int level;
  } cases[] = {
      {u"Phase 2 complete.", kLogSuccess},      // the earlier keyword wins
      {u"Warning: an error was ignored", kLogWarning},
      {u"TERRORS of the deep", kLogError},      // inside a word still counts
      {u"Request FAILED", kLogError},
      {u"Wrote chapter 3", kLogSuccess},
      {u"HTTP 200 OK", kLogHttp},
      {u"Updating chapter summary 4", kLogSummaries},
      {u"Running script outline.qs", kLogProgress},
      {u"Cancel requested", kLogProgress},
      {u"Phase one", kLogProgress},
      {u"Created", kLogNormal},                 // the keyword holds its trailing space
      {u"", kLogNormal},
  };
  for (const Case& c : cases) EXPECT_EQ(LogLineLevel(c.text), c.level) << platform::ui::ToWx(c.text);
  ThemePalette p = GetThemePalette(kThemeCream);
  EXPECT_EQ(LogLevelColor(kLogError, p, kThemeCream), 0x2323AAu);
  EXPECT_EQ(LogLevelColor(kLogError, p, kThemeDarkSteel), 0x8C8CFFu);
  EXPECT_EQ(LogLevelColor(kLogProgress, p, kThemeCream), MixWeighted(p.ControlText, 11, p.Accent, 6));
  EXPECT_EQ(LogLevelColor(kLogNormal, p, kThemeCream), p.ControlText);
}

TEST(ScriptLogModel, Splitting) {
  EXPECT_EQ(SplitLogText(u"one\r\ntwo\n"), (std::vector<std::u16string>{u"one", u"two", u""}));
  EXPECT_EQ(SplitLogText(u""), (std::vector<std::u16string>{u""}));
  EXPECT_EQ(SplitLogText(u"a\r\rb"), (std::vector<std::u16string>{u"a", u"", u"b"}));
}

TEST(ScriptLogModel, Wrapping) {
  EXPECT_EQ(Pieces(u"abcdefghij", 4), (std::vector<std::u16string>{u"abcd", u"efgh", u"ij"}));
  EXPECT_EQ(Pieces(u"the cat sat", 8), (std::vector<std::u16string>{u"the cat", u"sat"}));
  EXPECT_EQ(Pieces(u"/home/user/file", 8), (std::vector<std::u16string>{u"/home/", u"user/", u"file"}));
  EXPECT_EQ(Pieces(u"", 8), (std::vector<std::u16string>{u""}));
  EXPECT_EQ(Pieces(u"ab   cd", 3), (std::vector<std::u16string>{u"ab", u"cd"}));
  EXPECT_EQ(Pieces(u"abc", 0), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

TEST(ScriptLogModel, FollowsOnlyWhileAtTheEnd) {
  ScriptLogModel m;
  m.SetLayout(Units, 100, 5, true);
  for (int i = 0; i < 10; ++i) m.Append(u"line");
  EXPECT_EQ(m.topLine, 5);
  m.topLine = 2;  // scrolled up by the user
  m.Append(u"more");
  EXPECT_EQ(m.topLine, 2);
  m.topLine = m.MaxTop();
  m.Append(u"again");
  EXPECT_EQ(m.topLine, 7);
  // Only appended lines are wrapped; a narrower width re-wraps all.
  EXPECT_EQ(m.wrapped.size(), 12u);
  m.SetLayout(Units, 2, 5, false);
  EXPECT_EQ(m.wrapped.size(), 25u);
  EXPECT_EQ(m.LogicalLineOf(24), 11);
  m.Clear();
  EXPECT_TRUE(m.wrapped.empty());
  EXPECT_EQ(m.topLine, 0);
}

TEST(ScriptLogModel, Thumb) {
  // 100 lines of 18 pixels in a client 220 high: track 200, content 1800.
  const LogThumb t = ComputeLogThumb(220, 18, 100, 0);
  EXPECT_FALSE(t.fillsTrack);
  EXPECT_EQ(t.height, 36);  // 200 * 200 / 1800 = 22, at least 36
  EXPECT_EQ(t.top, 10);
  EXPECT_EQ(ComputeLogThumb(220, 18, 100, 89).top, 10 + MulDiv(18 * 89, 164, 1600));
  EXPECT_TRUE(ComputeLogThumb(220, 18, 5, 0).fillsTrack);
  EXPECT_EQ(LogTopLineForThumb(10, 220, 18, 100, 11), 0);
  // The thumb at the bottom maps to 1600 pixels, line 88 (the track is
  // taller than the text area, so the last line needs the wheel).
  EXPECT_EQ(LogTopLineForThumb(1000, 220, 18, 100, 11), 88);
  EXPECT_EQ(LogTopLineForThumb(50, 220, 18, 5, 11), 0);
}

namespace {

struct LogFixture {
  uitest::ScopedDpi dpi{96};
  uitest::FakeMeasurer measurer;
  uitest::TestFrame test{wxSize(400, 300)};
  wxPanel* panel = new wxPanel(test.frame);
  CScriptLogWnd* log = new CScriptLogWnd(panel, wxID_ANY, measurer);
  LogFixture() {
    log->SetSize(0, 0, 100, 100);  // text area 8..76 wide (room for the bar), 4..96 high
    log->SetLogFont({"Segoe UI", 12, 400});
  }
};

}  // namespace

TEST(ScriptLog, GeometryClicksAndClipboard) {
  LogFixture f;
  EXPECT_EQ(f.log->lineHeight, 17);
  EXPECT_EQ(f.log->TextArea(), (Rect{8, 4, 76, 96}));
  EXPECT_EQ(f.log->VisibleLineCount(), 5);
  f.log->AppendText(u"short");
  EXPECT_FALSE(f.log->ScrollBarShown());
  f.log->AppendText(std::u16string(100, u'x') + u"\nError: tail");
  EXPECT_EQ(f.log->model.wrapped.size(), 4u);  // 68 + 32 units, then the error line
  EXPECT_EQ(f.log->model.lines[2].level, kLogError);
  // A click on the continuation highlights the whole logical line, a double
  // click copies it without breaks.
  uitest::SendMouse(f.log, wxEVT_LEFT_DOWN, 20, 4 + 17 * 2 + 3);
  EXPECT_EQ(f.log->model.highlightedLine, 1);
  uitest::SendMouse(f.log, wxEVT_LEFT_DCLICK, 20, 4 + 17 * 2 + 3);
  wxTextDataObject data;
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->GetData(data));
  wxTheClipboard->Close();
  EXPECT_EQ(platform::ui::FromWx(data.GetText()), std::u16string(100, u'x'));
  ASSERT_TRUE(uitest::PaintNow(f.log));
}

TEST(ScriptLog, WheelAndLongRuns) {
  LogFixture f;
  f.log->AppendText(u"a\nb\nc");
  uitest::SendMouse(f.log, wxEVT_MOUSEWHEEL, 20, 20, -120);
  EXPECT_EQ(f.log->model.topLine, 0);  // nothing to scroll
  std::u16string batch;
  for (int i = 0; i < 100; ++i) batch += u"Phase 3: wrote a line of output\n";
  batch.pop_back();
  for (int i = 0; i < 1000; ++i) f.log->AppendText(batch);
  EXPECT_EQ(f.log->model.lines.size(), 100003u);
  EXPECT_EQ(f.log->model.topLine, f.log->model.MaxTop());
  uitest::SendMouse(f.log, wxEVT_MOUSEWHEEL, 20, 20, 120);
  EXPECT_EQ(f.log->model.topLine, f.log->model.MaxTop() - 3);
  f.log->AppendText(u"still");
  EXPECT_EQ(f.log->model.topLine, f.log->model.MaxTop() - 4);  // scrolled up: stays put
  ASSERT_TRUE(uitest::PaintNow(f.log));
  f.log->Clear();
  EXPECT_EQ(f.log->model.highlightedLine, -1);
}
