// What the chat pane's strips, keys and message tools do, and its requests:
// sending, regenerating, the worker thread, streamed chunks, the finished
// request and cancelling.
#include <wx/stc/stc.h>

#include <system_error>
#include <thread>

#include "assistant/ui/ChatPane.h"
#include "document/BrindlecastDoc.h"
#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiMailbox.h"
#include "platform/ui/WxText.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/StatusPanelWnd.h"
#include "ui/ThemedScintillaCtrl.h"
#include "ui/ToolbarHostWnd.h"

namespace assistant::ui {
namespace {

// Carries a chat request from the input editor to a detached worker thread and brings the streamed
// pieces and the final result back to the UI thread through the mailbox. Both messages carry the
// generation that StartRequest got from tracker_, and the handlers do nothing when tracker_
// returns no step for it. While a request runs, insertPosition_ and styleStart_ hold byte
// positions in the transcript; they go back to -1 when it ends, is cancelled or cannot start. The
// book is the lasting record: where the transcript has lost or lacks a stored turn, it is rebuilt
// from the book.
enum Message : int { kChunkMessage = 1, kDoneMessage = 2 };

// OnMailbox gets the payload back with dynamic_cast, so one that does not match its message id is
// ignored.
struct ChunkPayload : platform::ui::MessagePayload {
  explicit ChunkPayload(std::u16string piece) : text(std::move(piece)) {}
  std::u16string text;
};

struct DonePayload : platform::ui::MessagePayload {
  explicit DonePayload(llm::ChatResult value) : result(std::move(value)) {}
  llm::ChatResult result;
};

// The worker: the request on copies, reaching the pane only through its
// mailbox, every message marked with the request's generation.
void RunRequestJob(llm::LlmClient client, llm::ChatRequest request, llm::CancelFlag cancel,
                   platform::ui::MailboxSender sender, std::uint64_t generation) {
  // The captured references stay valid while this function runs, which covers the SendChat call
  // below.
  const auto onChunk = [&](const std::string& chunk) {
    if (!chunk.empty()) CChatPane::PostChunk(sender, generation, platform::Utf8ToUtf16(chunk));
  };
  // The by-value cancel keeps the flag alive while SendChat reads it through the raw pointer, even
  // after StartRequest has put a new flag in cancel_.
  CChatPane::PostDone(sender, generation, client.SendChat(request, onChunk, {}, cancel.get()));
}

std::u16string EditorText(wxStyledTextCtrl* editor) { return platform::ui::FromWx(editor->GetText()); }

}  // namespace

platform::ui::MailboxSender CChatPane::RequestMailbox() const { return mailbox_->Sender(); }

// The mailbox carries a signed 64-bit number, so the generation is cast here and cast back in
// OnMailbox without loss.
void CChatPane::PostChunk(const platform::ui::MailboxSender& sender, std::uint64_t generation, std::u16string text) {
  sender.Post(kChunkMessage, static_cast<std::int64_t>(generation), std::make_unique<ChunkPayload>(std::move(text)));
}

void CChatPane::PostDone(const platform::ui::MailboxSender& sender, std::uint64_t generation,
                         llm::ChatResult result) {
  sender.Post(kDoneMessage, static_cast<std::int64_t>(generation), std::make_unique<DonePayload>(std::move(result)));
}

// ---- Sending and regenerating ----

void CChatPane::SendUserMessage() {
  // One request runs at a time. Returning here leaves the typed text in the input editor, which is
  // cleared only once the turn was added.
  if (Busy() || !doc_ || !makeClient) return;
  const std::u16string text = TrimChatText(EditorText(input_->editor));
  if (text.empty()) return;
  // The turn goes into the book before the request is built, so the history below, taken up to the
  // full message count, ends with this question.
  AddUserTurn(text);
  input_->editor->ClearAll();
  llm::ChatRequest request = BuildChatBaseRequest(CurrentModelSettings(), doc_->book.chatSystemPrompt, u"Chat");
  request.messages = ChatHistoryMessages(doc_->book.chatMessages, doc_->book.chatMessages.size());
  // -1 marks a reply that is appended as a new turn; an index of 0 or more would mean a turn whose
  // text is replaced.
  StartRequest(std::move(request), -1);
}

void CChatPane::AddUserTurn(std::u16string text) {
  // SendUserMessage returns while busy, so this case comes from AddBlocksToChat. A regeneration
  // passes by: its text goes in at insertPosition_, above the end, and a turn appended there does
  // not get in its way.
  if (Busy() && tracker_.RegenerateIndex() < 0) {
    // The reply streams in at the transcript's end: the message is stored
    // now and shown, before the reply, when the request ends.
    doc_->AppendChatMessage(kChatUser, std::move(text));
    // OnChatDone and CancelRequest look at this flag and rebuild, which brings the stored message
    // into the transcript in the book's order.
    rebuildAfterRequest_ = true;
    UpdateSendSize();
    return;
  }
  // The transcript reads the text first, because the next line moves it into the document.
  AppendTurn(kChatUser, text);
  doc_->AppendChatMessage(kChatUser, std::move(text));
  // AttachDocument compares the document's turn count with this one; keeping it current avoids a
  // rebuild for a turn that is already shown.
  turnCountAtRebuild_ = doc_->book.chatMessages.size();
  ScrollTranscriptToEnd();
  UpdateSendSize();
}

// Clears the old answer from the transcript but leaves it in the book until the request ends, so a
// failed or cancelled request can bring it back with a rebuild.
void CChatPane::RegenerateTurn(int index) {
  if (Busy() || !doc_ || !makeClient) return;
  const std::vector<KeyedText>& turns = doc_->book.chatMessages;
  if (index < 0 || static_cast<std::size_t>(index) >= turns.size() || IsUserTurn(turns[index])) return;
  if (index == 0) {
    SetStatusText(u"Nothing precedes this answer to regenerate from.", true);
    return;
  }
  const int header = FindTurnHeaderLine(index);
  if (header < 0) return;
  wxStyledTextCtrl* e = transcript_->editor;
  const int start = e->PositionFromLine(header + 1);
  const int nextHeader = FindTurnHeaderLine(index + 1);
  const int end = nextHeader >= 0 ? e->PositionFromLine(nextHeader) : e->GetLength();
  e->SetReadOnly(false);
  e->DeleteRange(start, end - start);
  // These line ends stay behind the streamed text, which is inserted before them, and keep it
  // apart from the next header.
  e->InsertTextRaw(start, "\n\n");
  e->SetReadOnly(true);
  insertPosition_ = start;
  styleStart_ = start;
  llm::ChatRequest request =
      BuildChatBaseRequest(CurrentModelSettings(), doc_->book.chatSystemPrompt, u"Chat (regen)");
  // The answer's own index is the limit, so the model gets the turns before it and not the answer
  // being replaced.
  request.messages = ChatHistoryMessages(turns, static_cast<std::size_t>(index));
  StartRequest(std::move(request), index);
}

void CChatPane::StartRequest(llm::ChatRequest request, int regenerateIndex) {
  const std::uint64_t generation = tracker_.Begin(regenerateIndex);
  // A cancelled worker may still be winding down with its own raised flag. Lowering a shared flag
  // for the new request would let it carry on.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  HideMessageTools();
  SetBusy(true);
  UpdateModelLabel();
  SetStatusText(u"Waiting for reply...", false);
  try {
    // makeClient() is evaluated here, on the UI thread, and std::thread stores its own copies of
    // the arguments, so the detached worker needs nothing from the pane but the mailbox sender.
    std::thread(RunRequestJob, makeClient(), std::move(request), cancel_, mailbox_->Sender(), generation).detach();
  } catch (const std::system_error&) {
    // Without a worker the pane must not stay busy.
    tracker_.Cancel();
    insertPosition_ = -1;
    styleStart_ = -1;
    SetBusy(false);
    SetStatusText(u"Request failed.", true);
    // RegenerateTurn has already removed the old answer from the transcript; the rebuild fetches
    // it from the book.
    if (regenerateIndex >= 0) RebuildTranscript(true);
  }
}

void CChatPane::OnMailbox(int messageId, std::int64_t generation,
                          std::unique_ptr<platform::ui::MessagePayload> payload) {
  const auto g = static_cast<std::uint64_t>(generation);
  if (messageId == kChunkMessage) {
    if (auto* chunk = dynamic_cast<ChunkPayload*>(payload.get())) OnChatChunk(g, chunk->text);
  } else if (messageId == kDoneMessage) {
    if (auto* done = dynamic_cast<DonePayload*>(payload.get())) OnChatDone(g, done->result);
  }
}

void CChatPane::OnChatChunk(std::uint64_t generation, const std::u16string& chunk) {
  const std::optional<ChatRequestTracker::Chunk> step = tracker_.TakeChunk(generation, chunk);
  if (!step) return;
  wxStyledTextCtrl* e = transcript_->editor;
  const bool regenerating = tracker_.RegenerateIndex() >= 0;
  // A new reply's header waits for the first text, so a request that yields none leaves no lone
  // header. A regenerated answer still has its old one.
  if (step->firstText) {
    if (!regenerating) {
      AppendTurnHeader(kChatAssistant);
      styleStart_ = e->GetLength();
    }
    SetStatusText(u"Receiving reply...", false);
  }
  const std::string utf8 = platform::Utf16ToUtf8(step->text);
  if (!regenerating) {
    // Asked before the text is added: afterwards the end may lie below the view although the
    // writer was following it.
    const bool follow = TranscriptShowsEnd();
    AppendStreamText(utf8);
    if (follow) ScrollTranscriptToEnd();
  } else if (insertPosition_ >= 0) {
    // A wrapped line takes several display lines, so the document line is converted before it is
    // compared with the visible range. The view follows only when the insertion line was on
    // screen.
    const int displayLine = e->VisibleFromDocLine(e->LineFromPosition(insertPosition_));
    const bool onScreen =
        displayLine >= e->GetFirstVisibleLine() && displayLine <= e->GetFirstVisibleLine() + e->LinesOnScreen();
    e->SetReadOnly(false);
    e->InsertTextRaw(insertPosition_, utf8.c_str());
    e->SetReadOnly(true);
    // Transcript positions count UTF-8 bytes: a piece of "né" moves the position by 3, not 2.
    insertPosition_ += static_cast<int>(utf8.size());
    if (onScreen) e->ScrollRange(insertPosition_, insertPosition_);
  }
  // The whole reply so far is styled again, because a mark can open in one piece and close in a
  // later one, as in "**bo" and "ld**".
  if (styleStart_ >= 0) StyleMarkdown(styleStart_, platform::Utf16ToUtf8(tracker_.Reply()));
  transcript_->SyncScrollBars();
}

void CChatPane::OnChatDone(std::uint64_t generation, const llm::ChatResult& result) {
  const std::optional<ChatRequestTracker::Done> done = tracker_.Finish(generation, result);
  if (!done) return;
  SetBusy(false);
  if (!done->servedModel.empty()) {
    servedModel_ = done->servedModel;
    UpdateModelLabel();
  }
  styleStart_ = -1;
  insertPosition_ = -1;
  using Done = ChatRequestTracker::Done;
  switch (done->action) {
    case Done::kStoreReply: {
      // Both values are taken before CommitStreamedReply appends its blank lines, so the note goes
      // under the reply's own last line and the follow test sees the view as the writer had it.
      const int end = transcript_->editor->GetLength();
      const bool follow = TranscriptShowsEnd();
      CommitStreamedReply(done->text);
      if (done->incomplete) {
        // The note goes under the fragment, in view when the reply was.
        incompleteReplies_.insert(done->text);
        MarkIncompleteReply(end);
      }
      if (result.ok || (done->incomplete && follow)) ScrollTranscriptToEnd();
      break;
    }
    case Done::kAppendWhole:
      if (!done->text.empty() && doc_) {
        AppendTurn(kChatAssistant, done->text);
        doc_->AppendChatMessage(kChatAssistant, done->text);
        turnCountAtRebuild_ = doc_->book.chatMessages.size();
        UpdateSendSize();
      }
      ScrollTranscriptToEnd();
      break;
    case Done::kReplaceTurn:
      if (done->incomplete) incompleteReplies_.insert(done->text);
      if (doc_) doc_->SetChatMessageText(static_cast<std::size_t>(done->turn), done->text);
      RebuildTranscript(true);
      break;
    // The book still holds the old answer, and the rebuild replaces whatever was streamed over it.
    case Done::kKeepTurn:
      RebuildTranscript(true);
      break;
  }
  if (rebuildAfterRequest_) {
    rebuildAfterRequest_ = false;
    RebuildTranscript();
  }
  SetStatusText(done->status, done->error);
}

// The reply's text is already in the transcript, so only the separating line ends are added there.
// An empty reply is not stored.
void CChatPane::CommitStreamedReply(const std::u16string& text) {
  if (text.empty() || !doc_) return;
  AppendStreamText("\n\n");
  doc_->AppendChatMessage(kChatAssistant, text);
  turnCountAtRebuild_ = doc_->book.chatMessages.size();
  UpdateSendSize();
}

// Unlike the spinner's click, which raises the flag and lets the done message settle what was
// received, this drops the reply. Without a running request it leaves the status alone.
void CChatPane::CancelRequest() {
  if (cancel_) cancel_->store(true);
  // Read before tracker_.Cancel(), which ends the request this index belongs to.
  const bool regenerating = tracker_.RegenerateIndex() >= 0;
  if (!tracker_.Cancel()) return;
  mailbox_->DiscardPending();
  insertPosition_ = -1;
  styleStart_ = -1;
  SetBusy(false);
  SetStatusText(u"", false);
  if (regenerating) RebuildTranscript(true);
  if (rebuildAfterRequest_) {
    rebuildAfterRequest_ = false;
    RebuildTranscript();
  }
}

// ---- Message tools ----

void CChatPane::CopyTurn(int index) {
  if (!doc_ || index < 0 || static_cast<std::size_t>(index) >= doc_->book.chatMessages.size()) return;
  if (platform::ui::PutClipboardText(doc_->book.chatMessages[index].text)) {
    SetStatusText(u"Message copied.", false);
  } else {
    SetStatusText(u"Clipboard is unavailable.", true);
  }
}

void CChatPane::EditTurn(int index) {
  if (!doc_ || !editText || index < 0 || static_cast<std::size_t>(index) >= doc_->book.chatMessages.size()) return;
  HideMessageTools();
  // A copy, because the save handler may run after the book's messages have changed. It keeps the
  // original text so that the turn can be found again.
  const KeyedText turn = doc_->book.chatMessages[index];
  CBrindlecastDoc* doc = doc_;
  const std::int32_t role = IsUserTurn(turn) ? kChatUser : kChatAssistant;
  editText(turn.text, [this, doc, index, role, original = turn.text](const std::u16string& text) {
    if (doc_ != doc) return;
    OnTurnEdited(static_cast<std::size_t>(index), role, original, text);
  });
}

void CChatPane::OnTurnEdited(std::size_t index, std::int32_t role, const std::u16string& original,
                             const std::u16string& text) {
  // Turns may have been added or deleted while the editor was open, so the turn is looked up by
  // index, role and original text. When it is not found, the edit is dropped.
  const std::optional<std::size_t> at = LocateEditedTurn(doc_->book.chatMessages, index, role, original);
  if (!at) return;
  if (!HasChatText(text)) {
    SetStatusText(u"Empty text not saved - use Del to remove the message.", true);
    return;
  }
  doc_->SetChatMessageText(*at, text);
  RebuildTranscript(true);
  SetStatusText(u"Message updated.", false);
}

void CChatPane::DeleteTurnPair(int index) {
  if (!doc_ || index < 0) return;
  const ChatTurnRange range = DeletePairRange(doc_->book.chatMessages, static_cast<std::size_t>(index));
  if (range.count == 0) return;
  doc_->EraseChatMessages(range.first, range.count);
  RebuildTranscript(true);
  SetStatusText(range.pair ? u"Question and answer deleted." : u"Message deleted.", false);
}

// ---- Strips ----

void CChatPane::OnTopStripClick(int id) {
  switch (id) {
    case kNewChat: NewChat(); break;
    case kSystemPrompt: EditSystemPrompt(); break;
    case kAddLore: AddBlocksToChat(kBlockLore); break;
    case kAddSummaries: AddBlocksToChat(kBlockSummary); break;
    case kExport: ExportChat(); break;
    case kConfigure:
      if (openServerSettings) openServerSettings();
      // The name came from a reply under the earlier settings, so it is cleared even if nothing
      // was changed there.
      servedModel_.clear();
      UpdateModelLabel();
      break;
    default: break;
  }
}

void CChatPane::OnBottomStripClick(int id) {
  if (id == kSend) {
    SendUserMessage();
  } else if (id == kSpinner) {
    // The done message finishes the request.
    if (cancel_ && Busy()) cancel_->store(true);
  } else if (id == kEnterToSend) {
    const ::ui::StripButton* box = bottom_->renderer.Find(kEnterToSend);
    SetEnterToSend(box && box->spec.checked);
  }
}

void CChatPane::SetEnterToSend(bool on) {
  enterToSend_ = on;
  if (::ui::StripButton* box = bottom_->renderer.Find(kEnterToSend)) box->spec.checked = on;
  bottom_->Repaint();
  settings_.WriteInt(u"Chat", u"EnterToSend", on ? 1 : 0);
  SetStatusText(on ? u"Enter sends. Shift+Enter for a new line." : u"Ctrl+Enter sends.", false);
}

void CChatPane::NewChat() {
  if (!doc_ || doc_->book.chatMessages.empty()) return;
  platform::ui::MessageBoxRequest ask;
  ask.text = u"Start a new chat? The current document chat will be erased.";
  ask.buttons = platform::ui::MessageButtons::kYesNo;
  ask.icon = platform::ui::MessageIcon::kWarning;
  if (platform::ui::ShowMessageBox(this, ask) != platform::ui::MessageAnswer::kYes) return;
  // Comes after the question, so that No leaves a running request alone, and before the erase, so
  // that its reply cannot land in the new chat.
  CancelRequest();
  incompleteReplies_.clear();
  doc_->EraseChatMessages(0, doc_->book.chatMessages.size());
  RebuildTranscript();
  SetStatusText(u"New chat.", false);
}

void CChatPane::EditSystemPrompt() {
  if (!doc_ || !editText) return;
  CBrindlecastDoc* doc = doc_;
  editText(doc_->book.chatSystemPrompt, [this, doc](const std::u16string& text) {
    if (doc_ != doc) return;
    doc_->SetChatSystemPrompt(text);
    UpdateSendSize();
  });
}

void CChatPane::AddBlocksToChat(std::uint32_t kind) {
  if (!doc_) return;
  std::u16string joined;
  for (const BookBlock& block : doc_->book.blocks) {
    if (block.kind != kind) continue;
    const BlockVersion* live = block.LiveVersion();
    if (!live || live->text.str().empty()) continue;
    if (!joined.empty()) joined += u"\n\n";
    joined += live->text.str();
  }
  const bool lore = kind == kBlockLore;
  if (joined.empty()) {
    SetStatusText(lore ? u"This document has no lore blocks." : u"This document has no summary blocks.", true);
    return;
  }
  std::u16string message =
      lore ? u"Here is the lore / reference material for my document. Treat it as established facts for this "
             u"conversation:"
           : u"Here is the story so far, in summary form. Treat it as established context for this conversation:";
  // No request starts here; the text goes to the model with the history of the next message.
  AddUserTurn(message + u"\n\n" + joined);
  SetStatusText(lore ? u"Lore added to the conversation." : u"Summaries added to the conversation.", false);
}

void CChatPane::ExportChat() {
  if (!doc_) return;
  if (doc_->book.chatMessages.empty()) {
    SetStatusText(u"Nothing to export - the chat is empty.", true);
    return;
  }
  if (!askExportPath) return;
  const std::optional<std::filesystem::path> path = askExportPath();
  if (!path) return;
  try {
    platform::WriteFileAtomically(*path, ChatExportText(doc_->book.chatSystemPrompt, doc_->book.chatMessages));
  } catch (const std::exception&) {
    SetStatusText(u"Could not write the file.", true);
    return;
  }
  SetStatusText(u"Chat exported to " + platform::Utf8ToUtf16(path->string()) + u".", false);
}

// ---- Keys ----

void CChatPane::OnInputKeyDown(wxKeyEvent& event) {
  if (HandleFindKey(event)) return;
  const int key = event.GetKeyCode();
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    // With enterToSend_ on, Enter sends and Shift+Enter reaches the editor as a new line;
    // Ctrl+Enter sends either way. Returning without Skip keeps the editor from adding a line as
    // well.
    if (event.ControlDown() || (enterToSend_ && !event.ShiftDown())) {
      SendUserMessage();
      return;
    }
  }
  event.Skip();
}

}  // namespace assistant::ui
