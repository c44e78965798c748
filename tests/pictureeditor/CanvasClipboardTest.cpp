// The object-fragment and rich-text clipboards of the canvas over a memory
// clipboard: paste offsets, pictures carried between documents, pasting
// with no fragment, and the plain-text fallback of rich text.
#include "pictureeditor/CanvasClipboard.h"

#include <gtest/gtest.h>

#include "pictureeditor/CanvasController.h"
#include "tests/pictureeditor/FakeClipboard.h"

namespace {

using pathlib::Point;
using pictureeditor::CanvasController;

uint32_t AddRect(CanvasController& c, Point p0, Point p1) {
  pathlib::ShapeObject s;
  s.p0 = p0;
  s.p1 = p1;
  return c.CreateShape(s);
}

Point TopLeftOf(CanvasController& c, uint32_t id) {
  const pathlib::Rect r = c.drawing.VisibleBounds(id);
  return {r.x0, r.y0};
}

TEST(CanvasClipboard, RepeatedPastesStepDownAndRight) {
  canvastest::FakeClipboard clipboard;
  CanvasController c;
  c.documentGeneration = 7;
  const uint32_t id = AddRect(c, {10, 10}, {50, 50});
  const Point origin = TopLeftOf(c, id);
  ASSERT_TRUE(c.CopySelection());
  for (double step : {12.0, 24.0, 36.0}) {
    ASSERT_TRUE(c.PasteFragment());
    const Point at = TopLeftOf(c, c.primaryId);
    EXPECT_DOUBLE_EQ(at.x - origin.x, step);
    EXPECT_DOUBLE_EQ(at.y - origin.y, step);
  }
  // A copy in another document pastes on the copied position.
  CanvasController other;
  other.documentGeneration = 8;
  ASSERT_TRUE(other.PasteFragment());
  EXPECT_EQ(TopLeftOf(other, other.primaryId), origin);
  // Duplicate does not change what Ctrl+V pastes next.
  c.SelectOnly(id);
  ASSERT_TRUE(c.DuplicateSelection());
  EXPECT_DOUBLE_EQ(TopLeftOf(c, c.primaryId).x - origin.x, 12);
  ASSERT_TRUE(c.PasteFragment());
  EXPECT_DOUBLE_EQ(TopLeftOf(c, c.primaryId).x - origin.x, 48);
}

TEST(CanvasClipboard, NoFragmentOnTheClipboardPastesNothing) {
  canvastest::FakeClipboard clipboard;
  CanvasController c;
  AddRect(c, {10, 10}, {50, 50});
  ASSERT_TRUE(c.CopySelection());
  clipboard.TakenByOthers(u"some text");
  const size_t objects = c.drawing.Count();
  const size_t steps = c.history.undo.size();
  EXPECT_FALSE(c.PasteFragment());
  EXPECT_EQ(c.drawing.Count(), objects);
  EXPECT_EQ(c.history.undo.size(), steps);
  // Damaged bytes under the format paste nothing either.
  clipboard.data[std::string(pictureeditor::kObjectFragmentFormat)] = {'P', 'A', 'N', 'N', 9, 0, 1, 2, 3};
  EXPECT_FALSE(c.PasteFragment());
  EXPECT_EQ(c.drawing.Count(), objects);
}

TEST(CanvasClipboard, CarriedPicturesJoinThePoolOnceAndUndoTakesThemOut) {
  canvastest::FakeClipboard clipboard;
  PicturePool source{{5, PictureAsset{{1, 2, 3, 4, 5}, 2, 3}}, {9, PictureAsset{{9, 9}, 1, 1}}};
  CanvasController a;
  a.picturePool = &source;
  a.documentGeneration = 1;
  pathlib::ImageObject image;
  image.pictureKey = 5;
  image.pixelWidth = 2;
  image.pixelHeight = 3;
  const uint32_t placed = a.drawing.AddImage(a.drawing.rootId, image);
  a.SelectOnly(placed);
  ASSERT_TRUE(a.CopySelection());

  PicturePool target{{3, PictureAsset{{7, 7, 7}, 1, 1}}};
  CanvasController b;
  b.picturePool = &target;
  b.documentGeneration = 2;
  ASSERT_TRUE(b.PasteFragment());
  ASSERT_EQ(target.size(), 2u);  // only the picture the fragment shows came along
  const auto& pasted = std::get<pathlib::ImageObject>(b.drawing.GetNode(b.primaryId).payload);
  ASSERT_TRUE(target.contains(uint32_t(pasted.pictureKey)));
  EXPECT_EQ(target.at(uint32_t(pasted.pictureKey)).bytes, source.at(5).bytes);
  ASSERT_TRUE(b.PasteFragment());  // found by content: nothing more is added
  EXPECT_EQ(target.size(), 2u);
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(target.size(), 2u);
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(target.size(), 1u);
  EXPECT_TRUE(target.contains(3));
  ASSERT_TRUE(b.Redo());
  EXPECT_EQ(target.size(), 2u);
}

TEST(CanvasClipboard, CopyingAGroupWithAMemberCopiesTheGroupOnce) {
  canvastest::FakeClipboard clipboard;
  CanvasController c;
  const uint32_t x = AddRect(c, {0, 0}, {10, 10});
  const uint32_t y = AddRect(c, {20, 0}, {30, 10});
  c.SelectIds({x, y}, false);
  ASSERT_TRUE(c.GroupSelection());
  c.drawing.GetNode(x).selected = true;
  ASSERT_TRUE(c.CopySelection());
  const auto read = pictureeditor::ReadObjectFragmentFromClipboard(c.documentGeneration);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->fragment.drawing.GetNode(read->fragment.drawing.rootId).children.size(), 1u);
  EXPECT_EQ(read->fragment.drawing.Count(), 4u);  // root, group, two members
}

TEST(CanvasClipboard, CuttingAMemberOfAGroupLeavesTheRestOfTheGroup) {
  canvastest::FakeClipboard clipboard;
  CanvasController c;
  const uint32_t x = AddRect(c, {0, 0}, {10, 10});
  const uint32_t y = AddRect(c, {20, 0}, {30, 10});
  c.SelectIds({x, y}, false);
  ASSERT_TRUE(c.GroupSelection());
  const uint32_t group = c.primaryId;
  c.SelectOnly(x);  // the member alone, as Tab selects it
  ASSERT_TRUE(c.CutSelection());
  EXPECT_FALSE(c.drawing.Contains(x));
  EXPECT_TRUE(c.drawing.Contains(group));
  EXPECT_TRUE(c.drawing.Contains(y));
  const auto read = pictureeditor::ReadObjectFragmentFromClipboard(c.documentGeneration);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->fragment.drawing.Count(), 2u);  // root and the member
}

TEST(CanvasClipboard, PlainTextFallbackAndConversions) {
  canvastest::FakeClipboard clipboard;
  clipboard.TakenByOthers(u"x\r\ny");
  textlib::TextStyle style;
  style.size = 31;
  const auto f = pictureeditor::ReadRichTextFragmentFromClipboard(style);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(textlib::RichText::Codepoints(*f), U"x\ny");
  EXPECT_EQ(f->elements[0].style.size, 31);

  // A pair becomes one code point; the rest, lone surrogates too, is taken
  // unit by unit up to a NUL.
  EXPECT_EQ(pictureeditor::Utf16ToUtf32(std::u16string_view(u"a\xD800" u"b\xDC00\xD83D\xDE00\0z", 8)),
            std::u32string({U'a', 0xD800, U'b', 0xDC00, 0x1F600}));
  EXPECT_EQ(pictureeditor::Utf32ToUtf16(U"\U0001F600"), u"\xD83D\xDE00");

  // Copying "a" LineBreak "b" writes the binary form and the plain text.
  textlib::RichTextFragment copied;
  for (auto [kind, cp] : {std::pair{textlib::TextElementKind::Character, U'a'},
                          {textlib::TextElementKind::LineBreak, U'\n'},
                          {textlib::TextElementKind::Character, U'b'}}) {
    textlib::TextElement e;
    e.kind = kind;
    e.codepoint = cp;
    copied.elements.push_back(e);
  }
  ASSERT_TRUE(pictureeditor::WriteRichTextFragmentToClipboard(copied));
  EXPECT_EQ(clipboard.text, u"a\nb");
  const auto back = pictureeditor::ReadRichTextFragmentFromClipboard(style);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->elements, copied.elements);
  // An over-long payload is refused before decoding and the text serves.
  clipboard.data[std::string(pictureeditor::kRichTextFragmentFormat)].resize(pictureeditor::kMaxClipboardPayload + 1);
  const auto fallback = pictureeditor::ReadRichTextFragmentFromClipboard(style);
  ASSERT_TRUE(fallback.has_value());
  EXPECT_EQ(textlib::RichText::Codepoints(*fallback), U"a\nb");
  // With neither form on the clipboard the last copy made here pastes.
  clipboard.data.clear();
  clipboard.text.reset();
  const auto last = pictureeditor::ReadRichTextFragmentFromClipboard(style);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->elements, copied.elements);
}

TEST(CanvasClipboard, TextKeysCopyCutAndPasteTheText) {
  canvastest::FakeClipboard clipboard;
  CanvasController c;
  c.SetMode(pictureeditor::CanvasMode::Text);
  c.OnMouseDown({10, 10}, {});
  c.FinishDrag({10, 10}, {});
  for (char32_t ch : std::u32string(U"hello")) c.TypeCharacter(ch);
  const uint32_t box = c.primaryId;
  ASSERT_TRUE(c.OnKey("ctrl+a", {}));
  ASSERT_TRUE(c.OnKey("x", {false, true, false}));
  auto text = [&] { return textlib::RichText::Codepoints(std::get<pathlib::TextBox>(c.drawing.GetNode(box).payload).text); };
  EXPECT_EQ(text(), U"");
  EXPECT_EQ(clipboard.text, u"hello");
  ASSERT_TRUE(c.OnKey("v", {false, true, false}));
  ASSERT_TRUE(c.OnKey("v", {false, true, false}));
  EXPECT_EQ(text(), U"hellohello");
  // Object clipboard commands do nothing while a text is edited.
  EXPECT_FALSE(c.CopySelection());
}

}  // namespace
