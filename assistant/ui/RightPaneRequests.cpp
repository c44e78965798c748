// The right pane's rewrite and summary requests: Run, the worker and the
// messages by which it reports, the busy display, cancelling, the replies
// kept per block, the prompt presets and source buttons, and the result
// strip that turns a reply into a version.
#include <wx/stc/stc.h>

#include <algorithm>
#include <thread>

#include "assistant/ui/RightPane.h"
#include "document/BrindlecastDoc.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiMailbox.h"
#include "platform/ui/WxText.h"
#include "text/ExportText.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/ProseEditor.h"
#include "ui/StatusPanelWnd.h"
#include "ui/ThemeComboBox.h"
#include "ui/ThemedScintillaCtrl.h"

namespace assistant::ui {
namespace {

using platform::ui::MessagePayload;

// Message ids of the worker's reports.
enum RequestMessage : int {
  // The worker posts these ids and OnRequestMessage sorts by them. Each id travels with its own
  // payload type, and a payload of another type fails the dynamic_cast there and is ignored.
  kChunkMessage = 0x8065,
  kDoneMessage = 0x8066,
  kStatusMessage = 0x8067,
};

// The generation names the run a report belongs to. It is compared with the session's current one
// on arrival, so a report of an earlier run cannot reach the editor of a later one.
struct ChunkPayload : MessagePayload {
  ChunkPayload(std::uint64_t g, std::u16string t) : generation(g), text(std::move(t)) {}
  std::uint64_t generation;
  std::u16string text;
};

// Carries the status line's text and its error flag as one value, so both change together.
struct StatusPayload : MessagePayload {
  StatusPayload(std::uint64_t g, RequestStatus s) : generation(g), status(std::move(s)) {}
  std::uint64_t generation;
  RequestStatus status;
};

struct DonePayload : MessagePayload {
  DonePayload(std::uint64_t g, llm::ChatResult r) : generation(g), result(std::move(r)) {}
  std::uint64_t generation;
  llm::ChatResult result;
};

// 16 ms gives about 60 ticks a second, shared by the Run strip's spinner and the status panel's
// marquee.
constexpr int kBusyIntervalMs = 16;
constexpr std::u16string_view kNothingToSummarize =
    u"Nothing to summarize - no draft text between this summary and the previous one.";
constexpr std::u16string_view kOverwriteSummaryQuestion =
    u"This summary paragraph already has text.\n\nDo you want Run to overwrite the current summary variation when "
    u"the LLM finishes?\n\nChoose No to keep the current summary unchanged and only place the new result in the "
    u"lower result box.";

// An empty text counts as blank too, since find_first_not_of then returns npos. A no-break space
// is not in the set and counts as text.
bool IsBlank(std::u16string_view text) {
  return text.find_first_not_of(u" \t\r\n") == std::u16string_view::npos;
}

// Nobody joins the thread, so the body must own all it uses. Creating the thread can throw
// std::system_error, which StartLlmRequest catches.
void StartDetachedThread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

}  // namespace

// The two prompts are also copied into the public members, and RunSelectedAction lays those over
// the flow again. A prompt set later through a member therefore wins over the one in the flow.
void CRightPane::SetApplicationPrompts(const llm::PromptFlowSettings& flow) {
  applicationFlow_ = flow;
  applicationRewritePrompt = flow.rewritePrompt;
  applicationSummaryPrompt = flow.summaryPrompt;
}

void CRightPane::SetPromptLibrary(const llm::PromptLibrary& library) {
  library_ = library;
  FillPromptPresetList();
}

// Row 0 is "Custom" and library entry i sits in row i + 1; SelectMatchingPromptPreset and
// OnPresetChanged rely on that shift. Refilling drops the selection, so it is worked out again
// from the prompt text.
void CRightPane::FillPromptPresetList() {
  presets_->Clear();
  presets_->Append("Custom");
  for (const llm::PromptLibraryEntry& entry : library_) presets_->Append(platform::ui::ToWx(entry.name));
  SelectMatchingPromptPreset();
}

// The match is exact, so one extra space makes a prompt custom. With duplicate prompts the first
// entry wins. A match at i = 2 selects row 3; no match leaves row 0.
void CRightPane::SelectMatchingPromptPreset() {
  const std::u16string text = ::ui::GetEditorText(prompt_);
  int index = 0;
  for (size_t i = 0; i < library_.size(); ++i) {
    if (library_[i].prompt == text) {
      index = static_cast<int>(i) + 1;
      break;
    }
  }
  presets_->SetSelection(index);
}

void CRightPane::OnPresetChanged(wxCommandEvent&) {
  const int index = presets_->GetSelection();
  // "Custom" (0) and no selection (-1) have no library text, so the prompt stays as it is.
  if (index <= 0 || index > static_cast<int>(library_.size())) return;
  // Setting the text raises a modification event. Without the flag OnPromptModified would take it
  // for typing and put the list back to "Custom" at once.
  suppressPresetReset_ = true;
  ::ui::SetEditorText(prompt_, library_[index - 1].prompt);
  suppressPresetReset_ = false;
}

void CRightPane::OnPromptModified(wxStyledTextEvent& event) {
  event.Skip();
  if (suppressPresetReset_ || suppressProseSync_) return;
  // The control reports styling and other changes through the same event; just inserted or deleted
  // text makes the prompt a custom one.
  if ((event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) == 0) return;
  // A typed prompt is no longer the preset it started from.
  if (presets_->GetSelection() > 0) presets_->SetSelection(0);
}

// The model named by the last reply comes first. Without one, the configured default shows if
// IncludeModel is on; otherwise the label is empty.
void CRightPane::UpdateModelLabel() {
  std::u16string label = modelLabelText_;
  if (label.empty() && settings_.GetInt(u"OpenAI", u"IncludeModel", 0) != 0)
    label = settings_.GetString(u"OpenAI", u"DefaultModel", u"");
  promptSource_->renderer.SetButtonText(kButtonModelLabel, label);
  promptSource_->Repaint();
}

void CRightPane::OnEditClick(int id) {
  if (id == kButtonEdit) {
    if (onEditPromptLibrary) onEditPromptLibrary();
  } else if (id == kButtonConfigure) {
    if (onServerSettings) onServerSettings();
    // Another server or model: the last reply's model no longer says much.
    modelLabelText_.clear();
    UpdateModelLabel();
  }
}

// Run and the busy button swap visibility, and the timer runs just while busy. BuildVersionToolbar
// calls this again with the current value, because rebuilt buttons start in the idle state.
void CRightPane::SetBusy(bool busy) {
  busy_ = busy;
  if (::ui::StripButton* run = actions_->renderer.Find(kButtonRun)) run->spec.visible = !busy;
  if (::ui::StripButton* spinner = actions_->renderer.Find(kButtonBusy)) spinner->spec.visible = busy;
  status_->SetBusy(busy);
  if (busy) {
    actions_->renderer.spinnerStartTick = 0;
    busyTimer_.Start(kBusyIntervalMs);
  } else {
    busyTimer_.Stop();
  }
  actions_->Repaint();
}

void CRightPane::OnBusyTimer(wxTimerEvent&) {
  // The strip is repainted only when the spinner reports a visible step, while the marquee moves
  // on every tick.
  if (actions_->renderer.AdvanceSpinner()) actions_->Repaint();
  status_->StepMarquee();
}

void CRightPane::SetStatusText(std::u16string text, bool error) { status_->SetText(std::move(text), error); }

// The flag keeps OnResultModified from storing the program's own text as the user's edit. The
// annotations go first, so an earlier reply's incomplete note does not stay under the new text.
void CRightPane::SetResultText(std::u16string_view text) {
  suppressResultSync_ = true;
  result_->editor->AnnotationClearAll();
  ::ui::SetEditorText(result_, text);
  suppressResultSync_ = false;
}

void CRightPane::MarkIncompleteReply(bool incomplete) {
  wxStyledTextCtrl* editor = result_->editor;
  editor->AnnotationClearAll();
  if (!incomplete) return;
  ShowIncompleteReplyNote(*editor, std::max(0, editor->GetLineCount() - 1));
}

void CRightPane::OnResultModified(wxStyledTextEvent& event) {
  event.Skip();
  // Without a selected block there is no id to store the edit under.
  if (suppressResultSync_ || currentBlockId_ == 0) return;
  if ((event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) == 0) return;
  // The edit is stored per block, so it stays with this block when another one is selected.
  session_.StoreEditedResult(currentBlockId_, ::ui::GetEditorText(result_));
  ScheduleResultDiff();
}

std::vector<std::uint32_t> CRightPane::UnseenResultBlocks() const {
  return {session_.UnseenResults().begin(), session_.UnseenResults().end()};
}

// CallAfter runs the handler from the event loop once the current call has returned, so the view
// does not re-enter the pane halfway through a state change.
void CRightPane::PostRequestStateChanged() {
  CallAfter([this] {
    if (onRequestStateChanged) onRequestStateChanged();
  });
}

void CRightPane::OnActionStrip(int id) {
  if (id == kButtonRun) {
    // Typing still waiting goes into the book first, since the request is built from the book as
    // well as from the editors.
    FlushPendingEditorSync();
    RunSelectedAction();
  } else if (id == kButtonBusy && session_.Running()) {
    if (cancel_) cancel_->store(true);
    // Read before Cancel ends the request, because the block is still needed below to decide
    // whether its reply is on screen.
    const std::uint32_t block = session_.RequestBlock();
    // With false the stored replies stay, so the text received so far can be kept and marked
    // incomplete. CancelRequest passes true and drops them all.
    session_.Cancel(false);
    StopWorker();
    SetBusy(false);
    SetStatusText(u"Cancelled.", false);
    if (block == currentBlockId_) MarkIncompleteReply(session_.IsIncomplete(block));
    PostRequestStateChanged();
  }
}

// Every stored reply goes, even when nothing runs, so the state change is posted in either case.
// The busy display and status text change only if a request was really stopped.
void CRightPane::CancelRequest() {
  const bool wasRunning = session_.Cancel(true);
  StopWorker();
  if (wasRunning) {
    SetBusy(false);
    SetStatusText(u"Cancelled.", false);
  }
  PostRequestStateChanged();
}

// Can be called with no worker, as both pointers may be null. The job holds its own reference to
// the flag, so the worker can still read it after the reset here.
void CRightPane::StopWorker() {
  if (cancel_) cancel_->store(true);
  cancel_.reset();
  // The worker's reports still queued, and those it sends while it winds
  // down, are dropped with the mailbox.
  mailbox_.reset();
}

void CRightPane::RunSelectedAction() {
  if (session_.Running() || !doc_) return;
  const BookBlock* block = SelectedBlock();
  if (!block || block->IsPicture() || block->versions.empty() || block->editIndex >= block->versions.size()) return;
  // The id is kept because the message box below runs an event loop in which the book can change.
  // The block pointer is looked up again afterwards.
  const std::uint32_t blockId = block->id;
  const bool summary = block->kind == kBlockSummary;
  std::optional<WriteBackTarget> writeBack;
  if (summary) {
    // Checked before the overwrite question, so the user is not asked about a request that has
    // nothing to send.
    if (IsBlank(doc_->book.GetSummaryRangeText(blockId))) {
      SetStatusText(std::u16string(kNothingToSummarize), true);
      return;
    }
    // The version asked about is the one written when the reply ends.
    const WriteBackTarget target{blockId, block->versions[block->editIndex].id};
    // A blank summary is filled without asking; the question comes only when there is text to
    // lose.
    bool overwrite = true;
    if (!IsBlank(::ui::GetEditorText(prose_))) {
      platform::ui::MessageBoxRequest question;
      question.text = kOverwriteSummaryQuestion;
      question.buttons = platform::ui::MessageButtons::kYesNo;
      question.icon = platform::ui::MessageIcon::kQuestion;
      const platform::ui::MessageAnswer answer = platform::ui::ShowMessageBox(this, question);
      // Dismissed, the question is neither Yes nor No: nothing is sent.
      if (answer == platform::ui::MessageAnswer::kCancel) return;
      overwrite = answer == platform::ui::MessageAnswer::kYes;
    }
    // After No, writeBack stays empty: the request still runs, but the reply goes to the result
    // box alone.
    if (overwrite) writeBack = target;
    block = doc_->book.FindBlock(blockId);
    if (!block) return;
  }

  RewriteServer server;
  if (serverProvider) {
    server = serverProvider();
  } else {
    // Without the program's connection: the settings' own values, no key.
    server.baseUrl = settings_.GetString(u"OpenAI", u"BaseUrl", u"http://127.0.0.1:1234");
    server.model = settings_.GetString(u"OpenAI", u"DefaultModel", u"");
    server.includeModel = settings_.GetInt(u"OpenAI", u"IncludeModel", 0) != 0;
  }
  // A copy, so the prompts set through the public members apply to this run without changing the
  // stored flow.
  llm::PromptFlowSettings flow = applicationFlow_;
  flow.rewritePrompt = applicationRewritePrompt;
  flow.summaryPrompt = applicationSummaryPrompt;
  const std::u16string prompt = EffectivePromptText(::ui::GetEditorText(prompt_), summary, flow);
  // From the first Run on, the book keeps the prompt it was run with.
  std::u16string& bookPrompt = summary ? doc_->book.summaryPrompt : doc_->book.rewritePrompt;
  // Running again with the same prompt leaves the book's modified flag alone.
  if (bookPrompt != prompt) {
    bookPrompt = prompt;
    doc_->SetModifiedFlag(true);
  }
  llm::ChatRequest request;
  // The editor's current text is handed over along with the block. If no request can be built, Run
  // ends here, before any busy state is set.
  if (!BuildBlockRequest(doc_->book, *block, flow, server, prompt, ::ui::GetEditorText(prose_), request)) return;
  StartLlmRequest(request, server, writeBack);
}

void CRightPane::StartLlmRequest(const llm::ChatRequest& request, const RewriteServer& server,
                                 std::optional<WriteBackTarget> writeBack) {
  // Shared between this call and the worker's body, so the job lives as long as the worker needs
  // it. A std::function must also be copyable, which a shared pointer allows.
  auto job = std::make_shared<RewriteJob>();
  job->server = server;
  job->connectedText = MakeConnectedStatusText(server.baseUrl, request);
  job->request = request;
  job->timeouts = requestTimeouts;

  // The earlier run's mailbox goes before a new generation begins, so nothing still queued there
  // is delivered into this run.
  StopWorker();
  const std::uint64_t generation = session_.Begin(currentBlockId_, writeBack);
  // Each run gets a fresh flag. Reusing the old one would mean clearing it, and a worker still
  // winding down would then miss its cancellation.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  job->cancel = cancel_;
  requestKey_ = server.apiKey;
  // The result editor belongs to the rewrite layout, so the pane switches before the reply starts
  // to arrive.
  if (layoutMode_ == kWriteLayout) {
    SetPaneMode(kRewriteLayout);
    if (onLayoutModeChanged) onLayoutModeChanged();
  }
  SetBusy(true);
  SetResultText(u"");
  SetStatusText(u"Preparing request...", false);
  PostRequestStateChanged();

  mailbox_ = std::make_unique<platform::ui::UiMailbox>(
      [this](int messageId, int64_t, std::unique_ptr<MessagePayload> payload) {
        OnRequestMessage(messageId, std::move(payload));
      });
  // The body captures the job, a sender and the generation, but not the pane. It may therefore
  // outlive the pane, and it reports solely through the mailbox.
  auto body = [job, sender = mailbox_->Sender(), generation] {
    RewriteReports reports;
    reports.chunk = [&](std::u16string chunk) {
      sender.Post(kChunkMessage, 0, std::make_unique<ChunkPayload>(generation, std::move(chunk)));
    };
    reports.status = [&](RequestStatus status) {
      sender.Post(kStatusMessage, 0, std::make_unique<StatusPayload>(generation, std::move(status)));
    };
    reports.done = [&](llm::ChatResult result) {
      sender.Post(kDoneMessage, 0, std::make_unique<DonePayload>(generation, std::move(result)));
    };
    RunRewriteJob(*job, reports);
  };
  try {
    (workerStarter ? workerStarter : StartDetachedThread)(std::move(body));
  } catch (const std::exception& error) {
    // No worker: the pane must not wait for one.
    session_.FailStart();
    StopWorker();
    SetBusy(false);
    SetStatusText(u"The request could not be started: " + platform::Utf8ToUtf16(error.what()), true);
    PostRequestStateChanged();
  }
}

// The payload is owned here and freed on return, so the handlers take its contents by reference
// and must copy what they keep.
void CRightPane::OnRequestMessage(int messageId, std::unique_ptr<MessagePayload> payload) {
  switch (messageId) {
    case kChunkMessage:
      if (auto* chunk = dynamic_cast<ChunkPayload*>(payload.get())) OnRequestChunk(chunk->generation, chunk->text);
      break;
    case kStatusMessage:
      // A status line has no session call to filter it, unlike chunks and the final result, so its
      // generation is checked here.
      if (auto* status = dynamic_cast<StatusPayload*>(payload.get());
          status && session_.Running() && status->generation == session_.Generation())
        SetStatusText(status->status.text, status->status.error);
      break;
    case kDoneMessage:
      if (auto* done = dynamic_cast<DonePayload*>(payload.get())) OnRequestDone(done->generation, done->result);
      break;
    default: break;
  }
}

void CRightPane::OnRequestChunk(std::uint64_t generation, const std::u16string& chunk) {
  // The session gets every chunk, along with the block on screen. It decides whether the chunk
  // belongs to the current run and whether its text may go into the editor, so a reply keeps
  // growing while another block is selected.
  const ChunkOutcome outcome = session_.OnChunk(generation, chunk, currentBlockId_);
  if (!outcome.accepted) return;
  if (outcome.firstText) SetStatusText(u"Receiving model output...", false);
  if (!outcome.appendToEditor || outcome.text.empty()) return;
  // Appended, not replaced: a long reply costs one append per chunk.
  const std::string bytes = platform::Utf16ToUtf8(text::NormalizeSpaceCharacters(outcome.text));
  wxStyledTextCtrl* editor = result_->editor;
  // The chunk is already in the session, so storing the editor's text again as a user edit must be
  // held off.
  suppressResultSync_ = true;
  editor->AppendTextRaw(bytes.data(), static_cast<int>(bytes.size()));
  // Keeps the newest text in view while the reply streams in.
  editor->GotoPos(editor->GetLength());
  suppressResultSync_ = false;
  ScheduleResultDiff();
}

// Needs a document; the callers check doc_ before they get here.
std::u16string CRightPane::FixReplyQuotes(std::uint32_t blockId, std::u16string_view text) {
  return doc_->ConformQuotesForBlock(blockId, text);
}

void CRightPane::OnRequestDone(std::uint64_t generation, const llm::ChatResult& result) {
  const DoneOutcome outcome = session_.OnDone(generation, result, currentBlockId_, requestKey_);
  if (!outcome.accepted) return;
  // The mailbox stays for now, since this call comes from its handler. StopWorker drops it at the
  // next run or cancel.
  cancel_.reset();
  SetBusy(false);
  if (!outcome.modelLabel.empty()) {
    modelLabelText_ = outcome.modelLabel;
    UpdateModelLabel();
  }
  // The whole text replaces the streamed chunks, which also clears the annotations; the incomplete
  // note must therefore be set after this.
  if (outcome.showInEditor) SetResultText(text::NormalizeSpaceCharacters(outcome.text));
  RequestStatus status = outcome.status;
  if (outcome.writeBack && doc_) {
    const WriteBackTarget target = *outcome.writeBack;
    // Waiting typing is written first, so that it cannot land on top of the reply later.
    FlushPendingEditorSync();
    const std::u16string fixed = FixReplyQuotes(target.blockId, outcome.text);
    bool written = false;
    // The target is the version chosen when Run was pressed. Moving to another block or version in
    // the meantime does not redirect the reply.
    RunAnimated(target.blockId, [&] { written = doc_->SetVersionTextAsStep(target.blockId, target.versionId, fixed); });
    if (!written) status = {u"Completed. The summary's version is gone; the reply is only in the result box.", true};
  }
  SetStatusText(status.text, status.error);
  if (outcome.shown) MarkIncompleteReply(outcome.incomplete);
  PostRequestStateChanged();
  if (outcome.shown) ScheduleResultDiff();
}

void CRightPane::OnResultStripAction(int id) {
  // Show Changes is a view setting, so it is handled before the checks for a document and a block.
  if (id == kButtonShowChanges) {
    if (const ::ui::StripButton* toggle = resultStrip_->renderer.Find(kButtonShowChanges))
      showChanges_ = toggle->spec.checked;
    settings_.WriteInt(u"View", u"ResultDiff", showChanges_ ? 1 : 0);
    UpdateResultDiff();
    return;
  }
  if (!doc_ || currentBlockId_ == 0) return;
  FlushPendingEditorSync();
  const std::u16string reply = text::NormalizeSpaceCharacters(::ui::GetEditorText(result_));
  // The placeholder is not a reply, so there is nothing to copy, merge or clear.
  if (IsResultPlaceholder(reply)) return;
  const std::uint32_t block = currentBlockId_;
  switch (id) {
    case kButtonClear: {
      // Chunks still arriving would be appended behind the placeholder. A request running for
      // another block does not stand in the way.
      if (session_.Running() && session_.RequestBlock() == block) return;
      wxStyledTextCtrl* editor = result_->editor;
      // Replaced without the suppress flag on purpose: OnResultModified then stores the
      // placeholder for this block, so the cleared reply does not come back when the block is
      // selected again.
      editor->SelectAll();
      const std::string placeholder = platform::Utf16ToUtf8(kResultPlaceholder);
      editor->ReplaceSelection(platform::ui::Utf8ToWx(placeholder));
      editor->GotoPos(0);
      MarkIncompleteReply(false);
      ClearResultDiff();
      break;
    }
    case kButtonCopyToCurrent:
      // Part of a reply would replace the whole version: only when asked.
      if (session_.IsIncomplete(block) &&
          !ConfirmIncompleteReplyWrite(this, IncompleteReplyWrite::kReplaceVersionText))
        return;
      RunAnimated(block, [&] { doc_->SetEditVersionText(block, FixReplyQuotes(block, reply)); });
      ScheduleResultDiff();
      break;
    case kButtonCopyToNew: {
      // With the live version following, part of a reply would become the
      // block's text at once.
      const bool live = AutoSelectVariation();
      if (live && session_.IsIncomplete(block) &&
          !ConfirmIncompleteReplyWrite(this, IncompleteReplyWrite::kAddLiveVersion))
        return;
      // Without live following, the new version leaves the block's live text as it is, so 0 is
      // passed and no animation is armed.
      RunAnimated(live ? block : 0, [&] { doc_->AddVersion(block, FixReplyQuotes(block, reply)); });
      break;
    }
    case kButtonInteractiveMerge:
      // The reply is merged against the edit version, so one must be selected.
      if (onResultMerge && currentVersionId_ != 0) onResultMerge(block, reply, session_.IsIncomplete(block));
      break;
    default: break;
  }
}

}  // namespace assistant::ui
