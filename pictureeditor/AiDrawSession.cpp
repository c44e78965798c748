/*
 * Carries a drawing request from prompt to preview, driven by calls from the editor and the
 * sender. Start adopts a prepared drawing and sends it; OnReply accepts only the generation held
 * in inFlight_, checks that the picture is still the one asked about, runs the reply into rounds_,
 * and then either sends a repair request or lets ApplyReply show the outcome. RunPasted joins the
 * same path without a request. An inFlight_ of 0 means nothing is awaited, and that is what makes
 * late progress and replies fall away.
 */
#include "pictureeditor/AiDrawSession.h"

#include <utility>

#include "drawing/DrawingTextServices.h"
#include "drawlang/CommandTable.h"
#include "drawlang/Values.h"
#include "platform/TextConvert.h"

namespace pictureeditor {
namespace {

std::u16string Number(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::string SystemPrompt() { return drawlang::BuildSystemPrompt(drawlang::GetCommandTable()); }

// Points into the report it is given, so the result is valid only as long as that report; null
// when no line was skipped.
const drawlang::LineReport* FirstSkipped(const drawlang::RunReport& report) {
  for (const drawlang::LineReport& line : report.lines)
    if (line.status == drawlang::LineStatus::Skipped) return &line;
  return nullptr;
}

}  // namespace

AiDrawScopeMode AiDrawScopeFromSetting(int64_t value) {
  if (value == 0) return AiDrawScopeMode::AddDrawing;
  if (value == 2) return AiDrawScopeMode::EditSelection;
  return AiDrawScopeMode::EditCanvas;
}

// ---- requester ----

uint64_t AiDrawRequester::Start(const AiDrawServer& server, std::string systemPrompt,
                                std::vector<llm::ChatMessage> messages) {
  // Must come before the flag is replaced, since afterwards the older job's flag could no longer
  // be reached.
  Cancel();
  // Each request gets its own flag. Resetting a shared one to false would revive a job that had
  // just been cancelled.
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  // Counting up first makes 1 the lowest generation, leaving 0 free for the session to mean no
  // request.
  const uint64_t generation = ++generation_;
  running_ = true;
  AiDrawJob job;
  job.generation = generation;
  job.baseUrl = server.baseUrl;
  job.apiKey = server.apiKey;
  llm::InitChatRequest(server.model, server.includeModel, true, job.request);
  job.request.systemPrompt = std::move(systemPrompt);
  job.request.messages = std::move(messages);
  job.request.title = u"Draw";
  job.cancel = cancel_;
  if (send_) send_(std::move(job));
  return generation;
}

// Drops only the requester's hold on the flag; the job shares ownership, so its worker can still
// read it. The generation stays as it is.
void AiDrawRequester::Cancel() {
  if (cancel_) cancel_->exchange(true);
  cancel_.reset();
  running_ = false;
}

// A late answer to an older request leaves running_ alone, because a newer one may still be under
// way.
void AiDrawRequester::Finished(uint64_t generation) {
  if (generation == generation_) running_ = false;
}

// ---- session ----

void AiDrawSession::AppendNote(std::u16string_view piece) { note_ += piece; }

std::u16string AiDrawSession::WaitText(const std::u16string& text) const {
  return repairInFlight_ ? u"Repair: " + text : text;
}

// Records block, picture and scene so that OnReply and CheckStale can compare them later. It
// clears note_, so a caller's own note has to be set after this call.
void AiDrawSession::Adopt(AiDrawPrepared prepared, AiDrawScopeMode scope, const AiDrawView& view) {
  working_ = std::move(prepared.working);
  options_ = std::move(prepared.options);
  scope_ = scope;
  requestBlock_ = view.blockId;
  requestPicture_ = view.pictureId;
  snapshot_ = view.scene;
  note_.clear();
}

void AiDrawSession::Start(AiDrawPrepared prepared, std::string_view promptText, AiDrawScopeMode scope,
                          const AiDrawView& view, const AiDrawServer& server) {
  Stop();
  // Copied out first, because Adopt takes over the prepared drawing by move.
  const std::string drawingText = prepared.drawingText;
  const drawlang::AiDrawPromptVariant variant = prepared.variant;
  Adopt(std::move(prepared), scope, view);
  conversation_ = {llm::ChatMessage{"user", drawlang::BuildUserPrompt(drawingText, promptText, variant)}};
  rounds_.reset();
  replyText_.clear();
  repairInFlight_ = false;
  server_ = server;
  // The sender must not answer from inside this call: inFlight_ stays 0 until it returns, so
  // OnReply would drop the reply.
  inFlight_ = requester_.Start(server_, SystemPrompt(), conversation_);
  surface_.ShowRepairButton(false);
  surface_.SetMode(AiDrawStripMode::Busy);
  surface_.ShowWait(u"Connecting to " + AiDrawServerName(server_.baseUrl) + u"...", true);
}

bool AiDrawSession::Stop() {
  // With nothing in flight the surface is left untouched, which lets Start and RunPasted call this
  // unconditionally.
  if (inFlight_ == 0) return false;
  requester_.Cancel();
  inFlight_ = 0;
  repairInFlight_ = false;
  surface_.StopWaiting();
  surface_.SetMode(AiDrawStripMode::Idle);
  surface_.SetStatus(u"Stopped.", false);
  return true;
}

void AiDrawSession::Abandon() {
  requester_.Cancel();
  inFlight_ = 0;
  repairInFlight_ = false;
}

void AiDrawSession::OnProgress(uint64_t generation, uint32_t value) {
  if (inFlight_ == 0 || generation != inFlight_) return;
  // An unknown stage gives an empty text and leaves the current message standing. Passing false
  // keeps the elapsed time counting from the send.
  const std::u16string text = AiDrawProgressText(value, server_);
  if (!text.empty()) surface_.ShowWait(WaitText(text), false);
}

// Answers -1 when the reply must be dropped (status already shown), 0 when the scene is unchanged,
// and 1 when working_ was replaced by the drawing now shown.
int AiDrawSession::CheckStale() {
  const AiDrawView view = surface_.CurrentView();
  if (view.pictureId != requestPicture_) {
    surface_.SetMode(AiDrawStripMode::Idle);
    surface_.SetStatus(u"The picture changed while the model was answering; the reply was dropped.", false);
    return -1;
  }
  if (view.scene == snapshot_) return 0;
  pathlib::Document drawing;
  if (!surface_.CurrentDrawing(drawing)) {
    surface_.SetMode(AiDrawStripMode::Idle);
    surface_.SetStatus(u"The drawing changed while the model was answering; the reply was dropped.", false);
    return -1;
  }
  working_ = std::move(drawing);
  snapshot_ = view.scene;
  constexpr std::u16string_view kChanged = u"; the drawing changed while the model was answering";
  // A first reply and its repair can both find a change, so the note is added only if it is not
  // there yet.
  if (note_.find(kChanged) == std::u16string::npos) note_ += kChanged;
  return 1;
}

void AiDrawSession::OnReply(uint64_t generation, const llm::ChatResult& result) {
  if (inFlight_ == 0 || generation != inFlight_) return;
  requester_.Finished(generation);
  inFlight_ = 0;
  surface_.StopWaiting();
  // Remembered before the flag is cleared, since the branches below still depend on which kind of
  // reply this is.
  const bool wasRepair = repairInFlight_;
  repairInFlight_ = false;
  if (surface_.CurrentView().blockId != requestBlock_) {
    surface_.SetMode(AiDrawStripMode::Idle);
    surface_.SetStatus(u"The reply was for another picture and was dropped.", false);
    return;
  }
  if (!result.model.empty()) surface_.SetModelLabel(platform::Utf8ToUtf16(result.model));
  // A failed first request ends here, but a failed repair goes on: the first round's result can
  // still be shown.
  if (!result.ok && !wasRepair) {
    surface_.SetMode(AiDrawStripMode::Idle);
    surface_.SetStatus(result.error.empty() ? u"The request failed." : platform::Utf8ToUtf16(result.error), true);
    return;
  }
  const int stale = CheckStale();
  if (stale < 0) return;
  if (wasRepair) {
    // The first round ran on a drawing that has since changed, so the stored reply is run again on
    // the new one before the repair is applied.
    if (stale == 1 && rounds_) rounds_ = drawlang::AiDrawRounds::RunFirstRound(working_, replyText_, options_);
    if (!result.ok) {
      note_ += u"; the repair request failed: ";
      note_ += result.error.empty() ? u"no reply" : platform::Utf8ToUtf16(result.error);
    } else if (rounds_) {
      rounds_->RunRepairRound(result.text, options_);
    }
    ApplyReply();
    return;
  }
  replyText_ = result.text;
  rounds_ = drawlang::AiDrawRounds::RunFirstRound(working_, replyText_, options_);
  // Repair replies have returned above, so this is reached by first replies only and a repair
  // cannot trigger another.
  if (options_.autoRepair && !rounds_->repaired && !rounds_->repairPrompt.empty()) {
    // Works on a copy, so conversation_ keeps just the original user prompt.
    std::vector<llm::ChatMessage> messages = conversation_;
    messages.push_back({"assistant", replyText_});
    messages.push_back({"user", rounds_->repairPrompt});
    repairInFlight_ = true;
    inFlight_ = requester_.Start(server_, SystemPrompt(), std::move(messages));
    // A repair prompt can exist with no skipped line, hence the general wording for 0; a count of
    // 3 gives "Sending 3 failed lines back to be fixed...".
    const uint32_t skipped = rounds_->SkippedCount();
    const std::u16string text =
        skipped == 0 ? std::u16string(u"Asking the model to fix the drawing...")
                     : u"Sending " + Number(skipped) + (skipped == 1 ? u" failed line" : u" failed lines") +
                           u" back to be fixed...";
    surface_.ShowWait(WaitText(text), true);
    return;
  }
  ApplyReply();
}

void AiDrawSession::ApplyReply() {
  if (!rounds_) return;
  if (rounds_->noCommands) {
    surface_.SetMode(AiDrawStripMode::Idle);
    surface_.SetStatus(u"The reply contained no drawing commands.", true);
    surface_.ShowRepairButton(false);
    return;
  }
  // One applied line is enough for a preview, even if others were skipped. The strip's mode is not
  // set here.
  if (rounds_->AppliedCount() > 0) {
    surface_.ShowPreview();
    return;
  }
  // After a repair, the reason comes from the repair's report, not from the first round's.
  const drawlang::LineReport* first = FirstSkipped(rounds_->repaired ? rounds_->repairReport : rounds_->firstReport);
  surface_.SetMode(AiDrawStripMode::Idle);
  surface_.SetStatus(
      u"Nothing could be applied: " + (first ? platform::Utf8ToUtf16(first->message) : std::u16string()) + note_,
      true);
  surface_.ShowRepairButton(!rounds_->repairPrompt.empty());
}

void AiDrawSession::RunPasted(AiDrawPrepared prepared, std::string_view reply, AiDrawScopeMode scope,
                              const AiDrawView& view, std::string_view sceneIdNow) {
  Stop();
  Adopt(std::move(prepared), scope, view);
  options_.autoRepair = false;
  // Has to follow Adopt, which clears the note. An empty copied id means there is no copied prompt
  // to compare with.
  if (!copiedSceneId_.empty() && copiedSceneId_ != sceneIdNow) note_ = u"; the drawing changed since the prompt was copied";
  replyText_ = std::string(reply);
  rounds_ = drawlang::AiDrawRounds::RunFirstRound(working_, replyText_, options_);
  if (rounds_->noCommands) {
    surface_.SetStatus(u"The pasted text contains no drawing commands.", true);
    surface_.ShowRepairButton(false);
    return;
  }
  ApplyReply();
}

// ---- texts ----

bool HasVisibleText(std::u16string_view text) {
  return text.find_first_not_of(u" \t\r\n") != std::u16string_view::npos;
}

std::u16string FormatAiDrawWait(const std::u16string& text, uint64_t elapsedMs) {
  // Whole seconds are cut, not rounded: 999 ms adds nothing and 61500 ms adds "(61 s)".
  if (elapsedMs < 1000) return text;
  return text + u"  (" + Number(elapsedMs / 1000) + u" s)";
}

drawlang::TextExtent AiDrawMeasureText(const textlib::TextStyle& style, const std::string& text, double size,
                                       bool bold) {
  // Decoded so that the estimate below counts code points, not UTF-8 bytes.
  const std::u32string codepoints = drawlang::DecodeUtf8(text);
  if (textlib::TextMetricsProvider* provider = textlib::ActiveMetricsProvider()) {
    textlib::TextStyle measured = style;
    measured.size = size;
    measured.bold = bold;
    measured.italic = false;
    const textlib::FontMetricsValue metrics = provider->FontMetrics(measured);
    return {provider->MeasureText(codepoints, measured), metrics.ascent + metrics.descent};
  }
  // Ten code points at size 20 are estimated as 120 wide and 24 high.
  return {0.6 * size * static_cast<double>(codepoints.size()), 1.2 * size};
}

std::u16string ToClipboardLineEnds(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An LF already preceded by CR is left alone, so converting a text twice changes nothing more.
    // The index test guards an LF at the very start.
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
    out += text[i];
  }
  return out;
}

std::u16string AiDrawServerName(const std::u16string& baseUrl) {
  // A blank address is named after the default server; the recursion ends because that address is
  // expected not to be blank.
  if (baseUrl.find_first_not_of(u" \t") == std::u16string::npos) {
    std::u16string name = AiDrawServerName(llm::kDefaultBaseUrl);
    return name;
  }
  std::u16string rest = baseUrl;
  const size_t scheme = rest.find(u"://");
  if (rest.size() >= 3 && scheme != std::u16string::npos) rest.erase(0, scheme + 3);
  // The scheme has to go first, or its slashes would be taken for the start of the path. Cutting
  // the path before looking for "@" keeps an "@" in a path or query from being mistaken for the
  // end of a user name.
  const size_t end = rest.find_first_of(u"/?#");
  if (end != std::u16string::npos) rest.resize(end);
  // Credentials written into the address never reach the status line.
  if (const size_t at = rest.rfind(u'@'); at != std::u16string::npos) rest.erase(0, at + 1);
  return rest.empty() ? u"the server" : rest;
}

std::u16string AiDrawProgressText(uint32_t value, const AiDrawServer& server) {
  const bool named = server.includeModel && !server.model.empty();
  const std::u16string name = named ? server.model : u"the model";
  const std::u16string capitalised = named ? server.model : u"The model";
  // The top 4 bits choose the stage and the low 28 carry a line count: 0x30000005 is stage 3 with
  // 5 lines.
  switch (value >> 28) {
    case 1:
      return u"Sent to " + name + u". Waiting for it to start answering...";
    case 2:
      return capitalised + u" is answering...";
    case 3: {
      const uint32_t lines = value & 0xFFFFFFF;
      if (lines == 0) return capitalised + u" is answering...";
      return u"Receiving the drawing: " + Number(lines) + (lines == 1 ? u" line so far..." : u" lines so far...");
    }
    default:
      return {};
  }
}

}  // namespace pictureeditor
