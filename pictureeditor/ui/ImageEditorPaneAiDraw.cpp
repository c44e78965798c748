// The picture editor's side of "Draw with AI": the strip's callbacks, the
// checks and options of a request, the worker that runs one language-model
// call per request, the preview on the canvas, Accept (one undo step of the
// document), Discard, and the outside-chat path (Copy Prompt, Paste Reply,
// Copy Repair Prompt). The round trip's decisions live in AiDrawSession.
#include <wx/timer.h>

#include <chrono>
#include <thread>

#include "document/BrindlecastDoc.h"
#include "document/PictureDrawings.h"
#include "drawing/PannFormat.h"
#include "drawlang/CommandTable.h"
#include "drawlang/Gradients.h"
#include "drawlang/Writer.h"
#include "platform/ImageCodec.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/UiMailbox.h"
#include "pictureeditor/ui/AiDrawStrip.h"
#include "pictureeditor/ui/EditorStrips.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "ui/UniversalInputDlg.h"

namespace pictureeditor::ui {
namespace {

// Ids of the two messages a worker posts; the mailbox handler casts the payload by this id, so
// each id must stay paired with its own payload type.
constexpr int kReplyMessage = 1;
constexpr int kProgressMessage = 2;

struct ReplyPayload : platform::ui::MessagePayload {
  llm::ChatResult result;
};
struct ProgressPayload : platform::ui::MessagePayload {
  uint32_t value = 0;
};

// A steady clock, so the values serve only for differences and a change of the system time cannot
// disturb the throttle or the elapsed seconds.
uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The worker body: one call, progress posted at most every 100 ms once the
// reply arrives, the reply posted back (dropped when the pane is gone).
void RunJob(AiDrawJob job, platform::ui::MailboxSender sender) {
  uint64_t lines = 0, lastPost = 0;
  // Lets the first chunk post at once, whatever its content, so the strip learns that the reply
  // has begun.
  bool posted = false;
  const auto progress = [&](uint32_t value) {
    auto payload = std::make_unique<ProgressPayload>();
    payload->value = value;
    // The generation goes with each message so that the session can tell which request it belongs
    // to; messages of an earlier request may still be queued when a new one starts.
    sender.Post(kProgressMessage, static_cast<int64_t>(job.generation), std::move(payload));
  };
  const auto onChunk = [&](const std::string& text) {
    const uint64_t n = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
    lines += n;
    const uint64_t t = NowMs();
    // After the first post a chunk is reported only if it brings a new line and 100 ms have
    // passed. With chunks at 0, 40 and 120 ms, the second is held back, but its lines are already
    // counted and appear in the third's total, if that one has a line end.
    if (posted && (n == 0 || t - lastPost < 100)) return;
    posted = true;
    lastPost = t;
    // The state flag and the line count share one 32-bit value; the mask keeps the count to the
    // low 28 bits so that it cannot run into the top four.
    progress(kAiDrawReplyArriving | static_cast<uint32_t>(lines & 0xFFFFFFF));
  };
  // The client reports these stages only as log lines, so they are recognised by their exact text;
  // a change of wording there would silently end these two progress steps.
  const auto onLog = [&](const std::string& line) {
    if (line == "HTTP request sent") progress(kAiDrawRequestSent);
    if (line == "HTTP response received") progress(kAiDrawResponseReceived);
  };
  const llm::LlmClient client(job.baseUrl, job.apiKey);
  auto reply = std::make_unique<ReplyPayload>();
  // Blocks this worker thread until the call ends. The callbacks run against locals of this
  // function, and the job, held by value, keeps the cancel object alive throughout.
  reply->result = client.SendChat(job.request, onChunk, onLog, job.cancel.get());
  // Posted whatever the outcome, since the session learns of a failed or cancelled call only
  // through the result.
  sender.Post(kReplyMessage, static_cast<int64_t>(job.generation), std::move(reply));
}

}  // namespace

// Everything the pane keeps for Draw with AI. It is the surface through which the session drives
// the strip and canvas, the owner of the mailbox through which workers report back, and the holder
// of what Accept and Discard need to finish a preview.
struct AiDrawPaneState : AiDrawSurface {
  explicit AiDrawPaneState(CImageEditorPane& owner)
      : pane(owner),
        session(*this, [this](AiDrawJob job) { Send(std::move(job)); }),
        mailbox([this](int id, int64_t generation, std::unique_ptr<platform::ui::MessagePayload> payload) {
          if (id == kReplyMessage) {
            // Payloads are read by static_cast, with the message id alone vouching for the type.
            session.OnReply(static_cast<uint64_t>(generation), static_cast<ReplyPayload&>(*payload).result);
          } else if (id == kProgressMessage) {
            session.OnProgress(static_cast<uint64_t>(generation), static_cast<ProgressPayload&>(*payload).value);
          }
        }),
        timer(&owner, 9101) {}

  // Starts one detached thread per request, so the window never waits for a call to end. The
  // worker owns its job and its sender and touches nothing else of the pane.
  void Send(AiDrawJob job) {
    std::thread(RunJob, std::move(job), mailbox.Sender()).detach();
  }

  void SetMode(AiDrawStripMode mode) override { pane.AiDrawStrip()->SetMode(mode); }
  void SetStatus(const std::u16string& text, bool error) override { pane.AiDrawStrip()->SetStatus(text, error); }
  void ShowRepairButton(bool shown) override { pane.AiDrawStrip()->ShowRepairButton(shown); }
  void SetModelLabel(const std::u16string& label) override { pane.AiDrawStrip()->SetModelLabel(label); }
  // Shows a waiting text with the elapsed time. Only restart sets the clock back; a later stage of
  // the same request changes the text while the time runs on.
  void ShowWait(const std::u16string& text, bool restart) override {
    if (restart) {
      requestStart = NowMs();
      timer.Start(1000);
    }
    waitText = text;
    ShowWaitNow();
  }
  // Elapsed milliseconds since the last restart: with requestStart at 10000 and the clock at
  // 13500, the formatter gets 3500.
  void ShowWaitNow() { pane.AiDrawStrip()->SetStatus(FormatAiDrawWait(waitText, NowMs() - requestStart), false); }
  void StopWaiting() override {
    timer.Stop();
    // An empty text also makes a timer tick that is still queued stop the timer instead of writing
    // a status.
    waitText.clear();
  }
  AiDrawView CurrentView() override { return pane.AiDrawCurrentView(); }
  bool CurrentDrawing(pathlib::Document& drawing) override {
    const AiDrawView view = pane.AiDrawCurrentView();
    // False means that the drawing cannot be worked on. A scene that merely fails to decode counts
    // as an empty drawing and still answers true.
    if (view.scene && view.scene->IsHeldBackRaw()) return false;
    if (!document::DecodeSceneDrawing(view.scene, drawing)) drawing = pathlib::Document();
    return true;
  }
  void ShowPreview() override { pane.AiDrawShowPreview(); }

  CImageEditorPane& pane;
  AiDrawSession session;
  platform::ui::UiMailbox mailbox;
  wxTimer timer;
  std::u16string waitText;
  uint64_t requestStart = 0;
  bool previewShown = false;
  model::SharedAnnotationScene sceneBeforePreview;
  pathlib::Document drawingBeforePreview;
  // A new flat picture for a reply's canvas background; width 0 for none.
  std::vector<uint8_t> previewPng;
  int previewWidth = 0, previewHeight = 0;
};

// Defined here because the header only declares AiDrawPaneState; deleting it needs the complete
// type.
void AiDrawPaneStateDeleter::operator()(AiDrawPaneState* state) const { delete state; }

void CImageEditorPane::ConnectAiDrawStrip() {
  // Until this runs ai_ is null, which is why several of the methods below test it first.
  ai_.reset(new AiDrawPaneState(*this));
  CAiDrawStrip& s = *aiStrip_;
  s.onDraw = [this] { AiDrawStart(); };
  s.onStop = [this] { AiDrawStop(); };
  s.onAccept = [this] { AiDrawAccept(); };
  s.onDiscard = [this] { AiDrawDiscard(); };
  s.onCopyPrompt = [this] { AiDrawCopyPrompt(); };
  s.onPasteReply = [this] { AiDrawPasteReply(); };
  s.onCopyRepairPrompt = [this] { AiDrawCopyRepairPrompt(); };
  s.onDetails = [this] { AiDrawShowDetails(); };
  setClipboardText = [](const std::u16string& text) { return platform::ui::PutClipboardText(text); };
  getClipboardText = [] { return platform::ui::GetClipboardText(); };
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    // Ticks keep the elapsed time moving while a request waits; the first tick with no request or
    // no text ends the timer.
    if (ai_->session.InFlight() != 0 && !ai_->waitText.empty()) {
      ai_->ShowWaitNow();
    } else {
      ai_->timer.Stop();
    }
  }, 9101);
  // Esc anywhere in the picture editor throws a preview away, or stops a
  // request unless it ends a text edit on the canvas.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE) {
      // The preview is tested before the request, and a handled Esc returns without Skip, so the
      // focused control does not receive the key as well.
      if (AiPreviewShown()) {
        AiDrawDiscard();
        return;
      }
      if (ai_->session.InFlight() != 0 && !canvas_->controller.TextEditor()) {
        AiDrawStop();
        return;
      }
    }
    e.Skip();
  });
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    if (e.IsShown()) RefreshAiDrawModel();
    if (!e.IsShown()) {
      // Hiding the pane ends the request and then the preview, so neither remains under way in a
      // pane that nobody can see.
      AiDrawStop();
      AiDrawDiscard();
    }
    e.Skip();
  });
}

// Shows the configured model in the strip, or an empty name when the server settings say not to
// send one. Without a server callback the label stays as it is.
void CImageEditorPane::RefreshAiDrawModel() {
  if (!aiDrawServer) return;
  const AiDrawServer server = aiDrawServer();
  aiStrip_->SetConfiguredModel(server.includeModel ? server.model : std::u16string());
}

void CImageEditorPane::SetAiDrawWindowCommands(std::function<void()> serverSettings,
                                               std::function<void()> openPromptLog) {
  // Stays empty when no settings command was given, so the strip receives an empty function and
  // not a wrapper that would call one.
  std::function<void()> settings;
  if (serverSettings) {
    settings = [this, run = std::move(serverSettings)] {
      run();
      // Relies on the command returning only after the dialog has closed; the settings are asked
      // for again at that moment.
      RefreshAiDrawModel();
    };
  }
  aiStrip_->SetWindowCommands(std::move(settings), std::move(openPromptLog));
}

// Final shutdown of the feature: the ticks stop, the session lets go of its request, and the
// mailbox closes last. A worker that is still running then has its messages dropped.
void CImageEditorPane::EndAiDraw() {
  if (!ai_) return;
  ai_->timer.Stop();
  ai_->session.Abandon();
  ai_->mailbox.Close();
}

bool CImageEditorPane::AiPreviewShown() const { return ai_ && ai_->previewShown; }

// Callers change previewShown before calling this, so that code asking AiPreviewShown during the
// refresh gets the new state.
void CImageEditorPane::ShowAiPreviewState(bool shown) {
  // The canvas shows the drawing read-only, and the palette and the property
  // bar take no edits until the preview is accepted or discarded.
  canvas_->SetPreviewMode(shown);
  paletteBar_->Enable(!shown);
  paletteBar_->Refresh(false);
  RefreshPropertyBars();
}
const AiDrawSession& CImageEditorPane::AiSession() const { return ai_->session; }

// A snapshot of which block, picture and scene the pane holds. The session receives one at the
// start of a run and can ask for a fresh one later through CurrentView.
AiDrawView CImageEditorPane::AiDrawCurrentView() const { return {blockId_, pictureId_, heldScene_}; }

void CImageEditorPane::BindAiDrawSettings(platform::ISettingsStore* settings) {
  aiSettings_ = settings;
  aiStrip_->BindSettings(settings);
  // aiSettings_ is already set here, so the value just read is written straight back. With no
  // stored value the strip starts hidden; with null settings its visibility is left alone.
  if (settings) ShowAiDrawStrip(settings->GetInt(u"ImageEditor", u"AiDrawStrip", 0) != 0);
}

void CImageEditorPane::ShowAiDrawStrip(bool shown) {
  if (aiSettings_) aiSettings_->WriteInt(u"ImageEditor", u"AiDrawStrip", shown ? 1 : 0);
  // A hidden strip offers no Stop, Accept or Discard, so the request and the preview are ended
  // before it goes.
  if (!shown) {
    AiDrawStop();
    AiDrawDiscard();
  }
  if (shown) RefreshAiDrawModel();
  aiStrip_->Show(shown);
  rail_->SetToggled(kPaneAiDraw, shown);
  ApplyLayout();
}

bool CImageEditorPane::AiDrawPrepare(AiDrawPrepared& out) {
  std::u16string message;
  if (AiDrawCheckPreconditions(out, message)) return true;
  aiStrip_->SetStatus(message, true);
  return false;
}

// The order matters: the drawing is read only in AiDrawPrepare, after the request, the crop mode
// and the gesture are over. Passing false to EndCropMode leaves the crop in place.
bool CImageEditorPane::AiDrawBeginRun(AiDrawPrepared& out) {
  AiDrawStop();
  if (cropMode_) EndCropMode(false);
  canvas_->EndInteraction();
  return AiDrawPrepare(out);
}

// Checks whether a run is possible and fills out with the drawing, its text for the model and the
// run's options. On false, message says why, and out may be partly filled and must not be used.
bool CImageEditorPane::AiDrawCheckPreconditions(AiDrawPrepared& out, std::u16string& message) {
  if (!doc_) {
    message = u"No document is open.";
    return false;
  }
  const BookBlock* block = LoadedBlock();
  // With no loaded block the lookup yields the end iterator, so a missing block, a missing picture
  // and a picture without bytes all end in the same "No canvas" message.
  const auto entry = block ? doc_->pictures.find(pictureId_) : doc_->pictures.end();
  const bool canvas = entry != doc_->pictures.end() && !entry->second.bytes.empty();
  out = AiDrawPrepared();
  out.options.autoRepair = aiStrip_->GetAutoRepair();
  // Text is measured in the face and shape new text objects get.
  const textlib::TextStyle style = canvas_->controller.characterStyle;
  out.options.measureText = [style](const std::string& text, double size, bool bold) {
    return AiDrawMeasureText(style, text, size, bold);
  };
  if (!canvas) {
    message = u"No canvas. Create a canvas with New (or import a picture) first.";
    return false;
  }
  if (heldScene_ && heldScene_->IsHeldBackRaw()) {
    message = u"This drawing was made by a newer version of Quillfern.";
    return false;
  }
  out.options.canvasWidth = entry->second.width;
  out.options.canvasHeight = entry->second.height;
  drawlang::WriteOptions write;
  write.canvasWidth = entry->second.width;
  write.canvasHeight = entry->second.height;
  // A picture the canvas holds reduced is not looked at: a new background
  // would be a new flat picture as large, more than the canvas can paint.
  if (const platform::RasterImage* image = PoolImage(pictureId_);
      image && !image->pixels.empty() && image->width == entry->second.width) {
    bool flat = true;
    const uint8_t* p = image->pixels.data();
    // Compares each later pixel, all four bytes, with the first and stops at the first difference.
    // A picture of a single pixel counts as flat.
    for (size_t i = 4; i + 3 < image->pixels.size() && flat; i += 4)
      flat = p[i] == p[0] && p[i + 1] == p[1] && p[i + 2] == p[2] && p[i + 3] == p[3];
    if (flat) {
      // The picture's colour, opaque: a white picture needs no "bg=" in the
      // canvas line, and no colour is described as see-through.
      const uint32_t colour = 0xFF000000u | uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
      write.background = out.options.background = colour;
      write.hasBackground = out.options.backgroundKnown = true;
    }
  }
  // The canvas's live drawing, with its current selection, is the base of the run, not the scene
  // last held from the document.
  const pathlib::Document& current = canvas_->controller.drawing;
  switch (aiStrip_->GetScope()) {
    case AiDrawScopeMode::AddDrawing:
      // Written while working is still empty, so the text carries the canvas but none of the
      // existing objects. The real drawing is put in afterwards for the run, with its objects
      // protected; swapping these two lines would send the whole drawing.
      out.drawingText = drawlang::WriteDocument(out.working, write);
      out.working = current;
      out.options.protectExisting = true;
      break;
    case AiDrawScopeMode::EditSelection: {
      const std::vector<uint32_t> ids = current.SelectedIds();
      // This scope needs a selection; going on without one would send a text with nothing in it to
      // change.
      if (ids.empty()) {
        message = u"Select the objects to change first, or choose Edit canvas.";
        return false;
      }
      out.working = current;
      write.selectedIds = ids;
      write.selectionOnly = true;
      out.drawingText = drawlang::WriteDocument(out.working, write);
      out.options.selectedIds = ids;
      // Scanned from the very text that is sent, so the run knows the gradients the reply may
      // refer to.
      out.options.gradients = drawlang::ScanGradients(out.drawingText);
      out.variant = 1;
      break;
    }
    case AiDrawScopeMode::EditCanvas:
      out.working = current;
      // The selection is passed along, but without selectionOnly, so the whole drawing is written;
      // options.selectedIds stays empty in this scope.
      write.selectedIds = current.SelectedIds();
      out.drawingText = drawlang::WriteDocument(out.working, write);
      out.options.gradients = drawlang::ScanGradients(out.drawingText);
      break;
  }
  return true;
}

void CImageEditorPane::AiDrawStart() {
  if (!ai_ || ai_->previewShown) return;
  const std::u16string prompt = aiStrip_->GetPromptText();
  // Tested before AiDrawBeginRun, so pressing Draw with a blank prompt does not stop a request or
  // end crop mode.
  if (!HasVisibleText(prompt)) {
    aiStrip_->SetStatus(u"Describe what to draw or change first.", true);
    return;
  }
  AiDrawPrepared prepared;
  if (!AiDrawBeginRun(prepared)) return;
  // Asked for at each Draw, so a change in the server settings applies from the next request.
  const AiDrawServer server = aiDrawServer ? aiDrawServer() : AiDrawServer{};
  ai_->session.Start(std::move(prepared), platform::Utf16ToUtf8(prompt), aiStrip_->GetScope(), AiDrawCurrentView(),
                     server);
}

void CImageEditorPane::AiDrawStop() {
  if (ai_) ai_->session.Stop();
}

// Puts the result of the finished rounds on the canvas without touching the document. The session
// calls it through ShowPreview; from then on only Accept or Discard should end the preview, as
// they undo the state set here.
void CImageEditorPane::AiDrawShowPreview() {
  const auto& rounds = ai_->session.Rounds();
  if (!rounds || !doc_) return;
  ai_->previewPng.clear();
  ai_->previewWidth = ai_->previewHeight = 0;
  const drawlang::RunReport* given = nullptr;
  // The repair round's background wins if it gave one; otherwise the first round's still counts,
  // even when a repair took place. A report counts only with both flags set.
  if (rounds->repaired && rounds->repairReport.canvasGiven && rounds->repairReport.backgroundGiven) {
    given = &rounds->repairReport;
  } else if (rounds->firstReport.canvasGiven && rounds->firstReport.backgroundGiven) {
    given = &rounds->firstReport;
  }
  const drawlang::AiDrawRunOptions& options = ai_->session.Options();
  if (given && !options.backgroundKnown) {
    // Only a picture known to be flat may be recoloured, since a new flat picture would wipe out
    // its content. previewWidth stays 0, so the drawing alone is previewed.
    ai_->session.AppendNote(u"; background not changed: the picture is not one flat colour");
  } else if (given) {
    // A picture of one flat colour takes the new background as a new flat
    // picture of the same size.
    const int width = options.canvasWidth, height = options.canvasHeight;
    // Four bytes per pixel, so 800 x 600 takes 1,920,000 bytes; the factors are widened before
    // multiplying so that the product is not computed in int.
    platform::RasterImage picture{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
      picture.pixels[i] = given->background & 0xFF;
      picture.pixels[i + 1] = (given->background >> 8) & 0xFF;
      picture.pixels[i + 2] = (given->background >> 16) & 0xFF;
      picture.pixels[i + 3] = 0xFF;
    }
    ai_->previewPng = platform::EncodePng(picture).bytes;
    // Encoding comes before any change to the canvas, so this failure leaves the old picture in
    // place and no preview to discard.
    if (ai_->previewPng.empty()) {
      aiStrip_->SetMode(AiDrawStripMode::Idle);
      aiStrip_->SetStatus(u"Could not create the picture.", true);
      return;
    }
    // A width above 0 is the mark by which Accept and Discard know that the picture changed along
    // with the drawing.
    ai_->previewWidth = width;
    ai_->previewHeight = height;
    canvas_->SetCropFrame(false, {0, 0, width, height});
    canvas_->SetPicture(picture);
  }
  ai_->sceneBeforePreview = heldScene_;
  // Must be copied before SetScene replaces the canvas's drawing; Discard puts this copy back when
  // the picture was not changed.
  ai_->drawingBeforePreview = canvas_->controller.drawing;
  ai_->previewShown = true;
  canvas_->SetScene(rounds->drawing);
  ShowAiPreviewState(true);
  aiStrip_->SetMode(AiDrawStripMode::Preview);
  aiStrip_->SetStatus(platform::Utf8ToUtf16(drawlang::FormatRunSummary(*rounds)) + ai_->session.Note(), false);
  // The button is offered only when automatic repair is off and the rounds left something to
  // repair.
  if (!ai_->session.Options().autoRepair && !rounds->repairPrompt.empty()) aiStrip_->ShowRepairButton(true);
}

// Stores the previewed drawing in the document, together with the new picture if there is one.
// Grouping waits until here, so the preview shows added objects ungrouped and the strip's choice
// at this moment decides.
void CImageEditorPane::AiDrawAccept() {
  if (!ai_ || !ai_->previewShown || !ai_->session.Rounds() || !doc_) return;
  drawlang::AiDrawRounds& rounds = *ai_->session.Rounds();
  if (ai_->session.Scope() == AiDrawScopeMode::AddDrawing && aiStrip_->GetGroupAdded())
    drawlang::GroupAddedObjects(rounds.drawing, ai_->session.Working());
  const std::optional<model::SharedAnnotationScene> scene = document::MakeSceneFromDrawing(rounds.drawing);
  // The scene is built before the preview is ended, so on failure the preview stays up and can
  // still be discarded.
  if (!scene) {
    aiStrip_->SetStatus(u"The result could not be saved.", true);
    return;
  }
  const std::u16string summary = platform::Utf8ToUtf16(drawlang::FormatRunSummary(rounds));
  ai_->previewShown = false;
  ai_->sceneBeforePreview.reset();
  ShowAiPreviewState(false);
  aiStrip_->SetMode(AiDrawStripMode::Idle);
  const uint32_t block = blockId_;
  // The picture and its size move into locals and the preview fields are cleared before the
  // document is called, so nothing reached from there finds a preview half accepted.
  std::vector<uint8_t> picture = std::move(ai_->previewPng);
  const int width = ai_->previewWidth, height = ai_->previewHeight;
  ai_->previewPng.clear();
  ai_->previewWidth = ai_->previewHeight = 0;
  bool stored = false;
  if (width > 0) {
    // Picture and drawing go in through one call and so form one undo step; the reload then shows
    // what the document holds.
    stored = doc_->ReplacePicture(block, std::move(picture), width, height, *scene);
    if (stored) {
      LoadPicture(block);
      aiStrip_->SetStatus(summary + u"; accepted.", false);
      return;
    }
  } else {
    // loading_ is raised for this call alone; the held scene and the canvas are brought up to date
    // by hand below.
    loading_ = true;
    stored = doc_->SetPictureAnnotations(block, *scene);
    loading_ = false;
  }
  if (stored) {
    if (const BookBlock* loaded = LoadedBlock()) heldScene_ = loaded->picture.annotations;
    canvas_->SetScene(rounds.drawing);
    aiStrip_->SetStatus(summary + u"; accepted.", false);
  } else {
    // Reached when either way of storing failed. LoadPicture does little when nothing seems
    // changed, so the held ids are dropped to force a full reload, which takes the unsaved drawing
    // off the canvas.
    pictureId_ = 0;
    heldScene_.reset();
    LoadPicture(block);
    aiStrip_->SetStatus(u"The result could not be saved.", true);
  }
}

void CImageEditorPane::AiDrawDiscard() {
  // Does nothing without a preview, so callers such as the hide handler may call it freely and no
  // stray "Discarded." appears.
  if (!ai_ || !ai_->previewShown) return;
  ai_->previewShown = false;
  ShowAiPreviewState(false);
  if (ai_->previewWidth > 0) {
    ai_->previewPng.clear();
    ai_->previewWidth = ai_->previewHeight = 0;
    ai_->drawingBeforePreview = pathlib::Document();
    ai_->sceneBeforePreview.reset();
    // The canvas shows the preview's flat picture, so the block is loaded again from the document;
    // clearing the held picture and scene keeps LoadPicture from taking it as unchanged.
    pictureId_ = 0;
    heldScene_.reset();
    LoadPicture(blockId_);
  } else {
    canvas_->SetScene(std::move(ai_->drawingBeforePreview));
    // A moved-from drawing has no certain content, so it is set to an empty one.
    ai_->drawingBeforePreview = pathlib::Document();
    ai_->sceneBeforePreview.reset();
  }
  aiStrip_->SetMode(AiDrawStripMode::Idle);
  aiStrip_->SetStatus(u"Discarded.", false);
}

void CImageEditorPane::AiDrawCopyPrompt() {
  // Only the gesture is ended: copying runs nothing, so a request under way and crop mode are left
  // alone.
  canvas_->EndInteraction();
  AiDrawPrepared prepared;
  if (!AiDrawPrepare(prepared)) return;
  const pathlib::Bytes bytes = pathlib::EncodePann(prepared.working);
  // In all three scopes working is the current drawing, so the id stands for the drawing as it is
  // now, even where the prompt text leaves its objects out.
  const std::string sceneId = drawlang::SceneId(bytes);
  ai_->session.SetCopiedSceneId(sceneId);
  const std::u16string prompt = aiStrip_->GetPromptText();
  // A blank prompt is no error here, unlike in AiDrawStart; the text is built with an empty
  // request.
  const std::string request = HasVisibleText(prompt) ? platform::Utf16ToUtf8(prompt) : std::string();
  const std::u16string text = ToClipboardLineEnds(platform::Utf8ToUtf16(
      drawlang::BuildClipboardPrompt(prepared.drawingText, sceneId, request, prepared.variant)));
  if (setClipboardText && setClipboardText(text)) {
    aiStrip_->SetStatus(u"Prompt copied. Paste it into a chat, then copy the reply and press Paste Reply.", false);
  } else {
    aiStrip_->SetStatus(u"The clipboard is busy; try again.", true);
  }
}

// Runs a reply copied from an outside chat as if the server had sent it. The clipboard is checked
// before AiDrawBeginRun, so an empty one does not stop a request.
void CImageEditorPane::AiDrawPasteReply() {
  if (ai_->previewShown) {
    aiStrip_->SetStatus(u"Accept or discard the preview first.", true);
    return;
  }
  const std::optional<std::u16string> text = getClipboardText ? getClipboardText() : std::nullopt;
  if (!text || !HasVisibleText(*text)) {
    aiStrip_->SetStatus(u"The clipboard has no text.", true);
    return;
  }
  std::u16string reply = *text;
  // Text after a null character is dropped: "abc", a null and "def" leave "abc".
  if (const size_t nul = reply.find(u'\0'); nul != std::u16string::npos) reply.resize(nul);
  AiDrawPrepared prepared;
  if (!AiDrawBeginRun(prepared)) return;
  // Computed just as in AiDrawCopyPrompt, so an unchanged drawing gives the id remembered there
  // and the session can compare the two.
  const std::string sceneNow = drawlang::SceneId(pathlib::EncodePann(prepared.working));
  ai_->session.RunPasted(std::move(prepared), platform::Utf16ToUtf8(reply), aiStrip_->GetScope(),
                         AiDrawCurrentView(), sceneNow);
}

void CImageEditorPane::AiDrawCopyRepairPrompt() {
  const auto& rounds = ai_->session.Rounds();
  if (!rounds || rounds->repairPrompt.empty()) {
    aiStrip_->SetStatus(u"There is nothing to repair.", false);
    return;
  }
  const std::u16string text = ToClipboardLineEnds(platform::Utf8ToUtf16(rounds->repairPrompt));
  // A missing clipboard function and a failed copy get the same message.
  const bool copied = setClipboardText && setClipboardText(text);
  aiStrip_->SetStatus(copied ? u"Repair prompt copied." : u"The clipboard is busy; try again.", !copied);
}

void CImageEditorPane::AiDrawShowDetails() {
  const auto& rounds = ai_->session.Rounds();
  if (!rounds) {
    aiStrip_->SetStatus(u"Nothing has been drawn yet.", false);
    return;
  }
  std::string log = drawlang::FormatRoundLog(*rounds);
  const std::u16string& note = ai_->session.Note();
  if (const size_t at = note.find(u"; "); at != std::u16string::npos)
    log += "note: " + platform::Utf16ToUtf8(note.substr(at)) + "\n";
  std::vector<::ui::UXInputField> fields(2);
  fields[0].kind = ::ui::kFieldInfo;
  fields[0].id = u"summary";
  fields[0].label = u"Result";
  fields[0].value = platform::Utf8ToUtf16(drawlang::FormatRunSummary(*rounds));
  fields[1].kind = ::ui::kFieldMultiLine;
  fields[1].id = u"lines";
  fields[1].label = u"Every line";
  fields[1].value = ToClipboardLineEnds(platform::Utf8ToUtf16(log));
  fields[1].rows = 14;
  auto* dialog = new ::ui::CUniversalUXInputDlg(u"Draw with AI: details", std::move(fields), this);
  if (!dialog->CreateForm()) {
    dialog->Destroy();
    return;
  }
  // Runs after the controls exist and before the modal loop takes over, the one point where a
  // caller can reach the form.
  if (onDetailsForm) onDetailsForm(*dialog);
  dialog->DoModal();
  dialog->Destroy();
}

}  // namespace pictureeditor::ui
