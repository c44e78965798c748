// The chat pane in a window over a real document, talking to a real HTTP
// server on 127.0.0.1 in both wire dialects: a question sent with its key,
// streamed and whole replies styled in the transcript and stored in the
// document, regenerating one answer of six turns, the cancel texts, late
// messages of a cancelled request, the message tools, the send-size label,
// a conversation saved and read back, and pictures in a light and a dark
// theme.
#include "assistant/ui/ChatPane.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <filesystem>

#include "assistant/ChatMarkdown.h"
#include "assistant/ui/IncompleteReplyNote.h"
#include "document/BrindlecastDoc.h"
#include "document/DocumentLifecycle.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WxText.h"
#include "tests/support/DialogGuards.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/SilentLifecycleHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/DpiScale.h"
#include "ui/ScriptFindBar.h"
#include "ui/StatusPanelWnd.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/ToolbarHostWnd.h"

namespace assistant::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_http::Gate;
using testing_http::LoopbackServer;
using testing_http::ScriptedReply;

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// The events of a streamed reply in either dialect.
std::string DeltaEvent(bool anthropic, const std::string& text) {
  if (anthropic)
    return "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":"
           "\"text_delta\",\"text\":\"" + Escape(text) + "\"}}\n\n";
  return "data: {\"choices\":[{\"delta\":{\"content\":\"" + Escape(text) + "\"}}],\"model\":\"served-m\"}\n\n";
}
std::string StartEvent(bool anthropic) {
  return anthropic ? "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"model\":\"served-m\"}}\n\n"
                   : "";
}
std::string EndEvents(bool anthropic) {
  if (anthropic)
    return "data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"}}\n\n"
           "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
  return "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n";
}

ScriptedReply StreamReply(bool anthropic, const std::vector<std::string>& pieces) {
  std::vector<std::string> events;
  if (anthropic) events.push_back(StartEvent(true));
  for (const std::string& piece : pieces) events.push_back(DeltaEvent(anthropic, piece));
  events.push_back(EndEvents(anthropic));
  return ScriptedReply::Stream(200, events);
}

ScriptedReply WholeReply(bool anthropic, const std::string& text) {
  if (anthropic)
    return ScriptedReply::Whole(200, "{\"content\":[{\"type\":\"text\",\"text\":\"" + Escape(text) +
                                         "\"}],\"stop_reason\":\"end_turn\",\"model\":\"served-m\"}");
  return ScriptedReply::Whole(200, "{\"choices\":[{\"message\":{\"content\":\"" + Escape(text) +
                                       "\"},\"finish_reason\":\"stop\"}],\"model\":\"served-m\"}");
}

// A stream that sends `first` and then waits for `gate`.
ScriptedReply HeldStream(bool anthropic, const std::string& first, std::shared_ptr<Gate> gate,
                         const std::string& rest = {}) {
  ScriptedReply reply;
  reply.Head(200, "text/event-stream", true);
  if (anthropic) reply.Chunk(StartEvent(true));
  if (!first.empty()) reply.Chunk(DeltaEvent(anthropic, first));
  reply.WaitFor(std::move(gate), 1);
  if (!rest.empty()) reply.Chunk(DeltaEvent(anthropic, rest));
  reply.Chunk(EndEvents(anthropic));
  reply.EndChunks();
  return reply;
}

void PressKey(wxWindow* target, int key, bool control, bool shift) {
  wxKeyEvent event(wxEVT_KEY_DOWN);
  event.SetEventObject(target);
  event.m_keyCode = key;
  event.m_controlDown = control;
  event.m_shiftDown = shift;
  target->GetEventHandler()->ProcessEvent(event);
}

class ChatPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = std::make_unique<platform::SettingsStore>(scratch / "chat-pane-unused.ini");
    settings->WriteInt(u"Chat", u"EnterToSend", 0);
    frame = new wxFrame(nullptr, wxID_ANY, "chat", wxDefaultPosition, wxSize(620, 760));
    pane = new CChatPane(frame, *settings);
    pane->modelSettings = [] { return ChatModelSettings{u"m1", true}; };
    pane->makeClient = [this] {
      llm::LlmClient client(active->BaseUrl(), u"k");
      if (anthropic) {
        const std::string host = "api.anthropic.com:" + std::to_string(active->Port());
        client.baseUrl = platform::Utf8ToUtf16("http://" + host + "/v1");
        client.resolveOverrides = {host + ":127.0.0.1"};
      }
      // A reply held at a gate waits on the test, which a busy machine can slow.
      client.timeouts.streamed.receive = testsupport::kWaitBound;
      client.timeouts.whole.receive = testsupport::kWaitBound;
      return client;
    };
    pane->Show();
    testsupport::ShowOnScreen(*frame);
    testsupport::WaitUntil("the transcript is sized", [this] { return pane->Transcript()->GetSize().y > 0; });
    pane->AttachDocument(&doc);
  }
  void TearDown() override {
    testsupport::DestroyAndWait(frame);
  }

  void Seed(std::initializer_list<const char16_t*> texts) {
    int role = 0;
    for (const char16_t* text : texts) {
      doc.AppendChatMessage(role, text);
      role = 1 - role;
    }
    pane->RebuildTranscript();
  }
  std::u16string TranscriptText() const {
    return platform::Utf8ToUtf16(std::string(pane->Transcript()->editor->GetTextRaw().data()));
  }
  int StyleAt(std::string_view utf8Needle) const {
    const std::string raw(pane->Transcript()->editor->GetTextRaw().data());
    const size_t at = raw.find(utf8Needle);
    return at == std::string::npos ? -1 : pane->Transcript()->editor->GetStyleAt(static_cast<int>(at));
  }
  bool WaitIdle() { return testsupport::WaitUntil("the request ends", [this] { return !pane->Busy(); }); }
  bool WaitStatus(std::u16string_view text) {
    return testsupport::WaitUntil("the status line says \"" + platform::Utf16ToUtf8(text) + "\"",
                                  [this, text] { return Status() == text; });
  }
  std::u16string Status() const { return pane->Status()->Text(); }
  std::vector<KeyedText>& Turns() { return doc.book.chatMessages; }
  void Type(const char* utf8) { pane->Input()->editor->AddTextRaw(utf8); }
  std::string LastRequestBody() const { return server.Requests().back().body; }

  bool anthropic = false;
  LoopbackServer server;
  LoopbackServer* active = &server;  // the server requests go to
  testing_support::TempFolder scratch{"quillfern-chat"};
  std::unique_ptr<platform::SettingsStore> settings;
  CBrindlecastDoc doc;
  wxFrame* frame = nullptr;
  CChatPane* pane = nullptr;
};

class ChatDialectTest : public ChatPaneTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    anthropic = GetParam();
    ChatPaneTest::SetUp();
  }
};

TEST_P(ChatDialectTest, QuestionSentWithCtrlEnterAndTheReplyStreamsInStyled) {
  doc.SetChatSystemPrompt(u"Answer briefly.");
  const auto gate = std::make_shared<Gate>();
  server.Enqueue(HeldStream(anthropic, "\n\n", gate, "The *ferry"));
  Type("Who is **Mira**?");
  PressKey(pane->Input()->editor, WXK_RETURN, false, false);  // Enter alone makes a new line
  EXPECT_FALSE(pane->Busy());
  PressKey(pane->Input()->editor, WXK_RETURN, true, false);
  ASSERT_TRUE(pane->Busy());
  EXPECT_EQ(pane->Input()->editor->GetLength(), 0);
  EXPECT_EQ(Turns(), (std::vector<KeyedText>{{0, u"Who is **Mira**?"}}));
  EXPECT_EQ(Status(), u"Waiting for reply...");
  EXPECT_EQ(StyleAt("Mira"), kChatStyleBold);
  EXPECT_EQ(StyleAt("You:"), kChatStyleHeader);
  // A piece of only line breaks, as the server's first, shows no header yet.
  CChatPane::PostChunk(pane->RequestMailbox(), pane->RequestGeneration(), u"\n\n");
  ASSERT_TRUE(testsupport::PumpUntilIdle());
  EXPECT_EQ(TranscriptText().find(u"Assistant:"), std::u16string::npos);
  EXPECT_EQ(Status(), u"Waiting for reply...");
  gate->Open();
  ASSERT_TRUE(testsupport::WaitUntil("the streamed text reaches the transcript", [this] {
    return TranscriptText().find(u"The *ferry") != std::u16string::npos;
  }));
  // While the closing mark has not arrived, the opening one is plain.
  EXPECT_EQ(StyleAt("*ferry"), kChatStylePlain);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Status(), u"Done.");
  EXPECT_EQ(Turns(), (std::vector<KeyedText>{{0, u"Who is **Mira**?"}, {1, u"The *ferry"}}));
  EXPECT_EQ(TranscriptText(), u"You:\nWho is **Mira**?\n\nAssistant:\nThe *ferry\n\n");
  EXPECT_EQ(pane->Transcript()->editor->GetFirstVisibleLine(), 0);  // a short chat shows whole
  if (!anthropic) {
    EXPECT_EQ(pane->ServedModel(), u"served-m");
  }

  const std::string body = LastRequestBody();
  EXPECT_NE(body.find("Answer briefly."), std::string::npos) << body;
  EXPECT_NE(body.find("\"stream\":true"), std::string::npos) << body;
  EXPECT_NE(body.find("Who is **Mira**?"), std::string::npos) << body;

  // A second streamed question: the whole history goes with it, and the
  // reply's Markdown is styled as it streams.
  server.Enqueue(StreamReply(anthropic, {"It is *Mira", "*, the `ferry` woman."}));
  Type("And then?");
  pane->SendUserMessage();
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(Turns().size(), 4u);
  EXPECT_EQ(Turns()[3].text, u"It is *Mira*, the `ferry` woman.");
  EXPECT_EQ(StyleAt("Mira*,"), kChatStyleItalic);
  EXPECT_EQ(StyleAt("ferry` woman"), kChatStyleCode);
  EXPECT_NE(LastRequestBody().find("The *ferry"), std::string::npos);
}

TEST_P(ChatDialectTest, EnterToSendAndAReplyThatIsNotAStream) {
  // The client asks for a stream; a whole body in its place is a failure
  // the status shows, and nothing is stored for it.
  server.Enqueue(WholeReply(anthropic, "# Plan\n1. Go"));
  pane->SetEnterToSend(true);
  EXPECT_EQ(Status(), u"Enter sends. Shift+Enter for a new line.");
  Type("Plan?");
  PressKey(pane->Input()->editor, WXK_RETURN, false, true);  // Shift+Enter never sends
  EXPECT_FALSE(pane->Busy());
  PressKey(pane->Input()->editor, WXK_RETURN, false, false);
  ASSERT_TRUE(pane->Busy());
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(pane->Status()->IsError());
  EXPECT_FALSE(Status().empty());
  EXPECT_EQ(Turns(), (std::vector<KeyedText>{{0, u"Plan?"}}));
  EXPECT_EQ(settings->GetInt(u"Chat", u"EnterToSend", 0), 1);

  // A worker whose client answered at once: the whole answer with its header.
  server.Enqueue(StreamReply(anthropic, {"unused"}));
  Type("Again?");
  pane->SendUserMessage();
  const std::uint64_t generation = pane->RequestGeneration();
  llm::ChatResult whole;
  whole.ok = true;
  whole.streamed = false;
  whole.text = "# Plan\n1. Go";
  whole.model = "whole-m";
  CChatPane::PostDone(pane->RequestMailbox(), generation, whole);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Status(), u"Done.");
  EXPECT_EQ(Turns().back(), (KeyedText{1, u"# Plan\n1. Go"}));
  EXPECT_EQ(TranscriptText(), u"You:\nPlan?\n\nYou:\nAgain?\n\nAssistant:\n# Plan\n1. Go\n\n");
  EXPECT_EQ(StyleAt("# Plan"), kChatStyleHeading);
  EXPECT_EQ(StyleAt("1. Go"), kChatStyleDelimiter);
  EXPECT_EQ(pane->ServedModel(), u"whole-m");
  // A second done message for the request, as the worker's own that comes
  // later, is dropped.
  whole.text = "late";
  CChatPane::PostDone(pane->RequestMailbox(), generation, whole);
  ASSERT_TRUE(testsupport::PumpUntilIdle());
  EXPECT_EQ(Turns().size(), 3u);
}

TEST_P(ChatDialectTest, RegeneratingTurnThreeOfSixReplacesOnlyIt) {
  Seed({u"q0", u"a1", u"q2", u"a3", u"q4", u"a5"});
  server.Enqueue(StreamReply(anthropic, {"new ", "**a3**"}));
  pane->RegenerateTurn(3);
  ASSERT_TRUE(pane->Busy());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Status(), u"Answer regenerated.");
  EXPECT_EQ(Turns(), (std::vector<KeyedText>{
                         {0, u"q0"}, {1, u"a1"}, {0, u"q2"}, {1, u"new **a3**"}, {0, u"q4"}, {1, u"a5"}}));
  EXPECT_EQ(TranscriptText(), u"You:\nq0\n\nAssistant:\na1\n\nYou:\nq2\n\nAssistant:\nnew **a3**\n\nYou:\nq4\n\n"
                              u"Assistant:\na5\n\n");
  EXPECT_EQ(StyleAt("a3**"), kChatStyleBold);
  EXPECT_EQ(pane->FindTurnHeaderLine(5), pane->Transcript()->editor->LineFromPosition(
                                             static_cast<int>(platform::Utf16ToUtf8(TranscriptText()).rfind("Assistant:"))));
  // Only the turns before the answer were sent.
  const std::string body = LastRequestBody();
  EXPECT_NE(body.find("q2"), std::string::npos);
  EXPECT_EQ(body.find("a3"), std::string::npos);
  EXPECT_EQ(body.find("q4"), std::string::npos);

  // A failed regenerate keeps the answer, also after part of one streamed.
  ScriptedReply broken;
  broken.Head(200, "text/event-stream", true).Chunk(StartEvent(anthropic)).Chunk(DeltaEvent(anthropic, "half"));
  server.Enqueue(std::move(broken.Raw("0\r\n\r\n")));
  pane->RegenerateTurn(5);
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(pane->Status()->IsError());
  EXPECT_EQ(Turns()[5].text, u"a5");
  EXPECT_NE(TranscriptText().find(u"Assistant:\na5\n\n"), std::u16string::npos);
  EXPECT_EQ(TranscriptText().find(u"half"), std::u16string::npos);
}

TEST_P(ChatDialectTest, CancelTexts) {
  Seed({u"q0", u"a1"});
  // The spinner cancels a regenerate before any text: the answer stays.
  auto held = std::make_shared<Gate>();
  server.Enqueue(HeldStream(anthropic, "", held));
  pane->RegenerateTurn(1);
  EXPECT_EQ(TranscriptText().find(u"a1"), std::u16string::npos);  // removed while it is asked again
  ASSERT_TRUE(pane->Busy());
  const auto click = [this](int id) {
    auto& renderer = pane->BottomStrip()->renderer;
    ASSERT_TRUE(renderer.Find(id)->spec.visible);
    if (renderer.onClick) renderer.onClick(id);
  };
  click(CChatPane::kSpinner);
  ASSERT_TRUE(WaitIdle());  // the worker's done message, its last, has come
  held->Open();
  EXPECT_EQ(Status(), u"Cancelled - original answer kept.");
  EXPECT_EQ(Turns()[1].text, u"a1");
  EXPECT_NE(TranscriptText().find(u"a1"), std::u16string::npos);

  // Cancelled after a part arrived: the part is kept. Each stage has a
  // server of its own, so no connection of a cancelled reply is met again.
  LoopbackServer second;
  active = &second;
  auto gate = std::make_shared<Gate>();
  second.Enqueue(HeldStream(anthropic, "part", gate));
  pane->RegenerateTurn(1);
  ASSERT_TRUE(WaitStatus(u"Receiving reply..."));
  click(CChatPane::kSpinner);
  ASSERT_TRUE(WaitIdle());
  gate->Open();
  EXPECT_EQ(Status(), u"Cancelled - partial answer kept.");
  EXPECT_EQ(Turns()[1].text, u"part");

  // A new message cancelled by the spinner keeps what streamed.
  LoopbackServer third;
  active = &third;
  gate = std::make_shared<Gate>();
  third.Enqueue(HeldStream(anthropic, "Some", gate));
  Type("more?");
  pane->SendUserMessage();
  ASSERT_TRUE(WaitStatus(u"Receiving reply..."));
  click(CChatPane::kSpinner);
  ASSERT_TRUE(WaitIdle());
  gate->Open();
  EXPECT_EQ(Status(), u"Cancelled.");
  EXPECT_EQ(Turns().back(), (KeyedText{1, u"Some"}));
  EXPECT_TRUE(pane->BottomStrip()->renderer.Find(CChatPane::kSend)->spec.visible);
  EXPECT_FALSE(pane->BottomStrip()->renderer.Find(CChatPane::kSpinner)->spec.visible);
}

TEST_P(ChatDialectTest, LateMessagesOfACancelledRequestAreDropped) {
  auto gate = std::make_shared<Gate>();
  server.Enqueue(HeldStream(anthropic, "old", gate));
  Type("first");
  pane->SendUserMessage();
  ASSERT_TRUE(WaitStatus(u"Receiving reply..."));
  const std::uint64_t cancelled = pane->RequestGeneration();
  // What the view does when the document is reloaded: the request ends now.
  pane->CancelRequest();
  EXPECT_FALSE(pane->Busy());
  EXPECT_EQ(Status(), u"");
  EXPECT_EQ(Turns().size(), 1u);  // the partial answer is not stored
  gate->Open();

  auto second = std::make_shared<Gate>();
  server.Enqueue(HeldStream(anthropic, "new", second, " answer"));
  Type("second");
  pane->SendUserMessage();
  ASSERT_TRUE(WaitStatus(u"Receiving reply..."));
  // The cancelled request's worker posts its late piece and its end now.
  CChatPane::PostChunk(pane->RequestMailbox(), cancelled, u" STALE");
  llm::ChatResult late;
  late.cancelled = true;
  CChatPane::PostDone(pane->RequestMailbox(), cancelled, late);
  ASSERT_TRUE(testsupport::PumpUntilIdle());
  EXPECT_TRUE(pane->Busy());
  second->Open();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Status(), u"Done.");
  ASSERT_EQ(Turns().size(), 3u);
  EXPECT_EQ(Turns()[2], (KeyedText{1, u"new answer"}));
  EXPECT_EQ(TranscriptText().find(u"STALE"), std::u16string::npos);
}

TEST_P(ChatDialectTest, ConversationIsSavedInTheDocumentAndReadBack) {
  server.Enqueue(StreamReply(anthropic, {"Saved ", "*answer*"}));
  doc.SetChatSystemPrompt(u"Be kind.");
  Type("Remember \xC3\xA9t\xC3\xA9");
  pane->SendUserMessage();
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(doc.IsModified());
  testsupport::SilentLifecycleHost host(scratch / "chat-lifecycle-unused.ini");
  doc.SetLifecycleHost(&host);
  const fs::path file = scratch / (std::string("chat-saved-") + (anthropic ? "a" : "o") + ".qfk");
  ASSERT_TRUE(doc.OnSaveDocument(file));

  CBrindlecastDoc reopened;
  reopened.SetLifecycleHost(&host);
  ASSERT_TRUE(reopened.OnOpenDocument(file));
  EXPECT_EQ(reopened.book.chatSystemPrompt, u"Be kind.");
  EXPECT_EQ(reopened.book.chatMessages,
            (std::vector<KeyedText>{{0, u"Remember \u00E9t\u00E9"}, {1, u"Saved *answer*"}}));
  const std::u16string shown = TranscriptText();
  pane->AttachDocument(&reopened);
  EXPECT_EQ(TranscriptText(), shown);
  EXPECT_EQ(StyleAt("answer*"), kChatStyleItalic);
  pane->AttachDocument(nullptr);
  doc.SetLifecycleHost(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Dialects, ChatDialectTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Anthropic") : std::string("OpenAi");
                         });

// An answer that stops short (a dropped connection, Cancel mid-stream, a
// cancelled regenerate) carries a note in the transcript that it is
// incomplete, also after the transcript is rebuilt; whole answers carry none,
// and regenerating a fragment whole takes its note away.
TEST_F(ChatPaneTest, AnAnswerThatStopsShortIsMarkedIncomplete) {
  wxStyledTextCtrl* e = pane->Transcript()->editor;
  const auto noteUnder = [&](const std::string& words) {
    const std::string raw(e->GetTextRaw().data());
    const size_t at = raw.find(words);
    if (at == std::string::npos) return std::u16string(u"(no such text)");
    return platform::ui::FromWx(e->AnnotationGetText(e->LineFromPosition(static_cast<int>(at + words.size()) - 1)));
  };
  const std::u16string note(kIncompleteReplyNote);

  // The connection ends after part of the answer.
  ScriptedReply dropped;
  dropped.Head(200, "text/event-stream", true).Chunk(DeltaEvent(false, "You said:\nthe ferry"));
  server.Enqueue(std::move(dropped.Raw("0\r\n\r\n")));
  Type("Summarise chapter one.");
  pane->SendUserMessage();
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(pane->Status()->IsError());
  ASSERT_EQ(Turns().size(), 2u);
  EXPECT_EQ(Turns()[1], (KeyedText{1, u"You said:\nthe ferry"}));
  EXPECT_EQ(noteUnder("the ferry"), note);
  EXPECT_EQ(noteUnder("You said:"), u"");  // under the answer's last line only
  EXPECT_EQ(noteUnder("Summarise"), u"");

  // Cancelled while it streams.
  LoopbackServer second;
  active = &second;
  auto gate = std::make_shared<Gate>();
  second.Enqueue(HeldStream(false, "It begins", gate, " and ends."));
  Type("And chapter two?");
  pane->SendUserMessage();
  ASSERT_TRUE(WaitStatus(u"Receiving reply..."));
  pane->BottomStrip()->renderer.onClick(CChatPane::kSpinner);
  ASSERT_TRUE(WaitIdle());
  gate->Open();
  EXPECT_EQ(Status(), u"Cancelled.");
  EXPECT_EQ(noteUnder("It begins"), note);
  testsupport::WriteWindowPicture(*frame, fs::path(QUILLFERN_ARTIFACTS_DIR) / "chat-pane-incomplete-answer.png");

  // A whole answer gets no note; the fragments keep theirs through a rebuild.
  LoopbackServer third;
  active = &third;
  third.Enqueue(StreamReply(false, {"Chapter three ", "is whole."}));
  Type("And three?");
  pane->SendUserMessage();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(noteUnder("is whole."), u"");
  pane->RebuildTranscript();
  EXPECT_EQ(noteUnder("the ferry"), note);
  EXPECT_EQ(noteUnder("It begins"), note);
  EXPECT_EQ(noteUnder("is whole."), u"");

  // Regenerated whole, the first fragment loses its note.
  LoopbackServer fourth;
  active = &fourth;
  fourth.Enqueue(StreamReply(false, {"Mira takes ", "the ferry home."}));
  pane->RegenerateTurn(1);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Turns()[1].text, u"Mira takes the ferry home.");
  EXPECT_EQ(noteUnder("the ferry home."), u"");
  EXPECT_EQ(noteUnder("It begins"), note);
}

TEST_F(ChatPaneTest, DeletePairAndEditAndCopy) {
  Seed({u"q0", u"a1", u"q2", u"a3", u"q4"});
  pane->DeleteTurnPair(4);
  EXPECT_EQ(Status(), u"Message deleted.");
  EXPECT_EQ(Turns().size(), 4u);

  std::function<void(const std::u16string&)> save;
  std::u16string edited;
  pane->editText = [&](std::u16string_view text, std::function<void(const std::u16string&)> handler) {
    edited = std::u16string(text);
    save = std::move(handler);
  };
  pane->EditTurn(3);
  EXPECT_EQ(edited, u"a3");
  // The pair before it goes while the editor is open; Save still finds it.
  pane->DeleteTurnPair(1);
  EXPECT_EQ(Status(), u"Question and answer deleted.");
  save(u"  \n\t");
  EXPECT_EQ(Status(), u"Empty text not saved - use Del to remove the message.");
  EXPECT_TRUE(pane->Status()->IsError());
  save(u"a3 edited");
  EXPECT_EQ(Turns(), (std::vector<KeyedText>{{0, u"q2"}, {1, u"a3 edited"}}));
  EXPECT_EQ(Status(), u"Message updated.");
  EXPECT_EQ(TranscriptText(), u"You:\nq2\n\nAssistant:\na3 edited\n\n");

  pane->CopyTurn(1);
  if (Status() == u"Message copied.") {
    EXPECT_FALSE(pane->Status()->IsError());
  } else {
    EXPECT_EQ(Status(), u"Clipboard is unavailable.");
  }

  // New Chat asks first; No keeps the chat.
  platform::ui::MessageAnswer answer = platform::ui::MessageAnswer::kNo;
  std::u16string asked;
  std::optional<testing_support::MessageBoxGuard> boxResponder;
  boxResponder.emplace([&](const platform::ui::MessageBoxRequest& request) {
    asked = request.text;
    return answer;
  });
  pane->NewChat();
  EXPECT_EQ(asked, u"Start a new chat? The current document chat will be erased.");
  EXPECT_EQ(Turns().size(), 2u);
  answer = platform::ui::MessageAnswer::kYes;
  pane->NewChat();
  boxResponder.reset();
  EXPECT_TRUE(Turns().empty());
  EXPECT_EQ(Status(), u"New chat.");
  pane->ExportChat();
  EXPECT_EQ(Status(), u"Nothing to export - the chat is empty.");
  pane->RegenerateTurn(0);
  EXPECT_FALSE(pane->Busy());
}

TEST_F(ChatPaneTest, SendSizeLabelAndExport) {
  const auto label = [this] { return pane->BottomStrip()->renderer.Find(CChatPane::kSendSize)->spec.label; };
  EXPECT_EQ(label(), u"");
  doc.SetChatSystemPrompt(std::u16string(499, u's'));
  doc.AppendChatMessage(0, std::u16string(500, u'q'));
  pane->RebuildTranscript();
  EXPECT_EQ(label(), u"Sends 999 chars");
  doc.AppendChatMessage(1, u"a");
  pane->AttachDocument(&doc);  // the view's rule: the turn count changed
  EXPECT_EQ(label(), u"Sends ~1.0k chars");

  const fs::path file = scratch / "chat-export-test.md";
  pane->askExportPath = [&] { return std::optional<fs::path>(file); };
  pane->ExportChat();
  EXPECT_EQ(Status(), u"Chat exported to " + platform::Utf8ToUtf16(file.string()) + u".");
  EXPECT_EQ(fs::file_size(file), ChatExportText(doc.book.chatSystemPrompt, Turns()).size());
  pane->askExportPath = [] { return std::optional<fs::path>(fs::path("/nonexistent-dir/x/chat.md")); };
  pane->ExportChat();
  EXPECT_EQ(Status(), u"Could not write the file.");
}

TEST_F(ChatPaneTest, LoreAndSummariesJoinTheirBlocks) {
  pane->AddBlocksToChat(kBlockLore);
  EXPECT_EQ(Status(), u"This document has no lore blocks.");
  for (const char16_t* text : {u"Mira keeps the ferry.", u"The river is cold."}) {
    BookBlock block = doc.NewTextBlock(text, {});
    block.kind = kBlockLore;
    doc.book.blocks.push_back(std::move(block));
  }
  pane->AddBlocksToChat(kBlockLore);
  EXPECT_EQ(Status(), u"Lore added to the conversation.");
  ASSERT_EQ(Turns().size(), 1u);
  EXPECT_EQ(Turns()[0].text,
            u"Here is the lore / reference material for my document. Treat it as established facts for this "
            u"conversation:\n\nMira keeps the ferry.\n\nThe river is cold.");
  pane->AddBlocksToChat(kBlockSummary);
  EXPECT_EQ(Status(), u"This document has no summary blocks.");
}

TEST_F(ChatPaneTest, AChatRebuiltWhileHiddenShowsItsEndWhenShown) {
  for (int i = 0; i < 40; ++i) doc.AppendChatMessage(i % 2, u"line " + std::u16string(1, u'a' + i % 26));
  // As the main view keeps it until the Chat tab shows it: hidden, never sized.
  const wxSize size = pane->GetSize();
  pane->Destroy();
  pane = new CChatPane(frame, *settings);
  pane->AttachDocument(&doc);
  ASSERT_TRUE(testsupport::PumpUntilIdle());  // idle time while it is hidden
  pane->SetSize(size);
  pane->Show();
  wxStyledTextCtrl* e = pane->Transcript()->editor;
  // The end sits at the bottom of the view once the pane is laid out.
  const auto lastOnScreen = [e] {
    return e->VisibleFromDocLine(e->GetLineCount() - 1) - e->GetFirstVisibleLine() == e->LinesOnScreen() - 1;
  };
  ASSERT_TRUE(testsupport::WaitUntil("the transcript's last line is at the bottom of the view", lastOnScreen))
      << e->GetFirstVisibleLine() << " " << e->VisibleFromDocLine(e->GetLineCount() - 1) << " " << e->LinesOnScreen();
}

TEST_F(ChatPaneTest, StreamedTextLeavesAViewScrolledUpWhereItIs) {
  for (int i = 0; i < 40; ++i) doc.AppendChatMessage(i % 2, u"turn");
  doc.AppendChatMessage(0, u"last question");
  pane->RebuildTranscript();
  wxStyledTextCtrl* e = pane->Transcript()->editor;
  // The rebuild places the end until it holds on screen; the writer
  // scrolls up after that.
  ASSERT_TRUE(testsupport::WaitUntil("the rebuilt transcript's end holds on screen",
                                     [this] { return pane->IsShownOnScreen() && !pane->PlacingEnd(); }));
  e->SetFirstVisibleLine(3);
  const auto gate = std::make_shared<Gate>();
  server.Enqueue(HeldStream(false, "A first part", gate, " and the rest"));
  pane->RegenerateTurn(39);
  ASSERT_TRUE(WaitStatus(u"Receiving reply..."));
  ASSERT_TRUE(testsupport::PumpUntilIdle());  // the view would follow the text in idle time
  EXPECT_EQ(e->GetFirstVisibleLine(), 3);
  gate->Open();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Turns()[39].text, u"A first part and the rest");
  EXPECT_EQ(e->GetFirstVisibleLine(), 3);  // a regenerate keeps the view's first line
}

TEST_F(ChatPaneTest, LoreAddedWhileAReplyStreamsIsStoredBeforeIt) {
  BookBlock lore = doc.NewTextBlock(u"Mira keeps the ferry.", {});
  lore.kind = kBlockLore;
  doc.book.blocks.push_back(std::move(lore));
  const auto gate = std::make_shared<Gate>();
  server.Enqueue(HeldStream(false, "Half", gate, " done."));
  Type("Tell me.");
  pane->SendUserMessage();
  ASSERT_TRUE(WaitStatus(u"Receiving reply..."));
  pane->AddBlocksToChat(kBlockLore);
  ASSERT_EQ(Turns().size(), 2u);
  EXPECT_EQ(Turns()[1].key, 0);
  gate->Open();
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(Turns().size(), 3u);
  EXPECT_EQ(Turns()[2], (KeyedText{1, u"Half done."}));
  const std::u16string shown = TranscriptText();
  EXPECT_TRUE(shown.starts_with(u"You:\nTell me.\n\nYou:\nHere is the lore")) << platform::Utf16ToUtf8(shown);
  EXPECT_TRUE(shown.ends_with(u"Mira keeps the ferry.\n\nAssistant:\nHalf done.\n\n")) << platform::Utf16ToUtf8(shown);
}

TEST_F(ChatPaneTest, FindInTheTranscript) {
  Seed({u"ferry one", u"Ferry two", u"ferry three"});
  wxStyledTextCtrl* e = pane->Transcript()->editor;
  const std::string raw(e->GetTextRaw().data());
  // A two-line selection leaves the find text alone; a one-line one is taken.
  e->SetSelection(0, 12);
  PressKey(e, 'F', true, false);
  ASSERT_TRUE(pane->FindBar()->IsShown());
  EXPECT_EQ(pane->FindBar()->GetFindText(), u"");
  const int first = static_cast<int>(raw.find("ferry"));
  e->SetSelection(first, first + 5);
  PressKey(e, 'F', true, false);
  EXPECT_EQ(pane->FindBar()->GetFindText(), u"ferry");
  PressKey(e, WXK_F3, false, false);  // both toggles off: "Ferry" matches
  EXPECT_EQ(e->GetSelectionStart(), static_cast<int>(raw.find("Ferry")));
  pane->FindNext(true, false);  // match case skips "Ferry"
  EXPECT_EQ(e->GetSelectionStart(), static_cast<int>(raw.find("ferry three")));
  pane->FindNext(true, false);  // and wraps to the start
  EXPECT_EQ(e->GetSelectionStart(), first);
  pane->FindPrevious(true, false);
  EXPECT_EQ(e->GetSelectionStart(), static_cast<int>(raw.find("ferry three")));
  pane->FindBar()->SetFindText(u"raft");
  pane->FindBar()->HandleKey(WXK_RETURN, false, false, true);
  EXPECT_EQ(Status(), u"Not found: raft");
  EXPECT_TRUE(pane->Status()->IsError());
}

TEST_F(ChatPaneTest, PicturesWithTheMessageToolsShown) {
  Seed({u"Who keeps the **ferry**?",
        u"## Mira\nShe keeps it *every* night.\n\n- a `lantern`\n- a ~~map~~ rope\n> the river remembers\n```\ncode *here*\n```"});
  frame->SetClientSize(620, 700);
  // A window manager answers the new size in its own time, and each size the
  // pane takes lays it out again and hides the tools: the frame settles
  // before the mouse comes.
  ASSERT_TRUE(testsupport::ShowOnScreen(*frame));
  ASSERT_TRUE(testsupport::WaitUntil("the frame and its pane take the new size", [this] {
    return frame->GetClientSize() == wxSize(620, 700) && pane->GetSize() == frame->GetClientSize();
  }));
  // The icons the build draws beside the program.
  pane->MessageTools()->iconFolder = fs::path(QUILLFERN_ARTIFACTS_DIR).parent_path() / "icons";
  for (const auto& [theme, name] : {std::pair{1, "light"}, std::pair{3, "dark"}}) {
    pane->ApplyTheme(theme, ::ui::GetThemePalette(theme));
    pane->RebuildTranscript();
    wxStyledTextCtrl* e = pane->Transcript()->editor;
    e->SetFirstVisibleLine(0);
    ASSERT_TRUE(testsupport::RepaintAndWait(*frame, "the chat pane in its new theme"));
    // The mouse comes to rest on the answer's header, as when a person points
    // at it, from the question above it: the pane shows that turn's tools.
    const auto pointAt = [&](int line) {
      const wxPoint start = e->PointFromPosition(e->PositionFromLine(line));
      return testsupport::MovePointerAndWait(*e, wxPoint(start.x + 40, start.y + 5));
    };
    const auto toolsShownFor = [this](int turn) {
      return testsupport::WaitUntil("the tools of the turn under the mouse are shown", [this, turn] {
        return pane->MessageTools()->IsShown() && pane->HoveredTurn() == turn;
      });
    };
    ASSERT_TRUE(pointAt(pane->FindTurnHeaderLine(0) + 1));
    ASSERT_TRUE(toolsShownFor(0));
    ASSERT_TRUE(pointAt(pane->FindTurnHeaderLine(1)));
    ASSERT_TRUE(toolsShownFor(1));
    EXPECT_EQ(pane->MessageTools()->GetSize().x, ::ui::ScaleForDpi(148));
    const fs::path picture = fs::path(QUILLFERN_ARTIFACTS_DIR) / (std::string("chat-pane-") + name + ".png");
    EXPECT_TRUE(testsupport::WriteWindowPicture(*frame, picture));
    EXPECT_TRUE(pane->MessageTools()->IsShown());
    EXPECT_EQ(pane->HoveredTurn(), 1);
  }
  ASSERT_TRUE(pane->ShowToolsForTurn(0));
  EXPECT_EQ(pane->MessageTools()->GetSize().x, ::ui::ScaleForDpi(116));
}

}  // namespace
}  // namespace assistant::ui
