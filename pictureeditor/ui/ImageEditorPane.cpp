// The picture editor pane: construction and layout, the document binding
// with loading and crop, tools, the property bar's and palette's changes,
// and the pictures that come in (New, Import, Paste, dropped files) and go
// out (Export PNG).
#include "pictureeditor/ui/ImageEditorPane.h"

#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

#include "document/BrindlecastDoc.h"
#include "document/PictureDrawings.h"
#include "drawing/AutoShapeFiles.h"
#include "drawing/PictureCompositing.h"
#include "drawing/Render.h"
#include "drawing/RichText.h"
#include "formats/PictureGate.h"
#include "formats/TextFileDecoding.h"
#include "platform/AtomicFile.h"
#include "platform/ImageCodec.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WxText.h"
#include "pictureeditor/ui/AiDrawStrip.h"
#include "pictureeditor/ui/EditorStrips.h"
#include "pictureeditor/ui/FontFlyout.h"
#include "pictureeditor/ui/IconFlyout.h"
#include "pictureeditor/ui/PoolSelectorWnd.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/DpiScale.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/UniversalInputDlg.h"
#include "ui/WxBridge.h"

namespace pictureeditor::ui {
namespace {

using ::ui::ScaleForDpi;


// In this pane Shift means that an incoming picture replaces the held one instead of being placed
// into the drawing.
bool ShiftHeld() { return wxGetKeyState(WXK_SHIFT); }

// The box a picture coming in is fitted into for the canvas's copy: a
// larger picture comes reduced by a half, a quarter or an eighth to about
// this size a side. One whose copy would still pass kMaxRenderPixels gets
// none, and the canvas decodes it as any pool picture.
constexpr int kCanvasCopySide = 8000;

// A pool picture as the canvas shows it: whole, or reduced by a half, a
// quarter or an eighth when it has more pixels than the canvas can paint.
platform::DecodeResult DecodeForCanvas(const std::vector<uint8_t>& bytes) {
  return platform::DecodeImageToFit(bytes, pathlib::kMaxRenderPixels);
}

// A file dropped on the pane outside the canvas loads as one dropped on
// the canvas does.
class PaneDropTarget : public wxFileDropTarget {
 public:
  explicit PaneDropTarget(CImageEditorPane& pane) : pane_(pane) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    // Of several files dropped together the first is loaded and the rest are ignored.
    if (!files.empty()) pane_.LoadPictureFile(std::filesystem::path(files[0].utf8_string()), ShiftHeld());
    return true;
  }

 private:
  CImageEditorPane& pane_;
};

// Sits before the canvas's own key handling and sends Ctrl+Z and Ctrl+Y to
// the document's Undo and Redo.
class UndoKeyRouter : public wxEvtHandler {
 public:
  // Keeps a reference to the pane's handler, not a copy, so a handler set after construction takes
  // effect. The pane must therefore remove this router before its own members go.
  explicit UndoKeyRouter(std::function<void(bool)>& onUndoKey) : onUndoKey_(onUndoKey) {
    Bind(wxEVT_KEY_DOWN, &UndoKeyRouter::OnKeyDown, this);
  }

 private:
  void OnKeyDown(wxKeyEvent& e) {
    const int code = e.GetKeyCode();
    // Without a handler the keys pass on to the canvas. With one they stop here, so a single key
    // press cannot undo twice.
    if (onUndoKey_ && e.ControlDown() && !e.AltDown() && (code == 'Z' || code == 'Y')) {
      onUndoKey_(code == 'Y');
      return;
    }
    e.Skip();
  }
  std::function<void(bool)>& onUndoKey_;
};

::ui::StripButtonSpec Button(int id, std::u16string label, int kind, ::ui::ColorRef fill, ::ui::ColorRef text,
                             ::ui::ColorRef border) {
  return ::ui::MakeStripButtonSpec(id, std::move(label), fill, text, border, kind);
}

// Rail buttons without a canvas tool of their own, such as E-ink, fall to Select. The Transform
// button also falls there, and SelectTool then puts Skew or Distort in its place.
HostTool CanvasToolOf(int toolId) {
  switch (toolId) {
    case kPaneNodes: return HostTool::EditNodes;
    case kPaneRectangle: return HostTool::Rectangle;
    case kPaneEllipse: return HostTool::Ellipse;
    case kPaneArrow: return HostTool::Arrow;
    case kPaneLine: return HostTool::Line;
    case kPanePen: return HostTool::Freehand;
    case kPaneText: return HostTool::Text;
    case kPaneAutoShape: return HostTool::AutoShape;
    case kPaneFill: return HostTool::Fill;
    case kPaneTransparency: return HostTool::Transparency;
    default: return HostTool::Select;
  }
}

// Not an exact inverse of CanvasToolOf: Skew and Distort share one button, and Select cannot tell
// whether the E-ink button was meant. OnCanvasToolChanged settles that from einkTool_.
int RailToolOf(HostTool tool) {
  switch (tool) {
    case HostTool::Rectangle: return kPaneRectangle;
    case HostTool::Ellipse: return kPaneEllipse;
    case HostTool::Arrow: return kPaneArrow;
    case HostTool::Text: return kPaneText;
    case HostTool::Freehand: return kPanePen;
    case HostTool::Line: return kPaneLine;
    case HostTool::EditNodes: return kPaneNodes;
    case HostTool::AutoShape: return kPaneAutoShape;
    case HostTool::Skew:
    case HostTool::Distort: return kPaneTransform;
    case HostTool::Fill: return kPaneFill;
    case HostTool::Transparency: return kPaneTransparency;
    default: return kPaneSelect;
  }
}

// What an Auto Shape's remembered paints and parameters are kept under: its
// program's file name without a folder.
std::u16string AutoShapeFileKey(const std::u16string& file) {
  // Accepts either kind of slash, so "a\b/star" gives "star" and a name without a folder comes
  // back unchanged.
  const size_t slash = file.find_last_of(u"\\/");
  return slash == std::u16string::npos ? file : file.substr(slash + 1);
}

pathlib::PathStyle WithWidth(pathlib::PathStyle style, double scale) {
  // Turns a stored width into whole picture pixels, at least one: 2 at scale 2.6 gives 5, and 0.3
  // at scale 1 gives 1 instead of vanishing.
  style.width = std::max(1.0, std::round(style.width * scale));
  return style;
}

}  // namespace

PictureEditorStripStyle MakePictureEditorStripStyle(const ::ui::ThemePalette& palette, ::ui::ThemeIndex theme) {
  const bool dark = ::ui::IsDarkTheme(theme);
  // The literals are written red first, so 0x567DC7 is split into 0x56, 0x7D and 0xC7 and
  // MakeColor packs them in its own order.
  auto rgb = [](uint32_t v) { return ::ui::MakeColor(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF); };
  PictureEditorStripStyle s;
  s.background = palette.StripBack;
  s.primaryFill = rgb(0x567DC7);
  s.primaryText = rgb(dark ? 0xF5F7FA : 0xFFFFFF);
  s.primaryBorder = rgb(dark ? 0x436199 : 0x567DC7);
  s.normalFill = rgb(dark ? 0x484091 : 0x5C56C7);
  s.normalText = rgb(0xF5F7FA);
  s.normalBorder = rgb(dark ? 0x3C3778 : 0x4F49B2);
  s.choiceFill = palette.InputBack;
  s.choiceText = rgb(dark ? 0xC4C9D2 : 0x5A5A5A);
  s.choiceBorder = rgb(dark ? 0x51545C : 0xCDCDD2);
  s.toggleFill = s.normalFill;
  return s;
}

// Creates the child windows first, then connects them, and fills the strips and applies the theme
// last, because ApplyTheme and the refresh methods reach into nearly all of the children. The size
// handler is bound after the children exist for the same reason.
CImageEditorPane::CImageEditorPane(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE) {
  SetName("ImageEditorPane");
  toolbar_ = new ::ui::ButtonRendererWnd(this, 8001);
  propertyBar_ = new ::ui::ButtonRendererWnd(this, 8002);
  rail_ = new CImageToolRail(this, 8003);
  canvas_ = new CImageViewerWnd(this, 8004);
  paletteBar_ = new CColorPaletteBar(this, 8005);
  status_ = new CStatusLineWnd(this, 8007);
  pool_ = new CImagePoolSelectorWnd(this, 8006);
  aiStrip_ = new CAiDrawStrip(this, 8008);
  // Hidden from the start, since ApplyLayout takes height from the canvas whenever this strip is
  // shown.
  aiStrip_->Hide();
  ConnectAiDrawStrip();
  // Works directly on the canvas's controller, so the canvas must exist first and must not be
  // replaced while the styler lives.
  styler_ = std::make_unique<SelectionStyler>(canvas_->controller);
  controls_ = InitialPropertyControls();

  CanvasController& c = canvas_->controller;
  c.textDragSizing = c.foldShapeScale = c.arrowHandlesInSelect = c.rectangleHandlesInSelect = c.proportionalCorners =
      true;
  c.onChanged = [this] { canvas_->Refresh(false); };
  canvas_->onOpenFile = [this](const std::u16string& path) {
    return LoadPictureFile(std::filesystem::path(platform::Utf16ToUtf8(path)), ShiftHeld());
  };
  // The canvas receives a plain pointer into the document's picture cache and does not own the
  // image.
  canvas_->imageProvider = [this](uint32_t key) { return PoolImage(key); };
  canvas_->onSceneChanged = [this](pathlib::SharedScene scene) { OnSceneCommitted(std::move(scene)); };
  // RefreshSwatches ends by refreshing the property bar, so this one callback brings both up to
  // date.
  canvas_->onStateChanged = [this] { RefreshSwatches(); };
  canvas_->onStatusHint = [this](const std::u16string& hint) { status_->SetText(hint); };
  // A readout that needs another number of rows moves the rows above it.
  status_->onHeightChanged = [this] { ApplyLayout(); };
  canvas_->onToolChanged = [this](HostTool tool) { OnCanvasToolChanged(tool); };
  canvas_->onCropRectChanged = [this](const CropBox& box) { SetCrop(box); };
  canvas_->onCropRemove = [this] { EndCropMode(true); };
  canvas_->onCropFinish = [this] { EndCropMode(false); };
  canvas_->onPastePicture = [this] { return PasteFromClipboard(ShiftHeld()); };
  rail_->onToolChosen = [this](int tool) { SelectTool(tool); };
  rail_->SetFlyoutMarker(kPaneAutoShape);
  rail_->SetFlyoutMarker(kPaneTransform);
  ApplyTransformFace();
  rail_->onFlyout = [this](int tool, wxRect button, bool) { OnRailFlyout(tool, button); };
  PushToolStylesToCanvas();
  paletteBar_->swatches = PictureEditorSwatches();
  paletteBar_->onColour = [this](uint32_t colour, bool has, bool left) { ApplyPaletteColour(colour, has, left); };
  pool_->onPick = [this](uint32_t pictureId) {
    if (!doc_ || blockId_ == 0) return;
    // The id is taken before the document call, because the update it causes may change what is
    // loaded here. LoadPicture then also hides the pool.
    const uint32_t block = blockId_;
    doc_->SelectPoolPicture(block, pictureId);
    LoadPicture(block);
  };
  toolbar_->SetClickHandler([this](int id) { OnMainToolbarButton(id); });
  propertyBar_->SetClickHandler([this](int id) { OnPropertyBarClick(id); });
  propertyBar_->SetValueHandler([this](int id, int value, bool dragging) { OnPropertySlider(id, value, dragging); });
  propertyBar_->SetHoverHandler([this](int id) {
    const std::u16string hint = PropertyHint(static_cast<uint32_t>(id), IsFirstSelectedImage(canvas_->controller));
    if (hint.empty()) {
      // A control without a hint gives the status line back to the canvas's own hint, so the last
      // control's text does not linger.
      canvas_->UpdateStatusHint();
    } else {
      status_->SetText(hint);
    }
  });
  // The file dialog and the pop-up menu are held as functions that can be exchanged. Their callers
  // test for an empty one and treat it as nothing chosen.
  chooseFile = [this](const PaneFileRequest& request) -> std::optional<std::filesystem::path> {
    wxFileDialog dialog(this, platform::ui::ToWx(request.title), "", "",
                        platform::ui::ToWx(request.wildcard),
                        request.save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return std::filesystem::path(dialog.GetPath().utf8_string());
  };
  popupMenu = [this](wxMenu& menu) { return GetPopupMenuSelectionFromUser(menu); };
  // The canvas owns neither the router nor its removal: the destructor must pop it before
  // wxWidgets destroys the canvas.
  canvas_->PushEventHandler(new UndoKeyRouter(onUndoKey));
  SetDropTarget(new PaneDropTarget(*this));

  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    ApplyLayout();
    e.Skip();
  });
  // The paint handler clears the whole background itself, so erasing first would only flicker.
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(::ui::ToWxColour(palette_.StripBack)));
    dc.Clear();
  });
  PushToolStylesToCanvas();
  BuildMainToolbar();
  BuildPropertyBars();
  ApplyTheme(theme_, palette_);
  RefreshSwatches();
}

// The child windows are destroyed by the wxWindow base, after this class's members are gone. The
// callbacks are emptied here so that a late event from a child cannot call into a half-destroyed
// pane.
CImageEditorPane::~CImageEditorPane() {
  EndAiDraw();
  // Removes and deletes the UndoKeyRouter, which refers to a member of this pane. wxWidgets also
  // requires pushed handlers to be gone before their window is destroyed.
  canvas_->PopEventHandler(true);
  canvas_->onSceneChanged = nullptr;
  canvas_->onStateChanged = nullptr;
  canvas_->onToolChanged = nullptr;
  canvas_->onStatusHint = nullptr;
  status_->onHeightChanged = nullptr;
  canvas_->controller.onChanged = nullptr;
}

// ---- layout and theme ----

void CImageEditorPane::ApplyLayout() {
  const wxSize size = GetClientSize();
  // Narrower than its margins and rail, the pane would ask for negative sizes.
  if (size.x < 10 || size.y < 10 || size.x <= ScaleForDpi(80)) return;
  const int left = ScaleForDpi(16), right = size.x - ScaleForDpi(16);
  const int top = ScaleForDpi(14), bottom = size.y - ScaleForDpi(14);
  const int gap = ScaleForDpi(6);
  int y = top;
  toolbar_->SetSize(left, y, right - left, ScaleForDpi(44));
  y += ScaleForDpi(44) + gap;
  propertyBar_->SetSize(left, y, right - left, ScaleForDpi(40));
  y += ScaleForDpi(40) + gap;
  const int statusHeight = status_->HeightFor(right - left), paletteHeight = ScaleForDpi(28);
  // The middle keeps at least 60 unscaled pixels, even if the palette and status line are then
  // pushed off a short pane. At scale 100 with a height of 600 and a 20-pixel status line, y is
  // 110 and this is 526, which leaves 416 for the rail and canvas.
  const int middleBottom = std::max(y + ScaleForDpi(60), bottom - statusHeight - gap - paletteHeight - gap);
  const int railWidth = ScaleForDpi(36);
  const int stripHeight = aiStrip_->IsShown() ? ScaleForDpi(132) + gap : 0;
  // The AI strip takes its height from the canvas alone and lies beside the
  // rail, which keeps the full height: fifteen tools need all of it in a
  // short pane.
  const int canvasLeft = left + railWidth + ScaleForDpi(4), canvasWidth = std::max(1, right - canvasLeft);
  rail_->SetSize(left, y, railWidth, middleBottom - y);
  canvas_->SetSize(canvasLeft, y, canvasWidth, std::max(1, middleBottom - stripHeight - y));
  // stripHeight includes the gap above the strip. With middleBottom at 526 the canvas ends at 388
  // and the strip runs from 394 to 526, level with the rail.
  if (stripHeight > 0) aiStrip_->SetSize(canvasLeft, middleBottom - stripHeight + gap, canvasWidth, ScaleForDpi(132));
  paletteBar_->SetSize(left, middleBottom + gap, right - left, paletteHeight);
  status_->SetSize(left, middleBottom + gap + paletteHeight + gap, right - left, statusHeight);
  // The pool lies over the property bar and what is below it. The main toolbar stays uncovered, so
  // its Pool button can close the pool again.
  pool_->SetSize(left, top + ScaleForDpi(50), right - left, std::max(1, bottom - top - ScaleForDpi(100)));
}

void CImageEditorPane::ApplyTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette) {
  theme_ = theme;
  palette_ = palette;
  // The palette and the canvas order their colour bytes differently: the first and third are
  // exchanged and full opacity is added, so 0x00C77D56 becomes 0xFF567DC7.
  canvas_->backgroundColour = 0xFF000000u | ((palette.InputBack & 0xFF) << 16) | (palette.InputBack & 0xFF00) |
                              ((palette.InputBack >> 16) & 0xFF);
  // The empty state's text is the control text faded toward the back, but
  // no further than it still reads.
  const uint32_t empty =
      ::ui::WithContrast(BlendColor(palette.ControlText, palette.InputBack, 0.45), palette.InputBack,
                         ::ui::kBodyTextContrast);
  canvas_->emptyTextColour = 0xFF000000u | ((empty & 0xFF) << 16) | (empty & 0xFF00) | ((empty >> 16) & 0xFF);
  canvas_->Refresh(false);
  aiStrip_->SetTheme(theme, palette);
  // These are plain fields that do not repaint by themselves, so the children need the Refresh
  // calls below.
  rail_->theme = paletteBar_->theme = status_->theme = pool_->theme = theme;
  rail_->palette = paletteBar_->palette = status_->palette = pool_->palette = palette;
  rail_->Refresh(false);
  paletteBar_->Refresh(false);
  status_->Refresh(false);
  pool_->Refresh(false);
  // Strip buttons hold copies of their colours, so a new theme shows only after both strips are
  // built again.
  BuildMainToolbar();
  BuildPropertyBars();
  Refresh();
}

void CImageEditorPane::BuildMainToolbar() {
  const PictureEditorStripStyle s = MakePictureEditorStripStyle(palette_, theme_);
  ::ui::ButtonStripRenderer& r = toolbar_->renderer;
  r.background = s.background;
  r.textColor = palette_.ControlText;
  r.alignment = ::ui::kStripLeft;
  r.gap = r.Scale(6);
  toolbar_->SetSpacing(5, 5);
  // Runs on each theme change as well as at construction. Without the clearing, the buttons would
  // be added a second time.
  toolbar_->ClearButtons();
  toolbar_->AddButton(Button(kButtonNew, u"New", ::ui::kStripPrimary, s.primaryFill, s.primaryText, s.primaryBorder));
  toolbar_->AddButton(
      Button(kButtonImport, u"Import", ::ui::kStripPrimary, s.primaryFill, s.primaryText, s.primaryBorder));
  toolbar_->AddButton(Button(kButtonExport, u"Export", ::ui::kStripNormal, s.normalFill, s.normalText, s.normalBorder));
  toolbar_->AddButton(Button(kButtonPool, u"Pool", ::ui::kStripNormal, s.normalFill, s.normalText, s.normalBorder));
  toolbar_->AddButton(Button(kButtonPaste, u"Paste", ::ui::kStripNormal, ::ui::MakeColor(0x52, 0x25, 0x33),
                             ::ui::MakeColor(0xF4, 0xEA, 0xED), ::ui::MakeColor(0x52, 0x25, 0x33)));
  toolbar_->Repaint();
}

// Makes one button for each property control, whether or not the current tool uses it.
// RefreshPropertyBars later shows, hides and updates those buttons through the id they share with
// the control.
void CImageEditorPane::BuildPropertyBars() {
  const PictureEditorStripStyle s = MakePictureEditorStripStyle(palette_, theme_);
  ::ui::ButtonStripRenderer& r = propertyBar_->renderer;
  r.background = s.background;
  r.textColor = palette_.ControlText;
  r.alignment = ::ui::kStripLeft;
  r.gap = r.Scale(6);
  propertyBar_->SetSpacing(6, 6);
  propertyBar_->ClearButtons();
  // Goes back to the initial list, which loses the current values and visibility. The
  // RefreshPropertyBars call at the end puts them back from the canvas and document.
  controls_ = InitialPropertyControls();
  for (const PropertyControlState& control : controls_) {
    // An icon button whose picture is missing shows its words instead.
    const bool picture = control.kind == PropertyKind::Icon && ::ui::StripIconLoads(control.iconFile);
    int kind = ::ui::kStripNormal;
    switch (control.kind) {
      case PropertyKind::Slider: kind = ::ui::kStripSlider; break;
      case PropertyKind::DropDown: kind = ::ui::kStripDropDown; break;
      case PropertyKind::Icon: kind = picture ? ::ui::kStripIcon : ::ui::kStripNormal; break;
      default: break;
    }
    const bool slider = control.kind == PropertyKind::Slider;
    // A slider's caption lies mostly over its unfilled part, which is the
    // strip's background: it takes the choice text colour to stay readable.
    ::ui::StripButtonSpec spec = Button(static_cast<int>(control.id), slider || picture ? u"" : control.label, kind,
                                        slider ? s.primaryFill : s.choiceFill, s.choiceText,
                                        slider ? s.primaryBorder : s.choiceBorder);
    if (picture) spec.iconFile = control.iconFile;
    if (slider) {
      spec.sliderCaption = control.label;
      spec.sliderMin = control.minimum;
      spec.sliderMax = control.maximum;
      spec.sliderValue = control.value;
      spec.sliderWidth = control.width96;
    }
    propertyBar_->AddButton(spec);
  }
  RefreshPropertyBars();
}

// ---- binding and loading ----

const BookBlock* CImageEditorPane::LoadedBlock() const {
  if (!doc_ || blockId_ == 0) return nullptr;
  const BookBlock* block = doc_->book.FindBlock(blockId_);
  return block && block->IsPicture() ? block : nullptr;
}

// The document's picture cache owns the image, so the returned pointer holds only as long as the
// cache entry does. A failed decode is not recorded and is tried again on the next request.
const platform::RasterImage* CImageEditorPane::PoolImage(uint32_t pictureId) {
  if (!doc_ || pictureId == 0) return nullptr;
  // An empty cache entry counts as missing, so the picture is decoded again and the entry filled.
  if (auto cached = doc_->pictureCache.find(pictureId); cached != doc_->pictureCache.end() && cached->second) {
    return cached->second.get();
  }
  auto entry = doc_->pictures.find(pictureId);
  if (entry == doc_->pictures.end() || entry->second.bytes.empty()) return nullptr;
  auto decoded = DecodeForCanvas(entry->second.bytes);
  if (!decoded.ok()) return nullptr;
  auto image = std::make_shared<const platform::RasterImage>(std::move(decoded.image));
  doc_->pictureCache[pictureId] = image;
  return image.get();
}

void CImageEditorPane::BindDocument(CBrindlecastDoc* doc) {
  // The view binds after every update; the styles are read again only for
  // another document or settings the pane did not write itself, so a
  // change still on its way to the settings is not lost.
  const bool sameSettings = doc && doc == doc_ && doc->book.editorSettings == boundSettings_;
  // Another document makes a running AI request or a shown preview meaningless. Both are ended
  // while doc_ still points to the document they belong to.
  if (doc != doc_) {
    AiDrawStop();
    AiDrawDiscard();
  }
  doc_ = doc;
  // The controller points straight into the document's pictures, so this has to follow doc_, down
  // to null when there is no document.
  canvas_->controller.picturePool = doc_ ? &doc_->pictures : nullptr;
  // Objects copied before New or Open are not this book's own copies.
  canvas_->controller.documentGeneration = doc_ ? doc_->contentGeneration : 0;
  if (sameSettings) return;
  // Starts from the defaults, so a setting the new document lacks does not carry over from the
  // previous one.
  toolStyles_ = ToolStyleSet();
  if (doc_) toolStyles_.LoadFromDocument(doc_->book.editorSettings);
  boundSettings_ = doc_ ? doc_->book.editorSettings : KeyValueMap{};
  PushToolStylesToCanvas();
}

void CImageEditorPane::ClearEditor() {
  // EndInteraction may commit an unfinished edit, and the document's update can lead back to
  // LoadPicture, which returns at once while loading_ is set. It has to come before blockId_ is
  // cleared, since OnSceneCommitted drops a scene that has no block.
  loading_ = true;
  canvas_->EndInteraction();
  loading_ = false;
  blockId_ = pictureId_ = 0;
  heldScene_.reset();
  heldSteps_.clear();
  // Leaves crop mode directly and not through EndCropMode, which would remember the box and could
  // write to a block that is being let go.
  if (cropMode_) {
    cropMode_ = false;
    canvas_->SetCropMode(false, {});
  }
  canvas_->SetCropFrame(false, {});
  canvas_->ClearPicture();
  canvas_->SetScene(pathlib::Document());
  rail_->SetToggled(kPaneCrop, false);
  UpdatePrintReadout(nullptr);
  RefreshPropertyBars();
}

// Shows the first crop step found. A step holds left, top, width and height while the frame wants
// edges, so 10, 20, 300, 200 becomes 10, 20, 310, 220. Without a crop the frame is off and spans
// the whole picture.
void CImageEditorPane::RefreshCropFrame(const BookBlock& block, int width, int height) {
  for (const PictureEditStep& step : block.picture.editSteps) {
    if (step.kind != PictureEditStep::kCrop) continue;
    const int x = pathlib::SaturatedInt(step.SlotFloat(0)), y = pathlib::SaturatedInt(step.SlotFloat(1));
    canvas_->SetCropFrame(
        true, {x, y, x + pathlib::SaturatedInt(step.SlotFloat(2)), y + pathlib::SaturatedInt(step.SlotFloat(3))});
    return;
  }
  canvas_->SetCropFrame(false, {0, 0, width, height});
}

// Brings the editor to the given block by comparing it with what is already held and reloading
// just the parts that differ: picture, colour steps or drawing. It is called again after document
// changes, so an unchanged block must cost little and leave the canvas's state alone.
void CImageEditorPane::LoadPicture(uint32_t blockId) {
  if (loading_) return;
  if (pool_->shown) {
    pool_->shown = false;
    pool_->Hide();
  }
  if (doc_) canvas_->controller.documentGeneration = doc_->contentGeneration;
  const BookBlock* block = doc_ && blockId != 0 ? doc_->book.FindBlock(blockId) : nullptr;
  // A block that is missing or not a picture empties the editor, as does id 0.
  if (!block || !block->IsPicture()) {
    ClearEditor();
    return;
  }
  const BlockPicture& part = block->picture;
  const std::vector<PictureEditStep> steps = CopyAdjustmentSteps(part.editSteps);
  // The two flags below also require this one, so a new block or picture reloads everything even
  // when its drawing or steps look the same.
  const bool samePicture = blockId == blockId_ && part.pictureId == pictureId_;
  // heldScene_ is what OnSceneCommitted last recorded, so a drawing that this canvas has just
  // stored counts as the same and is not set again.
  const bool sameScene = samePicture && part.annotations == heldScene_;
  const bool sameSteps = samePicture && EditStepsEqual(steps, heldSteps_);
  // An AI preview was made for the state held here. Once the picture, drawing or steps differ, it
  // no longer fits and is dropped.
  if (AiPreviewShown() && !(samePicture && sameScene && sameSteps)) AiDrawDiscard();
  if (AiSession().InFlight() != 0 && AiSession().RequestBlockId() != blockId) AiDrawStop();
  const auto asset = doc_->pictures.find(part.pictureId);
  const bool found = asset != doc_->pictures.end() && !asset->second.bytes.empty();
  // Nothing the canvas holds has changed. The crop, grey levels and print size still may have, so
  // the frame and readouts are brought up to date without touching the scene.
  if (samePicture && sameScene && sameSteps) {
    if (!cropMode_ && found) RefreshCropFrame(*block, asset->second.width, asset->second.height);
    canvas_->Refresh(false);
    RefreshAfterLoad(block);
    return;
  }
  loading_ = true;
  // Must come before blockId_ changes below: a half-finished edit is committed to the block it was
  // made on.
  canvas_->EndInteraction();
  loading_ = false;
  if (!samePicture) {
    if (cropMode_) {
      cropMode_ = false;
      canvas_->SetCropMode(false, {});
    }
    // A remembered crop box is measured in the old picture's pixels and would mean nothing on
    // another one.
    cropRemembered_ = false;
  }
  blockId_ = blockId;
  pictureId_ = part.pictureId;
  heldScene_ = part.annotations;
  heldSteps_ = steps;
  // The pool has no bytes for this block's picture. The canvas is emptied but blockId_ stays set,
  // so the block still counts as loaded and can receive a new picture.
  if (!found) {
    canvas_->ClearPicture();
    canvas_->SetScene(pathlib::Document());
    RefreshAfterLoad(block);
    RefreshSwatches();
    return;
  }
  if (!sameSteps) ShowBasePicture(part.pictureId, asset->second, steps);
  if (!samePicture) {
    // Tool widths are kept as if pictures were 400 pixels wide: a picture 4000 wide has scale 10,
    // and one of 200 stays at 1. Text defaults to a fourteenth of the height but at least 20, so
    // 2800 gives 200 and 140 gives 20.
    pictureScale_ = std::max(asset->second.width / 400.0, 1.0);
    defaultTextSize_ = std::max(asset->second.height / 14.0, 20.0);
    // The canvas's copies of the styles are already multiplied by the old scale and have to be
    // made again.
    PushToolStylesToCanvas();
  }
  if (!sameScene) {
    pathlib::Document drawing;
    // A drawing that cannot be decoded, perhaps after being partly read, is replaced by an empty
    // one and not shown in pieces.
    if (!document::DecodeSceneDrawing(part.annotations, drawing)) drawing = pathlib::Document();
    canvas_->SetScene(std::move(drawing));
  }
  // In crop mode the crop box stands in for the frame, and EndCropMode brings the frame back.
  if (!cropMode_) RefreshCropFrame(*block, asset->second.width, asset->second.height);
  canvas_->Refresh(false);
  RefreshAfterLoad(block);
  RefreshSwatches();
}

// Chooses the cheapest source: the cached image as it is when there are no colour steps, a copy of
// it when there are, and a fresh decode when nothing is cached.
void CImageEditorPane::ShowBasePicture(uint32_t pictureId, const PictureAsset& asset,
                                       const std::vector<PictureEditStep>& steps) {
  // The copy of the picture already decoded is shown as it is, not copied
  // again, unless a colour step changes it.
  const auto cached = doc_->pictureCache.find(pictureId);
  const platform::RasterImage* shown =
      cached != doc_->pictureCache.end() && cached->second ? cached->second.get() : nullptr;
  platform::DecodeResult decoded;
  if (!shown || !steps.empty()) {
    if (shown) {
      // The steps change pixels in place. The cached image is shared with PoolImage, so they have
      // to work on a copy.
      decoded.image = *shown;
    } else {
      decoded = DecodeForCanvas(asset.bytes);
    }
    if (!decoded.ok()) {
      canvas_->ShowUnshownPicture(UnshownPictureNotice(asset.width, asset.height, decoded.error));
      return;
    }
    // The colour steps work pixel by pixel, so they give the same picture
    // reduced; the canvas stretches it back to the picture's own size, in
    // which the drawing and the crops are measured.
    for (const PictureEditStep& step : steps) pathlib::ApplyPictureEditStep(decoded.image, step);
    shown = &decoded.image;
  }
  // The stored width and height are passed along because the shown pixels may be a reduced copy.
  canvas_->SetPicture(*shown, asset.width, asset.height);
  // The canvas can fail to take the picture. A notice then appears in its place, so the user does
  // not see an empty canvas without a reason.
  if (!canvas_->HasPicture()) {
    canvas_->ShowUnshownPicture(
        UnshownPictureNotice(asset.width, asset.height, "there is not enough memory to show it"));
  }
}

// The part of loading that runs on each path through LoadPicture that ends with a block: print
// readout, AI strip, crop button, grey levels and property bar.
void CImageEditorPane::RefreshAfterLoad(const BookBlock* block) {
  UpdatePrintReadout(block);
  // A block without a drawing counts as one that can be drawn on; only a drawing held back in raw
  // form turns the strip off.
  aiStrip_->SetCanDraw(!(heldScene_ && heldScene_->IsHeldBackRaw()),
                       u"This drawing was made by a newer version of Quillfern.");
  rail_->SetToggled(kPaneCrop, cropMode_);
  const pathlib::PictureGreyLevels levels =
      block && doc_ ? pathlib::FindPictureGreyLevels(block->picture.editSteps, doc_->EinkSetting())
                    : pathlib::PictureGreyLevels{};
  if (levels.mode != canvas_->greyLevels.mode || levels.contrast != canvas_->greyLevels.contrast ||
      levels.invert != canvas_->greyLevels.invert) {
    canvas_->greyLevels = levels;
    canvas_->Refresh(false);
  }
  RefreshPropertyBars();
}

// Stores the canvas's drawing in the document. While an AI preview is shown the scene is not the
// user's own drawing yet, so nothing is stored.
void CImageEditorPane::OnSceneCommitted(pathlib::SharedScene scene) {
  if (!doc_ || blockId_ == 0 || AiPreviewShown()) return;
  const uint32_t block = blockId_;
  pathlib::Document drawing = scene ? scene->drawing : pathlib::Document();
  // The document's change notice can reach LoadPicture before SetPictureDrawing returns. The flag
  // stops it from reloading the scene the user is still working on.
  loading_ = true;
  const bool stored = doc_->SetPictureDrawing(block, drawing);
  loading_ = false;
  if (stored) {
    // Takes the drawing from the block and not from the argument, because LoadPicture compares
    // against the block's.
    if (const BookBlock* loaded = LoadedBlock()) heldScene_ = loaded->picture.annotations;
  } else {
    // The document refused the change. Forgetting the held drawing makes LoadPicture see a
    // difference and put a stored drawing back on the canvas.
    heldScene_.reset();
    LoadPicture(block);
  }
}

void CImageEditorPane::SaveToolStyles() {
  if (!doc_) return;
  KeyValueMap map;
  toolStyles_.SaveToDocument(map);
  // Equal settings return early, so using a tool without changing a style does not mark the
  // document as modified.
  if (map == doc_->book.editorSettings) return;
  doc_->book.editorSettings = map;
  // Recorded so that BindDocument recognises these settings as the pane's own and does not read
  // the styles again.
  boundSettings_ = std::move(map);
  doc_->SetModifiedFlag(true);
}

// ---- crop ----

void CImageEditorPane::BeginCropMode() {
  const BookBlock* block = LoadedBlock();
  if (!block || !canvas_->HasPicture()) return;
  const auto asset = doc_->pictures.find(block->picture.pictureId);
  if (asset == doc_->pictures.end() || asset->second.bytes.empty()) return;
  CropBox box{0, 0, asset->second.width, asset->second.height};
  if (cropRemembered_) {
    box = rememberedCrop_;
  } else {
    for (const PictureEditStep& step : block->picture.editSteps) {
      if (step.kind != PictureEditStep::kCrop) continue;
      const int x = pathlib::SaturatedInt(step.SlotFloat(0)), y = pathlib::SaturatedInt(step.SlotFloat(1));
      box = {x, y, x + pathlib::SaturatedInt(step.SlotFloat(2)), y + pathlib::SaturatedInt(step.SlotFloat(3))};
      break;
    }
  }
  cropMode_ = true;
  // Finishes any open edit before the crop box takes over the mouse, with LoadPicture held off
  // while that edit is stored.
  loading_ = true;
  canvas_->EndInteraction();
  loading_ = false;
  // The ordinary frame is switched off first, so the old crop's outline is not drawn beside the
  // box being dragged.
  canvas_->SetCropFrame(false, box);
  canvas_->SetCropMode(true, box);
  rail_->SetToggled(kPaneCrop, true);
}

void CImageEditorPane::SetCrop(const CropBox& box) {
  const BookBlock* block = LoadedBlock();
  if (!block) return;
  std::vector<PictureEditStep> steps = block->picture.editSteps;
  // The old crop is taken out before the new one is added, so repeated drags leave one crop step
  // and not a chain of them.
  RemoveEditStepsOfKind(steps, PictureEditStep::kCrop);
  // The box has edges while the step stores a size: 10, 20, 310, 220 is written as 10, 20, 300,
  // 200.
  steps.push_back(PictureEditStep::MakeCrop(static_cast<float>(box.left), static_cast<float>(box.top),
                                            static_cast<float>(box.right - box.left),
                                            static_cast<float>(box.bottom - box.top)));
  doc_->SetBlockPictureEdits(blockId_, std::move(steps));
}

// Leaves crop mode. The crop itself was already stored by SetCrop while the box moved, so what is
// left to decide here is whether it should be removed.
void CImageEditorPane::EndCropMode(bool removeCrop) {
  if (!cropMode_) return;
  // Read before SetCropMode below, which hands the canvas an empty box.
  const CropBox box = canvas_->CropRect();
  rememberedCrop_ = box;
  cropRemembered_ = true;
  // Cleared before the document is changed, so that a LoadPicture caused by the change shows the
  // crop frame again.
  cropMode_ = false;
  canvas_->SetCropMode(false, {});
  rail_->SetToggled(kPaneCrop, false);
  const BookBlock* block = LoadedBlock();
  if (!block) return;
  const auto asset = doc_->pictures.find(block->picture.pictureId);
  if (asset == doc_->pictures.end()) return;
  // A box that reaches or passes the picture's four edges cuts nothing away, so it is treated as a
  // removal.
  const bool covers = box.left <= 0 && box.top <= 0 && box.right >= asset->second.width &&
                      box.bottom >= asset->second.height;
  const bool hasCrop = std::any_of(block->picture.editSteps.begin(), block->picture.editSteps.end(),
                                   [](const PictureEditStep& s) { return s.kind == PictureEditStep::kCrop; });
  if ((removeCrop || covers) && hasCrop) {
    std::vector<PictureEditStep> steps = block->picture.editSteps;
    RemoveEditStepsOfKind(steps, PictureEditStep::kCrop);
    // With the crop gone, the next crop mode starts from the whole picture and not from the box
    // just removed.
    cropRemembered_ = false;
    doc_->SetBlockPictureEdits(blockId_, std::move(steps));
  } else if (hasCrop) {
    RefreshCropFrame(*block, asset->second.width, asset->second.height);
  }
}

// ---- tools ----

void CImageEditorPane::SelectTool(int toolId) {
  // The AI button shows or hides its strip and leaves the current tool as it is, so it is handled
  // before anything else changes.
  if (toolId == kPaneAiDraw) {
    ShowAiDrawStrip(!aiStrip_->IsShown());
    return;
  }
  if (AiPreviewShown()) return;
  // Set before the canvas tool changes, because OnCanvasToolChanged reads it to tell E-ink from
  // plain Select.
  einkTool_ = toolId == kPaneEInk;
  if (toolId == kPaneCrop) {
    // Crop works as a switch on top of the current tool: neither the canvas's tool nor the rail's
    // current one is changed, and both are still there when cropping ends.
    if (cropMode_) {
      EndCropMode(false);
    } else {
      BeginCropMode();
    }
    PushToolStylesToCanvas();
    RefreshSwatches();
    canvas_->SetFocus();
    return;
  }
  if (cropMode_) EndCropMode(false);
  HostTool tool = CanvasToolOf(toolId);
  if (toolId == kPaneTransform) tool = transformTool_ == u"distort" ? HostTool::Distort : HostTool::Skew;
  CanvasController& c = canvas_->controller;
  const std::vector<uint32_t> leaves = c.SelectedLeaves();
  // With exactly one path selected, the node tool opens that path at once. Otherwise it is set as
  // a plain tool and waits for the user to pick a path.
  if (tool == HostTool::EditNodes && leaves.size() == 1 &&
      c.drawing.GetNode(leaves[0]).Kind() == pathlib::kPath) {
    canvas_->EditPathNodes(leaves[0]);
  } else if (canvas_->Tool() != tool) {
    canvas_->SetTool(tool);
  }
  // The canvas reports a change of its own tool, but going between Select and E-ink changes none
  // there, so the rail is also set here.
  if (rail_->currentTool != toolId) {
    rail_->currentTool = toolId;
    rail_->Refresh(false);
  }
  PushToolStylesToCanvas();
  RefreshSwatches();
  canvas_->SetFocus();
}

void CImageEditorPane::ApplyTransformFace() {
  // Any value other than "distort" shows Skew, which matches the choice SelectTool makes.
  const TransformToolVariant& face = TransformToolVariants()[transformTool_ == u"distort" ? 1 : 0];
  rail_->SetToolIcon(kPaneTransform, ResourceFilePath(face.iconFile));
  rail_->SetToolFace(kPaneTransform, face.glyph,
                     std::u16string(face.tooltip) +
                         u"\nPress and hold, drag off the button, or click the corner arrow to switch between Skew and "
                         u"Distort.");
}

void CImageEditorPane::OnRailFlyout(int toolId, wxRect button) {
  if (toolId == kPaneTransform) {
    std::vector<IconFlyoutItem> items;
    for (const TransformToolVariant& face : TransformToolVariants()) {
      // The last, empty member is the item's rectangle, which the flyout fills in when it lays out
      // its rows.
      items.push_back({std::u16string(face.key), std::u16string(face.label),
                       LoadFlyoutPicture(ResourceFilePath(face.iconFile)), {}});
    }
    CIconFlyout::Show(this, button, std::move(items), transformTool_, theme_, [this](const std::u16string& key) {
      // The choice is stored first, because both the button's face and SelectTool read
      // transformTool_.
      transformTool_ = key;
      if (settings_) settings_->WriteString(u"ImageEditor", u"TransformTool", key);
      ApplyTransformFace();
      SelectTool(kPaneTransform);
    });
    return;
  }
  if (toolId != kPaneAutoShape) return;
  const std::vector<AutoShapeLibraryEntry>& library = GetAutoShapeLibrary();
  if (library.empty()) {
    Message(u"No Auto Shapes were found in the smartshapes folder beside the program.", false);
    return;
  }
  ShowAutoShapeFlyout(this, button, library, autoShapeName_, theme_, [this](const std::u16string& key) {
    autoShapeName_ = key;
    if (settings_) settings_->WriteString(u"ImageEditor", u"AutoShape", key);
    // Must come before SelectTool: it loads the new shape's name, paints and drag behaviour into
    // the canvas, so the first placement already uses them.
    RefreshAutoShapeTool();
    SelectTool(kPaneAutoShape);
  });
}

// Follows tool changes that the canvas makes by itself, such as going back to Select. E-ink stays
// lit on the rail as long as the canvas tool is Select, and any other tool ends it.
void CImageEditorPane::OnCanvasToolChanged(HostTool tool) {
  int rail = RailToolOf(tool);
  if (einkTool_) {
    if (tool == HostTool::Select) {
      rail = kPaneEInk;
    } else {
      einkTool_ = false;
    }
  }
  if (rail != rail_->currentTool) {
    rail_->currentTool = rail;
    rail_->Refresh(false);
  }
  RefreshPropertyBars();
}

// ---- property bar ----

void CImageEditorPane::RefreshPropertyBars() {
  PropertyBarInput in;
  in.tool = canvas_->Tool();
  in.hasPicture = canvas_->HasPicture();
  in.einkTool = einkTool_;
  in.blockLoaded = blockId_ != 0;
  in.documentBound = doc_ != nullptr;
  in.bookEInk = doc_ && doc_->EinkSetting().enabled;
  in.bookEInkType = doc_ ? doc_->EinkSetting().type : 1;
  in.pictureEInk = ReadPictureEInk();
  in.pictureScale = pictureScale_;
  in.shapeStyle = canvas_->shapeStyle;
  in.lineStyle = canvas_->lineStyle;
  in.arrowStyle = canvas_->arrowStyle;
  in.aiPreview = AiPreviewShown();
  RefreshPropertyControls(controls_, in, canvas_->controller);
  const PictureEditorStripStyle s = MakePictureEditorStripStyle(palette_, theme_);
  for (const PropertyControlState& control : controls_) {
    ::ui::StripButton* button = propertyBar_->renderer.Find(static_cast<int>(control.id));
    if (!button) continue;
    ::ui::StripButtonSpec& spec = button->spec;
    spec.visible = control.visible;
    spec.enabled = control.enabled;
    if (control.kind == PropertyKind::Slider) {
      spec.sliderCaption = control.label;
      spec.sliderMin = control.minimum;
      spec.sliderMax = control.maximum;
      // While a slider is dragged its own value leads. Writing the value read back from the
      // objects could pull the handle from under the pointer.
      if (propertyBar_->renderer.draggingSliderId != spec.id) spec.sliderValue = control.value;
    } else if (control.kind != PropertyKind::Icon) {
      spec.label = control.label;
      const bool on = control.on;
      spec.fill = on ? s.primaryFill : s.choiceFill;
      spec.text = on ? s.primaryText : s.choiceText;
      spec.border = on ? s.primaryBorder : s.choiceBorder;
    }
  }
  propertyBar_->Repaint();
}

// Shows the first selected object's colours, or with no selection the style the current tool will
// draw with. A gradient is represented by its first colour.
void CImageEditorPane::RefreshSwatches() {
  std::optional<pathlib::PathStyle> style = FirstSelectedStyle(canvas_->controller);
  if (!style) {
    switch (canvas_->Tool()) {
      case HostTool::Arrow: style = canvas_->arrowStyle; break;
      case HostTool::Text: style = canvas_->controller.textStyle; break;
      case HostTool::Freehand:
      case HostTool::Line: style = canvas_->lineStyle; break;
      default: style = canvas_->shapeStyle; break;
    }
  }
  auto ref = [](pathlib::Color c) {
    return ::ui::MakeColor(pathlib::ColorRed(c), pathlib::ColorGreen(c), pathlib::ColorBlue(c));
  };
  paletteBar_->fillColour = ref(style->fill.colors[0]);
  paletteBar_->fillPresent = style->filled;
  paletteBar_->outlineColour = ref(style->outline.colors[0]);
  paletteBar_->outlinePresent = style->stroked;
  paletteBar_->Refresh(false);
  RefreshPropertyBars();
}

// Falls back to default settings without a loaded picture block, so the property bar can be filled
// in at any time.
PictureEInkSettings CImageEditorPane::ReadPictureEInk() const {
  const BookBlock* block = LoadedBlock();
  return block ? ReadEInkAdjustment(block->picture.editSteps) : PictureEInkSettings{};
}

void CImageEditorPane::WritePictureEInk(const PictureEInkSettings& settings) {
  const BookBlock* block = LoadedBlock();
  if (!block) return;
  // The settings are written as an edit step of the block, which leaves the stored picture bytes
  // unchanged.
  doc_->SetBlockPictureEdits(blockId_, WithEInkAdjustment(block->picture.editSteps, settings));
  RefreshPropertyBars();
}

// Brings the hint, history, swatches and view up to date after a command has changed the drawing
// through the controller or the styler instead of through the canvas.
void CImageEditorPane::CanvasAftermath() {
  canvas_->UpdateStatusHint();
  canvas_->SyncHistory();
  if (canvas_->onStateChanged) canvas_->onStateChanged();
  canvas_->Refresh(false);
}

void CImageEditorPane::FinalAftermath() {
  RefreshSwatches();
  // A click on the bar takes the keyboard focus. Giving it back lets the canvas's keys, with undo
  // and redo among them, work straight away.
  canvas_->SetFocus();
}

// One method serves four buttons: target, kind, spread and blend. The menus number their entries
// from 1 or from 10, so a closed menu falls outside the accepted range and changes nothing.
void CImageEditorPane::ShowPaintMenu(int id) {
  CanvasController& c = canvas_->controller;
  pathlib::PaintManipulator* m = c.PaintEditor();
  if (!m) return;
  const bool transparency = m->transparencyMode != 0;
  wxMenu menu;
  if (id == kPropPaintTarget) {
    static constexpr const char* kLabels[] = {"Fill", "Outline", "Fill and outline"};
    // Entry ids are the channel mode plus one: mode 0 is fill, 1 outline and 2 both.
    for (int i = 0; i < 3; ++i) menu.AppendCheckItem(i + 1, kLabels[i])->Check(m->channelMode == i);
    const int chosen = popupMenu ? popupMenu(menu) : wxID_NONE;
    if (chosen < 1 || chosen > 3) return;
    // The selected handles belong to the previous target's paint and must not carry over to the
    // new one.
    m->handleSelection.clear();
    m->channelMode = chosen - 1;
    canvas_->Refresh(false);
    RefreshPropertyBars();
    return;
  }
  if (id == kPropPaintKind) {
    const std::vector<PaintKindChoice>& kinds = PaintKindChoices();
    for (size_t i = 0; i < kinds.size(); ++i) menu.Append(int(10 + i), platform::ui::ToWx(kinds[i].label));
    const int chosen = popupMenu ? popupMenu(menu) : wxID_NONE;
    if (chosen < 10 || chosen >= int(10 + kinds.size())) return;
    // Copied by value for the edit below. Ids begin at 10, so id 12 picks the third kind.
    const PaintKindChoice choice = kinds[size_t(chosen - 10)];
    ApplyPropertyChange([choice](pathlib::PaintManipulator& p) { return p.SetPaintKind(choice.kind, choice.circular); },
                        false);
    return;
  }
  // Spread, or the hue path (the blend mode for transparency): the first
  // target's record carries the check mark.
  const std::vector<pathlib::PaintTarget> targets = m->CollectTargets();
  // Without a target the check mark comes from the Shape tool's style, which is also what
  // ApplyPropertyChange edits when nothing is selected.
  const pathlib::PathStyle style =
      targets.empty() ? toolStyles_.Style(kToolShape) : targets.front().EffectiveStyle(c.drawing);
  const bool outline = !targets.empty() && targets.front().channel == 1;
  const pathlib::Paint& paint = outline ? style.outline : style.fill;
  const pathlib::Transparency& level = outline ? style.outlineTransparency : style.fillTransparency;
  std::vector<const char*> labels;
  int current = 0;
  if (id == kPropPaintSpread) {
    labels = {"None", "Simple", "Repeat", "Reflect"};
    current = transparency ? level.spread : paint.spread;
  } else if (transparency) {
    labels = {"Mix", "Multiply", "Screen"};
    current = level.blendMode;
  } else {
    labels = {"RGB fade", "Rainbow short", "Rainbow long"};
    current = paint.hueMode;
  }
  for (size_t i = 0; i < labels.size(); ++i) menu.AppendCheckItem(int(i + 1), labels[i])->Check(int(i) == current);
  const int chosen = popupMenu ? popupMenu(menu) : wxID_NONE;
  if (chosen < 1 || chosen > int(labels.size())) return;
  // Entry ids start at 1 and the stored modes at 0, so the third entry is stored as 2. The order
  // of the labels above must therefore match the stored values.
  const uint8_t x = uint8_t(chosen - 1);
  ApplyPropertyChange(
      [id, x, transparency](pathlib::PaintManipulator& p) {
        return p.ModifyPaints([id, x, transparency](pathlib::PaintGeometry& g, pathlib::Paint& paint,
                                                     pathlib::Transparency& level) {
          if (id == kPropPaintSpread) {
            // Paints of kind 0 have no spread and are left as they are, as are paints without
            // colour stops for the hue path below.
            if (g.kind != 0) g.spread = x;
          } else if (transparency) {
            level.blendMode = x;
          } else if (pathlib::IsStopKind(g.kind)) {
            paint.hueMode = x;
          }
        });
      },
      false);
}

// Applies one paint edit to the selected targets, or to the Shape tool when nothing is selected.
// With live set, it is a slider still moving: the objects follow, but tool styles, settings and
// focus wait for the final call.
void CImageEditorPane::ApplyPropertyChange(const PaintToolEdit& edit, bool live) {
  if (AiPreviewShown()) return;
  CanvasController& c = canvas_->controller;
  pathlib::PaintManipulator* m = c.PaintEditor();
  if (!m) return;
  if (m->CollectTargets().empty()) {
    // Selected objects without a paint target (hidden ones) change nothing;
    // with nothing selected the edit is the Shape tool's, for what comes next.
    if (!c.SelectedLeaves().empty()) return;
    if (!live) {
      pathlib::PathStyle& shape = toolStyles_.Style(kToolShape);
      // The edit is written for a manipulator, so this helper runs it on a style alone and returns
      // the changed style.
      shape = EditToolStyleWithPaint(shape, m->transparencyMode, m->channelMode, edit);
      SaveToolStyles();
      PushToolStylesToCanvas();
    }
  } else {
    c.EditPaintLive(edit, live);
    CanvasAftermath();
    // Left to the end of a drag, because it writes to the document's settings and marks the
    // document as modified.
    if (!live) FollowPaintEdits();
  }
  RefreshPropertyBars();
  RefreshSwatches();
  // Taking the focus in the middle of a drag would disturb the slider that still has the mouse.
  if (!live) canvas_->SetFocus();
}

void CImageEditorPane::RememberAutoShapePaints(const pathlib::AutoShape& shape) {
  // Changes memory only. The caller has to follow up with SaveToolStyles to keep it in the
  // document and PushToolStylesToCanvas to use it.
  toolStyles_.autoShapeTemplates[AutoShapeFileKey(shape.fileName)] = AutoShapeTemplateOf(shape);
}

// After a paint edit, makes the next drawn object look like the edited one by copying the
// selection's paints into the tool styles. When several selected objects are of one kind, the last
// of them decides.
void CImageEditorPane::FollowPaintEdits() {
  const CanvasController& c = canvas_->controller;
  bool changed = false;
  for (uint32_t id : c.SelectedLeaves()) {
    const pathlib::Node& node = c.drawing.GetNode(id);
    if (const auto* shape = std::get_if<pathlib::AutoShape>(&node.payload)) {
      RememberAutoShapePaints(*shape);
      changed = true;
      continue;
    }
    const pathlib::PathStyle* style = std::visit(
        [](const auto& payload) -> const pathlib::PathStyle* {
          // Decided at compile time for each payload type: one without a style member, such as a
          // group might be, gives null and is skipped below.
          if constexpr (requires { payload.style; }) {
            return &payload.style;
          } else {
            return nullptr;
          }
        },
        node.payload);
    if (!style) continue;
    int32_t kind = kToolShape;
    if (node.Kind() == pathlib::kImage) {
      kind = kToolImage;
    } else if (node.Kind() == pathlib::kTextBox) {
      kind = kToolText;
    } else if (const auto* s = std::get_if<pathlib::ShapeObject>(&node.payload);
               s && s->shapeKind == pathlib::ShapeKind::Arrow) {
      kind = kToolArrow;
    }
    pathlib::PathStyle copy = *style;
    // The object's width is in picture pixels and the tool's is not: 10 on a picture of scale 2.5
    // is stored as 4, which PushToolStylesToCanvas turns back into 10.
    copy.width /= std::max(pictureScale_, 1.0);
    NormalizeToolStyle(copy);
    pathlib::PathStyle& slot = toolStyles_.Style(kind);
    // Copied field by field, so what is not a matter of paint or stroke keeps the tool's own
    // value.
    slot.fill = copy.fill;
    slot.outline = copy.outline;
    slot.fillTransparency = copy.fillTransparency;
    slot.outlineTransparency = copy.outlineTransparency;
    slot.width = copy.width;
    slot.lineCap = copy.lineCap;
    slot.lineJoin = copy.lineJoin;
    slot.filled = copy.filled;
    slot.stroked = copy.stroked;
    changed = true;
  }
  if (!changed) return;
  SaveToolStyles();
  PushToolStylesToCanvas();
}

// Cases that return do their own refreshing or open a menu or flyout. Cases that break share the
// FinalAftermath call at the end. The bar does nothing while an AI preview is shown.
void CImageEditorPane::OnPropertyBarClick(int id) {
  if (AiPreviewShown()) return;
  CanvasController& c = canvas_->controller;
  switch (id) {
    case kPropPaintTarget:
    case kPropPaintKind:
    case kPropPaintSpread:
    case kPropPaintBlend: ShowPaintMenu(id); return;
    case kPropEInkBook:
      if (doc_) doc_->PrepareImagesForEink(!doc_->EinkSetting().enabled);
      RefreshPropertyBars();
      return;
    case kPropEInkMode: {
      PictureEInkSettings s = ReadPictureEInk();
      wxMenu menu;
      // Menu rows and stored modes do not run in step: the fourth row stands for mode 4. The two
      // tables must stay in the same order.
      static constexpr int kModes[] = {0, 1, 2, 4};
      static constexpr const char* kLabels[] = {"Follow document", "Force colour", "Force 16 grey levels",
                                                "Force 3 grey levels"};
      for (int i = 0; i < 4; ++i) menu.AppendCheckItem(i + 1, kLabels[i])->Check(kModes[i] == s.mode);
      const int chosen = popupMenu ? popupMenu(menu) : wxID_NONE;
      if (chosen >= 1 && chosen <= 4) {
        s.mode = kModes[chosen - 1];
        WritePictureEInk(s);
      }
      return;
    }
    case kPropEInkInvert: {
      PictureEInkSettings s = ReadPictureEInk();
      s.invert = !s.invert;
      WritePictureEInk(s);
      return;
    }
    case kPropBold:
    case kPropItalic: {
      const auto style = SelectionTextStyle(c);
      const bool bold = id == kPropBold;
      // Turns the attribute off only if the text style found has it. Otherwise it goes on for the
      // whole selection, so mixed text becomes uniform in one click.
      const bool on = !(style && (bold ? style->bold : style->italic));
      styler_->ApplyTextStyle([bold, on](textlib::TextStyle& t) { (bold ? t.bold : t.italic) = on; });
      CanvasAftermath();
      // Must follow the change, because it reads the attributes back from the controller.
      StoreTextToolDefaults();
      break;
    }
    case kPropFont: ShowFontFlyout(); return;
    case kPropNodeCorner:
    case kPropNodeSmooth:
    case kPropNodeSymmetric:
      if (c.NodeEditor()) {
        // The node type is worked out from the id, so the corner, smooth and symmetric ids must
        // stay consecutive and in that order.
        c.SetNodeTypeOfSelection(id - kPropNodeCorner);
        CanvasAftermath();
      }
      break;
    case kPropNodeClose: canvas_->CloseEditedPath(); break;
    case kPropNodeBreak:
      if (c.NodeEditor()) {
        c.BreakPathAtSelection();
        CanvasAftermath();
      }
      break;
    case kPropNodeDelete: canvas_->DeleteEditedNodes(); break;
    case kPropFront:
    case kPropBack:
    case kPropForward:
    case kPropBackward:
    case kPropGroup:
    case kPropUngroup: {
      // An open text or drag edit is committed before objects change order or group, so that it
      // stays a step of its own.
      canvas_->EndInteraction();
      if (id == kPropFront) {
        c.BringSelectionToFront();
      } else if (id == kPropBack) {
        c.SendSelectionToBack();
      } else if (id == kPropForward) {
        c.BringForward();
      } else if (id == kPropBackward) {
        c.SendBackward();
      } else if (id == kPropGroup) {
        c.GroupSelection();
      } else {
        c.UngroupSelection();
      }
      CanvasAftermath();
      break;
    }
    default: break;
  }
  FinalAftermath();
}

// A slider calls this many times with live set while it moves and once more on release. Live calls
// only preview; the release makes the real change and updates the tool's defaults.
void CImageEditorPane::OnPropertySlider(int id, int value, bool live) {
  if (AiPreviewShown()) return;
  CanvasController& c = canvas_->controller;
  switch (id) {
    case kPropPaintLevel:
      // The level follows the slider; the release makes it one step.
      ApplyPropertyChange(
          [value, live](pathlib::PaintManipulator& p) { return p.SetTransparencyPercent(unsigned(value), live); },
          live);
      return;
    case kPropLineWidth:
    case kPropFill: {
      const StyleEdit edit = id == kPropLineWidth ? OutlineWidthEdit(value) : FillOpacityEdit(value);
      // Noted before the edit and handed on, so the tool styles are updated by the selected
      // objects' kinds if there were any, else by the current tool.
      const bool selection = !c.SelectedLeaves().empty();
      if (selection) {
        if (live) {
          styler_->PreviewStyle(edit);
        } else {
          styler_->ApplyStyle(edit);
          CanvasAftermath();
        }
      }
      if (live) return;
      ApplyToToolStyles(edit, selection);
      break;
    }
    case kPropTextSize: {
      // Sizes below 4 are raised to 4, the same floor that PushToolStylesToCanvas uses.
      const TextStyleEdit edit = [value](textlib::TextStyle& t) { t.size = std::max(4.0, double(value)); };
      if (live) {
        styler_->PreviewTextStyle(edit);
        return;
      }
      styler_->ApplyTextStyle(edit);
      CanvasAftermath();
      StoreTextToolDefaults();
      break;
    }
    case kPropRound:
      if (live) {
        styler_->PreviewCornerRoundness(value);
        return;
      }
      styler_->ApplyCornerRoundness(value);
      // Kept on the canvas as well, so rectangles drawn later start with the same corners.
      canvas_->cornerRoundness = value;
      CanvasAftermath();
      break;
    case kPropLineSpacing:
      if (live) {
        styler_->PreviewLineSpacing(value);
        return;
      }
      // The preview has to be taken back first, so that the real change starts from the original
      // spacing. Closing the typing group keeps the change apart from text typed just before it.
      styler_->CancelPreview();
      c.CloseTypingGroup();
      // The slider counts in hundredths: 150 means one and a half lines.
      c.SetLineSpacing(value / 100.0);
      CanvasAftermath();
      StoreTextToolDefaults();
      break;
    case kPropEInkStrength: {
      // Strength has no preview: each write would be a change to the document, so it waits for the
      // release.
      if (live) return;
      PictureEInkSettings s = ReadPictureEInk();
      s.strength = std::clamp(value, 0, 100);
      WritePictureEInk(s);
      return;
    }
    default:
      if (live) return;
      break;
  }
  FinalAftermath();
}

// A colour goes to the first taker: selected paint handles, then text selected in an open editor
// (left button only), then the selected objects together with the tool styles. The first two
// return early and leave the tool styles to their own paths.
void CImageEditorPane::ApplyPaletteColour(uint32_t colour, bool hasColour, bool left) {
  if (AiPreviewShown()) return;
  CanvasController& c = canvas_->controller;
  if (pathlib::PaintManipulator* m = c.PaintEditor()) {
    // Levels of transparency come from the bar's slider, not from colours.
    if (m->transparencyMode) return;
    if (hasColour && !m->handleSelection.empty()) {
      // Paint colours share the palette's byte order, so adding full opacity is enough here. Text
      // colours below do not.
      const pathlib::Color argb = 0xFF000000u | (colour & 0xFFFFFFu);
      ApplyPropertyChange([argb](pathlib::PaintManipulator& p) { return p.SetHandleColor(argb); }, false);
      return;
    }
  }
  if (left) {
    InlineTextEditor* editor = c.TextEditor();
    const pathlib::TextBox* box = editor ? editor->Box() : nullptr;
    if (box && box->text.HasSelection()) {
      // Text keeps its colour with the first and third bytes exchanged: 0x0000FF from the palette
      // becomes 0xFFFF0000. Choosing no colour stores 0, which has no opacity.
      const uint32_t argb = hasColour ? 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF)
                                      : 0u;
      c.ApplyTextStyleChange([argb](textlib::TextStyle& t) { t.color = argb; });
      CanvasAftermath();
      FinalAftermath();
      return;
    }
  }
  const StyleEdit edit = PaletteColourEdit(colour, hasColour, left);
  const bool selection = !c.SelectedLeaves().empty();
  if (selection) {
    // The selection is changed before the tool styles, because ApplyToToolStyles reads Auto Shape
    // paints back from the objects.
    styler_->ApplyStyle(edit);
    CanvasAftermath();
  }
  ApplyToToolStyles(edit, selection);
  FinalAftermath();
}

void CImageEditorPane::ShowFontFlyout() {
  wxRect anchor;
  // Without a place on screen for the button there is nothing to anchor the list to, so none is
  // opened.
  if (!propertyBar_->GetButtonScreenRect(kPropFont, anchor)) return;
  const auto current = SelectionTextStyle(canvas_->controller);
  const std::string currentName = current ? textlib::FontRegistry::Name(current->font) : toolStyles_.textFont;
  CFontFlyout::Show(this, anchor, platform::Utf8ToUtf16(currentName), theme_,
                    [this](const std::u16string& face) { OnFontChosen(face); });
}

void CImageEditorPane::OnFontChosen(const std::u16string& face) {
  // Text styles hold a font as a number, so the name is registered once and the lambda carries
  // only its id.
  const uint32_t font = textlib::FontRegistry::Intern(platform::Utf16ToUtf8(face));
  styler_->ApplyTextStyle([font](textlib::TextStyle& t) { t.font = font; });
  AddRecentFont(face);
  CanvasAftermath();
  StoreTextToolDefaults();
  FinalAftermath();
}

// ---- tool styles ----

void CImageEditorPane::PushToolStylesToCanvas() {
  const double s = pictureScale_;
  CanvasController& c = canvas_->controller;
  canvas_->shapeStyle = WithWidth(toolStyles_.Style(kToolShape), s);
  c.shapeStyle = canvas_->shapeStyle;
  // Lines have no stored style in use here: they take the Shape style with the fill switched off.
  canvas_->lineStyle = canvas_->shapeStyle;
  canvas_->lineStyle.filled = false;
  canvas_->arrowStyle = WithWidth(toolStyles_.Style(kToolArrow), s);
  canvas_->imageStyle = WithWidth(toolStyles_.Style(kToolImage), s);
  c.textStyle = toolStyles_.Style(kToolText);
  // The stored factor is relative to the picture: 1.5 with a default of 20 gives 30. Very small
  // results are raised to 4.
  c.textSize = std::max(4.0, toolStyles_.textSizeFactor * defaultTextSize_);
  c.characterStyle.size = c.textSize;
  c.characterStyle.font = textlib::FontRegistry::Intern(toolStyles_.textFont.empty() ? "Segoe UI" : toolStyles_.textFont);
  c.characterStyle.bold = toolStyles_.textBold;
  c.characterStyle.italic = toolStyles_.textItalic;
  // The current Auto Shape's remembered paints and parameters.
  canvas_->autoShape.name = autoShapeName_;
  // Looking up with brackets adds an empty template for a name not met before, so there is a
  // record to refer to. The parameters below use find and add nothing.
  const pathlib::AutoShape& shapeTemplate = toolStyles_.autoShapeTemplates[autoShapeName_];
  canvas_->autoShape.style = shapeTemplate.overrides;
  canvas_->autoShape.segmentStyles = shapeTemplate.segmentOverrides;
  const auto parameters = toolStyles_.autoShapeParameters.find(autoShapeName_);
  canvas_->autoShape.defaults =
      parameters == toolStyles_.autoShapeParameters.end() ? KeyValueMap{} : parameters->second;
}

void CImageEditorPane::RefreshAutoShapeTool() {
  // A name the library does not hold gives way to its first shape.
  const std::vector<AutoShapeLibraryEntry>& library = GetAutoShapeLibrary();
  auto current = std::find_if(library.begin(), library.end(),
                              [this](const AutoShapeLibraryEntry& e) { return e.fileName == autoShapeName_; });
  // With an empty library the remembered name is kept, so it works again once the shapes are back.
  if (current == library.end() && !library.empty()) {
    current = library.begin();
    // The pane's name is changed but not written to the settings, so a missing shape does not
    // overwrite the user's saved choice.
    autoShapeName_ = current->fileName;
  }
  std::u16string tip = u"Auto Shape";
  if (current != library.end()) tip += u": " + current->displayName;
  tip += u"\nThen click on the picture to place it, or drag to size it. Press and hold, drag off the button, or "
         u"click the corner arrow to choose another shape.\nDouble-click a shape on the canvas to edit it by its own "
         u"handles; double-click again to leave.";
  // current points into the shared library, so GetAutoShapeLibrary must not be called again before
  // its last use below.
  rail_->SetToolFace(kPaneAutoShape, 0, tip);
  rail_->SetToolIcon(kPaneAutoShape, current != library.end() ? current->thumbnailPath : std::u16string());
  // A program with an "insert" section takes the placing drag as its own.
  canvas_->autoShape.usesDrag = current != library.end() && autoshapes::ShapeHasInsertSection(autoShapeName_);
  PushToolStylesToCanvas();
}

// Null settings keep the tools as they are and stop choices from being saved. The AI settings are
// bound in both cases.
void CImageEditorPane::BindSettings(platform::ISettingsStore* settings) {
  settings_ = settings;
  if (settings) {
    autoShapeName_ = settings->GetString(u"ImageEditor", u"AutoShape", kDefaultAutoShape);
    RefreshAutoShapeTool();
    // An unknown stored value becomes Skew, so the rest of the pane meets just two names.
    transformTool_ = settings->GetString(u"ImageEditor", u"TransformTool", u"skew") == u"distort" ? u"distort" : u"skew";
    ApplyTransformFace();
    PushToolStylesToCanvas();
  }
  BindAiDrawSettings(settings);
}

// Carries a style change over to what will be drawn next. It first gathers the kinds of object
// concerned, then edits the stored style of each kind, limited to the parts that kind may change.
void CImageEditorPane::ApplyToToolStyles(const StyleEdit& edit, bool fromSelection) {
  std::vector<int32_t> kinds;
  const CanvasController& c = canvas_->controller;
  if (fromSelection) {
    for (uint32_t id : c.SelectedLeaves()) {
      const pathlib::Node& node = c.drawing.GetNode(id);
      int32_t kind = kToolShape;
      if (const auto* shape = std::get_if<pathlib::AutoShape>(&node.payload)) {
        // An Auto Shape's paints and segment colours go to the next shape of
        // its file, not to a tool style.
        RememberAutoShapePaints(*shape);
        KeyValueMap& remembered = toolStyles_.autoShapeParameters[AutoShapeFileKey(shape->fileName)];
        // Adds to the remembered parameters and overwrites equal names, so values that this shape
        // does not carry are kept.
        for (const auto& [name, value] : shape->strings) remembered[name] = value;
        continue;
      }
      if (node.Kind() == pathlib::kTextBox) {
        kind = kToolText;
      } else if (node.Kind() == pathlib::kImage) {
        kind = kToolImage;
      } else if (const auto* path = std::get_if<pathlib::PathObject>(&node.payload)) {
        // A filled path is a shape of its own; only an open stroke is a line.
        kind = path->style.filled ? kToolShape : kToolLine;
      } else if (const auto* shape = std::get_if<pathlib::ShapeObject>(&node.payload);
                 shape && shape->shapeKind == pathlib::ShapeKind::Arrow) {
        kind = kToolArrow;
      }
      // Ten selected rectangles still make one kind, so the edit runs once on that style and not
      // ten times.
      if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    }
  } else {
    switch (canvas_->Tool()) {
      case HostTool::Rectangle:
      case HostTool::Ellipse: kinds = {kToolShape}; break;
      case HostTool::Arrow: kinds = {kToolArrow}; break;
      case HostTool::Text: kinds = {kToolText}; break;
      case HostTool::Freehand:
      case HostTool::Line: kinds = {kToolLine}; break;
      case HostTool::AutoShape: break;  // its paints live in its own template
      // With Select or another neutral tool the change goes to shapes and lines alike.
      default: kinds = {kToolShape, kToolLine}; break;
    }
  }
  for (int32_t kind : kinds) {
    // Lines are drawn with the Shape style, so a line's change goes there.
    pathlib::PathStyle& slot = toolStyles_.Style(kind == kToolLine ? kToolShape : kind);
    pathlib::PathStyle copy = slot;
    // The edit expects widths in picture pixels, so the stored width is scaled up and afterwards
    // back: stored 2 at scale 2.5 is edited as 5, and a new width of 10 is stored as 4.
    copy.width = slot.width * pictureScale_;
    edit(copy);
    copy.width /= std::max(pictureScale_, 1.0);
    if (kind == kToolLine) {
      // A line's edit lands in the Shape style, so the fill is put back; otherwise colouring a
      // line would change how the next rectangle is filled.
      copy.fill = slot.fill;
      copy.filled = slot.filled;
    } else if (kind == kToolText) {
      // Text is drawn by its fill alone. The outline and width are put back, so a stroke edit on
      // text changes neither.
      copy.filled = true;
      copy.stroked = false;
      copy.outline = slot.outline;
      copy.width = slot.width;
    } else if (kind == kToolImage) {
      copy.filled = true;
      // Of a picture's fill only the opacity is taken over. The colour stays, so a palette click
      // does not tint pictures inserted later.
      const pathlib::Color f = copy.fill.colors[0];
      copy.fill = pathlib::SolidPaint(pathlib::MakeColor(pathlib::ColorRed(slot.fill.colors[0]),
                                                         pathlib::ColorGreen(slot.fill.colors[0]),
                                                         pathlib::ColorBlue(slot.fill.colors[0]), pathlib::ColorAlpha(f)));
    }
    NormalizeToolStyle(copy);
    slot = copy;
  }
  SaveToolStyles();
  PushToolStylesToCanvas();
}

// Reads the text attributes back from the controller after a text change and keeps them as
// defaults. The controller is the source, so nothing has to be pushed back to it.
void CImageEditorPane::StoreTextToolDefaults() {
  const CanvasController& c = canvas_->controller;
  toolStyles_.textBold = c.characterStyle.bold;
  toolStyles_.textItalic = c.characterStyle.italic;
  toolStyles_.textFont = textlib::FontRegistry::Name(c.characterStyle.font);
  if (defaultTextSize_ > 0) {
    // Stored relative to this picture's default size so that it suits pictures of other sizes: 30
    // against a default of 20 is 1.5. The factor is held between 0.2 and 8.
    const double factor = c.textSize / defaultTextSize_;
    toolStyles_.textSizeFactor = factor > 8.0 ? 8.0 : (factor <= 0.2 ? 0.2 : factor);
  }
  SaveToolStyles();
}

// ---- pictures in and out ----

void CImageEditorPane::Message(const std::u16string& text, bool error) {
  platform::ui::MessageBoxRequest request;
  request.text = text;
  request.icon = error ? platform::ui::MessageIcon::kError : platform::ui::MessageIcon::kInformation;
  platform::ui::ShowMessageBox(this, request);
}

void CImageEditorPane::OnMainToolbarButton(int id) {
  switch (id) {
    case kButtonImport: {
      if (AiPreviewShown()) return;
      // Read before the dialog opens, since the user will have let go of the key by the time a
      // file is chosen.
      const bool shift = ShiftHeld();
      PaneFileRequest request;
      request.title = u"Import Picture";
      request.wildcard = u"Image Files|*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff|All Files|*.*";
      if (!chooseFile) return;
      if (auto path = chooseFile(request)) LoadPictureFile(*path, shift);
      return;
    }
    case kButtonExport: ExportPng(); return;
    case kButtonPaste: PasteFromClipboard(ShiftHeld()); return;
    case kButtonPool: TogglePoolSelector(); return;
    case kButtonNew: ShowNewCanvasDialog(); return;
    default: return;
  }
}

void CImageEditorPane::TogglePoolSelector() {
  if (AiPreviewShown() || !doc_) return;
  if (pool_->shown) {
    pool_->shown = false;
    pool_->Hide();
    return;
  }
  // Gives the pool its size before it is shown. RebuildLayout below arranges the pictures by that
  // size and by the pool pointer set next.
  ApplyLayout();
  pool_->pool = &doc_->pictures;
  pool_->shown = true;
  pool_->Show();
  pool_->Raise();
  pool_->RebuildLayout();
  pool_->Update();
  pool_->SetFocus();
}

// Asks for a size and background, makes a plain opaque PNG and sets it as the block's picture. It
// returns false, with the block unchanged, when cancelled, refused or out of range.
bool CImageEditorPane::ShowNewCanvasDialog() {
  if (AiPreviewShown() || !doc_ || !LoadedBlock()) return false;
  const PrintGeometry g = PrintGeometryOf(doc_->book);
  // Works out a starting size at 150 pixels an inch from widths in points: a column of 360 gives
  // 750 pixels. The height is two thirds of that, 500, unless the text block is shorter. Both are
  // kept inside the allowed range.
  const int width = std::clamp<long>(std::lround(g.columnWidth * 150 / 72), kMinCanvasSide, kMaxCanvasSide);
  const int height = std::clamp<long>(std::min(std::lround(g.textBlockHeight * 150 / 72), std::lround(
                                                   std::lround(g.columnWidth * 150 / 72) * 2.0 / 3.0)),
                                      kMinCanvasSide, kMaxCanvasSide);
  const bool pictures300 = doc_->book.pictures300Ppi;
  auto readout = [&](int w, int h) -> std::u16string {
    if (w < kMinCanvasSide || h < kMinCanvasSide || w > kMaxCanvasSide || h > kMaxCanvasSide) {
      return u"Width and height: 16 to 4000 px.";
    }
    return NewCanvasReadout(w, h, g.columnWidth, g.textBlockHeight, pictures300);
  };
  auto index = [](const std::vector<std::u16string>& labels, const std::u16string& value) {
    auto it = std::find(labels.begin(), labels.end(), value);
    // A label that is not in the list counts as the first choice.
    return it == labels.end() ? 0 : static_cast<int>(it - labels.begin());
  };
  // The live readout and the final result both get their size here, so the dialog cannot show one
  // size and create another.
  auto sizeOf = [&](::ui::CUniversalUXInputDlg& d) -> std::pair<int, int> {
    const int preset = index(CanvasPresetLabels(), d.GetValue(u"size"));
    if (preset == kPresetCustom) return {LeadingNumber(d.GetValue(u"width")), LeadingNumber(d.GetValue(u"height"))};
    return CanvasSizeForPreset(preset, index(CanvasShapeLabels(), d.GetValue(u"shape")), g.columnWidth,
                               g.textBlockHeight);
  };
  const std::vector<std::u16string> backgrounds{u"White", u"Black", u"Current fill colour", u"Current outline colour"};
  std::vector<::ui::UXInputField> fields{
      {::ui::kFieldSelector, u"size", u"Size", CanvasPresetLabels()[0], CanvasPresetLabels()},
      {::ui::kFieldSelector, u"shape", u"Shape (not for the full text block or Custom)", CanvasShapeLabels()[0],
       CanvasShapeLabels()},
      {::ui::kFieldText, u"width", u"Custom width (px)", platform::Utf8ToUtf16(std::to_string(width))},
      {::ui::kFieldText, u"height", u"Custom height (px)", platform::Utf8ToUtf16(std::to_string(height))},
      {::ui::kFieldSelector, u"bg", u"Background", u"White", backgrounds},
      {::ui::kFieldInfo, u"readout", u"In the book", readout(width, height), {}, 2},
  };
  auto* dialog = new ::ui::CUniversalUXInputDlg(u"New Canvas", std::move(fields), this);
  dialog->theme = theme_;
  dialog->palette = palette_;
  // The handler refers to locals of this method. That holds because the dialog is modal and is
  // finished with before the method returns.
  dialog->onChanged = [&](::ui::CUniversalUXInputDlg& d) {
    const auto [w, h] = sizeOf(d);
    if (::ui::UXInputField* field = d.FindField(u"readout")) field->value = readout(w, h);
    // The form already exists when this runs, so the text on screen has to be set as well as the
    // field's value.
    for (auto& row : d.rows) {
      if (row->id == u"readout" && row->edit) row->edit->SetText(readout(w, h));
    }
  };
  if (!dialog->CreateForm()) {
    dialog->Destroy();
    return false;
  }
  if (onNewCanvasForm) onNewCanvasForm(*dialog);
  const bool ok = dialog->DoModal() == wxID_OK;
  // The values are read before Destroy, after which the dialog must not be used.
  const auto [w, h] = sizeOf(*dialog);
  const std::u16string background = dialog->GetValue(u"bg");
  dialog->Destroy();
  if (!ok) return false;
  // The readout only informs and does not hold back the OK button, so the range is checked again
  // here. It also bounds the memory below at 4000 x 4000 x 4 bytes, 64 million.
  if (w < kMinCanvasSide || h < kMinCanvasSide || w > kMaxCanvasSide || h > kMaxCanvasSide) {
    Message(u"Canvas sizes must be between 16 and 4000 pixels a side.", false);
    return false;
  }
  if (!ConfirmReplacingPicture(w, h, true)) return false;
  pathlib::Color colour = pathlib::MakeColor(255, 255, 255);
  if (background == u"Black") {
    colour = pathlib::MakeColor(0, 0, 0);
  } else if (background == u"Current fill colour" || background == u"Current outline colour") {
    const pathlib::Paint& paint =
        background == u"Current fill colour" ? canvas_->controller.shapeStyle.fill : canvas_->controller.shapeStyle.outline;
    // Takes a gradient's first colour and drops its opacity: a new canvas is one solid colour.
    colour = pathlib::MakeColor(pathlib::ColorRed(paint.colors[0]), pathlib::ColorGreen(paint.colors[0]),
                                pathlib::ColorBlue(paint.colors[0]));
  }
  platform::RasterImage canvas;
  canvas.width = w;
  canvas.height = h;
  canvas.pixels.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < canvas.pixels.size(); i += 4) {
    canvas.pixels[i] = pathlib::ColorRed(colour);
    canvas.pixels[i + 1] = pathlib::ColorGreen(colour);
    canvas.pixels[i + 2] = pathlib::ColorBlue(colour);
    canvas.pixels[i + 3] = 255;
  }
  auto png = platform::EncodePng(canvas);
  if (!png.ok()) {
    Message(u"Could not encode the canvas.", true);
    return false;
  }
  // Replacing was already confirmed above, so passing true avoids a second question.
  SetPicture(std::move(png.bytes), w, h, true);
  return true;
}

bool CImageEditorPane::LoadPictureFile(const std::filesystem::path& path, bool replace) {
  if (AiPreviewShown() || !LoadedBlock()) return false;
  const uint32_t blockId = blockId_;
  // Through the picture gate, as every picture that comes into the book:
  // the format comes from the bytes, whatever the file's name says, and the
  // picture is written as PNG. A photograph of a few hundred megapixels
  // takes seconds: it is decoded on the gate's threads behind the progress
  // window, and the canvas gets the reduced copy the decode makes on its
  // way (no larger than the canvas would decode it), not a second decode.
  auto shown = std::make_shared<platform::RasterImage>();
  formats::PictureGateOptions options;
  options.finishWidth = options.finishHeight = kCanvasCopySide;
  options.finishMaxPixels = pathlib::kMaxRenderPixels;
  // Keeps a copy of the pixels the gate hands over. The lambda shares ownership of the image, so
  // it does not depend on this method's locals.
  options.finish = [shown](const platform::RasterImage& pixels, formats::PoolPicture&) { *shown = pixels; };
  std::vector<formats::PictureSource> sources;
  sources.push_back(formats::PictureSource::File(path));
  auto gated = formats::GatePictures(std::move(sources), options,
                                     pictureProgress ? pictureProgress() : formats::PictureProgress());
  // Cancelled: the block stays as it was.
  if (!gated) return false;
  formats::GatedPicture& result = gated->front();
  if (!result.picture) {
    Message(u"Failed to load image.", true);
    return false;
  }
  // The block may have gone while the picture came in.
  if (blockId_ != blockId || !LoadedBlock()) return false;
  SetPicture(std::move(result.picture->bytes), result.picture->width, result.picture->height, replace,
             shown->width > 0 ? std::shared_ptr<const platform::RasterImage>(std::move(shown)) : nullptr);
  return true;
}

namespace {

// Climbs from the focused window through its parents, so a child of the canvas, such as an editor
// field inside it, counts as the canvas.
bool FocusWithin(const wxWindow* window) {
  for (const wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent()) {
    if (focus == window) return true;
  }
  return false;
}

}  // namespace

// There are two ways to paste. With the focus in the canvas, the canvas decides what it can take,
// so the clipboard is not examined here. Otherwise the loaded block must be the book's selected
// one and the clipboard must hold a picture.
bool CImageEditorPane::CanPasteCommand() const {
  if (!IsShown() || AiPreviewShown()) return false;
  if (FocusWithin(canvas_) && canvas_->HasPicture()) return true;
  const BookBlock* block = LoadedBlock();
  return block && block->picture.pictureId != 0 && doc_ && doc_->book.selectedBlockId == blockId_ &&
         platform::ui::ClipboardHasPicture();
}

bool CImageEditorPane::PasteCommand(bool replace) {
  if (!CanPasteCommand()) return false;
  // Tested in the same order as in CanPasteCommand, so a command that was offered takes the way it
  // was offered for.
  if (FocusWithin(canvas_) && canvas_->HasPicture()) {
    canvas_->PasteAsKey();
    return true;
  }
  PasteFromClipboard(replace);
  return true;
}

bool CImageEditorPane::PasteFromClipboard(bool replace) {
  if (AiPreviewShown()) return false;
  // The clipboard's picture file comes in through the picture gate, as a
  // picture file does.
  std::optional<std::vector<uint8_t>> file = platform::ui::GetClipboardData(platform::ui::kClipboardPictureFormat);
  if (!file) {
    Message(u"No image on clipboard.", false);
    return false;
  }
  std::vector<uint8_t> png;
  int32_t width = 0, height = 0;
  // Fills in the PNG bytes and both sizes on success; they are not used when it fails.
  if (!formats::NormalizePictureBytes(*file, false, png, width, height)) {
    Message(u"Failed to read image from clipboard.", true);
    return false;
  }
  SetPicture(std::move(png), width, height, replace);
  return true;
}

// The common end of New, Import, Paste and dropped files. If the block already shows a picture and
// replace is false, the new one becomes an object in the drawing; otherwise it becomes the block's
// own picture. shown is an optional ready image that spares the canvas a decode.
void CImageEditorPane::SetPicture(std::vector<uint8_t> pngBytes, int width, int height, bool replace,
                                  std::shared_ptr<const platform::RasterImage> shown) {
  const BookBlock* block = LoadedBlock();
  if (!block || width <= 0 || height <= 0) return;
  const uint32_t blockId = blockId_;
  if (block->picture.pictureId != 0 && canvas_->HasPicture() && !replace) {
    // A second picture goes into the drawing, fitted inside the base
    // picture without enlarging, centred and selected.
    EndCropMode(false);
    const uint32_t pictureId = doc_->AddPicture(std::move(pngBytes), width, height);
    // Has to wait for AddPicture, which gives the id, and come before InsertImage, which may ask
    // for the pixels.
    if (shown) doc_->pictureCache[pictureId] = std::move(shown);
    canvas_->InsertImage(pictureId, width, height);
    RefreshSwatches();
    return;
  }
  // A held picture that the canvas cannot show has nothing to place the new
  // one on; it is replaced only when the user says so.
  if (!replace && !ConfirmReplacingPicture(width, height, false)) return;
  // Commits an unfinished edit while the old picture is still in place, so that it is not carried
  // over to the new one.
  canvas_->EndInteraction();
  if (doc_->SetBlockPicture(blockId, std::move(pngBytes), width, height, std::move(shown))) LoadPicture(blockId);
}

// Returns true without asking when there is nothing to lose: no block, no picture, or one without
// bytes.
bool CImageEditorPane::ConfirmReplacingPicture(int width, int height, bool blankCanvas) {
  const BookBlock* block = LoadedBlock();
  const auto held = block ? doc_->pictures.find(block->picture.pictureId) : PicturePool::iterator{};
  // The missing block is tested first, so the empty iterator made for that case is not compared or
  // read.
  if (!block || held == doc_->pictures.end() || held->second.bytes.empty()) return true;
  return platform::ui::AskYesNoWarning(
      this, ReplacePictureQuestion(held->second.width, held->second.height, width, height, blankCanvas));
}

// Writes the picture as the book shows it, with drawing, crop and colour steps, to a file the user
// chooses. The PNG is complete before the dialog opens, so a failed render does not leave the user
// with a chosen but unwritten file.
bool CImageEditorPane::ExportPng() {
  const BookBlock* block = LoadedBlock();
  const auto asset = block ? doc_->pictures.find(block->picture.pictureId) : PicturePool::iterator{};
  if (!block || asset == doc_->pictures.end() || asset->second.bytes.empty()) {
    Message(u"No image to save.", false);
    return false;
  }
  // A text or drag edit still open is committed first; otherwise the exported picture would lack
  // it.
  canvas_->EndInteraction();
  const PictureAsset& picture = asset->second;
  std::vector<uint8_t> png;
  // Multiplied in 64 bits, since a picture of 70000 by 70000 has 4.9 thousand million pixels, more
  // than 32 bits hold. The test below also needs the stored bytes to be PNG already, because they
  // are written out as they are.
  if (uint64_t(picture.width) * uint64_t(picture.height) > platform::DecodeLimits{}.maxPixels &&
      RendersAsStored(block->picture, doc_->EinkSetting()) &&
      platform::SniffImageFormat(picture.bytes) == platform::ImageFormat::Png) {
    // Too large to render whole, but nothing changes it: the stored PNG is
    // the export at its full size.
    png = picture.bytes;
  } else {
    png = pathlib::RenderPictureToPng(picture.bytes, block->picture, doc_->pictures, doc_->EinkSetting());
    if (png.empty()) {
      Message(u"Export failed: the image could not be rendered.", true);
      return false;
    }
    // A picture too large to render whole renders reduced: said before the
    // smaller PNG is written.
    const auto [fullWidth, fullHeight] = CroppedSize(picture.width, picture.height, block->picture.editSteps);
    const platform::ProbeResult made = platform::ProbeImageSize(png);
    if (made.ok() && (made.width < fullWidth || made.height < fullHeight) &&
        !platform::ui::AskYesNoWarning(this, ReducedExportQuestion(made.width, made.height, fullWidth, fullHeight))) {
      return false;
    }
  }
  PaneFileRequest request;
  request.title = u"Export PNG";
  request.save = true;
  request.wildcard = u"PNG Image|*.png";
  request.defaultExtension = u"png";
  if (!chooseFile) return false;
  const auto path = chooseFile(request);
  if (!path) return false;
  try {
    platform::WriteFileAtomically(*path, std::span<const uint8_t>(png));
  } catch (const std::exception&) {
    Message(u"Failed to create file.", true);
    return false;
  }
  return true;
}

void CImageEditorPane::UpdatePrintReadout(const BookBlock* block) {
  SetPrintReadout(block);
}

// Shows the printed size and quality of the block's picture, or clears the readout when there is
// no picture to measure.
void CImageEditorPane::SetPrintReadout(const BookBlock* block) {
  if (!block || !doc_ || block->picture.pictureId == 0) {
    status_->SetReadout(u"", false);
    return;
  }
  const auto asset = doc_->pictures.find(block->picture.pictureId);
  if (asset == doc_->pictures.end() || asset->second.bytes.empty()) {
    status_->SetReadout(u"", false);
    return;
  }
  // Measured after the crop, since the cropped part is what fills the column.
  const auto [w, h] = CroppedSize(asset->second.width, asset->second.height, block->picture.editSteps);
  const PrintGeometry g = PrintGeometryOf(doc_->book);
  // The document keeps the list of pictures below print quality. Membership goes both into the
  // wording and to the status line as its second argument.
  const bool notUpscaled = doc_->picturesBelowPrintQuality.count(block->id) != 0;
  status_->SetReadout(
      StatusPrintReadout(w, h, g.columnWidth, g.textBlockHeight, doc_->book.pictures300Ppi, notUpscaled), notUpscaled);
}

}  // namespace pictureeditor::ui
