/*
 * Exercises the editable text: caret stops, edits at the caret or over a selection, paragraph
 * styles, fragments, plain-text output, scaling and the change log. The text is a sequence of
 * elements, and caret, anchor, focus and paragraph ranges are indices into it, so an edit is
 * judged by how these move as well as by the resulting text. Two more outputs are watched: the
 * revision, which moves with ordinary edits but not with scaling, and the list of changes, which
 * fills only while recording is on. Many tests start from Text, which leaves the caret behind the
 * inserted characters.
 */
#include "drawing/RichText.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace textlib;

namespace {

RichText Text(const std::u32string& s) {
  RichText t;
  t.InsertAtCaret(s, TextStyle());
  return t;
}

// Asks about each index up to and including Count(), because the end of the text is a stop too.
// Empty text therefore gives {0}.
std::vector<uint64_t> CaretStops(const RichText& t) {
  std::vector<uint64_t> out;
  for (uint64_t i = 0; i <= t.Count(); ++i)
    if (t.IsCaretStop(i)) out.push_back(i);
  return out;
}

ParagraphStyle Indented(double left) {
  ParagraphStyle s;
  s.left_indent = left;
  return s;
}

// Catches std::out_of_range only; another exception type leaves the helper and fails the calling
// test. The message is compared in full, so rewording it in the library breaks these tests.
template <typename F>
void ExpectOutOfRange(F f, const char* message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

// Interning a name twice gives the same id, so ids can be compared in place of names. An id that
// was not handed out yields an empty name, not an exception.
TEST(FontRegistry, InternsOnceAndNamesUnknownIdsEmpty) {
  const uint32_t a = FontRegistry::Intern("Gelasio");
  EXPECT_EQ(FontRegistry::Intern("Gelasio"), a);
  EXPECT_NE(FontRegistry::Intern("Inconsolata"), a);
  EXPECT_EQ(FontRegistry::Name(a), "Gelasio");
  EXPECT_EQ(FontRegistry::Name(0), "");
  EXPECT_EQ(FontRegistry::Name(4000000000u), "");
  EXPECT_EQ(FontRegistry::Name(DefaultFontId()), "ZizuRizeva");
  EXPECT_EQ(TextStyle().font, DefaultFontId());
}

// Indices count code points. "e" with a combining accent is one cluster of two, so 1 is missing
// from its stops; four regional indicators pair up into two flags, giving 0, 2 and 4. CR LF stays
// together, while LF CR does not.
TEST(RichTextCaret, StopsFollowGraphemeClusters) {
  struct Case {
    std::u32string text;
    std::vector<uint64_t> stops;
  } cases[] = {
      {U"", {0}},
      {U"ab", {0, 1, 2}},
      {U"e\u0301x", {0, 2, 3}},
      {U"\U0001F1EC\U0001F1E7\U0001F1EB\U0001F1F7", {0, 2, 4}},
      {U"\r\n", {0, 2}},
      {U"\n\r", {0, 1, 2}},
      {U"\U0001F468\u200D\U0001F469", {0, 3}},             // emoji joined by ZWJ
      {U"a\u200D\U0001F469", {0, 2, 3}},                   // ZWJ after a letter does not join
      {U"\u1100\u1161\u11A8", {0, 3}},                     // Hangul L V T
      {U"\uAC00\u11A8\uAC01\u11A8", {0, 2, 4}},             // LV T, LVT T
      {U"\u0600a", {0, 2}},                                // prepend
      {U"\u0915\u093F", {0, 2}},                           // spacing mark
      {U"a\tb", {0, 1, 2, 3}},                             // control
  };
  for (const Case& c : cases) EXPECT_EQ(CaretStops(Text(c.text)), c.stops) << c.text.size();
}

TEST(RichTextCaret, InlineObjectsAndMovementAndClamping) {
  RichText t = Text(U"ab");
  t.SetCaret(1);
  TextElement object;
  object.kind = TextElementKind::InlineObject;
  RichTextFragment f;
  f.elements = {object};
  t.InsertFragmentAtCaret(f);
  // The object sits between the two letters as a cluster of its own, so all four positions are
  // stops.
  EXPECT_EQ(CaretStops(t), (std::vector<uint64_t>{0, 1, 2, 3}));

  RichText accent = Text(U"e\u0301");
  accent.SetCaret(0);
  accent.MoveCaretForward(false);
  EXPECT_EQ(accent.caret, 2u);
  accent.SetCaret(1);  // inside the cluster: back to its start
  EXPECT_EQ(accent.caret, 0u);
  accent.SetCaret(99);
  EXPECT_EQ(accent.caret, 2u);
  accent.SetCaret(0);
  // With true the anchor stays at 0 and the focus moves on, which selects the cluster.
  accent.MoveCaretForward(true);
  EXPECT_EQ(accent.anchor, 0u);
  EXPECT_EQ(accent.focus, 2u);
  EXPECT_EQ(accent.PrevCaretStop(0), 0u);
  EXPECT_EQ(accent.PrevCaretStop(2), 0u);
  // 500 is cut to the count of 2, and the stop before 2 is 0.
  EXPECT_EQ(accent.PrevCaretStop(500), 0u);
}

TEST(RichTextEdit, EmptyTextDeletesNothing) {
  RichText t;
  EXPECT_FALSE(t.DeleteBackward());
  EXPECT_FALSE(t.DeleteForward());
  // Even empty text has one paragraph, [0, 0) with the default style, so callers need no case for
  // an empty list.
  const std::vector<Paragraph> paras = t.Paragraphs();
  ASSERT_EQ(paras.size(), 1u);
  EXPECT_EQ(paras[0].start, 0u);
  EXPECT_EQ(paras[0].end, 0u);
  EXPECT_EQ(paras[0].style, ParagraphStyle());
  // A delete that removes nothing must not move the revision.
  EXPECT_EQ(t.revision, 0u);
}

TEST(RichTextEdit, BackspaceAndDeleteTakeWholeClusters) {
  RichText t = Text(U"xe\u0301y");
  t.SetCaret(3);
  // The caret is behind the accent, and one backspace removes both code points of the cluster, [1,
  // 3).
  ASSERT_TRUE(t.DeleteBackward());
  EXPECT_EQ(t.PlainText(), "xy");
  EXPECT_EQ(t.caret, 1u);

  RichText flags = Text(U"\U0001F1EC\U0001F1E7\U0001F1EB\U0001F1F7");
  flags.SetCaret(0);
  ASSERT_TRUE(flags.DeleteForward());
  EXPECT_EQ(flags.Count(), 2u);
  EXPECT_EQ(flags.caret, 0u);

  RichText sel = Text(U"abcdef");
  // A selection made backwards, with the focus before the anchor. The delete sorts the two,
  // removes [1, 4) and leaves the caret at the lower end; the cluster after the selection is not
  // touched.
  sel.anchor = 4;
  sel.focus = 1;
  ASSERT_TRUE(sel.DeleteForward());
  EXPECT_EQ(sel.PlainText(), "aef");
  EXPECT_EQ(sel.caret, 1u);
}

TEST(RichTextEdit, InsertReplacesTheSelectionAndEmptyInsertStillErases) {
  RichText t = Text(U"hello");
  t.anchor = 1;
  t.focus = 4;
  // The selection [1, 4) is erased first, and that step does not depend on having characters to
  // insert.
  t.InsertAtCaret(U"", TextStyle());
  EXPECT_EQ(t.PlainText(), "ho");
  EXPECT_EQ(t.caret, 1u);
  t.InsertCharAtCaret(U'i', TextStyle());
  EXPECT_EQ(t.PlainText(), "hio");
  EXPECT_EQ(t.caret, 2u);
  t.InsertNudgeAtCaret(3, 4, TextStyle());
  EXPECT_EQ(t.elements[2].kind, TextElementKind::Nudge);
  EXPECT_EQ(t.elements[2].nudge_dx, 3);
  // A nudge takes up an index like a character but adds nothing to the plain text.
  EXPECT_EQ(t.PlainText(), "hio");
}

TEST(RichTextEdit, ParagraphRangesShiftWithInsertsAndErases) {
  RichText t = Text(U"0123456789");
  t.SetParagraphStyle(2, Indented(2));
  t.SetParagraphStyle(3, Indented(3));
  t.SetParagraphStyle(5, Indented(5));

  // Works on a copy, so that the erase below starts from the same three ranges.
  RichText ins = t;
  ins.SetCaret(3);
  ins.InsertAtCaret(U"xx", TextStyle());  // at the start of the range at 3: it stays
  EXPECT_EQ(ins.paragraph_ranges[1].start, 3u);
  EXPECT_EQ(ins.paragraph_ranges[2].start, 7u);
  EXPECT_EQ(ins.paragraph_ranges[0].start, 2u);

  t.recording = true;
  // Removing [2, 5) brings the range at 5 down to 5 - 3 = 2. The one at 3 began inside the gap and
  // is dropped, while the one at 2 stays. Two ranges then share the start 2, in their old order.
  EXPECT_EQ(t.Erase(2, 5), 2u);
  ASSERT_EQ(t.paragraph_ranges.size(), 2u);
  EXPECT_EQ(t.paragraph_ranges[0].start, 2u);
  EXPECT_EQ(t.paragraph_ranges[0].style.left_indent, 2);
  EXPECT_EQ(t.paragraph_ranges[1].start, 2u);
  EXPECT_EQ(t.paragraph_ranges[1].style.left_indent, 5);
  ASSERT_EQ(t.changes.size(), 1u);
  // The record keeps the erased elements and the dropped range; without the latter, the indent of
  // 3 could not be restored from the log.
  const auto& erase = std::get<EraseChange>(t.changes[0]);
  EXPECT_EQ(erase.elements.size(), 3u);
  ASSERT_EQ(erase.removed_ranges.size(), 1u);
  EXPECT_EQ(erase.removed_ranges[0].style.left_indent, 3);
}

TEST(RichTextEdit, RangeErrorsThrowBeforeAnyChange) {
  RichText t = Text(U"abc");
  const uint64_t revision = t.revision;
  ExpectOutOfRange([&] { t.Erase(2, 1); }, "invalid text erase range");
  ExpectOutOfRange([&] { t.Erase(0, 4); }, "invalid text erase range");
  ExpectOutOfRange([&] { t.SetStyles(4, TextStyle()); }, "invalid text style range");
  ExpectOutOfRange([&] { t.ModifyStyleRange(2, 1, [](TextStyle&) {}); }, "invalid text style range");
  ExpectOutOfRange([&] { t.ExtractFragment(0, 9); }, "invalid text fragment range");
  // An empty std::function throws only when it is called, so the range needs an element to get
  // there. The throw still has to come before the revision moves.
  EXPECT_THROW(t.ModifyStyleRange(0, 1, nullptr), std::bad_function_call);
  EXPECT_EQ(t.revision, revision);
  EXPECT_EQ(t.PlainText(), "abc");
}

TEST(RichTextEdit, EmptyStyleEditsChangeNothing) {
  RichText t = Text(U"abcd");
  const uint64_t revision = t.revision;
  t.SetStyles(0, TextStyle());
  t.ModifyStyleRange(3, 3, [](TextStyle& s) { s.bold = true; });
  EXPECT_EQ(t.revision, revision);

  t.recording = true;
  // The range is half open: elements 1 and 2 change, 0 and 3 keep the default size of 18.
  // Restyling two elements in one call moves the revision by one.
  t.ModifyStyleRange(1, 3, [](TextStyle& s) { s.size = 30; });
  EXPECT_EQ(t.elements[0].style.size, 18);
  EXPECT_EQ(t.elements[1].style.size, 30);
  EXPECT_EQ(t.elements[3].style.size, 18);
  const auto& restyle = std::get<RestyleChange>(t.changes.at(0));
  EXPECT_EQ(restyle.index, 1u);
  EXPECT_EQ(restyle.new_styles.size(), 2u);
  EXPECT_EQ(t.revision, revision + 1);
}

TEST(RichTextParagraphs, StylesCarryForwardUntilALaterRange) {
  RichText t = Text(U"one\ntwo\nthree\n");
  t.SetParagraphStyle(4, Indented(10));
  // The line breaks sit at 3, 7 and 13, and a paragraph ends before its break: [0, 3), [4, 7), [8,
  // 13). The last break opens a fourth, empty paragraph at 14. The style set at 4 holds to the end
  // because no later range replaces it.
  const std::vector<Paragraph> p = t.Paragraphs();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].style.left_indent, 0);
  EXPECT_EQ(p[1].start, 4u);
  EXPECT_EQ(p[1].end, 7u);
  EXPECT_EQ(p[1].style.left_indent, 10);
  EXPECT_EQ(p[2].style.left_indent, 10);
  EXPECT_EQ(p[3].start, 14u);
  EXPECT_EQ(p[3].end, 14u);

  t.SetParagraphStyle(4, Indented(20));  // replaces the one at 4
  EXPECT_EQ(t.paragraph_ranges.size(), 1u);
  t.SetParagraphStyle(999, Indented(30));  // clamped to the count
  EXPECT_EQ(t.paragraph_ranges.back().start, 14u);
}

TEST(RichTextFragment, ExtractAndPaste) {
  RichText source = Text(U"ab\ncd");
  source.SetParagraphStyle(3, Indented(7));
  source.font_scale = 2;
  source.kerning = true;
  // Indices are rebased to the cut, so the paragraph at 3 starts at 3 - 1 = 2. The first paragraph
  // gets a range as well, though the source had none for it, so the fragment does not depend on
  // text left behind.
  const RichTextFragment f = source.ExtractFragment(1, 4);
  EXPECT_EQ(RichText::Codepoints(f), U"b\nc");
  ASSERT_EQ(f.paragraph_ranges.size(), 2u);
  EXPECT_EQ(f.paragraph_ranges[0].start, 0u);
  EXPECT_EQ(f.paragraph_ranges[0].end, 1u);
  EXPECT_EQ(f.paragraph_ranges[1].start, 2u);
  EXPECT_EQ(f.paragraph_ranges[1].end, 3u);
  EXPECT_EQ(f.paragraph_ranges[1].style.left_indent, 7);

  RichText empty;
  empty.recording = true;
  // Pasting into empty text takes over the fragment's font scale and kerning, and both are logged
  // ahead of the insert, in that order.
  empty.InsertFragmentAtCaret(f);
  EXPECT_EQ(empty.font_scale, 2);
  EXPECT_TRUE(empty.kerning);
  EXPECT_EQ(empty.caret, 3u);
  EXPECT_EQ(empty.Paragraphs()[1].style.left_indent, 7);
  EXPECT_TRUE(std::holds_alternative<FontScaleChange>(empty.changes[0]));
  EXPECT_TRUE(std::holds_alternative<KerningChange>(empty.changes[1]));

  RichText full = Text(U"xy");
  full.SetCaret(1);
  // Text with content keeps its own scale and kerning. The caret ends behind the paste, at 1 + 3 =
  // 4.
  full.InsertFragmentAtCaret(f);
  EXPECT_EQ(full.font_scale, 1);
  EXPECT_FALSE(full.kerning);
  EXPECT_EQ(full.PlainText(), "xb\ncy");
  EXPECT_EQ(full.caret, 4u);
}

TEST(RichTextPlain, ElementsMapToTextAndRangesClamp) {
  RichText t = Text(U"a\u00e9\u20ac\U0001F600");
  TextElement lb;
  lb.kind = TextElementKind::LineBreak;
  TextElement obj;
  obj.kind = TextElementKind::InlineObject;
  TextElement nudge;
  nudge.kind = TextElementKind::Nudge;
  t.elements.insert(t.elements.end(), {lb, obj, nudge});
  EXPECT_EQ(t.PlainText(), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n\xEF\xBF\xBC");
  // Reversed ends are swapped here, where Erase would throw: (5, 2) reads [2, 5). An end of 100 is
  // cut to the count of 7.
  EXPECT_EQ(t.PlainTextRange(5, 2), "\xE2\x82\xAC\xF0\x9F\x98\x80\n");
  EXPECT_EQ(t.PlainTextRange(5, 100), "\xEF\xBF\xBC");
  EXPECT_EQ(RichText::Codepoints(t), U"a\u00e9\u20ac\U0001F600\n\uFFFC");
}

TEST(RichTextScale, ScalesLengthsWithoutARevision) {
  RichText t = Text(U"a");
  t.InsertNudgeAtCaret(2, 3, TextStyle());
  ParagraphStyle ps;
  ps.tab_stops.push_back({10, 0, '.', 0});
  ps.list_marker.emplace();
  t.SetParagraphStyle(0, ps);
  const uint64_t revision = t.revision;
  // Font size follows y, 18 * 3 = 54, and stretch takes the quotient 2 / 3. Their product is 36,
  // twice the old 18, so glyph widths grow by the x factor. Tab positions and the marker's width
  // follow x, line spacing follows y.
  t.Scale(2, 3);
  // Code that compares revisions to spot changes will not notice a scaling.
  EXPECT_EQ(t.revision, revision);
  EXPECT_EQ(t.elements[0].style.size, 54);
  EXPECT_DOUBLE_EQ(t.elements[0].style.stretch, 2.0 / 3);
  EXPECT_EQ(t.elements[1].nudge_dx, 4);
  EXPECT_EQ(t.elements[1].nudge_dy, 9);
  const ParagraphStyle& s = t.paragraph_ranges[0].style;
  EXPECT_EQ(s.line_spacing, 12);
  EXPECT_EQ(s.tab_stops[0].position, 20);
  EXPECT_EQ(s.list_marker->width, 48);
  EXPECT_EQ(s.list_marker->style.size, 54);
}

TEST(RichTextLog, RecordsOnlyWhileRecording) {
  RichText t;
  t.InsertAtCaret(U"ab", TextStyle());
  EXPECT_TRUE(t.changes.empty());
  t.recording = true;
  // The first insert came before recording was on, so the log starts here, at index 2 behind the
  // two earlier characters.
  t.InsertAtCaret(U"c", TextStyle());
  ASSERT_EQ(t.changes.size(), 1u);
  const auto& insert = std::get<InsertChange>(t.changes[0]);
  EXPECT_EQ(insert.index, 2u);
  EXPECT_EQ(insert.elements.size(), 1u);
}

}  // namespace
