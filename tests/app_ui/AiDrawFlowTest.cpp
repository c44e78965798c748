// Draw with AI in the main window against the loopback server: "draw a red
// house" streams a drawing-language reply that becomes a preview; Accept is
// one undo step of the document and Undo takes it back; Stop ends a request
// that never answers; Copy Prompt and Paste Reply with a hand-written reply,
// and Discard leaves the picture as it was; the strip's CFG button and
// "Open Prompt Log" reach the main window's dialog and log; text is measured
// in the text tool's face. Pictures of the strip, the preview and the
// accepted drawing.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>

#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "assistant/ui/RightPane.h"
#include "document/PictureDrawings.h"
#include "drawing/Objects.h"
#include "drawing/TextMetrics.h"
#include "drawing/DrawingTextServices.h"
#include "llm/ui/LlmSettingsDlg.h"
#include "llm/ui/PromptLogWnd.h"
#include "pictureeditor/ui/AiDrawStrip.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"
#include "platform/ui/ModalDialog.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/Color.h"
#include "ui/StatusPanelWnd.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/UniversalInputDlg.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/PopupMenus.h"
#include "tests/support/WxTestSupport.h"
#include "tests/support/DialogGuards.h"

using namespace std::chrono_literals;
using pictureeditor::AiDrawStripMode;
using pictureeditor::ui::CAiDrawStrip;
using pictureeditor::ui::CImageEditorPane;
using testing_http::ScriptedReply;

namespace {

// The sentence before the fence is there to be skipped. The fence holds three objects, house, roof
// and door, which is where the count of 3 in the tests comes from.
constexpr const char* kHouse =
    "Here is your house:\n"
    "```draw\n"
    "rect house x=80 y=90 w=140 h=90 fill=#d32f2f stroke=#5d4037 width=3\n"
    "polyline roof points=\"70,90 150,30 230,90\" closed=yes fill=#8d6e63 stroke=#5d4037 width=3\n"
    "rect door x=135 y=130 w=30 h=50 fill=#6d4c41 stroke=none\n"
    "```\n";

// Escapes quotes, backslashes and newlines for use inside a JSON string. Other control characters
// pass through unchanged, so a text given to this must not hold a tab or a carriage return.
std::string JsonEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    // The backslash goes in front and the character itself is appended at the end of the loop. A
    // newline is replaced as a whole, which is why its branch skips that append.
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// The reply streamed in two pieces, split inside a line.
ScriptedReply HouseStream(const std::string& text = kHouse) {
  // The cut is made by bytes, so the text should be plain ASCII: a longer character at the middle
  // would be torn between two JSON strings. With an odd size the second piece is one byte longer.
  const size_t half = text.size() / 2;
  std::vector<std::string> pieces;
  for (const std::string& part : {text.substr(0, half), text.substr(half)})
    pieces.push_back("data: {\"choices\":[{\"delta\":{\"content\":\"" + JsonEscaped(part) + "\"}}]}\n\n");
  // Server-sent events end with a blank line, hence the two newlines after each piece. The [DONE]
  // event closes the stream.
  pieces.push_back("data: [DONE]\n\n");
  return ScriptedReply::Stream(200, pieces);
}

// Makes a PNG of one opaque colour from four bytes per pixel, red, green, blue, alpha. The bytes
// E3 F2 FD are the #e3f2fd that the Copy Prompt test looks for. Being flat matters too: the
// background tests depend on the picture having a single colour.
std::vector<uint8_t> FlatPicture(int w, int h) {
  platform::RasterImage image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = 0xE3;
    image.pixels[i + 1] = 0xF2;
    image.pixels[i + 2] = 0xFD;
    image.pixels[i + 3] = 255;
  }
  return platform::EncodePng(image).bytes;
}

// Gives each test a book with a text block at index 0 and a flat 300 by 200 picture at index 1,
// selected, with the AI strip open and its requests going to the loopback server. A test queues
// replies on the server or replaces the pane's clipboard functions, presses the strip's buttons,
// and compares the canvas with what the document has stored.
class AiDrawFlow : public testing::Test {
 protected:
  // Inside the test display (1280×1024, or 1366×768), so the pictures show
  // the whole strip and its menu has room under its button.
  AiDrawFlow() : w({u"The lighthouse stood alone."}, 0, wxSize(1260, 700)) {
    textlib::CreateDrawingTextServices();
    CBrindlecastDoc& doc = w.Doc();
    // The block is placed in the book before ShowBook, so the window shows it from the start. Its
    // id is kept because an id still finds the block when positions change.
    doc.book.blocks.insert(doc.book.blocks.begin() + 1, doc.NewPictureBlock(FlatPicture(300, 200), 300, 200));
    pictureId = w.Block(1).id;
    w.ShowBook();
    // The provider reads the fixture's members when it is called, so a test can change the model
    // or includeModel and the next call sees it.
    w.frame->View()->RightPane()->serverProvider = [this] {
      return assistant::RewriteServer{server.BaseUrl(), u"sk-test-secret", model, includeModel};
    };
    // Selecting the picture's block brings up the picture editor. The events this causes are run
    // before a tool is chosen in it.
    w.Doc().SelectBlock(pictureId);
    Settle();
    // This tool works as a switch: choosing it once shows the strip and choosing it again hides
    // it, so it is called a single time here.
    Pane().SelectTool(pictureeditor::ui::kPaneAiDraw);
    Settle();
  }
  // A test may end with a request still stalled. It is stopped here, while the window and the
  // server still exist, since members are destroyed after this body has run.
  ~AiDrawFlow() override {
    Pane().AiDrawStop();
    Settle();
  }
  // Runs pending events for three rounds, because a handler may queue further events. It does not
  // wait for anything, so a result that depends on the server or on a timer needs PumpUntil
  // instead.
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxYield();
    }
  }
  CImageEditorPane& Pane() { return *w.frame->View()->PictureEditor(); }
  CAiDrawStrip& Strip() { return *Pane().AiDrawStrip(); }
  // The block is looked up again on each call, so no reference is kept across edits that may move
  // the book's blocks.
  const BookBlock& PictureBlock() { return *w.Doc().book.FindBlock(pictureId); }
  // Counts the direct children of the drawing's root, so a group would count as one object. It
  // reads the canvas, which during a preview differs from what the document holds.
  size_t CanvasObjects() {
    const pathlib::Document& d = Pane().Canvas()->controller.drawing;
    return d.GetNode(d.rootId).children.size();
  }
  // Saves the window's look as an artifact. It compares nothing.
  void Picture(const char* name) {
    testsupport::WriteWindowPicture(*w.frame, std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / name);
  }

  // Declared before the window, so the window is destroyed first and the server outlives it.
  testing_http::LoopbackServer server;
  testsupport::CommandWindow w;
  uint32_t pictureId = 0;
  std::u16string model = u"painter-1";
  bool includeModel = true;
};

// Follows one request through the strip's modes, Busy, then Preview, then Idle, and checks at each
// stage whether the drawing is on the canvas alone or in the document as well.
TEST_F(AiDrawFlow, DrawARedHousePreviewAcceptAndUndo) {
  ASSERT_TRUE(Strip().IsShown());
  EXPECT_EQ(Strip().Status(), u"Enter draws. Shift+Enter for a new line.");
  EXPECT_EQ(Strip().ModelLabel(), u"painter-1");
  Strip().SetPromptText(u"draw a red house");
  Picture("ai-draw-strip.png");

  // The reply is queued before the button is pressed, so it is ready when the request arrives.
  server.Enqueue(HouseStream());
  const size_t steps = w.Doc().UndoSteps().size();
  Strip().OnButton(pictureeditor::ui::kAiDrawDraw);
  // Busy is set inside OnButton, so it can be checked without running the event loop. The reply
  // itself needs the loop, hence the wait below.
  EXPECT_EQ(Strip().Mode(), AiDrawStripMode::Busy);
  EXPECT_TRUE(Strip().StatusLine()->IsBusy());
  ASSERT_TRUE(testsupport::PumpUntil([this] { return Pane().AiPreviewShown(); }, testsupport::kEventWait))
      << "the drawing's preview never showed";
  EXPECT_EQ(Strip().Mode(), AiDrawStripMode::Preview);
  EXPECT_FALSE(Strip().StatusLine()->IsBusy());
  EXPECT_EQ(CanvasObjects(), 3u);
  EXPECT_FALSE(Strip().StatusIsError());
  // Neither the server's key nor its address may show up in the status text.
  EXPECT_EQ(Strip().Status().find(u"sk-test-secret"), std::u16string::npos);
  EXPECT_EQ(Strip().Status().find(u"127.0.0.1"), std::u16string::npos);
  // The preview is not in the document yet.
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps);
  // The three objects are on the canvas by now, but the stored annotations must still be empty
  // until Accept.
  EXPECT_TRUE(document::IsEmptyScene(PictureBlock().picture.annotations));

  const std::vector<testing_http::RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The key travels in the request's header, while the body carries the model and the prompt,
  // which is prefixed with "Draw: ".
  EXPECT_EQ(requests[0].Header("Authorization"), "Bearer sk-test-secret");
  EXPECT_NE(requests[0].body.find("Draw: draw a red house"), std::string::npos);
  EXPECT_NE(requests[0].body.find("\"painter-1\""), std::string::npos);
  Picture("ai-draw-preview.png");

  Strip().OnButton(pictureeditor::ui::kAiDrawAccept);
  Settle();
  EXPECT_EQ(Strip().Mode(), AiDrawStripMode::Idle);
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 1);
  pathlib::Document stored;
  // Decodes what the document stored rather than asking the canvas, which already showed these
  // objects during the preview.
  ASSERT_TRUE(document::DecodeSceneDrawing(PictureBlock().picture.annotations, stored));
  EXPECT_EQ(stored.GetNode(stored.rootId).children.size(), 3u);
  EXPECT_NE(Strip().Status().find(u"; accepted."), std::u16string::npos);
  EXPECT_EQ(CanvasObjects(), 3u);
  Picture("ai-draw-accepted.png");

  w.Run(appui::kCmdEditUndo);
  Settle();
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps);
  EXPECT_TRUE(document::IsEmptyScene(PictureBlock().picture.annotations));
  // The canvas has to follow the document back, from three objects to none.
  EXPECT_EQ(CanvasObjects(), 0u);
}

TEST_F(AiDrawFlow, TheStripAndItsChoicesAreRemembered) {
  platform::SettingsStore& settings = *w.home.settings;
  // The fallback given to GetInt differs from the expected value here and in the later checks, so
  // a setting that was never written fails the test instead of passing by its default.
  EXPECT_EQ(settings.GetInt(u"ImageEditor", u"AiDrawStrip", 0), 1);
  EXPECT_EQ(Strip().GetScope(), pictureeditor::AiDrawScopeMode::EditCanvas);
  Strip().OnButton(pictureeditor::ui::kAiDrawAddDrawing);
  EXPECT_EQ(settings.GetInt(u"ImageEditor", u"AiDrawScope", 1), 0);
  const ::ui::StripButtonSpec* group = &Strip().TopLeft()->renderer.Find(pictureeditor::ui::kAiDrawGroup)->spec;
  // The group choice is offered for added drawings. It is hidden again further down, once the
  // scope is back at Edit canvas.
  EXPECT_TRUE(group->visible);
  // "Group objects" is a toggle: its box is filled like the normal buttons,
  // its label in the caret's colour, framed as a normal button.
  EXPECT_EQ(group->fill, ::ui::MakeColor(0x5C, 0x56, 0xC7));
  EXPECT_EQ(group->text, w.frame->View()->Palette().Caret);
  EXPECT_EQ(group->border, ::ui::MakeColor(0x4F, 0x49, 0xB2));
  Strip().OnButton(pictureeditor::ui::kAiDrawGroup);
  EXPECT_EQ(settings.GetInt(u"ImageEditor", u"AiDrawGroupAdded", 0), 1);
  // A stored scope out of range reads as Edit canvas.
  settings.WriteInt(u"ImageEditor", u"AiDrawScope", 3);
  // The value was written to the store behind the strip's back, so the strip has to be bound again
  // to read it.
  Strip().BindSettings(&settings);
  EXPECT_EQ(Strip().GetScope(), pictureeditor::AiDrawScopeMode::EditCanvas);
  EXPECT_FALSE(Strip().TopLeft()->renderer.Find(pictureeditor::ui::kAiDrawGroup)->spec.visible);
  // The fixture has already chosen this tool once, so this second time closes the strip and the
  // closed state is stored as 0.
  Pane().SelectTool(pictureeditor::ui::kPaneAiDraw);
  EXPECT_FALSE(Strip().IsShown());
  EXPECT_EQ(settings.GetInt(u"ImageEditor", u"AiDrawStrip", 1), 0);
}

TEST_F(AiDrawFlow, EnterDrawsAndEscapeStops) {
  ScriptedReply stalled;
  stalled.Stall();
  server.Enqueue(stalled);
  // Sends a key-down straight to the editor's event handler, so the test needs no keyboard focus
  // and the effect can be checked on return.
  const auto key = [this](int code) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.SetEventObject(Strip().PromptEditor()->editor);
    Strip().PromptEditor()->editor->GetEventHandler()->ProcessEvent(e);
  };
  // Enter in an empty prompt asks for a description.
  key(WXK_RETURN);
  // The refusal must come before any request is made, which leaves the stalled reply in the queue
  // for the real prompt.
  EXPECT_EQ(Strip().Status(), u"Describe what to draw or change first.");
  EXPECT_TRUE(Strip().StatusIsError());
  Strip().SetPromptText(u"a lighthouse");
  key(WXK_RETURN);
  EXPECT_EQ(Strip().Mode(), AiDrawStripMode::Busy);
  EXPECT_EQ(Strip().GetPromptText(), u"a lighthouse");  // Enter inserted no line
  EXPECT_EQ(Strip().Status(), u"Connecting to " + server.BaseUrl().substr(7, server.BaseUrl().find(u'/', 7) - 7) + u"...");
  key(WXK_ESCAPE);
  EXPECT_EQ(Strip().Mode(), AiDrawStripMode::Idle);
  EXPECT_EQ(Strip().Status(), u"Stopped.");
}

// The first reply has one good line and one the drawing language does not know. The bad line must
// cause a second request without another press of the button.
TEST_F(AiDrawFlow, AFailedLineGoesBackForOneRepairRound) {
  server.Enqueue(HouseStream("```draw\nrect house x=80 y=90 w=140 h=90 fill=#d32f2f\nchimney x=1\n```\n"));
  server.Enqueue(HouseStream("```draw\nrect chimney x=180 y=50 w=20 h=40 fill=#000000\n```\n"));
  Strip().SetPromptText(u"a house with a chimney");
  Strip().OnButton(pictureeditor::ui::kAiDrawDraw);
  ASSERT_TRUE(testsupport::PumpUntil([this] { return Pane().AiPreviewShown(); }, testsupport::kEventWait))
      << "the drawing's preview never showed";
  const std::vector<testing_http::RecordedRequest> requests = server.Requests();
  // Checked with ASSERT because the lines below index the second request.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].body.find("The application ran your drawing. These lines failed and were skipped:"),
            std::string::npos);
  // The repair request carries an assistant message besides the list of failed lines.
  EXPECT_NE(requests[1].body.find("\"assistant\""), std::string::npos);
  // The house from the first reply stays and the chimney from the second is added, so the repair
  // extends the drawing rather than replacing it.
  EXPECT_EQ(CanvasObjects(), 2u);
  EXPECT_TRUE(Pane().AiSession().Rounds()->repaired);
}

TEST_F(AiDrawFlow, LeavingThePictureDiscardsThePreview) {
  // Replacing the clipboard function keeps the test off the system's clipboard. A pasted reply is
  // run inside OnButton, so the preview is checked without waiting.
  Pane().getClipboardText = []() -> std::optional<std::u16string> {
    return u"```draw\nrect box x=10 y=10 w=50 h=50 fill=#00ff00\n```\n";
  };
  Strip().OnButton(pictureeditor::ui::kAiDrawPasteReply);
  ASSERT_TRUE(Pane().AiPreviewShown());
  w.Doc().SelectBlock(w.Block(0).id);
  Settle();
  EXPECT_FALSE(Pane().IsShown());
  EXPECT_FALSE(Pane().AiPreviewShown());
  EXPECT_TRUE(document::IsEmptyScene(PictureBlock().picture.annotations));
  w.Doc().SelectBlock(pictureId);
  Settle();
  // Coming back shows what the document holds. The preview was dropped on leaving and is not
  // brought back.
  EXPECT_EQ(CanvasObjects(), 0u);
}

TEST_F(AiDrawFlow, ANewBackgroundOnAFlatPictureBecomesANewPicture) {
  std::u16string reply = u"```draw\ncanvas 300 200 bg=#ffeb3b\nrect box x=10 y=10 w=50 h=50 fill=#00ff00\n```\n";
  // The lambda holds a reference, so assigning to `reply` later changes what the next paste reads.
  Pane().getClipboardText = [&reply]() -> std::optional<std::u16string> { return reply; };
  const uint32_t before = PictureBlock().picture.pictureId;
  const size_t steps = w.Doc().UndoSteps().size();
  // Discard reloads the picture from the document.
  Strip().OnButton(pictureeditor::ui::kAiDrawPasteReply);
  ASSERT_TRUE(Pane().AiPreviewShown());
  Strip().OnButton(pictureeditor::ui::kAiDrawDiscard);
  // The preview with the new background must not have touched the document's picture, so the id is
  // the same as before.
  EXPECT_EQ(PictureBlock().picture.pictureId, before);
  EXPECT_EQ(CanvasObjects(), 0u);
  // Accept stores the new flat picture and the drawing as one step.
  Strip().OnButton(pictureeditor::ui::kAiDrawPasteReply);
  ASSERT_TRUE(Pane().AiPreviewShown());
  Strip().OnButton(pictureeditor::ui::kAiDrawAccept);
  Settle();
  // The new picture and the drawing on it count as one step together, so a single Undo can take
  // back both.
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps + 1);
  const uint32_t after = PictureBlock().picture.pictureId;
  // The old picture is not overwritten: the block points at a new entry, and its id is used for
  // the lookup below.
  ASSERT_NE(after, before);
  const auto decoded = platform::DecodeImage(w.Doc().pictures.at(after).bytes);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.image.width, 300);
  // The first pixel's FF, EB and 3B are the reply's bg=#ffeb3b.
  EXPECT_EQ(decoded.image.pixels[0], 0xFF);
  EXPECT_EQ(decoded.image.pixels[1], 0xEB);
  EXPECT_EQ(decoded.image.pixels[2], 0x3B);
  EXPECT_EQ(CanvasObjects(), 1u);
  // On a picture that is not one flat colour the background stays out.
  reply = u"```draw\ncanvas 300 200 bg=#000000\nrect box2 x=100 y=10 w=50 h=50\n```\n";
  // The bytes start as opaque white and one of them is cleared, which changes the first pixel
  // alone. One differing pixel is enough for the picture to stop being flat.
  w.Doc().SetBlockPicture(pictureId, [] {
    platform::RasterImage image{300, 200, std::vector<uint8_t>(300 * 200 * 4, 255)};
    image.pixels[0] = 0;
    return platform::EncodePng(image).bytes;
  }(), 300, 200);
  // The picture was replaced through the document, so the pane is told to load it before the next
  // reply is pasted.
  Pane().LoadPicture(pictureId);
  Strip().OnButton(pictureeditor::ui::kAiDrawPasteReply);
  ASSERT_TRUE(Pane().AiPreviewShown());
  // The box is still previewed. Just the background is left out, and the status says why.
  EXPECT_NE(Strip().Status().find(u"; background not changed: the picture is not one flat colour"),
            std::u16string::npos);
}

TEST_F(AiDrawFlow, StopEndsARequestThatNeverAnswers) {
  ScriptedReply stalled;
  stalled.Stall();
  server.Enqueue(stalled);
  Strip().SetPromptText(u"a lighthouse");
  Strip().OnButton(pictureeditor::ui::kAiDrawDraw);
  ASSERT_EQ(Strip().Mode(), AiDrawStripMode::Busy);
  // The status line's marquee runs while the model is waited for.
  ui::CStatusPanelWnd& status = *Strip().StatusLine();
  EXPECT_TRUE(status.IsBusy());
  // The marquee moves with time, so the event loop has to run before its offset can change.
  EXPECT_TRUE(testsupport::PumpUntil([&status] { return status.MarqueeOffset() != 0; }, testsupport::kEventWait))
      << "the status line's marquee never moved";
  Strip().OnButton(pictureeditor::ui::kAiDrawStop);
  EXPECT_EQ(Strip().Mode(), AiDrawStripMode::Idle);
  EXPECT_EQ(Strip().Status(), u"Stopped.");
  EXPECT_FALSE(status.IsBusy());
  EXPECT_EQ(status.MarqueeOffset(), 0);
  // The request is gone from the session as soon as the button's handler returns, without waiting
  // for the server.
  EXPECT_EQ(Pane().AiSession().InFlight(), 0u);
  Settle();
  // Events still queued from the stopped request have had their chance to run by now, and none of
  // them may bring up a preview.
  EXPECT_FALSE(Pane().AiPreviewShown());
}

TEST_F(AiDrawFlow, CopyPromptThenPasteAHandWrittenReply) {
  // One string stands in for the clipboard in both directions: Copy Prompt writes it, and the test
  // overwrites it with a reply before pasting.
  std::u16string clipboard;
  Pane().setClipboardText = [&](const std::u16string& text) {
    clipboard = text;
    return true;
  };
  Pane().getClipboardText = [&]() -> std::optional<std::u16string> { return clipboard; };
  Strip().OnButton(pictureeditor::ui::kAiDrawDetails);
  // With no drawing yet, Details answers in the status line, which is why no dialog guard is
  // needed at this point.
  EXPECT_EQ(Strip().Status(), u"Nothing has been drawn yet.");
  Strip().SetPromptText(u"a sun in the corner");
  Strip().OnButton(pictureeditor::ui::kAiDrawCopyPrompt);
  EXPECT_EQ(Strip().Status(), u"Prompt copied. Paste it into a chat, then copy the reply and press Paste Reply.");
  // The prompt uses CR LF line ends, and the search strings here have to match that.
  EXPECT_NE(clipboard.find(u"\r\n---\r\nscene="), std::u16string::npos);
  EXPECT_NE(clipboard.find(u"Draw: a sun in the corner"), std::u16string::npos);
  // The picture's one colour is named, opaque, in the canvas line.
  EXPECT_NE(clipboard.find(u"canvas 300 200 bg=#e3f2fd\r\n"), std::u16string::npos);

  // Nothing usable on the clipboard.
  clipboard = u" \r\n";
  Strip().OnButton(pictureeditor::ui::kAiDrawPasteReply);
  EXPECT_EQ(Strip().Status(), u"The clipboard has no text.");
  EXPECT_TRUE(Strip().StatusIsError());

  const size_t steps = w.Doc().UndoSteps().size();
  // The ellipse is valid and "wobble x" is not, which gives the "1 applied, 1 skipped" expected in
  // the details window.
  clipboard = u"```draw\r\nellipse sun cx=260 cy=40 rx=25 ry=25 fill=#ffd54f stroke=none\r\nwobble x\r\n```\r\n";
  Strip().OnButton(pictureeditor::ui::kAiDrawPasteReply);
  ASSERT_TRUE(Pane().AiPreviewShown());
  EXPECT_EQ(CanvasObjects(), 1u);
  EXPECT_TRUE(server.Requests().empty());  // a pasted reply never sends anything
  // A pasted reply has no server to send the failed line back to, so the strip offers a repair
  // prompt to copy instead.
  EXPECT_TRUE(Strip().RepairButtonShown());
  // The note is absent: the drawing did not change since Copy Prompt.
  EXPECT_EQ(Strip().Status().find(u"changed since"), std::u16string::npos);
  Strip().OnButton(pictureeditor::ui::kAiDrawPasteReply);
  // A second reply is refused while a preview is open, so previews cannot pile up.
  EXPECT_EQ(Strip().Status(), u"Accept or discard the preview first.");

  Strip().OnButton(pictureeditor::ui::kAiDrawCopyRepair);
  EXPECT_EQ(Strip().Status(), u"Repair prompt copied.");
  // Copying the repair prompt has replaced the reply in `clipboard`, and the failed line is quoted
  // in it.
  EXPECT_NE(clipboard.find(u"wobble x"), std::u16string::npos);

  // The details window: the summary and every line with CR LF line ends.
  std::u16string summary, lines;
  // The form's fields are copied out inside the callback, so the checks can be made after the
  // dialog is gone.
  Pane().onDetailsForm = [&](::ui::CUniversalUXInputDlg& form) {
    summary = form.FindField(u"summary")->value;
    lines = form.FindField(u"lines")->value;
  };
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  // A modal dialog would hold OnButton until someone closed it, so the guard that answers it has
  // to be in place before the button is pressed.
  dialogResponder.emplace([](wxDialog&) { return wxID_OK; });
  Strip().OnButton(pictureeditor::ui::kAiDrawDetails);
  dialogResponder.reset();
  EXPECT_EQ(summary, u"1 applied, 1 skipped");
  EXPECT_NE(lines.find(u"wobble x"), std::u16string::npos);
  EXPECT_NE(lines.find(u"\r\n"), std::u16string::npos);
  // A doubled CR would mean that line ends which were already CR LF had been converted a second
  // time.
  EXPECT_EQ(lines.find(u"\r\r"), std::u16string::npos);

  Strip().OnButton(pictureeditor::ui::kAiDrawDiscard);
  EXPECT_EQ(Strip().Status(), u"Discarded.");
  EXPECT_FALSE(Pane().AiPreviewShown());
  EXPECT_EQ(CanvasObjects(), 0u);
  // The count was taken before the paste, so neither the preview nor Discard may have added an
  // undo step.
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps);
  EXPECT_TRUE(document::IsEmptyScene(PictureBlock().picture.annotations));
}

TEST_F(AiDrawFlow, AWhitePictureNeedsNoBackgroundInThePrompt) {
  w.Doc().SetBlockPicture(pictureId, [] {
    // Filling the bytes with 255 gives opaque white.
    platform::RasterImage image{300, 200, std::vector<uint8_t>(300 * 200 * 4, 255)};
    return platform::EncodePng(image).bytes;
  }(), 300, 200);
  Pane().LoadPicture(pictureId);
  std::u16string clipboard;
  Pane().setClipboardText = [&](const std::u16string& text) {
    clipboard = text;
    return true;
  };
  Strip().OnButton(pictureeditor::ui::kAiDrawCopyPrompt);
  // The line end directly after the size shows that nothing follows it, and the check below looks
  // for a bg entry by name.
  EXPECT_NE(clipboard.find(u"canvas 300 200\r\n"), std::u16string::npos);
  EXPECT_EQ(clipboard.find(u"canvas 300 200 bg"), std::u16string::npos);
}

TEST_F(AiDrawFlow, CfgOpensTheServerSettingsAndTheLabelFollowsThem) {
  ::ui::ButtonRendererWnd& top = *Strip().TopLeft();
  ASSERT_TRUE(top.renderer.Find(pictureeditor::ui::kAiDrawSettings)->spec.visible);
  // Puts a different name in the label first, so the check after the dialog shows that the label
  // was really read again.
  Strip().SetModelLabel(u"served-by-reply");
  EXPECT_EQ(Strip().ModelLabel(), u"served-by-reply");
  // The dialog is the program's own; the user picks another model in it.
  bool settingsShown = false;
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  dialogResponder.emplace([&](wxDialog& dialog) {
    settingsShown = dynamic_cast<llm::ui::CLLMSettingsDlg*>(&dialog) != nullptr;
    // The model changes while the dialog is open and the dialog is then cancelled. The label must
    // follow all the same, so it is refreshed whatever the dialog returns.
    model = u"painter-2";
    return wxID_CANCEL;
  });
  Strip().OnButton(pictureeditor::ui::kAiDrawSettings);
  EXPECT_TRUE(settingsShown);
  EXPECT_EQ(Strip().ModelLabel(), u"painter-2");
  // A model that is not sent is not shown either.
  dialogResponder.emplace([this](wxDialog&) {
    // The emplace destroys the first guard before it builds this one, so the two callbacks are not
    // active together.
    includeModel = false;
    return wxID_OK;
  });
  Strip().OnButton(pictureeditor::ui::kAiDrawSettings);
  dialogResponder.reset();
  EXPECT_EQ(Strip().ModelLabel(), u"");
}

TEST_F(AiDrawFlow, TheStripsPartsTakeTheirWidths) {
  struct Case {
    int width, topRight, bottomRight, drawColumn;
  };
  // At a width of 800 the right part takes 270 and leaves 530 for the left. At 300 both right
  // parts shrink to 150, half the strip, while the draw column keeps its 96.
  for (const Case& c : {Case{800, 270, 240, 96}, Case{300, 150, 150, 96}}) {
    Strip().SetSize(c.width, 132);
    Settle();
    EXPECT_EQ(Strip().TopRight()->GetSize().x, c.topRight) << c.width;
    EXPECT_EQ(Strip().TopLeft()->GetSize().x, c.width - c.topRight) << c.width;
    EXPECT_EQ(Strip().BottomRight()->GetSize().x, c.bottomRight) << c.width;
    EXPECT_EQ(Strip().DrawColumn()->GetSize().x, c.drawColumn) << c.width;
    // The prompt's height does not depend on the width: it is 64 in a strip 132 high for both
    // cases.
    EXPECT_EQ(Strip().PromptEditor()->GetSize().y, 64) << c.width;
  }
}

// The " * " menu opens under its button, right-aligned with it.
TEST_F(AiDrawFlow, TheMenuOpensRightAlignedUnderItsButton) {
  // The button's place on the screen is known once the strip is really shown, so it is waited for
  // before the menu is opened.
  wxRect button;
  ASSERT_TRUE(testsupport::PumpUntil([this, &button] {
    return Strip().IsShownOnScreen() && Strip().TopRight()->GetButtonScreenRect(pictureeditor::ui::kAiDrawMenu, button);
  }, testsupport::kEventWait)) << "the menu button never showed";
  wxRect shown;
  // The menu's window is measured while the menu is open, inside the watcher's callback, and the
  // numbers are compared afterwards.
  testsupport::PopupMenuWatcher watcher(&Strip(), [&](wxMenu& menu) {
    GtkWidget* top = gtk_widget_get_toplevel(menu.m_menu);
    GdkWindow* window = top ? gtk_widget_get_window(top) : nullptr;
    // Without a window `shown` stays empty, and the position checks below fail rather than the
    // callback crashing.
    if (!window) return;
    gdk_window_get_origin(window, &shown.x, &shown.y);
    shown.SetSize(wxSize(gdk_window_get_width(window), gdk_window_get_height(window)));
    testsupport::WriteScreen(testsupport::FrameAndMenu(w.frame, menu),
                             std::filesystem::path(QUILLFERN_ARTIFACTS_DIR) / "ai_draw_menu.png");
  });
  Strip().OnButton(pictureeditor::ui::kAiDrawMenu);
  ASSERT_EQ(watcher.opened, 1);
  EXPECT_EQ(shown.GetRight(), button.GetRight()) << "menu " << shown.x << "+" << shown.width << ", button "
                                                 << button.x << "+" << button.width;
  // GetBottom is the last row inside the button, so the menu starts one row further down. A button
  // at y=100 with height 24 ends at row 123 and the menu's top is 124.
  EXPECT_EQ(shown.GetTop(), button.GetBottom() + 1);
}

// The prompt is the prose editor: a cue over it while it is empty, none
// once it holds a character.
TEST_F(AiDrawFlow, ThePromptShowsItsCueOnlyWhileEmpty) {
  ::ui::CThemedScintillaCtrl& prompt = *Strip().PromptEditor();
  EXPECT_EQ(prompt.editor->GetWrapMode(), wxSTC_WRAP_WORD);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return prompt.IsShownOnScreen(); }, testsupport::kEventWait));
  const auto cuePixels = [&] {
    // Painted pixels of the first line, right of where one typed character
    // and the caret end: each row against its own far end, so the caret
    // line's colour counts as back.
    const wxRect box = prompt.editor->GetScreenRect();
    // Reads the screen itself at the editor's position, so the count covers what is really
    // painted. The height is limited to 20 rows to stay within the first line.
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), box.x, box.y, box.width,
                                                 std::min(box.height, 20));
    // With -1 neither wait below is satisfied, neither more than 5 nor exactly 0, so a failed grab
    // is simply tried again.
    if (!shot) return -1;
    int count = 0;
    // Rows may be padded, so a row is reached by the stride and not by width times channels.
    const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    const int width = gdk_pixbuf_get_width(shot);
    for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y) {
      const guchar* row = pixels + y * stride;
      const guchar* back = row + (width - 4) * channels;
      // Adds one for a pixel whose red, green or blue differs from the sample four pixels from the
      // row's right end. Forty pixels are left out on both sides, so the typed "x" and the caret
      // are not counted.
      for (int x = 40; x < width - 40; ++x) count += !std::equal(back, back + 3, row + x * channels);
    }
    g_object_unref(shot);
    return count;
  };
  Strip().SetPromptText(u"");
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    // A repaint is asked for on each try, because the painting happens later in the event loop and
    // the grab may come before it.
    prompt.editor->Refresh();
    return cuePixels() > 5;
  }, testsupport::kEventWait)) << "the cue never showed";
  Strip().SetPromptText(u"x");
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    prompt.editor->Refresh();
    return cuePixels() == 0;
  }, testsupport::kEventWait)) << "the cue stayed";
}

TEST_F(AiDrawFlow, OpenPromptLogShowsTheDrawRequestWithoutTheKey) {
  server.Enqueue(HouseStream());
  Strip().SetPromptText(u"draw a red house");
  Strip().OnButton(pictureeditor::ui::kAiDrawDraw);
  ASSERT_TRUE(testsupport::PumpUntil([this] { return Pane().AiPreviewShown(); }, testsupport::kEventWait))
      << "the drawing's preview never showed";
  bool offered = false;
  // Stands in for the real popup menu. The returned 3 is the id of the chosen item, so the strip
  // acts as if the user had picked it.
  Strip().popupMenu = [&offered](wxMenu& menu) {
    // FindItem comes first, so the label is not asked for when the item is missing.
    offered = menu.FindItem(3) && menu.GetLabelText(3) == "Open Prompt Log";
    return 3;
  };
  // Opening twice leaves the log open: the item opens, it never toggles.
  for (int i = 0; i < 2; ++i) {
    Strip().OnButton(pictureeditor::ui::kAiDrawMenu);
    Settle();
    // Checked with ASSERT because the window is dereferenced on the next line and again after the
    // loop.
    ASSERT_NE(w.frame->PromptLogWindow(), nullptr);
    EXPECT_TRUE(w.frame->PromptLogWindow()->IsShown());
  }
  EXPECT_TRUE(offered);
  const std::u16string log = w.frame->PromptLogWindow()->Text();
  EXPECT_NE(log.find(u"Draw"), std::u16string::npos);
  EXPECT_NE(log.find(u"draw a red house"), std::u16string::npos);
  EXPECT_EQ(log.find(u"sk-test-secret"), std::u16string::npos);
}

// A centred text line is placed by its measured width, so the text tool's
// face decides where the box starts.
TEST_F(AiDrawFlow, TextIsMeasuredInTheTextToolsFace) {
  // Narrow and wide letters are mixed on purpose: a fixed-width face gives them equal room and a
  // proportional one does not, so the two faces yield clearly different widths.
  std::u16string reply = u"```draw\ntext t \"iiiiiiii WWW\" x=150 y=50 size=20 align=center\n```\n";
  Pane().getClipboardText = [&reply]() -> std::optional<std::u16string> { return reply; };
  textlib::TextMetricsProvider* metrics = textlib::ActiveMetricsProvider();
  ASSERT_NE(metrics, nullptr);
  std::vector<double> lefts;
  for (const char16_t* face : {u"DejaVu Sans Mono", u"DejaVu Serif"}) {
    Pane().OnFontChosen(face);
    textlib::TextStyle style;
    style.font = textlib::FontRegistry::Intern(platform::Utf16ToUtf8(face));
    style.size = 20;
    // The expected width comes from the active metrics provider, with the same face and size as in
    // the reply.
    const double width = metrics->MeasureText(U"iiiiiiii WWW", style);
    Strip().OnButton(pictureeditor::ui::kAiDrawPasteReply);
    ASSERT_TRUE(Pane().AiPreviewShown());
    const pathlib::Document& d = Pane().Canvas()->controller.drawing;
    ASSERT_EQ(d.GetNode(d.rootId).children.size(), 1u);
    const auto& box = std::get<pathlib::TextBox>(d.GetNode(d.GetNode(d.rootId).children[0]).payload);
    // The line is centred on x=150, so it starts half its width to the left: a width of 120 would
    // give 150 - 60 = 90. The transform's shift is added because it is part of where the box ends
    // up.
    EXPECT_NEAR(box.left + box.transform.tx, 150 - width / 2, 0.01) << platform::Utf16ToUtf8(face);
    lefts.push_back(box.left);
    // The next paste would be refused while this preview is open.
    Strip().OnButton(pictureeditor::ui::kAiDrawDiscard);
  }
  // Makes sure the two faces were really told apart. If both had been drawn in one fallback face,
  // the checks in the loop could still have passed.
  EXPECT_GT(std::abs(lefts[0] - lefts[1]), 5.0);
}

// Keys typed into the prompt are the prompt's: Undo and Redo typed there
// take back and bring back the prompt's own typing and never change the
// picture behind it.
TEST_F(AiDrawFlow, UndoKeysInThePromptUndoThePrompt) {
  Pane().getClipboardText = []() -> std::optional<std::u16string> {
    return u"```draw\nrect box x=10 y=10 w=50 h=50 fill=#00ff00\n```\n";
  };
  Strip().OnButton(pictureeditor::ui::kAiDrawPasteReply);
  // The accepted box gives the document a step to undo, so an Undo key that slipped past the
  // prompt would show in the step count and on the canvas.
  Strip().OnButton(pictureeditor::ui::kAiDrawAccept);
  const size_t steps = w.Doc().UndoSteps().size();
  ASSERT_EQ(CanvasObjects(), 1u);
  // The simulated keys go to whichever window has the keyboard focus, so the frame is raised and
  // the prompt focused before any are sent.
  w.frame->Raise();
  Strip().PromptEditor()->editor->SetFocus();
  ASSERT_TRUE(testsupport::PumpUntil([this] { return wxWindow::FindFocus() == Strip().PromptEditor()->editor; },
                                     testsupport::kEventWait))
      << "the prompt never took the keyboard focus";
  wxUIActionSimulator keys;
  keys.Text("abc");
  ASSERT_TRUE(testsupport::PumpUntil([this] { return Strip().GetPromptText() == u"abc"; }, testsupport::kEventWait))
      << "the typing never reached the prompt";
  // Each key on its own, with the prompt's text after it.
  const struct {
    int key;
    int modifiers;
    const char16_t* text;
  } undoKeys[] = {
      {'z', wxMOD_CONTROL, u""},
      {'y', wxMOD_CONTROL, u"abc"},
      {WXK_BACK, wxMOD_ALT, u""},
      {'y', wxMOD_CONTROL, u"abc"}};
  // The steps build on one another: Ctrl+Z removes the whole "abc" at once, Ctrl+Y brings it back,
  // Alt+Backspace removes it again and Ctrl+Y restores it.
  for (const auto& step : undoKeys) {
    keys.Char(step.key, step.modifiers);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Strip().GetPromptText() == step.text; }, testsupport::kEventWait))
        << step.key << " " << step.modifiers << " left \"" << platform::Utf16ToUtf8(Strip().GetPromptText()) << "\"";
    EXPECT_EQ(w.Doc().UndoSteps().size(), steps) << step.key << " " << step.modifiers;
    EXPECT_EQ(CanvasObjects(), 1u) << step.key << " " << step.modifiers;
  }
  keys.Char('z', wxMOD_CONTROL | wxMOD_SHIFT);
  // Nothing is expected to happen in the document, so there is no condition to wait for and the
  // events are just run for a while. What the prompt does with this key is not checked.
  for (int i = 0; i < 10; ++i) Settle();
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps);
  EXPECT_EQ(CanvasObjects(), 1u);
  // The main window's second keys (Alt+Backspace is Undo) pass a text field
  // by, as the application's key filter offers them.
  wxKeyEvent second(wxEVT_KEY_DOWN);
  second.m_keyCode = WXK_BACK;
  second.SetAltDown(true);
  second.SetEventObject(Strip().PromptEditor()->editor);
  // False means that the frame did not take the key.
  EXPECT_FALSE(w.frame->RouteAlsoKey(second));
  EXPECT_EQ(w.Doc().UndoSteps().size(), steps);
}

// Keys typed into the prompt stay there: the main window's menu shortcuts
// (Ctrl+S saves, F3 finds again) and its tab keys never see them, while the
// prompt's own editing keys and Alt with a menu's letter go on working. The
// same Ctrl+S on the canvas saves, so the keys do arrive.
TEST_F(AiDrawFlow, MenuShortcutsTypedInThePromptStayThere) {
  const testing_support::TempFolder scratch("quillfern-promptkeys");
  const std::filesystem::path file = scratch / "book.qfk";
  // With a path set and the book marked as modified, a Ctrl+S that reached the main window would
  // create the file and clear the flag. The loop below watches for both.
  w.Doc().pathName = file;
  w.Doc().SetModifiedFlag();
  w.frame->Raise();
  Strip().PromptEditor()->editor->SetFocus();
  ASSERT_TRUE(testsupport::PumpUntil([this] { return wxWindow::FindFocus() == Strip().PromptEditor()->editor; },
                                     testsupport::kEventWait))
      << "the prompt never took the keyboard focus";
  wxUIActionSimulator keys;
  // Runs the events for a fixed number of rounds, because a key that must have no effect on the
  // book gives nothing to wait for.
  const auto press = [&keys](int key, int modifiers) {
    keys.Char(key, modifiers);
    for (int i = 0; i < 10; ++i) Settle();
  };
  // Each step: a key, and the prompt's text after it.
  const struct {
    int key;
    int modifiers;
    const char16_t* text;
  } steps[] = {
      {'s', wxMOD_CONTROL, u""},
      {WXK_F3, wxMOD_NONE, u""},
      {'h', wxMOD_NONE, u"h"},
      {'i', wxMOD_SHIFT, u"hI"},
      {WXK_HOME, wxMOD_NONE, u"hI"},
      {'o', wxMOD_NONE, u"ohI"},
      {'s', wxMOD_CONTROL, u"ohI"},
      {WXK_LEFT, wxMOD_NONE, u"ohI"},
      {WXK_DELETE, wxMOD_NONE, u"hI"},
      {WXK_END, wxMOD_NONE, u"hI"},
      {'-', wxMOD_NONE, u"hI-"},
      {WXK_BACK, wxMOD_NONE, u"hI"},
      {WXK_RETURN, wxMOD_SHIFT, u"hI\n"},
      {'a', wxMOD_CONTROL, u"hI\n"},
      {'x', wxMOD_NONE, u"x"},
      {WXK_DELETE, wxMOD_NONE, u"x"},  // nothing after the caret: still the prompt's
  };
  // Guards against Delete or Backspace reaching the main window and removing a block.
  const size_t blocks = w.Doc().book.blocks.size();
  // The order matters, since the text carries over. After "hI", Home and "o" give "ohI" with the
  // caret behind the "o". Left moves it to the front, so Delete takes the "o" and leaves "hI".
  // Later Ctrl+A selects everything, so "x" replaces it.
  for (const auto& step : steps) {
    press(step.key, step.modifiers);
    EXPECT_EQ(Strip().GetPromptText(), step.text) << step.key << " " << step.modifiers;
    EXPECT_TRUE(w.Doc().IsModified()) << step.key << " " << step.modifiers;
    EXPECT_FALSE(std::filesystem::exists(file)) << step.key << " " << step.modifiers;
    EXPECT_EQ(w.Doc().book.blocks.size(), blocks) << step.key << " " << step.modifiers;
  }
  EXPECT_EQ(wxWindow::FindFocus(), Strip().PromptEditor()->editor);
  // Ctrl and the number of a shown, enabled tab typed into the prompt is not
  // the main window's tab key.
  int shownTab = 0;
  for (const assistant::RightPaneTab& entry : w.frame->View()->ShownTabs())
    if (entry.enabled && entry.tab >= 1 && entry.tab <= 6) shownTab = entry.tab;
  // Without a shown and enabled tab the refusal below would prove nothing, as the key would have
  // no tab to go to.
  ASSERT_NE(shownTab, 0);
  wxKeyEvent tab(wxEVT_KEY_DOWN);
  // The key code is the tab's digit: tab 3 gives '3'.
  tab.m_keyCode = '0' + shownTab;
  tab.SetControlDown(true);
  tab.SetEventObject(Strip().PromptEditor()->editor);
  EXPECT_FALSE(w.frame->RouteTabShortcut(tab));
  // Alt and an underlined letter still open that menu; Esc closes it and
  // typing goes on in the prompt.
  int menusOpened = 0;
  w.frame->Bind(wxEVT_MENU_OPEN, [&menusOpened](wxMenuEvent& e) {
    ++menusOpened;
    // Skip passes the event on, so the frame's own handling of an opening menu still runs.
    e.Skip();
  });
  press('f', wxMOD_ALT);
  EXPECT_EQ(menusOpened, 1);
  press(WXK_ESCAPE, wxMOD_NONE);
  press('y', wxMOD_NONE);
  // The loop left "x" in the prompt, so the "y" typed after the menu has closed makes "xy".
  EXPECT_EQ(Strip().GetPromptText(), u"xy");

  Pane().Canvas()->SetFocus();
  ASSERT_TRUE(testsupport::PumpUntil([this] { return wxWindow::FindFocus() == Pane().Canvas(); }, testsupport::kEventWait))
      << "the canvas never took the keyboard focus";
  press('s', wxMOD_CONTROL);
  EXPECT_TRUE(testsupport::PumpUntil([&file] { return std::filesystem::exists(file); }, testsupport::kEventWait))
      << "Ctrl+S on the canvas never saved the book";
  EXPECT_FALSE(w.Doc().IsModified());
  // The same event is now sent as if from the canvas, and the frame takes it. The window the key
  // came from is thus what made the difference.
  tab.SetEventObject(Pane().Canvas());
  EXPECT_TRUE(w.frame->RouteTabShortcut(tab));
}

// Esc pressed anywhere in the picture editor, here on the canvas.
TEST_F(AiDrawFlow, EscapeInThePictureEditorStopsARequestOrDiscardsAPreview) {
  // A character hook event travels from the window it is sent to up through its parents, so
  // sending it to the canvas also reaches handlers on the panes around it.
  const auto escape = [this] {
    wxKeyEvent e(wxEVT_CHAR_HOOK);
    e.m_keyCode = WXK_ESCAPE;
    e.SetEventObject(Pane().Canvas());
    Pane().Canvas()->ProcessWindowEvent(e);
  };
  // A stalled reply keeps the request open, so Esc is certain to find the strip busy.
  ScriptedReply stalled;
  stalled.Stall();
  server.Enqueue(stalled);
  Strip().SetPromptText(u"a lighthouse");
  Strip().OnButton(pictureeditor::ui::kAiDrawDraw);
  ASSERT_EQ(Strip().Mode(), AiDrawStripMode::Busy);
  escape();
  EXPECT_EQ(Strip().Mode(), AiDrawStripMode::Idle);
  EXPECT_EQ(Strip().Status(), u"Stopped.");

  Pane().getClipboardText = []() -> std::optional<std::u16string> {
    return u"```draw\nrect box x=10 y=10 w=50 h=50 fill=#00ff00\n```\n";
  };
  // The same key now meets a preview instead of a request, and must discard it.
  Strip().OnButton(pictureeditor::ui::kAiDrawPasteReply);
  ASSERT_TRUE(Pane().AiPreviewShown());
  escape();
  EXPECT_FALSE(Pane().AiPreviewShown());
  EXPECT_EQ(Strip().Status(), u"Discarded.");
  EXPECT_EQ(CanvasObjects(), 0u);
}

}  // namespace
