// The tool rail's buttons: 30 pixels square in a tall pane, and every one of
// the fifteen still inside a pane too short for that, as the picture editor
// is in a 768-pixel-high window with the Draw with AI strip open; the
// pictures the editor names, built beside the program, on every tool.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <filesystem>
#include <set>
#include <string>

#include "pictureeditor/PropertyBar.h"
#include "pictureeditor/ui/EditorStrips.h"
#include "platform/AtomicFile.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"
#include "ui/DpiScale.h"

namespace {

using pictureeditor::ui::CColorPaletteBar;
using pictureeditor::ui::CImageToolRail;

// Every picture file the editor names: the rail's tools, the transform
// tool's faces and the property bar's icon buttons.
std::set<std::u16string> NamedPictures() {
  // A set, so a picture named by several tools, faces or controls is checked once.
  std::set<std::u16string> names;
  for (const pictureeditor::ui::ImageToolEntry& tool : pictureeditor::ui::PictureEditorTools()) {
    names.insert(tool.iconFile);
  }
  for (const pictureeditor::ui::TransformToolVariant& face : pictureeditor::ui::TransformToolVariants()) {
    names.insert(std::u16string(face.iconFile));
  }
  for (const pictureeditor::PropertyControlState& control : pictureeditor::InitialPropertyControls()) {
    if (control.kind == pictureeditor::PropertyKind::Icon) names.insert(control.iconFile);
  }
  return names;
}

TEST(PictureEditorPictures, EveryPictureTheEditorNamesIsBuiltForTheProgram) {
  const std::set<std::u16string> names = NamedPictures();
  // With no names the loop below would pass without checking a single file.
  ASSERT_FALSE(names.empty());
  for (const std::u16string& name : names) {
    const std::string file = platform::Utf16ToUtf8(name);
    SCOPED_TRACE(file);
    const std::filesystem::path path = std::filesystem::path(QUILLFERN_BUILD_RESOURCES_DIR) / file;
    // Reported without ending the test, so one run lists every missing file; the continue keeps a
    // missing one from being read and decoded.
    if (!std::filesystem::is_regular_file(path)) {
      ADD_FAILURE() << path << " is not built";
      continue;
    }
    const platform::DecodeResult decoded = platform::DecodeImage(platform::ReadFileBytes(path, 1 << 20));
    EXPECT_TRUE(decoded.ok());
    // The rail and the property bar draw them into squares.
    EXPECT_GT(decoded.image.width, 0);
    // Equal sides alone would also hold for an image of 0 x 0, which is why the width is checked
    // first.
    EXPECT_EQ(decoded.image.width, decoded.image.height);
  }
}

TEST(ToolRail, EveryToolAndBothTransformFacesShowTheirPictures) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Rail", wxDefaultPosition, wxSize(200, 700));
  CImageToolRail* rail = new CImageToolRail(frame);
  // Nothing has set an icon yet, so the rail must have loaded them by the end of its construction.
  for (const pictureeditor::ui::ImageToolEntry& tool : rail->tools) {
    EXPECT_TRUE(tool.icon) << platform::Utf16ToUtf8(tool.iconFile) << " shows the built-in glyph";
  }
  const size_t transform = size_t(rail->IndexOf(10));
  for (const pictureeditor::ui::TransformToolVariant& face : pictureeditor::ui::TransformToolVariants()) {
    // The faces take turns on one button, so each is checked before the next replaces it.
    // SetToolIcon takes the tool's id, 10, while tools is indexed by the position looked up above.
    rail->SetToolIcon(10, pictureeditor::ui::ResourceFilePath(face.iconFile));
    EXPECT_TRUE(rail->tools[transform].icon) << platform::Utf16ToUtf8(std::u16string(face.iconFile));
  }
  // Destroy only queues a top-level window; handling the pending events then deletes it, and the
  // rail as its child, before the next test starts.
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

TEST(ToolRail, EveryToolStaysReachableInAShortPane) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Rail", wxDefaultPosition, wxSize(200, 700));
  CImageToolRail* rail = new CImageToolRail(frame);
  testsupport::ShowOnScreen(*frame);
  // At 100% scaling fifteen buttons of 30 px need 450 px before any gap: 600 has room for them,
  // 360 does not, so there they must come out smaller.
  for (const int height : {600, 360}) {
    SCOPED_TRACE(height);
    rail->SetSize(0, 0, 36, height);
    // A new size may take effect only as events are handled, so the rectangles are read once the
    // client area reports the height.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return rail->GetClientSize().y == height; }, testsupport::kEventWait));
    const ::ui::Rect last = rail->ToolRect(rail->tools.size() - 1);
    EXPECT_LE(last.bottom, height) << "the last tools are cut off";
    // The middle of the last button must lead back to its own index, so that a tool is found where
    // it is laid out.
    EXPECT_EQ(rail->HitTest(wxPoint((last.left + last.right) / 2, (last.top + last.bottom) / 2)),
              int(rail->tools.size()) - 1);
    // Full size is expected only in the tall pane.
    if (height == 600) EXPECT_EQ(rail->ToolRect(0).Width(), ::ui::ScaleForDpi(30));
  }
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

TEST(ToolRail, CropAndDrawWithAiAreSetApartBySeparators) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Rail", wxDefaultPosition, wxSize(200, 800));
  CImageToolRail* rail = new CImageToolRail(frame);
  testsupport::ShowOnScreen(*frame);
  // Tall enough at 100% scaling for all the buttons at full size, so the gaps are measured
  // unsqueezed.
  rail->SetSize(0, 0, 36, 700);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rail->GetClientSize().y == 700; }, testsupport::kEventWait));
  // Index 12 is Crop, 13 E-ink, 14 Draw with AI: 2 px between buttons, 12
  // where a separator stands.
  auto gapAbove = [&](size_t i) { return rail->ToolRect(i).top - rail->ToolRect(i - 1).bottom; };
  EXPECT_EQ(gapAbove(12), ::ui::ScaleForDpi(12));
  // The plain gap between the two wide ones shows that the extra space belongs to the separators
  // and not to the whole lower end of the rail.
  EXPECT_EQ(gapAbove(13), ::ui::ScaleForDpi(2));
  EXPECT_EQ(gapAbove(14), ::ui::ScaleForDpi(12));
  EXPECT_TRUE(rail->tools[14].toggle);
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

TEST(PaletteBar, TheCurrentColoursHaveTheirOwnTooltip) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Palette", wxDefaultPosition, wxSize(900, 100));
  CColorPaletteBar* bar = new CColorPaletteBar(frame);
  bar->SetSize(0, 0, 800, 30);
  testsupport::ShowOnScreen(*frame);
  // The event goes straight to the bar's handlers, which run before ProcessEvent returns, so the
  // tooltip read next belongs to x wherever the real pointer is.
  auto hover = [&](int x) {
    wxMouseEvent e(wxEVT_MOTION);
    e.SetEventObject(bar);
    e.SetPosition(wxPoint(x, 15));
    bar->GetEventHandler()->ProcessEvent(e);
    return bar->GetToolTipText();
  };
  EXPECT_EQ(hover(10), "Current fill (front) and outline (back).");
  EXPECT_TRUE(hover(::ui::ScaleForDpi(34) + 30).StartsWith("Colour palette\n"));
  // At 100% scaling this is x = 33, one pixel short of 34, after a hover at 64: the tooltip must
  // also change back when the pointer leaves the palette.
  EXPECT_EQ(hover(::ui::ScaleForDpi(34) - 1), "Current fill (front) and outline (back).");
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
