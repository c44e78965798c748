// The picture editor pane: the right-hand pane that edits the selected
// picture block. It lays out and wires the main toolbar (New, Import,
// Export, Pool, Paste), the property bar, the tool rail, the annotation
// canvas, the colour palette bar, the status line and the pool selector;
// it loads the block's picture, edit steps and drawing into the canvas and
// writes every change back through the document's operations, each one
// undo step of the document.
#pragma once

#include <wx/window.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/BookData.h"
#include "pictureeditor/AiDrawSession.h"
#include "pictureeditor/PropertyBar.h"
#include "pictureeditor/ToolStyles.h"
#include "pictureeditor/ui/ImageViewerWnd.h"
#include "platform/ImageCodec.h"
#include "ui/Theme.h"

class CBrindlecastDoc;
namespace platform {
class ISettingsStore;
}
class wxMenu;

namespace ui {
class ButtonRendererWnd;
class CUniversalUXInputDlg;
}

namespace pictureeditor::ui {

class CImageToolRail;
class CColorPaletteBar;
class CStatusLineWnd;
class CImagePoolSelectorWnd;
class CAiDrawStrip;
struct AiDrawPaneState;
struct AiDrawPaneStateDeleter {
  void operator()(AiDrawPaneState* state) const;
};

// Tool ids of the rail.
enum PaneTool : int {
  kPaneSelect = 1, kPaneNodes = 2, kPaneRectangle = 3, kPaneEllipse = 4, kPaneArrow = 5, kPaneLine = 6,
  kPanePen = 7, kPaneText = 8, kPaneAutoShape = 9, kPaneTransform = 10, kPaneFill = 11, kPaneTransparency = 12,
  kPaneCrop = 13, kPaneEInk = 14, kPaneAiDraw = 15,
};

// Button ids of the main toolbar.
enum PaneButton : int { kButtonImport = 1, kButtonExport = 2, kButtonPaste = 3, kButtonPool = 4, kButtonNew = 5 };

// The colours of the picture editor's button strips.
struct PictureEditorStripStyle {
  ::ui::ColorRef background = 0;
  ::ui::ColorRef primaryFill = 0, primaryText = 0, primaryBorder = 0;
  ::ui::ColorRef normalFill = 0, normalText = 0, normalBorder = 0;
  ::ui::ColorRef choiceFill = 0, choiceText = 0, choiceBorder = 0;
  // The box of a toggle that is on; the toggle's label and frame take the
  // colours its strip gives them.
  ::ui::ColorRef toggleFill = 0;
};
PictureEditorStripStyle MakePictureEditorStripStyle(const ::ui::ThemePalette& palette, ::ui::ThemeIndex theme);

// A file the pane asks for: an image to import (open) or a PNG to export
// (save, asking before overwriting).
struct PaneFileRequest {
  std::u16string title;  // the dialog's caption
  bool save = false;
  std::u16string wildcard;
  std::u16string defaultExtension;
};
using PaneFileChooser = std::function<std::optional<std::filesystem::path>(const PaneFileRequest&)>;

class CImageEditorPane : public wxWindow {
 public:
  CImageEditorPane(wxWindow* parent, wxWindowID id = 1007);
  ~CImageEditorPane() override;

  // ---- document binding ----
  void BindDocument(CBrindlecastDoc* doc);
  // Loads a picture block, or clears the editor for 0 or a block that is
  // not a picture; cheap when nothing changed.
  void LoadPicture(uint32_t blockId);
  void OnSceneCommitted(pathlib::SharedScene scene);
  void SaveToolStyles();
  void ApplyTheme(::ui::ThemeIndex theme, const ::ui::ThemePalette& palette);

  // ---- tools and crop ----
  void SelectTool(int toolId);
  void SetCrop(const CropBox& box);
  void BeginCropMode();
  void EndCropMode(bool removeCrop);
  bool CropMode() const { return cropMode_; }

  // ---- bars ----
  void RefreshPropertyBars();
  void RefreshSwatches();
  void OnPropertyBarClick(int id);
  void OnPropertySlider(int id, int value, bool live);
  void ApplyPaletteColour(uint32_t colour, bool hasColour, bool left);
  // A Fill or Transparency tool edit from the bars: on the paint targets of
  // the selection (one undo step; a live one stays open until the final
  // value), or with nothing selected on the Shape tool's style.
  void ApplyPropertyChange(const PaintToolEdit& edit, bool live);
  void OnFontChosen(const std::u16string& face);
  PictureEInkSettings ReadPictureEInk() const;
  void WritePictureEInk(const PictureEInkSettings& settings);

  // ---- pictures in and out ----
  void OnMainToolbarButton(int id);
  bool ShowNewCanvasDialog();
  bool LoadPictureFile(const std::filesystem::path& path, bool replace);
  bool PasteFromClipboard(bool replace);
  // The main window's Paste: with the keyboard in the canvas it does what
  // Ctrl+V does there; otherwise a picture on the clipboard goes into the
  // loaded block, which already shows one, as an image object (or replacing
  // it, for `replace`). False when it is not the pane's to paste.
  bool CanPasteCommand() const;
  bool PasteCommand(bool replace);
  // `shown`, when given, is the picture already decoded (whole or reduced),
  // which the canvas shows without decoding the bytes again.
  void SetPicture(std::vector<uint8_t> pngBytes, int width, int height, bool replace,
                  std::shared_ptr<const platform::RasterImage> shown = nullptr);
  // Writes the rendered picture as a PNG through a temporary file renamed
  // into place; a failed write says so and leaves an existing file alone.
  bool ExportPng();
  void TogglePoolSelector();
  void UpdatePrintReadout(const BookBlock* block);

  // ---- for the view and tests ----
  uint32_t BlockId() const { return blockId_; }
  CImageViewerWnd* Canvas() const { return canvas_; }
  ::ui::ButtonRendererWnd* Toolbar() const { return toolbar_; }
  ::ui::ButtonRendererWnd* PropertyBar() const { return propertyBar_; }
  CImageToolRail* Rail() const { return rail_; }
  CColorPaletteBar* PaletteBar() const { return paletteBar_; }
  CStatusLineWnd* StatusLine() const { return status_; }
  CImagePoolSelectorWnd* PoolSelector() const { return pool_; }
  const ToolStyleSet& ToolStyles() const { return toolStyles_; }
  double PictureScale() const { return pictureScale_; }
  bool EInkToolActive() const { return einkTool_; }
  const std::vector<PropertyControlState>& PropertyControls() const { return controls_; }

  // The user settings of the pane: the Auto Shape placed and the transform
  // tool's face (ImageEditor/AutoShape and TransformTool), read now and
  // written at each choice, and those of the Draw-with-AI strip.
  void BindSettings(platform::ISettingsStore* settings);
  const std::u16string& AutoShapeName() const { return autoShapeName_; }
  const std::u16string& TransformToolName() const { return transformTool_; }

  // ---- Draw with AI (ImageEditorPaneAiDraw.cpp) ----
  CAiDrawStrip* AiDrawStrip() const { return aiStrip_; }
  void ShowAiDrawStrip(bool shown);
  // The user settings of the strip and whether it is shown
  // (ImageEditor/AiDrawStrip); read now, written at each change.
  void BindAiDrawSettings(platform::ISettingsStore* settings);
  void AiDrawStart();
  void AiDrawStop();
  void AiDrawAccept();
  void AiDrawDiscard();
  void AiDrawCopyPrompt();
  void AiDrawPasteReply();
  void AiDrawCopyRepairPrompt();
  void AiDrawShowDetails();
  void AiDrawShowPreview();
  bool AiPreviewShown() const;
  const AiDrawSession& AiSession() const;
  AiDrawView AiDrawCurrentView() const;
  // The active connection of the server settings, asked at each Draw.
  std::function<AiDrawServer()> aiDrawServer;
  // The main window's server settings dialog and prompt log, for the strip's
  // CFG button and its menu's "Open Prompt Log"; the strip shows the model
  // configured after the dialog closes.
  void SetAiDrawWindowCommands(std::function<void()> serverSettings, std::function<void()> openPromptLog);
  // The clipboard's plain text, both ways; the system clipboard by default.
  std::function<bool(const std::u16string&)> setClipboardText;
  std::function<std::optional<std::u16string>()> getClipboardText;
  // Called with the details window before it is shown (tests).
  std::function<void(::ui::CUniversalUXInputDlg&)> onDetailsForm;

  // Chooses files for Import and Export; the default shows the desktop's
  // file dialogs.
  PaneFileChooser chooseFile;
  // Makes the progress of a picture file coming in (Import, a dropped
  // file), told a few times a second how many pictures are done of how
  // many and answering false to cancel: the program's progress window. Empty:
  // the file comes in without one.
  std::function<std::function<bool(int done, int total)>()> pictureProgress;
  // Shows a pop-up menu and answers the chosen item's id (wxID_NONE for
  // none); the default pops it up at the pointer.
  std::function<int(wxMenu&)> popupMenu;
  // Ctrl+Z and Ctrl+Y typed in the canvas: the document's Undo and Redo
  // (every drawing change is a step of the document). Without it the keys
  // stay the canvas's own.
  std::function<void(bool redo)> onUndoKey;
  // Called with the New Canvas form before it is shown, so a test can fill
  // it in; empty in the program.
  std::function<void(::ui::CUniversalUXInputDlg&)> onNewCanvasForm;

 private:
  void BuildMainToolbar();
  void BuildPropertyBars();
  void ApplyLayout();
  void ClearEditor();
  // Decodes the base picture (or takes it from the document's picture
  // cache), applies the colour steps and installs it in the canvas, or has
  // the canvas say why it cannot be shown.
  void ShowBasePicture(uint32_t pictureId, const PictureAsset& asset, const std::vector<PictureEditStep>& steps);
  // Asks before a new width x height picture (a blank canvas, or one that
  // cannot be placed on the held picture) replaces the block's picture;
  // true when the block holds none or the answer is Yes.
  bool ConfirmReplacingPicture(int width, int height, bool blankCanvas);
  void RefreshAfterLoad(const BookBlock* block);
  void RefreshCropFrame(const BookBlock& block, int width, int height);
  void OnCanvasToolChanged(HostTool tool);
  void ShowAiPreviewState(bool shown);
  void SetPrintReadout(const BookBlock* block);
  void OnRailFlyout(int toolId, wxRect button);
  void ApplyTransformFace();
  // The Auto Shape tool's current shape (the library's first when the name
  // is not listed), its tooltip, and its remembered paints for the canvas.
  void RefreshAutoShapeTool();
  void ShowPaintMenu(int id);
  // After a final paint edit: the selection's paints become those of the
  // next object of its kind (an Auto Shape's, of the next of its file).
  void FollowPaintEdits();
  void RememberAutoShapePaints(const pathlib::AutoShape& shape);
  void PushToolStylesToCanvas();
  void ApplyToToolStyles(const StyleEdit& edit, bool fromSelection);
  void StoreTextToolDefaults();
  void CanvasAftermath();
  void FinalAftermath();
  void ShowFontFlyout();
  const platform::RasterImage* PoolImage(uint32_t pictureId);
  const BookBlock* LoadedBlock() const;
  void Message(const std::u16string& text, bool error);
  // A warning with Yes and No, No the default; true for Yes.
  void ConnectAiDrawStrip();
  void EndAiDraw();
  void RefreshAiDrawModel();
  bool AiDrawCheckPreconditions(AiDrawPrepared& out, std::u16string& message);
  // The preconditions checked, a failure said in the strip.
  bool AiDrawPrepare(AiDrawPrepared& out);
  // Ends the request, crop and canvas gesture under way, then prepares.
  bool AiDrawBeginRun(AiDrawPrepared& out);

  CBrindlecastDoc* doc_ = nullptr;
  uint32_t blockId_ = 0;
  uint32_t pictureId_ = 0;
  model::SharedAnnotationScene heldScene_;
  std::vector<PictureEditStep> heldSteps_;
  bool loading_ = false;
  bool cropMode_ = false;
  CropBox rememberedCrop_;
  bool cropRemembered_ = false;
  ::ui::ThemeIndex theme_ = ::ui::kThemeCream;
  ::ui::ThemePalette palette_ = ::ui::GetThemePalette(::ui::kThemeCream);
  double pictureScale_ = 1.0;
  double defaultTextSize_ = 24.0;
  bool einkTool_ = false;
  static constexpr const char16_t* kDefaultAutoShape = u"talking.shape";
  std::u16string autoShapeName_ = kDefaultAutoShape;  // what the Auto Shape tool places
  std::u16string transformTool_ = u"skew";                  // the transform tool's face: "skew" or "distort"
  ToolStyleSet toolStyles_;
  KeyValueMap boundSettings_;  // the settings the tool styles last matched
  std::vector<PropertyControlState> controls_;

  ::ui::ButtonRendererWnd* toolbar_ = nullptr;
  ::ui::ButtonRendererWnd* propertyBar_ = nullptr;
  CImageToolRail* rail_ = nullptr;
  CImageViewerWnd* canvas_ = nullptr;
  CColorPaletteBar* paletteBar_ = nullptr;
  CStatusLineWnd* status_ = nullptr;
  CImagePoolSelectorWnd* pool_ = nullptr;
  std::unique_ptr<SelectionStyler> styler_;
  CAiDrawStrip* aiStrip_ = nullptr;
  std::unique_ptr<AiDrawPaneState, AiDrawPaneStateDeleter> ai_;
  platform::ISettingsStore* aiSettings_ = nullptr;
  platform::ISettingsStore* settings_ = nullptr;  // ImageEditor/AutoShape and TransformTool
};

}  // namespace pictureeditor::ui
