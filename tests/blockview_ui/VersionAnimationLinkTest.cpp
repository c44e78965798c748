// The document's Undo and Redo of a version text reach the block view's
// animation through the link: armed before the change, committed after it,
// with the renderer laid out again by the view update in between.
#include <gtest/gtest.h>

#include "blockview/BlockRenderer.h"
#include "blockview/VersionAnimation.h"
#include "blockview/ui/VersionAnimationLink.h"
#include "document/BrindlecastDoc.h"
#include "platform/Dpi.h"
#include "platform/ui/DesktopSettings.h"
#include "tests/support/ShippedFontFiles.h"
#include "typeset/ShippedFonts.h"

namespace blockview::ui {
namespace {

// A pane stand-in: lays the book out again on every update and paints each
// word as a dark bar on its card.
class FakePane final : public IVersionAnimationHost, public document::IDocumentView {
 public:
  explicit FakePane(BookData& book) {
    renderer.viewRect = {0, 0, 640, 360};
    renderer.SetBook(&book);
    renderer.Reflow();
  }

  void OnDocumentUpdate(DocumentUpdateHint, uint32_t, const BlockStructureUpdateHint*) override {
    ++updates;
    renderer.Reflow();
  }

  wxWindow* GetHostWindow() override { return reinterpret_cast<wxWindow*>(this); }  // never used as a window
  CBlockRenderer& GetRenderer() override { return renderer; }
  void PaintContentTo(cairo_t* cr) override {
    cairo_set_source_rgb(cr, 0.95, 0.93, 0.88);
    cairo_paint(cr);
    for (const BlockLayout& layout : renderer.layouts) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, layout.card.left, layout.card.top, layout.card.Width(), layout.card.Height());
      cairo_fill(cr);
      if (layout.blockId == renderer.animatedBlockId) continue;
      cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
      for (const LayoutLine& row : layout.rows)
        for (const LineAtom& atom : row.atoms)
          if (atom.kind < 2 && !atom.rectangle.IsEmpty())
            cairo_rectangle(cr, atom.rectangle.left + 1, atom.rectangle.top + 4, atom.rectangle.Width() - 2,
                            atom.rectangle.Height() - 8);
      cairo_fill(cr);
    }
  }
  void SetAnimatedBlock(uint32_t blockId) override { renderer.animatedBlockId = blockId; }
  int32_t GetScrollY() const override { return 0; }
  int32_t GetTextWidth() const override { return 632; }
  bool CanAnimate() const override { return true; }
  Rect GetClientRect() const override { return renderer.viewRect; }
  void StartFrameTimer(int32_t) override { timer = true; }
  void StopFrameTimer() override { timer = false; }
  void InvalidateWindow() override {}
  bool DesktopAnimationsEnabled() const override { return platform::ui::DesktopAnimationsEnabled(); }

  CBlockRenderer renderer;
  int updates = 0;
  bool timer = false;
};

TEST(VersionAnimationLink, UndoAndRedoOfAVersionTextAnimate) {
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf");  // the pages the animation draws need a body face
  typeset::SetShippedFontsFolder(testing_support::ShippedFontsSourceFolder());
  platform::SetDpiSource({});
  ASSERT_TRUE(platform::ui::DesktopAnimationsEnabled());  // Xvfb's GTK default

  CBrindlecastDoc doc;
  for (const char16_t* text : {u"The first paragraph.", u"The second paragraph stands here."}) {
    BookBlock block;
    block.id = doc.nextBlockId++;
    BlockVersion version;
    version.id = doc.nextVersionId++;
    version.SetText(text);
    block.versions.push_back(std::move(version));
    doc.book.blocks.push_back(std::move(block));
  }
  FakePane pane(doc.book);
  doc.AddView(&pane);
  VersionAnimation animation;
  int64_t now = 0;
  animation.clock = [&] { return now; };
  animation.SetHost(&pane);
  VersionAnimationLink link;
  document::SetVersionAnimation(&link);

  ASSERT_TRUE(doc.SetEditVersionText(2, u"The second paragraph now stands somewhere else."));
  EXPECT_FALSE(animation.IsRunning());  // a plain edit does not animate

  now += 1'000'000'000;
  ASSERT_TRUE(doc.Undo());
  EXPECT_TRUE(animation.IsRunning());
  EXPECT_EQ(animation.animBlockId, 2u);
  EXPECT_TRUE(pane.timer);
  EXPECT_EQ(animation.level, 2);

  now += 300'000'000;
  ASSERT_TRUE(doc.Redo());
  EXPECT_TRUE(animation.IsRunning());
  EXPECT_EQ(animation.level, 1);

  document::SetVersionAnimation(nullptr);
  animation.SetHost(nullptr);
  link.Arm(2);  // no block pane: nothing to do
  link.Commit();
  doc.RemoveView(&pane);
}

}  // namespace
}  // namespace blockview::ui
