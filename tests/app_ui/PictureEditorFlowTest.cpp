// The picture editor in the main window, driven as a person would: select a
// picture block and it opens from the Image tab; crop it, draw a rectangle
// and drag its outline width, export a PNG, import a JPEG named ".png",
// make a new "Half column" 16:9 canvas; the block view's thumbnail shows
// every edit, and Undo in the document takes them back one by one; an Auto
// Shape chosen from the rail's flyout, placed, reshaped by its handle and
// relabelled in place; a rectangle skewed, and Distort chosen from the
// transform tool's flyout; a fill turned linear from the paint bar, its
// gradient end dragged, and a transparency level set. Pictures of the whole pane in a light and a dark
// theme.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "blockview/ui/BlockPane.h"
#include "document/PictureDrawings.h"
#include "drawing/AutoShapeRuntime.h"
#include "drawing/Path.h"
#include "drawing/DrawingTextServices.h"
#include "pictureeditor/PictureEditorRules.h"
#include "pictureeditor/ui/AiDrawStrip.h"
#include "pictureeditor/ui/EditorStrips.h"
#include "pictureeditor/ui/FontFlyout.h"
#include "pictureeditor/ui/IconFlyout.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "pictureeditor/ui/PoolSelectorWnd.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ModalDialog.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/app_ui/PictureEditorFixture.h"
#include "tests/app_ui/ProgressTitles.h"
#include "tests/support/LargeJpeg.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/DpiScale.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/UniversalInputDlg.h"
#include "tests/support/DialogGuards.h"
#include "tests/support/EventLoopWaits.h"
#include "ui/Color.h"

using namespace appui;
namespace fs = std::filesystem;
using pictureeditor::ui::CImageEditorPane;
using testsupport::Click;
using testsupport::Picture;
using testsupport::PictureEditorFlow;
using testsupport::Settle;

namespace {

TEST_F(PictureEditorFlow, EditsReachTheDocumentAndUndoTakesThemBack) {
  // A text block shows the editing pane; selecting the picture opens the
  // picture editor, and the Image tab is enabled and ticked.
  EXPECT_EQ(w.frame->View()->RightMode(), assistant::kModeEditing);
  EXPECT_FALSE(w.State(kCmdTabImage).enabled);
  w.Doc().SelectBlock(pictureId);
  Settle();
  EXPECT_EQ(w.frame->View()->RightMode(), assistant::kModePicture);
  EXPECT_TRUE(Pane().IsShown());
  EXPECT_EQ(Pane().BlockId(), pictureId);
  ASSERT_TRUE(Pane().Canvas()->HasPicture());
  EXPECT_EQ(w.State(kCmdTabImage).checked, std::optional<bool>(true));
  EXPECT_EQ(Pane().StatusLine()->Readout().substr(0, 18), u"300 x 200 px \u00B7 pri");

  const std::vector<uint8_t> original = PictureBlock().picture.thumbnail;
  const size_t steps = w.Doc().UndoSteps().size();

  // Crop: one step; the thumbnail and the readout follow.
  Pane().SelectTool(pictureeditor::ui::kPaneCrop);
  ASSERT_TRUE(Pane().CropMode());
  // The frame's corner handles dragged in: each finished drag stores the
  // crop, replacing the one before.
  Mouse(wxEVT_LEFT_DOWN, {0, 0});
  Mouse(wxEVT_MOTION, {30, 20});
  Mouse(wxEVT_LEFT_UP, {30, 20});
  Mouse(wxEVT_LEFT_DOWN, {300, 200});
  Mouse(wxEVT_MOTION, {270, 180});
  Mouse(wxEVT_LEFT_UP, {270, 180});
  EXPECT_EQ(Pane().Canvas()->CropRect(), (pictureeditor::CropBox{30, 20, 270, 180}));
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 2);
  EXPECT_EQ(PictureBlock().picture.editSteps.size(), 1u);
  const size_t base = steps + 2;
  Pane().SelectTool(pictureeditor::ui::kPaneSelect);
  EXPECT_FALSE(Pane().CropMode());
  EXPECT_EQ(PictureBlock().picture.thumbnailWidth, 240);
  EXPECT_EQ(PictureBlock().picture.thumbnailHeight, 160);
  EXPECT_EQ(Pane().StatusLine()->Readout().substr(0, 18), u"240 x 160 px \u00B7 pri");
  const std::vector<uint8_t> cropped = PictureBlock().picture.thumbnail;

  // A rectangle drawn on the canvas: one step holding the drawing.
  Pane().SelectTool(pictureeditor::ui::kPaneRectangle);
  Mouse(wxEVT_LEFT_DOWN, {100, 60});
  Mouse(wxEVT_MOTION, {150, 100});
  Mouse(wxEVT_MOTION, {200, 140});
  Mouse(wxEVT_LEFT_UP, {200, 140});
  Settle();
  EXPECT_EQ(w.Doc().UndoSteps().size(), base + 1);
  ASSERT_TRUE(PictureBlock().picture.annotations);
  const std::vector<uint8_t> drawn = PictureBlock().picture.thumbnail;
  EXPECT_NE(drawn, cropped);

  // The width slider dragged over three values and let go: one step.
  Pane().SelectTool(pictureeditor::ui::kPaneSelect);
  auto& controller = Pane().Canvas()->controller;
  controller.SelectOnly(controller.AllLeaves().front());
  Pane().RefreshPropertyBars();
  EXPECT_EQ(pictureeditor::VisibleControls(Pane().PropertyControls()).front(), pictureeditor::kPropLineWidth);
  for (int value : {4, 7, 9}) Pane().OnPropertySlider(pictureeditor::kPropLineWidth, value, true);
  EXPECT_EQ(w.Doc().UndoSteps().size(), base + 1);
  Pane().OnPropertySlider(pictureeditor::kPropLineWidth, 9, false);
  EXPECT_EQ(w.Doc().UndoSteps().size(), base + 2);
  pathlib::Document stored;
  ASSERT_TRUE(document::DecodeSceneDrawing(PictureBlock().picture.annotations, stored));
  const auto leaves = stored.GetNode(stored.rootId).children;
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(std::get<pathlib::ShapeObject>(stored.GetNode(leaves[0]).payload).style.width, 9);
  EXPECT_NE(PictureBlock().picture.thumbnail, drawn);
  // The next rectangle is drawn 9 wide too, and the book keeps the style.
  EXPECT_EQ(Pane().Canvas()->shapeStyle.width, 9);
  EXPECT_TRUE(w.Doc().book.editorSettings.contains(u"Shape"));

  // Export PNG: the composed, cropped picture; a failed write says so.
  const fs::path out = w.home.Path() / "export.png";
  w.responders.paths.push_back(out);
  w.responders.dialogs.clear();
  EXPECT_TRUE(Pane().ExportPng());
  ASSERT_EQ(w.responders.dialogs.size(), 1u);
  EXPECT_EQ(w.responders.dialogs[0].title, u"Export PNG");
  EXPECT_TRUE(w.responders.dialogs[0].save);
  std::ifstream file(out, std::ios::binary);
  const std::vector<uint8_t> exported((std::istreambuf_iterator<char>(file)), {});
  const auto decoded = platform::DecodeImage(exported);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.image.width, 240);
  EXPECT_EQ(decoded.image.height, 160);
  w.responders.paths.push_back(w.home.Path() / "missing-folder" / "export.png");
  EXPECT_FALSE(Pane().ExportPng());
  ASSERT_FALSE(w.responders.asked.empty());
  EXPECT_TRUE(w.responders.asked.back().starts_with(u"Failed to create file."));
  // A write that cannot replace what is there leaves it as it was.
  const fs::path taken = w.home.Path() / "taken.png";
  fs::create_directories(taken);
  std::ofstream(taken / "keep.txt") << "kept";
  w.responders.paths.push_back(taken);
  EXPECT_FALSE(Pane().ExportPng());
  EXPECT_TRUE(w.responders.asked.back().starts_with(u"Failed to create file."));
  EXPECT_TRUE(fs::is_directory(taken));
  EXPECT_TRUE(fs::exists(taken / "keep.txt"));
  EXPECT_FALSE(fs::exists(w.home.Path() / ".taken.png.tmp"));
  EXPECT_EQ(w.Doc().UndoSteps().size(), base + 2);

  // A JPEG in a file named ".png" imports: a second picture becomes an
  // image object of the drawing.
  platform::RasterImage small{40, 30, std::vector<uint8_t>(40 * 30 * 4, 90)};
  const auto jpeg = platform::EncodeJpeg(small, 90);
  const fs::path disguised = w.home.Path() / "photo.png";
  std::ofstream(disguised, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.bytes.data()), jpeg.bytes.size());
  const size_t poolSize = w.Doc().pictures.size();
  w.responders.paths.push_back(disguised);
  w.responders.dialogs.clear();
  Pane().OnMainToolbarButton(pictureeditor::ui::kButtonImport);
  ASSERT_EQ(w.responders.dialogs.size(), 1u);
  EXPECT_EQ(w.responders.dialogs[0].title, u"Import Picture");
  EXPECT_FALSE(w.responders.dialogs[0].save);
  EXPECT_EQ(w.Doc().pictures.size(), poolSize + 1);
  EXPECT_EQ(w.Doc().UndoSteps().size(), base + 3);
  ASSERT_TRUE(document::DecodeSceneDrawing(PictureBlock().picture.annotations, stored));
  EXPECT_EQ(stored.GetNode(stored.rootId).children.size(), 2u);

  // New canvas, "Half column" at 16:9, replaces the base picture once the
  // user says so.
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  dialogResponder.emplace([](wxDialog& dialog) {
    dialog.Show();
    EXPECT_TRUE(testsupport::WriteWindowPicture(
        dialog, fs::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" / "new-canvas-half-column.png"));
    dialog.Hide();
    return wxID_OK;
  });
  Pane().onNewCanvasForm = [](::ui::CUniversalUXInputDlg& form) {
    Click(form.rows[0]->next);  // Half column
    Click(form.rows[1]->next);  // 4:3
    Click(form.rows[1]->next);  // 16:9
    EXPECT_EQ(form.GetValue(u"size"), u"Half column");
    EXPECT_EQ(form.GetValue(u"shape"), u"16:9");
    EXPECT_TRUE(form.GetValue(u"readout").starts_with(u"Prints "));
  };
  const uint32_t before = PictureBlock().picture.pictureId;
  w.responders.answers = {platform::ui::MessageAnswer::kYes};
  const size_t askedBefore = w.responders.asked.size();
  EXPECT_TRUE(Pane().ShowNewCanvasDialog());
  dialogResponder.reset();
  const pictureeditor::PrintGeometry g = pictureeditor::PrintGeometryOf(w.Doc().book);
  const auto [cw, ch] = pictureeditor::CanvasSizeForPreset(pictureeditor::kPresetHalfColumn,
                                                            pictureeditor::kShape16x9, g.columnWidth, g.textBlockHeight);
  ASSERT_EQ(w.responders.asked.size(), askedBefore + 1);
  EXPECT_EQ(w.responders.asked.back(), pictureeditor::ReplacePictureQuestion(300, 200, cw, ch, true));
  const PictureAsset& canvas = w.Doc().pictures.at(PictureBlock().picture.pictureId);
  EXPECT_NE(PictureBlock().picture.pictureId, before);
  EXPECT_EQ(canvas.width, cw);
  EXPECT_EQ(canvas.height, ch);
  EXPECT_NEAR(double(ch) / cw, 0.5625, 0.01);
  EXPECT_EQ(w.Doc().UndoSteps().size(), base + 4);

  // Undo in the document takes each edit back, and the pane follows;
  // Ctrl+Z typed in the canvas is that Undo too.
  wxKeyEvent ctrlZ(wxEVT_KEY_DOWN);
  ctrlZ.SetEventObject(Pane().Canvas());
  ctrlZ.m_keyCode = 'Z';
  ctrlZ.m_controlDown = true;
  Pane().Canvas()->GetEventHandler()->ProcessEvent(ctrlZ);
  Settle();
  EXPECT_EQ(w.Doc().UndoSteps().size(), base + 3);
  EXPECT_EQ(PictureBlock().picture.pictureId, before);
  EXPECT_TRUE(Pane().Canvas()->HasPicture());
  for (size_t children : {1, 1, 0}) {
    w.Run(kCmdEditUndo);
    Settle();
    EXPECT_EQ(Pane().Canvas()->controller.drawing.GetNode(Pane().Canvas()->controller.drawing.rootId).children.size(),
              children);
  }
  EXPECT_EQ(PictureBlock().picture.thumbnail, cropped);
  w.Run(kCmdEditUndo);
  w.Run(kCmdEditUndo);
  Settle();
  EXPECT_TRUE(PictureBlock().picture.editSteps.empty());
  EXPECT_EQ(PictureBlock().picture.thumbnail, original);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps);

  // Choosing a text block closes the editor again.
  w.Doc().SelectBlock(w.Block(0).id);
  Settle();
  EXPECT_EQ(w.frame->View()->RightMode(), assistant::kModeEditing);
}

TEST_F(PictureEditorFlow, EInkBarPaletteAndPoolSelector) {
  using namespace pictureeditor;
  namespace pe = pictureeditor::ui;
  w.Doc().SelectBlock(pictureId);
  Settle();
  const size_t steps = w.Doc().UndoSteps().size();

  // The E-ink tool shows its bar; Invert adds the picture's own kind-8 step.
  Pane().SelectTool(pe::kPaneEInk);
  EXPECT_TRUE(Pane().EInkToolActive());
  EXPECT_EQ(VisibleControls(Pane().PropertyControls()),
            (std::vector<uint32_t>{kPropEInkBook, kPropEInkMode, kPropEInkStrength, kPropEInkInvert}));
  Pane().OnPropertyBarClick(kPropEInkInvert);
  EXPECT_EQ(ReadEInkAdjustment(PictureBlock().picture.editSteps), (PictureEInkSettings{0, 50, true}));
  EXPECT_EQ(FindControl(const_cast<std::vector<PropertyControlState>&>(Pane().PropertyControls()), kPropEInkInvert)->label,
            u"Inverted");
  // A strength drag stores once, on release.
  Pane().OnPropertySlider(kPropEInkStrength, 30, true);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 1);
  Pane().OnPropertySlider(kPropEInkStrength, 30, false);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 2);
  // Forcing 16 grey levels from the mode menu; the canvas previews them.
  Pane().popupMenu = [](wxMenu& menu) {
    EXPECT_EQ(menu.GetMenuItemCount(), 4u);
    return 3;
  };
  Pane().OnPropertyBarClick(kPropEInkMode);
  EXPECT_EQ(ReadEInkAdjustment(PictureBlock().picture.editSteps), (PictureEInkSettings{2, 30, true}));
  EXPECT_EQ(Pane().Canvas()->greyLevels.mode, 1);
  auto controls = Pane().PropertyControls();
  EXPECT_EQ(FindControl(controls, kPropEInkStrength)->label, u"Contrast ");
  EXPECT_EQ(FindControl(controls, kPropEInkMode)->label, u"Force 16 grey levels");
  // Back to the defaults: the step goes.
  Pane().popupMenu = [](wxMenu&) { return 1; };
  Pane().OnPropertyBarClick(kPropEInkMode);
  Pane().OnPropertyBarClick(kPropEInkInvert);
  Pane().OnPropertySlider(kPropEInkStrength, 50, false);
  EXPECT_TRUE(PictureBlock().picture.editSteps.empty());
  EXPECT_EQ(Pane().Canvas()->greyLevels.mode, 0);
  // The book's switch.
  Pane().OnPropertyBarClick(kPropEInkBook);
  EXPECT_TRUE(w.Doc().EinkSetting().enabled);
  controls = Pane().PropertyControls();
  EXPECT_EQ(FindControl(controls, kPropEInkBook)->label, u"E-ink: ON");
  // Any drawing tool ends the e-ink bar.
  Pane().SelectTool(pe::kPaneRectangle);
  EXPECT_FALSE(Pane().EInkToolActive());

  // With nothing selected a swatch sets the next rectangle's fill (left)
  // and takes its outline away (right, the crossed swatch).
  const uint32_t green = pe::PictureEditorSwatches()[17];  // #16A34A
  Pane().ApplyPaletteColour(green, true, true);
  EXPECT_TRUE(Pane().Canvas()->shapeStyle.filled);
  EXPECT_EQ(Pane().Canvas()->shapeStyle.fill.colors[0] & 0xFFFFFF, pathlib::MakeColor(0x16, 0xA3, 0x4A) & 0xFFFFFF);
  EXPECT_TRUE(Pane().PaletteBar()->fillPresent);
  EXPECT_EQ(Pane().PaletteBar()->fillColour, green);
  Pane().ApplyPaletteColour(0, false, false);
  EXPECT_FALSE(Pane().Canvas()->shapeStyle.stroked);
  EXPECT_FALSE(Pane().PaletteBar()->outlinePresent);
  pathlib::PathStyle saved;
  ASSERT_TRUE(ToolStyleSet::ParseStyle(w.Doc().book.editorSettings.at(u"Shape"), saved));
  EXPECT_TRUE(saved.filled);
  EXPECT_FALSE(saved.stroked);

  // The pool selector lists the pool; a click points the block at a picture.
  const uint32_t other = w.Doc().AddPicture(Picture(120, 80, 40), 120, 80);
  const size_t beforePick = w.Doc().UndoSteps().size();
  Pane().OnMainToolbarButton(pe::kButtonPool);
  Settle();
  pe::CImagePoolSelectorWnd& pool = *Pane().PoolSelector();
  ASSERT_TRUE(pool.IsShown());
  ASSERT_EQ(pool.Cells().size(), w.Doc().pictures.size());
  const auto cell = std::find_if(pool.Cells().begin(), pool.Cells().end(),
                                 [other](const pe::PoolCell& c) { return c.pictureId == other; });
  ASSERT_NE(cell, pool.Cells().end());
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetEventObject(&pool);
  down.SetPosition({(cell->rect.left + cell->rect.right) / 2, (cell->rect.top + cell->rect.bottom) / 2});
  pool.GetEventHandler()->ProcessEvent(down);
  Settle();
  EXPECT_FALSE(pool.IsShown());
  EXPECT_EQ(PictureBlock().picture.pictureId, other);
  EXPECT_EQ(w.Doc().UndoSteps().size(), beforePick + 1);
  EXPECT_EQ(Pane().StatusLine()->Readout().substr(0, 17), u"120 x 80 px · pri");
}

TEST_F(PictureEditorFlow, FontFlyoutAndBoldRestyleTheSelectedTextBox) {
  namespace pe = pictureeditor::ui;
  pe::FreeFontFlyoutCaches();
  w.Doc().SelectBlock(pictureId);
  Settle();
  auto& controller = Pane().Canvas()->controller;
  const uint32_t box = controller.CreateTextBox(U"Label", 20, 40, 24, 200, 0);
  Pane().Canvas()->SyncHistory();
  controller.SelectOnly(box);
  Pane().RefreshPropertyBars();
  const auto shown = pictureeditor::VisibleControls(Pane().PropertyControls());
  ASSERT_NE(std::find(shown.begin(), shown.end(), pictureeditor::kPropFont), shown.end());
  // The picker opens under the font button, once the bar has laid it out.
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    wxRect button;
    return Pane().PropertyBar()->GetButtonScreenRect(pictureeditor::kPropFont, button);
  }, testsupport::kEventWait)) << "the property bar never laid out its font button";
  const size_t steps = w.Doc().UndoSteps().size();

  // The font button opens the picker under itself, with no headers while
  // no font was used; the text box's font is the selected row.
  Pane().OnPropertyBarClick(pictureeditor::kPropFont);
  Settle();
  pe::CFontFlyout* flyout = pe::CFontFlyout::Open();
  ASSERT_NE(flyout, nullptr);
  ASSERT_GT(flyout->Rows().size(), 1u);
  EXPECT_FALSE(flyout->Rows().front().header);
  // End then Return chooses the last font: one step.
  auto key = [&](int code) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.SetEventObject(flyout);
    e.m_keyCode = code;
    flyout->GetEventHandler()->ProcessEvent(e);
  };
  key(WXK_END);
  const std::string chosen = platform::Utf16ToUtf8(flyout->Rows().back().name);
  key(WXK_RETURN);
  Settle();
  EXPECT_EQ(pe::CFontFlyout::Open(), nullptr);
  ASSERT_FALSE(chosen.empty());
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 1);
  EXPECT_EQ(pe::RecentFonts(), (std::vector<std::u16string>{platform::Utf8ToUtf16(chosen)}));
  Pane().OnPropertyBarClick(pictureeditor::kPropBold);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 2);

  pathlib::Document stored;
  ASSERT_TRUE(document::DecodeSceneDrawing(PictureBlock().picture.annotations, stored));
  const auto& text = std::get<pathlib::TextBox>(stored.GetNode(stored.GetNode(stored.rootId).children.back()).payload);
  ASSERT_FALSE(text.text.elements.empty());
  for (const auto& element : text.text.elements) {
    EXPECT_EQ(textlib::FontRegistry::Name(element.style.font), chosen);
    EXPECT_TRUE(element.style.bold);
  }
  // The font and the bold switch become those of the next text box.
  EXPECT_EQ(Pane().ToolStyles().textFont, chosen);
  EXPECT_TRUE(Pane().ToolStyles().textBold);
  auto controls = Pane().PropertyControls();
  EXPECT_EQ(pictureeditor::FindControl(controls, pictureeditor::kPropFont)->label, platform::Utf8ToUtf16(chosen));
  EXPECT_TRUE(pictureeditor::FindControl(controls, pictureeditor::kPropBold)->on);

  // Opened again: the font used is listed under "Recently used" and selected
  // there, and again under "All fonts".
  Pane().OnPropertyBarClick(pictureeditor::kPropFont);
  Settle();
  flyout = pe::CFontFlyout::Open();
  ASSERT_NE(flyout, nullptr);
  ASSERT_GE(flyout->Rows().size(), 4u);
  EXPECT_EQ(flyout->Rows()[0], (pictureeditor::FontFlyoutRow{u"Recently used", true, false}));
  EXPECT_EQ(platform::Utf16ToUtf8(flyout->Rows()[1].name), chosen);
  EXPECT_EQ(flyout->Rows()[2], (pictureeditor::FontFlyoutRow{u"All fonts", true, false}));
  EXPECT_EQ(flyout->Selected(), 1);
  EXPECT_EQ(flyout->Rows().back().name, flyout->Rows()[1].name);
  // Keys typed in the main window while it is open reach the picker: the
  // start of a name selects the first font row that starts with it, and go
  // no further.
  const std::u16string firstName = flyout->Rows()[3].name;
  wxKeyEvent typed(wxEVT_CHAR_HOOK);
  typed.SetEventObject(w.frame);
  typed.m_keyCode = firstName[0];
  typed.m_uniChar = firstName[0];
  EXPECT_TRUE(w.frame->GetEventHandler()->ProcessEvent(typed));
  ASSERT_GE(flyout->Selected(), 0);
  EXPECT_EQ(platform::unicode::ToLower(flyout->Rows()[size_t(flyout->Selected())].name.substr(0, 1)),
            platform::unicode::ToLower(firstName.substr(0, 1)));
  EXPECT_FALSE(flyout->Rows()[size_t(flyout->Selected())].header);
  EXPECT_GT(pe::PreviewFontCount(), 0u);
  EXPECT_LE(pe::PreviewFontCount(), pe::kMaxPreviewFonts);
  flyout->Refresh();
  flyout->Update();
  EXPECT_TRUE(testsupport::WriteWindowPicture(*flyout, fs::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" /
                                                          "font-flyout-cream.png"));
  if (flyout->ScrollBarShown()) {
    // More than 22 rows: 22 show, and the thumb dragged to the bottom shows
    // the last row at the bottom edge.
    EXPECT_EQ(flyout->GetClientSize().y, ::ui::ScaleForDpi(2) + 22 * ::ui::ScaleForDpi(24));
    const wxRect thumb = flyout->ThumbRect();
    auto mouse = [&](wxEventType type, wxPoint at) {
      wxMouseEvent e(type);
      e.SetEventObject(flyout);
      e.SetPosition(at);
      flyout->GetEventHandler()->ProcessEvent(e);
    };
    mouse(wxEVT_LEFT_DOWN, {thumb.x + 2, thumb.y + 2});
    mouse(wxEVT_MOTION, {thumb.x + 2, flyout->GetClientSize().y + 40});
    mouse(wxEVT_LEFT_UP, {thumb.x + 2, flyout->GetClientSize().y + 40});
    EXPECT_EQ(flyout->ScrollPosition(), flyout->ContentHeight() - flyout->GetClientSize().y);
    ASSERT_NE(pe::CFontFlyout::Open(), nullptr);  // a thumb drag chooses nothing
  }
  // Escape closes it without a choice.
  wxKeyEvent escape(wxEVT_KEY_DOWN);
  escape.SetEventObject(flyout);
  escape.m_keyCode = WXK_ESCAPE;
  flyout->GetEventHandler()->ProcessEvent(escape);
  Settle();
  EXPECT_EQ(pe::CFontFlyout::Open(), nullptr);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 2);

  // In a dark theme, for a person to look at.
  w.Run(kCmdThemeMidnightUmeda);
  Settle();
  Pane().OnPropertyBarClick(pictureeditor::kPropFont);
  Settle();
  ASSERT_NE(pe::CFontFlyout::Open(), nullptr);
  pe::CFontFlyout::Open()->Refresh();
  pe::CFontFlyout::Open()->Update();
  EXPECT_TRUE(testsupport::WriteWindowPicture(*pe::CFontFlyout::Open(), fs::path(QUILLFERN_ARTIFACTS_DIR) /
                                                                            "picture-editor" / "font-flyout-midnight.png"));
  // A press outside closes it without a choice.
  wxMouseEvent outside(wxEVT_LEFT_DOWN);
  outside.SetEventObject(pe::CFontFlyout::Open());
  outside.SetPosition({-5, -5});
  pe::CFontFlyout::Open()->GetEventHandler()->ProcessEvent(outside);
  Settle();
  EXPECT_EQ(pe::CFontFlyout::Open(), nullptr);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 2);
  pe::FreeFontFlyoutCaches();
}

TEST_F(PictureEditorFlow, MainWindowPasteReachesThePictureEditor) {
  w.Doc().SelectBlock(pictureId);
  Settle();
  ASSERT_EQ(w.frame->View()->ShownPictureEditor(), &Pane());
  auto& controller = Pane().Canvas()->controller;
  const size_t steps = w.Doc().UndoSteps().size();

  // The keyboard in the block view, a picture on the clipboard: Edit >
  // Paste adds it to the shown picture as an image object, one step, and
  // keeps the base picture.
  platform::RasterImage small{60, 40, std::vector<uint8_t>(60 * 40 * 4, 90)};
  ASSERT_TRUE(platform::ui::PutClipboardPicture(small));
  w.frame->View()->BlockPane()->SetFocus();
  Settle();
  EXPECT_TRUE(w.State(kCmdEditPaste).enabled);
  w.Run(kCmdEditPaste);
  Settle();
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 1);
  EXPECT_EQ(PictureBlock().picture.pictureId, w.Doc().book.FindBlock(pictureId)->picture.pictureId);
  ASSERT_EQ(controller.AllLeaves().size(), 1u);
  EXPECT_EQ(controller.drawing.GetNode(controller.AllLeaves().front()).Kind(), pathlib::kImage);

  // The keyboard in the canvas: Paste does what Ctrl+V does there, so a
  // copied object comes back as a second one.
  controller.SelectOnly(controller.AllLeaves().front());
  ASSERT_TRUE(controller.CopySelection());
  Pane().Canvas()->SetFocus();
  Settle();
  ASSERT_TRUE(Pane().CanPasteCommand());
  w.Run(kCmdEditPaste);
  Settle();
  EXPECT_EQ(controller.AllLeaves().size(), 2u);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 2);

  // Ctrl+Shift+V, in the canvas too: the clipboard's picture replaces the
  // block's picture, one step.
  ASSERT_TRUE(platform::ui::PutClipboardPicture(small));
  EXPECT_TRUE(w.State(kCmdPasteReplacingPicture).enabled);
  wxKeyEvent key(wxEVT_KEY_DOWN);
  key.m_keyCode = 'V';
  key.SetControlDown(true);
  key.SetShiftDown(true);
  key.SetEventObject(Pane().Canvas());
  EXPECT_TRUE(w.frame->RouteAlsoKey(key));
  Settle();
  const auto replaced = w.Doc().pictures.find(PictureBlock().picture.pictureId);
  ASSERT_NE(replaced, w.Doc().pictures.end());
  EXPECT_EQ(replaced->second.width, 60);
  EXPECT_EQ(replaced->second.height, 40);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 3);

  // Another pane on show: the picture editor is not asked.
  w.Doc().SelectBlock(w.Block(0).id);
  Settle();
  EXPECT_EQ(w.frame->View()->ShownPictureEditor(), nullptr);
}

// A photograph of tens of megapixels comes in behind the program's progress
// window, with the main window disabled and painted while it is decoded:
// Cancel leaves the block as it was; let through, it replaces the block's
// picture and the canvas shows the copy its decode made on the way, kept
// for the block's later showings.
TEST_F(PictureEditorFlow, ALargePhotographComesInBehindTheProgressWindow) {
  w.Doc().SelectBlock(pictureId);
  Settle();
  constexpr int kWidth = 6000, kHeight = 4000;
  const std::vector<uint8_t> jpeg = testsupport::JpegByRows(kWidth, kHeight, 90, false, [](int y, uint8_t* row) {
    for (int x = 0; x < kWidth; ++x) {
      row[x * 3] = uint8_t(x * 7 + y), row[x * 3 + 1] = uint8_t(y * 3), row[x * 3 + 2] = uint8_t((x ^ y) * 5);
    }
  });
  const fs::path photo = w.home.Path() / "photo.jpg";
  std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  const BookBlock before = PictureBlock();
  const size_t steps = w.Doc().UndoSteps().size(), pool = w.Doc().pictures.size();

  // Once the progress window is up the main window is asked to repaint;
  // Cancel is pressed once it has, from the window's own pump, as a click
  // would be. The frame outlives the test's locals: its paint handler holds
  // what it needs.
  struct Watch {
    bool cancel = true, pressed = false, frameDisabled = false;
    int paints = 0;
    wxWeakRef<appui::CUpscaleProgressWnd> window;
  };
  const auto watch = std::make_shared<Watch>();
  w.frame->Bind(wxEVT_PAINT, [watch](wxPaintEvent& event) {
    event.Skip();
    if (!watch->window) return;
    ++watch->paints;
    if (!watch->cancel || watch->pressed) return;
    watch->pressed = true;
    wxTheApp->CallAfter([watch] {
      if (watch->window) Click(watch->window->CancelButton());
    });
  });
  testsupport::ProgressTitles progress;
  progress.onTitle = [&](appui::CUpscaleProgressWnd& shown, const std::string&) {
    wxTheApp->CallAfter([&, window = wxWeakRef<appui::CUpscaleProgressWnd>(&shown)] {
      if (!window) return;
      watch->frameDisabled = !w.frame->IsEnabled();
      watch->window = window.get();
      w.frame->Refresh();
    });
  };
  EXPECT_FALSE(Pane().LoadPictureFile(photo, true));
  EXPECT_EQ(progress.titles, std::vector<std::string>{"Importing the picture"});
  EXPECT_TRUE(watch->pressed);
  EXPECT_TRUE(watch->frameDisabled);
  EXPECT_GE(watch->paints, 1);
  EXPECT_TRUE(w.frame->IsEnabled());
  EXPECT_EQ(PictureBlock().picture.pictureId, before.picture.pictureId);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps);
  EXPECT_EQ(w.Doc().pictures.size(), pool);

  *watch = Watch{.cancel = false};
  progress.titles.clear();
  ASSERT_TRUE(Pane().LoadPictureFile(photo, true));
  EXPECT_FALSE(progress.titles.empty());
  EXPECT_TRUE(watch->frameDisabled);
  EXPECT_GE(watch->paints, 1);
  EXPECT_TRUE(w.frame->IsEnabled());
  const uint32_t shown = PictureBlock().picture.pictureId;
  ASSERT_NE(shown, before.picture.pictureId);
  EXPECT_EQ(w.Doc().pictures.at(shown).width, kWidth);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 1);
  ASSERT_TRUE(Pane().Canvas()->HasPicture());
  const auto cached = w.Doc().pictureCache.find(shown);
  ASSERT_NE(cached, w.Doc().pictureCache.end());
  ASSERT_TRUE(cached->second);
  EXPECT_EQ(cached->second->width, kWidth);
  EXPECT_EQ(cached->second->height, kHeight);
  EXPECT_FALSE(PictureBlock().picture.thumbnail.empty());
}

// Paste without a picture to take says why: no picture offered, or one
// offered whose bytes do not decode; the block keeps its picture.
TEST_F(PictureEditorFlow, PasteSaysWhyNoPictureCame) {
  w.Doc().SelectBlock(pictureId);
  Settle();
  std::vector<platform::ui::MessageBoxRequest> boxes;
  const testing_support::MessageBoxGuard answer([&](const platform::ui::MessageBoxRequest& request) {
    boxes.push_back(request);
    return platform::ui::MessageAnswer::kOk;
  });
  const uint32_t before = PictureBlock().picture.pictureId;
  ASSERT_TRUE(platform::ui::PutClipboardText(u"words, not a picture"));
  EXPECT_FALSE(Pane().PasteFromClipboard(true));
  {
    // A picture format whose bytes are no picture.
    wxClipboardLocker locker;
    ASSERT_TRUE(!!locker);
    auto* broken = new wxCustomDataObject(wxDataFormat(wxDF_BITMAP));
    broken->SetData(8, "notapng!");
    ASSERT_TRUE(wxTheClipboard->SetData(broken));
  }
  ASSERT_TRUE(platform::ui::ClipboardHasPicture());
  EXPECT_FALSE(Pane().PasteFromClipboard(true));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"No image on clipboard.");
  EXPECT_EQ(boxes[0].icon, platform::ui::MessageIcon::kInformation);
  EXPECT_EQ(boxes[1].text, u"Failed to read image from clipboard.");
  EXPECT_EQ(boxes[1].icon, platform::ui::MessageIcon::kError);
  EXPECT_EQ(PictureBlock().picture.pictureId, before);
}

TEST(FontFlyoutPlacement, UnderTheButtonElseAboveAndInsideTheWorkArea) {
  const wxRect area(0, 0, 1280, 1000);
  const wxSize size(273, 530);
  struct Case {
    wxRect button;
    wxPoint expected;
  } cases[] = {
      {{100, 50, 90, 24}, {100, 75}},         // under, one pixel below the button
      {{100, 600, 90, 24}, {100, 69}},        // would pass the bottom: above (bottom = top - 1)
      {{100, 500, 90, 24}, {100, 470}},       // neither fits: against the bottom
      {{1200, 50, 90, 24}, {1280 - 273, 75}}, // pushed inside the right edge
      {{-40, 50, 90, 24}, {0, 75}},           // and the left one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pictureeditor::ui::PlaceFontFlyout(c.button, size, area), c.expected) << c.button.x << "," << c.button.y;
  }
}

TEST(PoolSelectorLayout, CellsFillRowsAndKeepOneColumnWhenNarrow) {
  PicturePool pool;
  for (uint32_t id : {3u, 5u, 9u}) pool[id] = PictureAsset{{1, 2, 3}, 10, 10};
  pool[4] = PictureAsset{};  // no bytes: not shown
  const auto cells = pictureeditor::ui::LayOutPoolCells(pool, 2 * 12 + 2 * 200 + 50, 200, 12);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[1].pictureId, 5u);
  EXPECT_EQ(cells[1].rect, (::ui::Rect{212, 12, 412, 212}));
  EXPECT_EQ(cells[2].rect, (::ui::Rect{12, 212, 212, 412}));
  const auto narrow = pictureeditor::ui::LayOutPoolCells(pool, 100, 200, 12);
  EXPECT_EQ(narrow[2].rect, (::ui::Rect{12, 412, 212, 612}));
}

TEST_F(PictureEditorFlow, AutoShapeFromTheFlyoutPlacedReshapedAndRelabelled) {
  namespace pe = pictureeditor::ui;
  autoshapes::InstallAutoShapes(QUILLFERN_SMARTSHAPES_DIR);
  w.Doc().SelectBlock(pictureId);
  Settle();
  const size_t steps = w.Doc().UndoSteps().size();

  // A press on the Auto Shape button's corner arrow opens the flyout beside
  // it, listing the shipped shapes with their thumbnails.
  pe::CImageToolRail& rail = *Pane().Rail();
  const ::ui::Rect button = rail.ToolRect(size_t(rail.IndexOf(pe::kPaneAutoShape)));
  auto railMouse = [&rail](wxEventType type, wxPoint at) {
    wxMouseEvent e(type);
    e.SetEventObject(&rail);
    e.SetPosition(at);
    e.m_leftDown = type != wxEVT_LEFT_UP;
    rail.GetEventHandler()->ProcessEvent(e);
  };
  // A quick click on the middle of the button selects the tool, no flyout.
  const wxPoint middle((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  railMouse(wxEVT_LEFT_DOWN, middle);
  railMouse(wxEVT_LEFT_UP, middle);
  Settle();
  EXPECT_EQ(Pane().Canvas()->Tool(), pictureeditor::HostTool::AutoShape);
  EXPECT_EQ(pe::CIconFlyout::Open(), nullptr);
  // Dragging more than 4 pixels off the pressed button opens the flyout.
  railMouse(wxEVT_LEFT_DOWN, middle);
  railMouse(wxEVT_MOTION, middle + wxPoint(6, 0));
  Settle();
  ASSERT_NE(pe::CIconFlyout::Open(), nullptr);
  pe::CIconFlyout::Open()->Close();
  Settle();
  Pane().SelectTool(pe::kPaneSelect);
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetEventObject(&rail);
  down.SetPosition({button.right - 3, button.bottom - 3});
  rail.GetEventHandler()->ProcessEvent(down);
  Settle();
  pe::CIconFlyout* flyout = pe::CIconFlyout::Open();
  ASSERT_NE(flyout, nullptr);
  const int scans = pe::AutoShapeLibraryScanCount();
  size_t callout = flyout->Items().size();
  for (size_t i = 0; i < flyout->Items().size(); ++i) {
    if (flyout->Items()[i].key == u"callout.shape") callout = i;
    EXPECT_TRUE(flyout->Items()[i].picture.IsOk()) << platform::Utf16ToUtf8(flyout->Items()[i].label);
  }
  ASSERT_LT(callout, flyout->Items().size());
  EXPECT_EQ(flyout->Items()[callout].label, u"Callout");
  EXPECT_GT(flyout->GetPosition().x, rail.ClientToScreen(wxPoint(button.right, 0)).x - 1);
  flyout->Refresh();
  flyout->Update();
  Settle();
  EXPECT_TRUE(testsupport::WriteWindowPicture(*flyout, fs::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" /
                                                          "autoshape-flyout.png"));
  flyout->Choose(callout);
  Settle();
  EXPECT_EQ(pe::CIconFlyout::Open(), nullptr);
  EXPECT_EQ(Pane().Canvas()->Tool(), pictureeditor::HostTool::AutoShape);
  EXPECT_EQ(rail.currentTool, pe::kPaneAutoShape);
  EXPECT_EQ(Pane().Canvas()->autoShape.name, u"callout.shape");
  EXPECT_EQ(rail.tools[size_t(rail.IndexOf(pe::kPaneAutoShape))].tooltip.substr(0, 20), u"Auto Shape: Callout\n");
  EXPECT_NE(rail.tools[size_t(rail.IndexOf(pe::kPaneAutoShape))].icon, nullptr);  // the shape's thumbnail
  // Opening the library again without touching the folder does not rescan.
  pe::GetAutoShapeLibrary();
  EXPECT_EQ(pe::AutoShapeLibraryScanCount(), scans);

  // A click places it: one step in the document, back to Select.
  Mouse(wxEVT_LEFT_DOWN, {120, 80});
  Mouse(wxEVT_LEFT_UP, {120, 80});
  Settle();
  auto& controller = Pane().Canvas()->controller;
  ASSERT_EQ(controller.AllLeaves().size(), 1u);
  const uint32_t id = controller.AllLeaves().front();
  auto shapeOf = [&]() -> const pathlib::AutoShape& {
    return std::get<pathlib::AutoShape>(controller.drawing.GetNode(id).payload);
  };
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 1);
  EXPECT_EQ(Pane().Canvas()->Tool(), pictureeditor::HostTool::Select);
  EXPECT_EQ(controller.primaryId, id);
  EXPECT_NE(controller.AutoShapeEditor(), nullptr);  // its script handles show

  // Dragging the leader's end (its "tip" handle) through the program: one step.
  const pathlib::Point tip = shapeOf().transform.Map({460, 375});
  Mouse(wxEVT_LEFT_DOWN, tip);
  Mouse(wxEVT_MOTION, {tip.x + 20, tip.y + 10});
  Mouse(wxEVT_LEFT_UP, {tip.x + 20, tip.y + 10});
  Settle();
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 2);
  EXPECT_GT(shapeOf().numbers.at(u"tipX"), 1.15);

  // The Text tool on the note opens the label editor; Return applies it.
  Pane().SelectTool(pictureeditor::ui::kPaneText);
  Mouse(wxEVT_LEFT_DOWN, shapeOf().transform.Map({200, 150}));
  Settle();
  wxTextCtrl* editor = Pane().Canvas()->LabelEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetValue(), "Note");
  editor->SetValue("Ripe apples");
  wxKeyEvent enter(wxEVT_CHAR_HOOK);
  enter.SetEventObject(editor);
  enter.m_keyCode = WXK_RETURN;
  editor->GetEventHandler()->ProcessEvent(enter);
  Settle();
  EXPECT_EQ(Pane().Canvas()->LabelEditor(), nullptr);
  EXPECT_EQ(shapeOf().editedTexts.at(u"note"), u"Ripe apples");
  ASSERT_EQ(shapeOf().texts.size(), 1u);
  EXPECT_EQ(shapeOf().texts[0].text, u"Ripe apples");
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 3);
  // Escape drops an edit: the shape keeps its text and no step is added.
  Mouse(wxEVT_LEFT_DOWN, shapeOf().transform.Map({200, 150}));
  Settle();
  editor = Pane().Canvas()->LabelEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetValue(), "Ripe apples");
  editor->SetValue("Green apples");
  wxKeyEvent escape(wxEVT_CHAR_HOOK);
  escape.SetEventObject(editor);
  escape.m_keyCode = WXK_ESCAPE;
  editor->GetEventHandler()->ProcessEvent(escape);
  Settle();
  EXPECT_EQ(Pane().Canvas()->LabelEditor(), nullptr);
  EXPECT_EQ(shapeOf().editedTexts.at(u"note"), u"Ripe apples");
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 3);
  Pane().SelectTool(pictureeditor::ui::kPaneSelect);
  controller.SelectOnly(id);
  Settle();
  EXPECT_TRUE(testsupport::WriteWindowPicture(*w.frame, fs::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" /
                                                            "autoshape-placed.png"));

  // The choice is a user setting; a pane bound to those settings starts on it.
  EXPECT_EQ(w.home.settings->GetString(u"ImageEditor", u"AutoShape", u""), u"callout.shape");
  // A swatch on the selected callout paints it, and the next callout
  // placed takes that fill; the Shape tool style is left alone.
  const pathlib::PathStyle shapeStyle = Pane().ToolStyles().Style(pictureeditor::kToolShape);
  const uint32_t green = pe::PictureEditorSwatches()[17];
  Pane().ApplyPaletteColour(green, true, true);
  EXPECT_EQ(shapeOf().FindPath(u"box")->style.fill.colors[0] & 0xFFFFFF, green);
  EXPECT_EQ(Pane().ToolStyles().Style(pictureeditor::kToolShape), shapeStyle);
  Pane().SelectTool(pe::kPaneAutoShape);
  Mouse(wxEVT_LEFT_DOWN, {220, 120});
  Mouse(wxEVT_LEFT_UP, {220, 120});
  Settle();
  ASSERT_EQ(controller.AllLeaves().size(), 2u);
  const auto& second = std::get<pathlib::AutoShape>(controller.drawing.GetNode(controller.AllLeaves().back()).payload);
  EXPECT_EQ(second.fileName, u"callout.shape");
  EXPECT_EQ(second.FindPath(u"box")->style.fill.colors[0] & 0xFFFFFF, pathlib::MakeColor(0x16, 0xA3, 0x4A) & 0xFFFFFF);

  // A callout placed by a click near the top of the 300 x 200 picture is
  // centred on the click, though its top then lies above the picture.
  Pane().SelectTool(pe::kPaneAutoShape);
  Mouse(wxEVT_LEFT_DOWN, {150, 6});
  Mouse(wxEVT_LEFT_UP, {150, 6});
  Settle();
  ASSERT_EQ(controller.AllLeaves().size(), 3u);
  const auto& third = std::get<pathlib::AutoShape>(controller.drawing.GetNode(controller.AllLeaves().back()).payload);
  const pathlib::Rect content = third.ContentBounds();
  const pathlib::Point topLeft = third.transform.Map({content.x0, content.y0});
  const pathlib::Point bottomRight = third.transform.Map({content.x1, content.y1});
  EXPECT_NEAR((topLeft.x + bottomRight.x) / 2, 150, 2.0);
  EXPECT_NEAR((topLeft.y + bottomRight.y) / 2, 6, 2.0);
  EXPECT_LT(topLeft.y, 0);
  Settle();
  EXPECT_TRUE(testsupport::WriteWindowPicture(*w.frame, fs::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" /
                                                            "autoshape-near-top.png"));
  autoshapes::ShapesFolder().clear();
}

TEST_F(PictureEditorFlow, SkewARectangleThenSwitchToDistortFromTheFlyout) {
  namespace pe = pictureeditor::ui;
  w.Doc().SelectBlock(pictureId);
  Settle();
  const uint32_t id = DrawSelectedRectangle({100, 50}, {150, 80}, {200, 100});
  ASSERT_NE(id, 0u);
  auto& controller = Pane().Canvas()->controller;
  const size_t steps = w.Doc().UndoSteps().size();

  Pane().SelectTool(pe::kPaneTransform);
  EXPECT_EQ(Pane().Canvas()->Tool(), pictureeditor::HostTool::Skew);
  EXPECT_EQ(Pane().Rail()->currentTool, pe::kPaneTransform);
  ASSERT_NE(controller.CageEditor(), nullptr);
  // The bottom edge's middle (150, 100) pulled 30 to the right slants the
  // rectangle: its bottom corners move 30 along the edge.
  Mouse(wxEVT_LEFT_DOWN, {150, 100});
  Mouse(wxEVT_MOTION, {170, 102});
  Mouse(wxEVT_LEFT_UP, {180, 100});
  Settle();
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 1);
  auto& shape = std::get<pathlib::ShapeObject>(controller.drawing.GetNode(id).payload);
  shape.outlineValid = false;
  const pathlib::Rect box = pathlib::PathRect(shape.Outline());
  EXPECT_NEAR(box.x0, 100, 1);
  EXPECT_NEAR(box.x1, 230, 1);
  EXPECT_NEAR(box.y1, 100, 1);
  EXPECT_TRUE(testsupport::WriteWindowPicture(*w.frame, fs::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" /
                                                            "skewed-rectangle.png"));

  // The corner arrow of the transform tool offers Skew and Distort.
  pe::CImageToolRail& rail = *Pane().Rail();
  const ::ui::Rect button = rail.ToolRect(size_t(rail.IndexOf(pe::kPaneTransform)));
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetEventObject(&rail);
  down.SetPosition({button.right - 3, button.bottom - 3});
  rail.GetEventHandler()->ProcessEvent(down);
  Settle();
  pe::CIconFlyout* flyout = pe::CIconFlyout::Open();
  ASSERT_NE(flyout, nullptr);
  ASSERT_EQ(flyout->Items().size(), 2u);
  EXPECT_EQ(flyout->Items()[1].label, u"Distort");
  flyout->Choose(1);
  Settle();
  EXPECT_EQ(Pane().Canvas()->Tool(), pictureeditor::HostTool::Distort);
  EXPECT_EQ(rail.tools[size_t(rail.IndexOf(pe::kPaneTransform))].tooltip.substr(0, 8), u"Distort\n");
  // Stored in the user's settings and read back by a pane bound to them;
  // anything but "distort" reads as Skew.
  EXPECT_EQ(w.home.settings->GetString(u"ImageEditor", u"TransformTool", u""), u"distort");
  autoshapes::InstallAutoShapes(QUILLFERN_SMARTSHAPES_DIR);
  for (const auto& [stored, face] : std::vector<std::pair<std::u16string, std::u16string>>{
           {u"distort", u"distort"}, {u"skew", u"skew"}, {u"Distort!", u"skew"}}) {
    w.home.settings->WriteString(u"ImageEditor", u"TransformTool", stored);
    w.home.settings->WriteString(u"ImageEditor", u"AutoShape", u"no-such.shape");
    Pane().BindSettings(w.home.settings.get());
    EXPECT_EQ(Pane().TransformToolName(), face);
    // A shape that is not in the library gives way to the library's first.
    EXPECT_EQ(Pane().AutoShapeName(), pe::GetAutoShapeLibrary().front().fileName);
  }
  autoshapes::ShapesFolder().clear();
}

TEST_F(PictureEditorFlow, AShapeWithAnInsertSectionTakesThePlacingDrag) {
  // Two shapes, one of them with an "insert" section: only it hands the
  // drag that places it to its program.
  testing_support::TempFolder folder;
  const std::string arrow = [] {
    std::ifstream in(fs::path(QUILLFERN_SMARTSHAPES_DIR) / "arrow.shape", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  ASSERT_FALSE(arrow.empty());
  std::ofstream(folder.Path() / "arrow.shape", std::ios::binary) << arrow;
  std::ofstream(folder.Path() / "pointer.shape", std::ios::binary) << arrow << "\n[insert]\nshape.setParameter(\"head\", 0.5)\n";
  autoshapes::InstallAutoShapes(folder.Path());
  for (const auto& [name, takesDrag] : {std::pair{u"pointer.shape", true}, std::pair{u"arrow.shape", false}}) {
    w.home.settings->WriteString(u"ImageEditor", u"AutoShape", name);
    Pane().BindSettings(w.home.settings.get());
    EXPECT_EQ(Pane().AutoShapeName(), name);
    EXPECT_EQ(Pane().Canvas()->autoShape.usesDrag, takesDrag) << platform::Utf16ToUtf8(name);
  }
  autoshapes::ShapesFolder().clear();
}

TEST_F(PictureEditorFlow, PrintReadoutSaysWhenTheLastPdfEnlargedThePictureWithoutTheUpscaler) {
  // 300 x 200 in the default column prints at 150 ppi; with the switch off
  // the readout says so, unless the last PDF export enlarged the picture
  // without the upscaler, which wins and is a warning.
  w.Doc().book.pictures300Ppi = false;
  w.Doc().SelectBlock(pictureId);
  Settle();
  const std::u16string plain = Pane().StatusLine()->Readout();
  EXPECT_TRUE(plain.ends_with(u"300 ppi pictures: off (Publish)")) << platform::Utf16ToUtf8(plain);
  EXPECT_FALSE(Pane().StatusLine()->ReadoutWarning());
  w.Doc().picturesBelowPrintQuality = {pictureId + 1000, pictureId};
  Pane().UpdatePrintReadout(&PictureBlock());
  const std::u16string warned = Pane().StatusLine()->Readout();
  EXPECT_TRUE(warned.ends_with(u"not upscaled: enlarged without ZereVOV")) << platform::Utf16ToUtf8(warned);
  EXPECT_EQ(warned.substr(0, 18), plain.substr(0, 18));
  EXPECT_TRUE(Pane().StatusLine()->ReadoutWarning());
  w.Doc().picturesBelowPrintQuality = {pictureId + 1000};
  Pane().UpdatePrintReadout(&PictureBlock());
  EXPECT_EQ(Pane().StatusLine()->Readout(), plain);
}

// How many pixels of columns [left, right) below the top border differ from
// the status line's background.
int InkedPixels(const pictureeditor::ui::CStatusLineWnd& status, int left, int right, int top, int bottom) {
  int inked = 0;
  for (int y = std::max(top, 1); y < std::min(bottom, status.GetClientSize().y); ++y)
    for (int x = left; x < right; ++x) inked += testsupport::PaintedPixel(status, x, y) != status.palette.StripBack;
  return inked;
}

// The rows and the first and last columns the status line inks in `r`
// (below its top border).
struct Ink {
  std::vector<int> rows;
  int left = -1, right = -1;
};

Ink InkIn(const pictureeditor::ui::CStatusLineWnd& status, const ::ui::Rect& r) {
  Ink ink;
  for (int y = std::max(r.top, 1); y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      if (testsupport::PaintedPixel(status, x, y) == status.palette.StripBack) continue;
      if (ink.rows.empty() || ink.rows.back() != y) ink.rows.push_back(y);
      if (ink.left < 0 || x < ink.left) ink.left = x;
      ink.right = std::max(ink.right, x);
    }
  }
  return ink;
}

// A tool's hint too long for the row beside the print readout is cut with
// an ellipsis 16 pixels before the readout. The status line keeps its
// height whatever hint it shows, so the canvas and the palette stay where
// they are when a long hint shows or goes.
TEST_F(PictureEditorFlow, ALongHintIsCutBeforeTheReadoutAndMovesNothing) {
  namespace pe = pictureeditor::ui;
  w.Doc().SelectBlock(pictureId);
  Settle();
  pe::CStatusLineWnd& status = *Pane().StatusLine();
  ASSERT_FALSE(status.Readout().empty());
  const int row = ::ui::ScaleForDpi(22), gap = ::ui::ScaleForDpi(16);
  // 520 pixels: the readout on one row; 420, the narrowest right pane: on two.
  for (const int width : {520, 420}) {
    SCOPED_TRACE(width);
    w.frame->View()->PictureEditor()->SetSize(wxSize(width, Pane().GetSize().y));
    Pane().SelectTool(pe::kPaneRectangle);
    Settle();
    EXPECT_EQ(status.Text(), u"Drag to draw a rectangle.");
    const wxRect line = status.GetRect(), canvas = Pane().Canvas()->GetRect(), palette = Pane().PaletteBar()->GetRect();
    EXPECT_EQ(line.height, status.HeightFor(line.width));
    EXPECT_LT(palette.GetBottom(), line.GetTop());
    // The rows an ellipsis alone inks at the start of the hint's row, and
    // its width; the rows letters reach there. (The start only: a readout on
    // two rows reaches down into the hint's row at its end.)
    const ::ui::Rect hintRow = status.TextRect(line.width, line.height);
    const ::ui::Rect start{hintRow.left, hintRow.top, std::min(hintRow.right, hintRow.left + 2 * row), hintRow.bottom};
    status.SetText(u"\u2026");
    ASSERT_TRUE(testsupport::PumpUntilPainted(status)) << "the status line never painted";
    const Ink ellipsis = InkIn(status, start);
    status.SetText(u"Hd");
    ASSERT_TRUE(testsupport::PumpUntilPainted(status)) << "the status line never painted";
    const Ink letters = InkIn(status, start);
    ASSERT_FALSE(ellipsis.rows.empty());
    ASSERT_GT(letters.rows.size(), ellipsis.rows.size());
    // Long (Select), none (Fill), long again, short (Rectangle).
    for (const int tool : {pe::kPaneSelect, pe::kPaneFill, pe::kPaneSelect, pe::kPaneRectangle}) {
      Pane().SelectTool(tool);
      Settle();
      const std::string hint = platform::Utf16ToUtf8(status.Text());
      EXPECT_EQ(status.GetRect(), line) << hint;
      EXPECT_EQ(Pane().Canvas()->GetRect(), canvas) << hint;
      EXPECT_EQ(Pane().PaletteBar()->GetRect(), palette) << hint;
      // One row at the bottom, ending 16 pixels before the readout's last line.
      const ::ui::Rect text = status.TextRect(line.width, line.height);
      EXPECT_EQ(text.Height(), row) << hint;
      EXPECT_EQ(text.bottom, line.height) << hint;
      if (tool != pe::kPaneSelect) continue;
      ASSERT_GT(status.Text().size(), 100u) << hint;
      ASSERT_TRUE(testsupport::PumpUntilPainted(status)) << "the status line never painted";
      // On the hint's row, the hint reaches the end of its room, cut there,
      // and leaves the 16 pixels before the readout empty; the readout's
      // last line follows them (a readout on two rows has its first above).
      EXPECT_GT(InkedPixels(status, text.right - gap, text.right, text.top, text.bottom), 0) << hint;
      EXPECT_EQ(InkedPixels(status, text.right, text.right + gap, text.top, text.bottom), 0) << hint;
      EXPECT_GT(InkedPixels(status, text.right + gap, text.right + 2 * gap, text.top, text.bottom), 0) << hint;
      // The hint ends with the ellipsis: where it last inks the ellipsis's
      // rows, the columns of the ellipsis's last two dots hold nothing on
      // the rows only letters reach. A hint cut by the edge of its room
      // alone ends in letters there.
      int last = -1;
      for (int x = text.left; x < text.right; ++x) {
        for (const int y : ellipsis.rows) last = InkedPixels(status, x, x + 1, y, y + 1) > 0 ? x : last;
      }
      ASSERT_GE(last, text.left) << hint;
      const int first = last - (ellipsis.right - ellipsis.left + 1) * 2 / 3 + 1;
      int lettersAtTheEnd = 0;
      for (const int y : letters.rows) {
        if (std::find(ellipsis.rows.begin(), ellipsis.rows.end(), y) == ellipsis.rows.end())
          lettersAtTheEnd += InkedPixels(status, first, last + 1, y, y + 1);
      }
      EXPECT_EQ(lettersAtTheEnd, 0) << hint << ": letters end it in columns " << first << " to " << last;
    }
  }
  Pane().SelectTool(pe::kPaneSelect);
  Settle();
  EXPECT_TRUE(testsupport::WriteWindowPicture(
      *w.frame, fs::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" / "long-hint-narrowest.png"));
}

TEST_F(PictureEditorFlow, FillTurnedLinearFromThePaintBarAndItsGradientDragged) {
  using namespace pictureeditor;
  namespace pe = pictureeditor::ui;
  w.Doc().SelectBlock(pictureId);
  Settle();
  const uint32_t id = DrawSelectedRectangle({60, 40}, {150, 100}, {240, 160});
  ASSERT_NE(id, 0u);
  auto& controller = Pane().Canvas()->controller;
  const size_t steps = w.Doc().UndoSteps().size();

  Pane().SelectTool(pe::kPaneFill);
  EXPECT_EQ(Pane().Canvas()->Tool(), HostTool::Fill);
  EXPECT_EQ(Pane().Rail()->currentTool, pe::kPaneFill);
  auto controls = Pane().PropertyControls();
  EXPECT_EQ(VisibleControls(controls), (std::vector<uint32_t>{kPropPaintTarget, kPropPaintKind}));
  EXPECT_EQ(FindControl(controls, kPropPaintKind)->label, u"Flat");
  Pane().popupMenu = [](wxMenu& menu) {
    EXPECT_EQ(menu.GetMenuItemCount(), 10u);
    EXPECT_EQ(menu.GetLabelText(11), "Linear");
    return 11;
  };
  Pane().OnPropertyBarClick(kPropPaintKind);
  Settle();
  const auto style = [&]() -> const pathlib::PathStyle& {
    return std::get<pathlib::ShapeObject>(controller.drawing.GetNode(id).payload).style;
  };
  EXPECT_EQ(style().fill.kind, 1);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 1);
  controls = Pane().PropertyControls();
  EXPECT_EQ(FindControl(controls, kPropPaintKind)->label, u"Linear");
  EXPECT_TRUE(FindControl(controls, kPropPaintSpread)->visible);
  // The next rectangle takes the result in its solid form: the gradient's
  // first colour, saved with the book.
  const pathlib::PathStyle& next = Pane().ToolStyles().Style(kToolShape);
  EXPECT_EQ(next.fill.kind, pathlib::kPaintFlat);
  EXPECT_EQ(next.fill.colors[0], style().fill.colors[0]);
  EXPECT_EQ(next.filled, style().filled);
  pathlib::PathStyle saved;
  ASSERT_TRUE(ToolStyleSet::ParseStyle(w.Doc().book.editorSettings.at(u"Shape"), saved));
  EXPECT_EQ(saved.fill.colors[0], style().fill.colors[0]);

  // The gradient's end point dragged on the canvas: one more step.
  const pathlib::Point end = style().fill.p1;
  Mouse(wxEVT_LEFT_DOWN, end);
  Mouse(wxEVT_MOTION, {end.x - 20, end.y});
  Mouse(wxEVT_LEFT_UP, {end.x - 40, end.y});
  Settle();
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 2);
  EXPECT_NEAR(style().fill.p1.x, end.x - 40, 1);
  EXPECT_TRUE(testsupport::WriteWindowPicture(*w.frame, fs::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor" /
                                                            "linear-fill.png"));

  // The Transparency tool's level slider: one step on release.
  Pane().SelectTool(pe::kPaneTransparency);
  EXPECT_EQ(Pane().Canvas()->Tool(), HostTool::Transparency);
  Pane().OnPropertySlider(kPropPaintLevel, 40, true);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 2);
  Pane().OnPropertySlider(kPropPaintLevel, 40, false);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 3);
  controls = Pane().PropertyControls();
  EXPECT_EQ(FindControl(controls, kPropPaintLevel)->value, 40);
}

TEST_F(PictureEditorFlow, PicturesOfThePaneInLightAndDarkThemes) {
  w.Doc().SelectBlock(pictureId);
  Settle();
  Pane().SelectTool(pictureeditor::ui::kPaneRectangle);
  Mouse(wxEVT_LEFT_DOWN, {60, 40});
  Mouse(wxEVT_MOTION, {200, 150});
  Mouse(wxEVT_LEFT_UP, {200, 150});
  Pane().SelectTool(pictureeditor::ui::kPaneSelect);
  auto& controller = Pane().Canvas()->controller;
  controller.SelectOnly(controller.AllLeaves().front());
  Pane().RefreshSwatches();
  const fs::path folder = fs::path(QUILLFERN_ARTIFACTS_DIR) / "picture-editor";
  for (const auto& [theme, name] : {std::pair{kCmdThemeCream, "cream"}, std::pair{kCmdThemeMidnightUmeda, "midnight"}}) {
    w.Run(theme);
    Settle();
    EXPECT_TRUE(testsupport::WriteWindowPicture(*w.frame, folder / (std::string("pane-") + name + ".png")));
  }
  EXPECT_TRUE(fs::exists(folder / "pane-midnight.png"));
}

}  // namespace

// With the Draw with AI strip open in a main window maximised on a 1366 x 768
// screen, every tool of the rail keeps a button a person can hit with the
// mouse (20 px at 96 dpi, the size of a small toolbar button) and lies whole
// inside the rail, and the strip does not cover the rail.
TEST_F(PictureEditorFlow, EveryToolStaysReachableWithTheAiStripOpen) {
  w.frame->SetSize(1366, 740);
  w.Doc().SelectBlock(pictureId);
  Settle();
  Pane().ShowAiDrawStrip(true);
  const pictureeditor::ui::CImageToolRail& rail = *Pane().Rail();
  const wxWindow& strip = *Pane().AiDrawStrip();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return strip.IsShownOnScreen() && rail.IsShownOnScreen(); },
                                     testsupport::kEventWait));
  const int hitSize = ::ui::ScaleForDpi(20);
  const wxSize client = rail.GetClientSize();
  for (size_t i = 0; i < rail.tools.size(); ++i) {
    const ::ui::Rect button = rail.ToolRect(i);
    EXPECT_GE(button.Width(), hitSize) << "tool " << rail.tools[i].id;
    EXPECT_GE(button.Height(), hitSize) << "tool " << rail.tools[i].id;
    EXPECT_TRUE(button.left >= 0 && button.top >= 0 && button.right <= client.x && button.bottom <= client.y)
        << "tool " << rail.tools[i].id << " lies outside the rail's " << client.x << " x " << client.y;
    EXPECT_EQ(rail.HitTest(wxPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2)), int(i));
  }
  EXPECT_FALSE(strip.GetRect().Intersects(rail.GetRect()));
  Pane().ShowAiDrawStrip(false);
}
