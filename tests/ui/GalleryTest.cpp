// Renders every control and every button-strip kind in Cream and Dark Steel
// into PNG files under the build folder's artifacts/, so people can look at
// them; the checks here only make sure each picture was made and themed.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <array>
#include <filesystem>
#include <functional>

#include "platform/Dpi.h"
#include "platform/TextConvert.h"
#include "platform/ui/ScreenDpi.h"
#include "tests/ui/UiTestHelpers.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/ScriptLogWnd.h"
#include "ui/ThemedCheckListCtrl.h"
#include "ui/SplitterControl.h"
#include "ui/StatusPanelWnd.h"
#include "ui/TableListBox.h"
#include "ui/ThemeComboBox.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/ThemedCheckBox.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/ThemedScrollCtrl.h"
#include "ui/ThemedStaticCtrl.h"
#include "ui/WxBridge.h"
#include "ui/ControlLooks.h"
#include "ui/DpiScale.h"

using namespace ui;
namespace fs = std::filesystem;

namespace {

// Every picture lands in this one folder. SetUpTestSuite creates it, and the functions that write
// PNG files expect it to be there already.
const fs::path kArtifacts = QUILLFERN_ARTIFACTS_DIR;

// Indexed by the strip kind's own value, so the order here has to follow the kStrip constants: a
// name in the wrong place mislabels both the picture and the contrast message. A new kind needs a
// name here and a higher bound in the two loops that count to 18.
constexpr const char* kKindNames[18] = {
    "normal", "primary", "secondary", "flat", "flat_medium", "check", "busy", "menu", "group",
    "icon", "arrow_tag", "color_stepper", "choice", "close", "compact", "slider", "drop_down", "title",
};

// The theme's name in file names, with the screen's DPI when it is not 96
// (run under GDK_DPI_SCALE to see the controls at the user's text scale).
std::string ThemeFileName(ThemeIndex theme) {
  // Any theme but Dark Steel is called "cream". A third theme in the Themes suite would overwrite
  // Cream's pictures and give two tests the same name, so it needs its own name here first.
  const std::string name = theme == kThemeDarkSteel ? "dark_steel" : "cream";
  const int dpi = platform::CurrentDpi();
  // At 96 DPI Cream is plain "cream"; at 120 it becomes "cream_120dpi", so runs at different
  // scales keep separate pictures.
  return dpi == 96 ? name : name + "_" + std::to_string(dpi) + "dpi";
}

// Reads one pixel as 0xRRGGBB, the form Rgb gives. It works only on image surfaces with 32-bit
// pixels, and x and y must lie inside, as nothing checks them.
std::uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  // Cairo may still hold back drawing; the flush makes the memory current before it is read
  // directly.
  cairo_surface_flush(surface);
  // The stride counts bytes, so the row is found on the byte pointer first and only then read as
  // 32-bit pixels.
  const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  // The mask drops the top byte, which is undefined in an RGB24 surface and would make equal
  // colours differ.
  return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
}

// Puts a palette colour's channels in cairo's pixel order so that it can be compared with PixelAt:
// red 17, green 34, blue 255 gives 0x1122FF.
std::uint32_t Rgb(ColorRef c) { return (RedOf(c) << 16) | (GreenOf(c) << 8) | BlueOf(c); }

bool WritePng(cairo_surface_t* surface, const fs::path& file) {
  // The size is asked for only after cairo reports success, since file_size throws when the file
  // does not exist.
  return cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS && fs::file_size(file) > 0;
}

// One strip per kind showing the states: rest, hovered, pressed, disabled,
// and for check boxes and group toggles checked or open.
StripButtonSpec KindSpec(int kind, int id) {
  // Kinds that the switch leaves alone keep this label and these colours; the cases below change
  // only what their kind needs to show.
  StripButtonSpec s = MakeStripButtonSpec(id, u"Rewrite", 0xF0F0F0, 0x202020, 0xC8C8C8, kind);
  switch (kind) {
    case kStripFlat:
    case kStripFlatMedium:
      // The label ends with the same text as the suffix below, so a change to one count belongs in
      // the other too.
      s.label = u"Chapter 12 \u2014 The Netherfield Ball (1,204)";
      s.suffix = u"(1,204)";
      // Keeps the mark between 1 and 7 whatever the id: id 1 gives 2, id 6 gives 7, id 7 starts
      // again at 1.
      s.textMark = id % 7 + 1;
      break;
    case kStripArrowTag:
      s.label = u"Version 3";
      s.shortLabel = u"V3";
      s.pointedLeft = s.pointedRight = true;
      s.fill = 0xD8E4F0;
      break;
    case kStripColorStepper: s.colorItems = {{0x3C3CDC, 0}, {0x3CB43C, 0}, {0xDC8C3C, 0}}; break;
    case kStripChoice: s.choiceItems = {{u"Draft", 0}, {u"Final", 0}}; break;
    case kStripSlider:
      s.sliderCaption = u"Size ";
      s.sliderValue = 40;
      s.fill = 0xC77D56;
      break;
    case kStripDropDown: s.label = u"Georgia"; break;
    case kStripIcon: s.iconFile = u"missing-icon.png"; break;
    case kStripTitle: s.label = u"Pride and Prejudice"; break;
    default: break;
  }
  return s;
}

// Draws one kind without any window: a renderer is filled, styled, measured and painted straight
// onto an image surface of the measured size. The states come from two places: checked and enabled
// belong to the spec and are set before AddButton, while hover and pressed belong to the
// renderer's buttons and are set once those exist.
void RenderKind(int kind, ThemeIndex theme) {
  ButtonStripRenderer strip(DefaultTextMeasurer());
  strip.alignment = kStripRight;
  strip.spinnerAngle = 45.0f;
  for (int state = 0; state < 4; ++state) {
    // Ids run from 1 to 4, so buttons[n] has the id n + 1. State 0 is at rest, 1 checked and
    // hovered, 2 pressed, 3 disabled.
    StripButtonSpec spec = KindSpec(kind, state + 1);
    spec.checked = state == 1;
    spec.enabled = state != 3;
    strip.AddButton(spec);
  }
  // Group toggles are followed by one flat button. Its id 9 stays clear of the four ids already
  // used.
  if (kind == kStripGroup) strip.AddButton(KindSpec(kStripFlat, 9));
  ButtonStripStyle style;
  MakeButtonStripStyle(style, GetThemePalette(theme), theme);
  strip.ApplyStyle(style);
  const int height = ScaleForDpi(40);
  // One strip height more than the buttons need, which leaves some bare background in the picture.
  // The colour check below reads pixel (1, 1) and would fail if a button covered that corner.
  const int width = strip.MeasureWidth(height) + height;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  strip.Layout({0, 0, width, height});
  strip.buttons[1].hover = true;
  strip.buttons[2].pressed = true;
  // The renderer also keeps the pressed button by id. The id 3 is that of buttons[2], so the two
  // lines must change together.
  strip.pressedId = 3;
  strip.pressedPart = 1;
  strip.Paint(cr, {0, 0, width, height});
  cairo_destroy(cr);
  const fs::path file = kArtifacts / ("button_strip_" + std::string(kKindNames[kind]) + "_" + ThemeFileName(theme) + ".png");
  EXPECT_TRUE(WritePng(surface, file)) << file;
  EXPECT_EQ(PixelAt(surface, 1, 1), Rgb(GetThemePalette(theme).StripBack)) << file;
  cairo_surface_destroy(surface);
}

// The themed edit as it shows: its frame and bar from their back buffers,
// the editing component's text printed into the field's place.
bool WriteEditPicture(CThemedEditCtrl* edit, const fs::path& file) {
  // Builds the picture in three layers, each over the last: the control's own back buffer, the
  // text, then the scroll bar. The text and the bar are windows of their own, so the first buffer
  // holds neither. The back buffer must exist, so callers wait for the first paint.
  const wxSize size = edit->GetClientSize();
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.x, size.y);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, edit->BackBuffer(), 0, 0);
  cairo_paint(cr);
  // Only a multi-line edit can be pictured, as the pointer is used without a check.
  wxStyledTextCtrl* text = edit->multiLine;
  const wxRect field = text->GetRect();
  wxBitmap bitmap(field.GetSize(), 24);
  {
    // The inner block ends the memory DC's life before the bitmap is converted, because a bitmap
    // should not be read while it is still selected into a DC.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(ToWxColour(edit->backColor)));
    dc.Clear();
    const wxRect page(wxPoint(0, 0), field.GetSize());
    // The component prints itself as if onto paper. Printing stops when the page, here the size of
    // the field, is full, so text beyond it is simply left out.
    text->FormatRange(true, text->PositionFromLine(text->GetFirstVisibleLine()), text->GetLength(), &dc, &dc, page,
                      page);
  }
  const wxImage image = bitmap.ConvertToImage();
  cairo_surface_t* printed = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.GetWidth(), image.GetHeight());
  // Cairo asks for a flush before its pixels are written directly and for mark_dirty afterwards;
  // without the second it may go on using stale contents.
  cairo_surface_flush(printed);
  for (int y = 0; y < image.GetHeight(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(printed) +
                                                 y * cairo_image_surface_get_stride(printed));
    for (int x = 0; x < image.GetWidth(); ++x) {
      // Packs the three bytes into one RGB24 pixel: red 255, green 128, blue 0 becomes 0xFF8000.
      row[x] = (image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y);
    }
  }
  cairo_surface_mark_dirty(printed);
  // The field's position is relative to the edit, so the text lands inside the frame just where
  // the window shows it.
  cairo_set_source_surface(cr, printed, field.x, field.y);
  cairo_paint(cr);
  // Only this function's reference goes here; the context keeps its own for as long as the surface
  // is its source.
  cairo_surface_destroy(printed);
  // A bar that is absent, hidden or not painted yet is left out of the picture and does not count
  // as a failure.
  if (CThemedScrollCtrl* bar = edit->ScrollBar(); bar && bar->IsShown() && bar->BackBuffer()) {
    cairo_set_source_surface(cr, bar->BackBuffer(), bar->GetPosition().x, bar->GetPosition().y);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  const bool written = WritePng(out, file);
  cairo_surface_destroy(out);
  return written;
}

// The table list drawn row by row into a bitmap, as its window draws it.
class TablePicture : public CTableListBox {
 public:
  using CTableListBox::CTableListBox;
  // Draws every row of the list, also those scrolled out of the window. The first row's height is
  // used for all of them, so four rows of 20 pixels make a picture 80 high. The list must not be
  // empty, or there is neither a row to measure nor a bitmap to draw on.
  bool Write(const fs::path& file) {
    const int width = GetClientSize().x;
    const int rowHeight = OnMeasureItem(0);
    wxBitmap bitmap(width, rowHeight * static_cast<int>(GetItemCount()));
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // A new memory DC has a default font, so the window's own has to be set for the text to look
    // as it does on screen.
    dc.SetFont(GetFont());
    for (size_t n = 0; n < GetItemCount(); ++n) {
      const wxRect rect(0, static_cast<int>(n) * rowHeight, width, rowHeight);
      OnDrawBackground(dc, rect, n);
      OnDrawItem(dc, rect, n);
    }
    // The DC is still alive here, so the bitmap is taken out of it before it is saved.
    dc.SelectObject(wxNullBitmap);
    return bitmap.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG) && fs::file_size(file) > 0;
  }
};

}  // namespace

// Each TEST_P below runs once per theme. Setup and teardown run once for the whole suite, so both
// themes share one DPI and one folder. The contrast tests are a suite of their own and get
// neither.
class Gallery : public ::testing::TestWithParam<ThemeIndex> {
 protected:
  // The pictures show the controls at the screen's logical DPI, as the
  // program does.
  static void SetUpTestSuite() {
    // Comes before any test body because ScaleForDpi sizes the controls and ThemeFileName names
    // the files by the DPI set here.
    platform::ui::UseScreenDpi();
    fs::create_directories(kArtifacts);
  }
  // The DPI source is shared by the whole process; clearing it keeps the screen's DPI out of
  // suites that run later.
  static void TearDownTestSuite() { platform::SetDpiSource({}); }
};

TEST_P(Gallery, EveryButtonStripKind) {
  for (int kind = 0; kind < 18; ++kind) RenderKind(kind, GetParam());
}

// Gives five kinds of button two thirds of the width they ask for and checks that the strip
// reports itself squeezed.
TEST_P(Gallery, SqueezedStrip) {
  const ThemeIndex theme = GetParam();
  ButtonStripRenderer strip(DefaultTextMeasurer());
  strip.alignment = kStripRight;
  // Each kind appears once, so kind + 1 makes the ids distinct.
  for (int kind : {kStripFlatMedium, kStripArrowTag, kStripNormal, kStripPrimary, kStripSecondary}) {
    strip.AddButton(KindSpec(kind, kind + 1));
  }
  ButtonStripStyle style;
  MakeButtonStripStyle(style, GetThemePalette(theme), theme);
  strip.ApplyStyle(style);
  const int height = ScaleForDpi(40);
  // The multiplication comes first because this is integer arithmetic: 900 gives 600, whereas 2 /
  // 3 alone would be 0.
  const int width = strip.MeasureWidth(height) * 2 / 3;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  strip.Paint(cr, {0, 0, width, height});
  cairo_destroy(cr);
  // Read only after Paint, as this test makes no Layout call of its own.
  EXPECT_TRUE(strip.squeezed);
  EXPECT_TRUE(WritePng(surface, kArtifacts / ("button_strip_squeezed_" + ThemeFileName(theme) + ".png")));
  cairo_surface_destroy(surface);
}

// Puts the controls into one real window, pumps events until they have painted, then saves their
// back buffers. The drop-down, the table and the edit take other ways: the drop-down paints its
// face onto a separate surface, the table draws its rows into a bitmap, and the edit is put
// together by WriteEditPicture after a wait of its own.
TEST_P(Gallery, EveryControl) {
  const ThemeIndex theme = GetParam();
  const ThemePalette p = GetThemePalette(theme);
  uitest::TestFrame test(wxSize(620, 440));
  // The panel belongs to the frame and the controls to the panel. wxWidgets deletes children with
  // their parent, so nothing here is deleted by hand.
  auto* panel = new wxPanel(test.frame, wxID_ANY, wxPoint(0, 0), wxSize(620, 440));
  panel->SetBackgroundColour(ToWxColour(p.WindowBack));

  auto* button = new CThemedButtonCtrl(panel, wxID_ANY, "Publish", wxPoint(10, 10), wxSize(110, 30));
  // The text and background pairs given to the button, check box, label and edit are repeated in
  // GalleryContrast, which measures them. A colour changed here has to change there too, or that
  // test checks a pair no longer shown.
  button->fillColor = p.PanelBack;
  button->textColor = p.ControlText;
  button->borderColor = p.Border;
  button->hoverColor = p.SelectionBack;
  auto* check = new CThemedCheckBox(panel, wxID_ANY, "Drop caps", wxPoint(130, 10), wxSize(130, 30));
  check->backColor = p.WindowBack;
  check->textColor = p.ControlText;
  check->borderColor = p.Border;
  check->checked = true;
  auto* label = new CThemedStaticCtrl(panel, wxID_ANY, "Body size", wxPoint(240, 50), wxSize(100, 30));
  label->backColor = p.WindowBack;
  label->textColor = p.Text;
  label->borderColor = p.Border;
  label->drawBorder = true;
  auto* bar = new CThemedScrollCtrl(panel, wxID_ANY);
  bar->SetColors(p.ScrollTrack, p.ScrollThumb, p.ScrollThumbHover, p.ScrollBorder, p.ScrollThumbPressed);
  bar->SetSize(350, 10, 20, 200);
  // A page of 20 from position 30 covers 30 to 49. The marks at 10, 50, 60 and 75 fall outside it,
  // so the thumb does not hide them.
  bar->maxPos = 99;
  bar->pageSize = 20;
  bar->pos = 30;
  bar->caretMark = 10;
  bar->warningMarks = {50, 60};
  bar->errorMark = 75;
  bar->Show();
  auto* hbar = new CThemedScrollCtrl(panel, wxID_ANY, true);
  hbar->SetColors(p.ScrollTrack, p.ScrollThumb, p.ScrollThumbHover, p.ScrollBorder, p.ScrollThumbPressed);
  hbar->SetSize(10, 220, 300, 20);
  hbar->maxPos = 99;
  hbar->pageSize = 30;
  hbar->Show();
  auto* splitter = new CSplitterControl(panel, wxID_ANY);
  splitter->barColor = p.ToolbarLine;
  splitter->SetSize(380, 10, 6, 200);
  auto* status = new CStatusPanelWnd(panel, wxID_ANY);
  status->SetTheme(theme, p);
  status->SetSize(10, 50, ScaleForDpi(220), ScaleForDpi(26));
  status->SetText(u"Rewriting block 12\u2026", false);
  status->SetBusy(true);
  // Moves the marquee twelve steps on from its start by hand, so the picture shows it under way.
  for (int i = 0; i < 12; ++i) status->StepMarquee();
  auto* error = new CStatusPanelWnd(panel, wxID_ANY);
  error->SetTheme(theme, p);
  error->SetSize(10, 84, ScaleForDpi(220), ScaleForDpi(26));
  error->SetText(u"HTTP error 401: the key was refused.", true);
  auto* strip = new ButtonRendererWnd(panel, wxID_ANY);
  strip->SetSize(10, 120, ScaleForDpi(330), ScaleForDpi(40));
  strip->renderer.alignment = kStripRight;
  strip->AddButton(KindSpec(kStripFlatMedium, 1));
  strip->AddButton(MakeStripButtonSpec(2, u"Cancel", 0, 0, 0, kStripNormal));
  strip->AddButton(MakeStripButtonSpec(3, u"Run", 0, 0, 0, kStripPrimary));
  ButtonStripStyle style;
  MakeButtonStripStyle(style, p, theme);
  strip->renderer.ApplyStyle(style);
  // The temporary array lives until the end of this statement, and wxArrayString copies the
  // strings, so nothing dangles afterwards.
  auto* combo = new CThemeComboBox(panel, wxID_ANY, wxPoint(400, 10), wxSize(160, 28),
                                   wxArrayString(2, std::array<const char*, 2>{"Cream", "Dark Steel"}.data()));
  combo->SetTheme(theme);
  // The index follows the order of the choices above: Cream is 0, Dark Steel 1.
  combo->SetSelection(theme == kThemeDarkSteel ? 1 : 0);
  auto* edit = new CThemedEditCtrl(panel, wxID_ANY, wxTE_MULTILINE, wxPoint(400, 50), wxSize(200, 100));
  edit->SetColors(p.InputBack, p.EditorText, p.InputBorder);
  std::u16string text;
  for (int i = 0; i < 12; ++i) text += u"It is a truth universally acknowledged.\n";
  edit->SetText(text);
  edit->InstallScrollBar();
  auto* table = new TablePicture(panel, wxID_ANY, wxPoint(400, 160), wxSize(200, 120));
  table->columns = {{100, 0}, {50, kTextRight}, {50, 0}};
  table->SetCellText(table->AddRow(true), 0, u"Model");
  // The names are added out of alphabetical order, which gives SortRows something to do.
  for (const char16_t* name : {u"mistral", u"Llama", u"claude"}) table->SetCellText(table->AddRow(false), 0, name);
  // Rows still have the numbers they were added under: 0 is the header, 2 is Llama and 3 is
  // claude. After SortRows the same numbers could mean other rows, so the flags are set first.
  table->Row(2).dim = true;
  table->Row(3).highlight = true;
  table->SortRows();

  panel->Refresh();
  panel->Update();
  // A control has no back buffer until its first paint, and that may need further events after
  // Update. The assertion ends the test here, because the code below uses the buffers without
  // checking them.
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return button->BackBuffer() && check->BackBuffer() && label->BackBuffer() && bar->BackBuffer() &&
           hbar->BackBuffer() && splitter->BackBuffer() && status->BackBuffer() && error->BackBuffer() &&
           strip->BackBuffer();
  }, testsupport::kEventWait)) << "not every control of the gallery painted";
  const std::string suffix = "_" + ThemeFileName(theme) + ".png";
  // A control added to this table must join the wait above as well, or its buffer may still be
  // null when it is written.
  const std::vector<std::pair<std::string, platform::ui::CairoWindow*>> painted = {
      {"themed_button", button},   {"themed_check_box", check}, {"themed_static", label},
      {"scroll_bar_vertical", bar}, {"scroll_bar_horizontal", hbar}, {"splitter", splitter},
      {"status_panel_busy", status}, {"status_panel_error", error}, {"button_strip_window", strip}};
  for (const auto& [name, window] : painted) {
    EXPECT_TRUE(WritePng(window->BackBuffer(), kArtifacts / (name + suffix))) << name;
  }
  // The bar is 20 pixels wide, so x = 10 is its middle, and y = 2 lies near the top, above a thumb
  // that starts at position 30.
  EXPECT_EQ(PixelAt(bar->BackBuffer(), 10, 2), Rgb(p.ScrollTrack));
  EXPECT_EQ(PixelAt(status->BackBuffer(), 0, 0), Rgb(MakeStatusPanelLook(p, false).frame));

  // The face is painted at the same 160 by 28 as the control itself.
  cairo_surface_t* face = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 160, 28);
  cairo_t* cr = cairo_create(face);
  combo->PaintFace(cr, {0, 0, 160, 28});
  cairo_destroy(cr);
  EXPECT_TRUE(WritePng(face, kArtifacts / ("combo_box" + suffix)));
  EXPECT_EQ(PixelAt(face, 0, 0), Rgb(p.InputBorder));
  cairo_surface_destroy(face);
  EXPECT_TRUE(table->Write(kArtifacts / ("table_list" + suffix)));

  ASSERT_TRUE(testsupport::PumpUntil([&] {
    // The bar counts only while it is shown, as a hidden one never paints and the wait would run
    // out.
    return edit->BackBuffer() && (!edit->ScrollBar()->IsShown() || edit->ScrollBar()->BackBuffer());
  }, testsupport::kEventWait)) << "the edit control and its scroll bar never painted";
  EXPECT_TRUE(WriteEditPicture(edit, kArtifacts / ("themed_edit" + suffix)));
}

// Every control's text against what lies behind it, in every theme, with
// the colours the controls paint with: at least 4.5:1 wherever a person must
// read it, 3:1 for a check box's tick (disabled text is left out, as it is
// meant to recede).
TEST(GalleryContrast, EveryControlsTextCanBeReadInEveryTheme) {
  // Covers every theme there is, also any that the picture tests do not draw.
  for (ThemeIndex theme = 0; theme < kThemeCount; ++theme) {
    const ThemePalette p = GetThemePalette(theme);
    const std::string themeName = platform::Utf16ToUtf8(ThemeName(theme));
    auto expectContrast = [&](const std::string& what, ColorRef text, ColorRef back, double ratio) {
      // std::hex comes after the theme's name, so both colours in the message are printed in
      // hexadecimal.
      EXPECT_GE(ContrastRatio(text, back), ratio)
          << what << " in " << themeName << std::hex << ": text 0x" << text << " on 0x" << back;
    };
    auto expectReadable = [&](const std::string& what, ColorRef text, ColorRef back) {
      expectContrast(what, text, back, kBodyTextContrast);
    };
    for (bool error : {false, true}) {
      const StatusPanelLook look = MakeStatusPanelLook(p, error);
      expectReadable(error ? "error status" : "status", look.text, look.back);
    }
    const FaceColors combo = ComboFaceColors(p, true, false);
    expectReadable("drop-down", combo.text, combo.fill);
    expectReadable("themed button", p.ControlText, p.PanelBack);
    expectReadable("check box", p.ControlText, p.WindowBack);
    expectReadable("label", p.Text, p.WindowBack);
    expectReadable("edit", p.EditorText, p.InputBack);

    // The DPI is fixed at 96, so this strip does not follow the screen the test runs on.
    ButtonStripRenderer strip(DefaultTextMeasurer(), 96);
    for (int kind = 0; kind < 18; ++kind) {
      StripButtonSpec spec = KindSpec(kind, kind + 1);
      // Checked, so that the check box has a tick to measure.
      spec.checked = true;
      strip.AddButton(spec);
    }
    ButtonStripStyle style;
    MakeButtonStripStyle(style, p, theme);
    strip.ApplyStyle(style);
    for (const StripButton& button : strip.buttons) {
      const int kind = button.spec.kind;
      // Icons show no text; steppers show arrows and a colour.
      if (kind == kStripIcon || kind == kStripColorStepper) continue;
      if (kind == kStripSlider) {
        // The caption can lie partly over the filled bar and partly over the empty track, so it
        // has to be readable on both.
        const auto slider = strip.SliderColors(button);
        expectReadable("strip slider caption over the bar", slider.bar.text, slider.bar.back);
        expectReadable("strip slider caption over the track", slider.track.text, slider.track.back);
        continue;
      }
      const auto label = strip.LabelColors(button);
      expectReadable(std::string("strip ") + kKindNames[kind], label.text, label.back);
      if (kind == kStripCheck) {
        const auto tick = strip.TickColors(button);
        expectContrast("strip check box tick", tick.text, tick.back, kReadableContrast);
      }
    }
  }
}

// Body-size text a person reads at length or must find (block numbers,
// disabled toolbar labels and their menu arrows, dialog section labels, the
// editing pane) reaches 4.5:1 against its background in every theme.
TEST(GalleryContrast, BodySizeTextReachesFourAndAHalfInEveryTheme) {
  // A number of its own, apart from kBodyTextContrast: lowering that shared constant does not
  // loosen this test.
  constexpr double kBodyText = 4.5;
  for (ThemeIndex theme = 0; theme < kThemeCount; ++theme) {
    const ThemePalette p = GetThemePalette(theme);
    const std::string themeName = platform::Utf16ToUtf8(ThemeName(theme));
    const struct {
      const char* what;
      ColorRef text, back;
    } places[] = {
        {"block numbers, disabled toolbar labels, dialog section labels", p.SecondaryText, p.WindowBack},
        {"editing pane", p.EditorText, p.InputBack},
        {"labels", p.Text, p.WindowBack},
        {"controls", p.ControlText, p.WindowBack},
    };
    for (const auto& place : places) {
      EXPECT_GE(ContrastRatio(place.text, place.back), kBodyText)
          << place.what << " in " << themeName << std::hex << ": text 0x" << place.text << " on 0x" << place.back;
    }
  }
}

// Pictures the check list and the log window, with sample rows and lines chosen to show their
// different states side by side.
TEST_P(Gallery, ListsAndLogs) {
  const ThemeIndex theme = GetParam();
  const ThemePalette p = GetThemePalette(theme);
  uitest::TestFrame test(wxSize(620, 440));
  auto* panel = new wxPanel(test.frame, wxID_ANY, wxPoint(0, 0), wxSize(620, 440));
  auto* list = new CThemedCheckListCtrl(panel, wxID_ANY);
  // The twelve colours are matched by position alone, so two swapped entries still compile and
  // show only in the picture.
  list->SetColors({p.InputBack, p.Text, p.SecondaryText, p.SelectionBack, p.Text, p.Border, p.PanelBack,
                   p.SecondaryText, p.InputBorder, p.Border, p.InputBack, p.Text});
  list->AddColumn(u"Block", kColumnFixed, 70);
  list->AddColumn(u"Problem", kColumnStretch, 2);
  list->AddColumn(u"Fix", kColumnStretch, 3);
  const char16_t* problems[] = {u"Straight quote", u"Unbalanced \u201C", u"Apostrophe as \u2018", u"Double space"};
  for (int i = 0; i < 12; ++i) {
    const int row = list->AddRow();
    // The remainder keeps the number to one digit: the ninth row is "Block 9" and the tenth is
    // "Block 1" again.
    list->SetCellText(row, 0, u"Block " + std::u16string(1, char16_t(u'1' + i % 9)));
    list->SetCellText(row, 1, problems[i % 4]);
    list->SetCellText(row, 2, u"Replace with the curly form");
    // Rows 0, 3, 6 and 9 are unchecked, while rows 1, 5 and 9 get a mark below. Row 9 therefore
    // shows both together, and the selected row 2 is checked without a mark.
    list->rows[row].checked = i % 3 != 0;
    if (i % 4 == 1) list->rows[row].markColor = 0x3C8CDC;
  }
  list->SetSize(10, 10, 360, 200);
  list->SetSelection(2, false);
  auto* log = new CScriptLogWnd(panel, wxID_ANY);
  log->theme = theme;
  log->palette = p;
  log->SetSize(10, 220, 360, 200);
  log->AppendText(u"Running script outline.qs\nPhase 1: reading chapters\nHTTP 200 from the server\n"
                  u"Warning: block 12 is empty\nError: the model refused the request\n"
                  u"Updating chapter summary 3\nWrote 14 blocks. Finished.\n"
                  u"A long line that wraps across the width of the log window to show how it breaks at spaces.");
  // Written straight into the model, so it has to come before PaintNow to appear in the picture.
  log->model.highlightedLine = 3;
  ASSERT_TRUE(uitest::PaintNow(list));
  ASSERT_TRUE(uitest::PaintNow(log));
  const std::string suffix = "_" + ThemeFileName(theme) + ".png";
  EXPECT_TRUE(WritePng(list->BackBuffer(), kArtifacts / ("check_list" + suffix)));
  EXPECT_TRUE(WritePng(log->BackBuffer(), kArtifacts / ("log_window" + suffix)));
  // Two pixels in from the corner is the log's background, while the list is checked at its very
  // corner, where its border runs.
  EXPECT_EQ(PixelAt(log->BackBuffer(), 2, 2), Rgb(p.InputBack));
  EXPECT_EQ(PixelAt(list->BackBuffer(), 0, 0), Rgb(p.InputBorder));
}

// The generator runs when the tests are registered, before SetUpTestSuite sets the screen's DPI,
// so a test's name need not carry the DPI its files do. GoogleTest allows only letters, digits and
// underscores in these names and wants each to be unique, so ThemeFileName has to keep to that.
INSTANTIATE_TEST_SUITE_P(Themes, Gallery, ::testing::Values(kThemeCream, kThemeDarkSteel),
                         [](const auto& info) { return ThemeFileName(info.param); });
