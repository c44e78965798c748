// Rewrite and summary requests: building, the worker's body, status texts
// and the generation-checked request state.
#include "assistant/RewriteRequest.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>

#include "llm/MessageAssembly.h"
#include "llm/ServerMessage.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace assistant {
namespace {

using platform::Utf8ToUtf16;

// Carries a rewrite or summary from prompt to stored result. BuildBlockRequest fills the request,
// RunRewriteJob sends it and reports chunks, status and the final result through callbacks, and
// RewriteSession decides what a chunk or result means for its block. The session has one running
// request beside the stored results per block, and accepts chunks and results only while it runs
// and the generation is the one Begin returned. Ending a request goes through ToIdle, which clears
// the streamed text, so a partial reply must be stored before that. The atomic counter tracks the
// jobs inside RunRewriteJob.
std::atomic<int> activeWorkers{0};

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
bool IsBlankChar(char16_t c) { return c == u' ' || c == u'\t' || IsLineBreak(c); }

// The returned view still points into the caller's text and is valid only as long as that text is.
std::u16string_view StripLeadingLineBreaks(std::u16string_view text) {
  size_t start = 0;
  while (start < text.size() && IsLineBreak(text[start])) ++start;
  return text.substr(start);
}

// substr cuts its count to what is there, so a text shorter than the prefix simply compares
// unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

struct StatusRow {
  std::string_view line;
  std::u16string_view text;
};

// Matched as whole lines: a log line with other wording finds no row here and goes on to the later
// tests in TranslateClientStatus.
constexpr std::array<StatusRow, 6> kProgressLines{{
    {"HTTP request sent", u"Request sent. Waiting for server response..."},
    {"HTTP response received", u"Server responded. Reading response..."},
    {"Response body read completed", u"Response received. Parsing result..."},
    {"Streaming response read completed", u"Model output received."},
    {"Request completed successfully", u"Completed."},
    {"Streaming request completed successfully", u"Completed."},
}};

// These lines are shown in their own words and marked as errors.
constexpr std::array<std::string_view, 6> kFailureLines{
    "Failed to connect to host",    "Failed to send HTTP request",   "Failed to receive HTTP response",
    "Failed to read response body", "Failed to parse JSON response", "Invalid base URL",
};

}  // namespace

bool IsResultPlaceholder(std::u16string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlankChar(text[first])) ++first;
  while (last > first && IsBlankChar(text[last - 1])) --last;
  return text.substr(first, last - first) == kResultPlaceholder;
}

std::u16string HttpStatusText(int code) {
  switch (code) {
    case 400: return u"Server rejected the request: bad request. (400)";
    case 401: return u"Server rejected the request: unauthorized. (401)";
    case 403: return u"Server rejected the request: forbidden. (403)";
    case 404: return u"Server endpoint was not found. (404)";
    case 408: return u"Server timed out waiting for the request. (408)";
    case 429: return u"Server rejected the request: too many requests. (429)";
    case 500: return u"Server returned an internal error. (500)";
    case 502: return u"Upstream server returned a bad gateway error. (502)";
    case 503: return u"Server is temporarily unavailable. (503)";
    case 504: return u"Upstream server timed out. (504)";
    default: return u"Server returned an error. (" + Utf8ToUtf16(platform::FormatInt(code)) + u")";
  }
}

// Whole lines are tried before prefixes. A line that nothing matches gives none, and RunRewriteJob
// then reports no status for it.
std::optional<RequestStatus> TranslateClientStatus(std::string_view line) {
  for (const StatusRow& row : kProgressLines) {
    if (line == row.line) return RequestStatus{std::u16string(row.text), false};
  }
  constexpr std::string_view kStatusPrefix = "HTTP status: ";
  if (StartsWith(line, kStatusPrefix)) {
    const std::string_view codeText = line.substr(kStatusPrefix.size());
    int code = 0;
    const auto [end, error] = std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
    // The number must fill the rest of the line: "404" gives the text for 404, while "40x" stops
    // at the x and is quoted as it stands. An empty rest is no number either.
    const bool whole = error == std::errc() && end == codeText.data() + codeText.size();
    // A code such as 204 counts as connected, while 302 is an error with the default text "Server
    // returned an error. (302)".
    if (whole && code >= 200 && code <= 299)
      return RequestStatus{u"Server connected successfully. Waiting for model output...", false};
    if (whole) return RequestStatus{HttpStatusText(code), true};
    return RequestStatus{u"Server returned an error. (" + Utf8ToUtf16(codeText) + u")", true};
  }
  if (StartsWith(line, "Chat completion request URL: ")) return RequestStatus{u"Connecting to server...", false};
  if (std::find(kFailureLines.begin(), kFailureLines.end(), line) != kFailureLines.end() ||
      StartsWith(line, "HTTP error ")) {
    return RequestStatus{Utf8ToUtf16(line), true};
  }
  return std::nullopt;
}

std::u16string MakeConnectedStatusText(std::u16string_view baseUrl, const llm::ChatRequest& request) {
  std::u16string text = u"Success!   ";
  text += baseUrl.empty() ? std::u16string_view(u"<default>") : baseUrl;
  text += u" connected.";
  // The model is named only when the request really sends it.
  if (request.sendModel && !request.model.empty()) {
    text += u"   Requested Model: ";
    text += Utf8ToUtf16(request.model);
    text += u"  ";
  }
  text += u"   Server is proccessing the prompt...";
  return text;
}

std::u16string OneLineServerMessage(std::string_view message, std::u16string_view apiKey) {
  return Utf8ToUtf16(llm::ServerMessageLine(message, platform::Utf16ToUtf8(apiKey)));
}

RequestStatus FailureStatus(const llm::ChatResult& result, std::u16string_view apiKey) {
  if (result.error.empty()) return {u"Request failed.", true};
  return {OneLineServerMessage(result.error, apiKey), true};
}

std::u16string EffectivePromptText(std::u16string_view editorText, bool summary, const llm::PromptFlowSettings& flow) {
  // Only a truly empty editor falls back to the prompt from the settings; a prompt of blanks is
  // used as typed.
  if (!editorText.empty()) return std::u16string(editorText);
  return summary ? flow.summaryPrompt : flow.rewritePrompt;
}

bool BuildBlockRequest(const BookData& book, const BookBlock& block, const llm::PromptFlowSettings& flow,
                       const RewriteServer& server, std::u16string_view promptText, std::u16string_view currentText,
                       llm::ChatRequest& request) {
  if (block.IsPicture()) return false;
  const bool summary = block.kind == kBlockSummary;
  // The options up to the branch apply to both kinds. A summary gets neither the current text nor
  // the counts of neighbouring paragraphs, which only the rewrite branch sets.
  llm::RewriteRequestOptions options;
  options.model = server.model;
  options.sendModel = server.includeModel;
  options.stream = true;
  options.useExtraSystem = book.includeDocSystemPrompt;
  options.extraSystemText = book.docSystemPrompt;
  options.promptTemplate = std::u16string(promptText);
  options.includeLore = book.includeLore;
  bool built = false;
  if (summary) {
    // A summary always speaks with the summarizer's system prompt.
    options.useSystemPrompt = true;
    built = llm::BuildSummaryRequest(book, block.id, flow, options, request);
  } else {
    options.useSystemPrompt = book.includeSystemPrompt;
    options.currentText = std::u16string(currentText);
    options.includeSummaries = book.includeSummaries;
    // The book's counts are held to 0 to 9, so 12 becomes 9 and -1 becomes 0.
    options.previousParagraphCount = std::clamp(book.previousBlocks, 0, 9);
    options.followingParagraphCount = std::clamp(book.nextBlocks, 0, 9);
    built = llm::BuildRewriteRequest(book, block.id, flow, options, request);
  }
  if (!built) return false;
  request.title = summary ? u"Summary" : u"Rewrite";
  return true;
}

// Does the whole request before it returns. The callbacks given to the client hold the job and the
// reports by reference, so both must stay alive until then.
void RunRewriteJob(const RewriteJob& job, const RewriteReports& reports) {
  ++activeWorkers;
  llm::LlmClient client(job.server.baseUrl, job.server.apiKey);
  client.timeouts = job.timeouts;
  client.resolveOverrides = job.resolveOverrides;
  const auto onChunk = [&](const std::string& piece) {
    if (!piece.empty() && reports.chunk) reports.chunk(Utf8ToUtf16(piece));
  };
  const auto onLog = [&](const std::string& line) {
    if (!reports.status) return;
    // Caught before the translation so that the job's own connected text is shown; other codes
    // from 201 to 299 get the general text of TranslateClientStatus.
    if (line == "HTTP status: 200") {
      reports.status({job.connectedText, false});
    } else if (std::optional<RequestStatus> status = TranslateClientStatus(line)) {
      reports.status(std::move(*status));
    }
  };
  llm::ChatResult result = client.SendChat(job.request, onChunk, onLog, job.cancel.get());
  if (reports.done) reports.done(std::move(result));
  // Counted down only after the done report has returned, so at 0 no started job is still inside a
  // callback.
  --activeWorkers;
}

int ActiveRewriteWorkers() { return activeWorkers.load(); }

// The block's stored result stays in place, so a request that fails before any text arrives leaves
// the older result available. The write-back target belongs to this request alone, since ToIdle
// drops it.
std::uint64_t RewriteSession::Begin(std::uint32_t blockId, std::optional<WriteBackTarget> writeBack) {
  ++generation_;
  running_ = true;
  firstChunkSeen_ = false;
  requestBlock_ = blockId;
  streamed_.clear();
  writeBack_ = writeBack;
  return generation_;
}

ChunkOutcome RewriteSession::OnChunk(std::uint64_t generation, std::u16string_view chunk, std::uint32_t currentBlock) {
  ChunkOutcome outcome;
  if (!running_ || generation != generation_) return outcome;
  if (!firstChunkSeen_) {
    // Line breaks before the reply's first text are dropped, however they
    // are split into chunks.
    chunk = StripLeadingLineBreaks(chunk);
    if (chunk.empty()) return outcome;
    firstChunkSeen_ = true;
    outcome.firstText = true;
  }
  outcome.accepted = true;
  outcome.text = std::u16string(chunk);
  streamed_ += chunk;
  // The text is collected even while another block is shown, and ResultFor hands it out when its
  // block is asked for again. Block 0 stands for no block and is never appended.
  outcome.appendToEditor = requestBlock_ != 0 && requestBlock_ == currentBlock;
  return outcome;
}

DoneOutcome RewriteSession::OnDone(std::uint64_t generation, const llm::ChatResult& result, std::uint32_t currentBlock,
                                   std::u16string_view apiKey) {
  DoneOutcome outcome;
  if (!running_ || generation != generation_) return outcome;
  outcome.accepted = true;
  running_ = false;
  outcome.modelLabel = Utf8ToUtf16(result.model);
  const std::uint32_t block = requestBlock_;
  outcome.shown = block != 0 && block == currentBlock;
  if (result.cancelled) {
    outcome.status = {u"Cancelled.", false};
  } else if (result.ok) {
    // The stripped view points into the temporary converted string, so it is copied within the
    // same expression, before that string is gone.
    outcome.text = std::u16string(StripLeadingLineBreaks(Utf8ToUtf16(result.text)));
    // A streamed reply has already been handed out by OnChunk; showing it here as well would
    // repeat it.
    outcome.showInEditor = outcome.shown && !result.streamed;
    const bool blank = std::all_of(outcome.text.begin(), outcome.text.end(), IsBlankChar);
    // A blank reply or the placeholder does not replace what is stored for the block.
    if (block != 0 && !IsResultPlaceholder(outcome.text) && !blank) {
      stored_[block] = outcome.text;
      incomplete_.erase(block);
      // The mark stays until ResultFor is called for the block.
      if (!outcome.shown) unseen_.insert(block);
      if (writeBack_ && writeBack_->blockId == block) outcome.writeBack = writeBack_;
    }
    outcome.status = {u"Completed.", false};
  } else {
    outcome.status = FailureStatus(result, apiKey);
  }
  // Must come before ToIdle, which clears the block number and the streamed text that
  // KeepIncompleteReply reads.
  outcome.incomplete = !result.ok && KeepIncompleteReply();
  ToIdle();
  return outcome;
}

bool RewriteSession::Cancel(bool dropResults) {
  const bool wasRunning = running_;
  // Partial text is kept only when the results survive; with dropResults it would be cleared below
  // anyway.
  if (wasRunning && !dropResults) KeepIncompleteReply();
  // Chunks and results still on their way carry the old number and stay ignored, even after the
  // next Begin.
  ++generation_;
  running_ = false;
  ToIdle();
  if (dropResults) {
    stored_.clear();
    unseen_.clear();
    incomplete_.clear();
  }
  return wasRunning;
}

bool RewriteSession::KeepIncompleteReply() {
  const std::uint32_t block = requestBlock_;
  // all_of is true for an empty range, so a request that streamed nothing counts as blank too.
  const bool blank = std::all_of(streamed_.begin(), streamed_.end(), IsBlankChar);
  if (block == 0 || blank || IsResultPlaceholder(streamed_)) return false;
  // The partial text takes the place of an earlier result of the block, and the mark records that
  // it is not a full reply.
  stored_[block] = streamed_;
  incomplete_.insert(block);
  return true;
}

bool RewriteSession::IsIncomplete(std::uint32_t blockId) const {
  // A running request hides the mark of an earlier one, because ResultFor now returns the new
  // stream.
  if (running_ && requestBlock_ == blockId) return false;
  return incomplete_.count(blockId) != 0;
}

// Unlike Cancel, it keeps no streamed text and touches no stored result. The generation still
// moves on, so the number Begin gave is not accepted again.
void RewriteSession::FailStart() {
  ++generation_;
  running_ = false;
  ToIdle();
}

std::optional<std::u16string> RewriteSession::ResultFor(std::uint32_t blockId, bool& clearedUnseen) {
  // Asking for a result counts as seeing it, whether or not one is found.
  clearedUnseen = unseen_.erase(blockId) > 0;
  // The stream wins over an older stored result. Before the first text it is empty, so the caller
  // gets an empty string rather than none.
  if (running_ && requestBlock_ == blockId && blockId != 0) return streamed_;
  const auto stored = stored_.find(blockId);
  if (stored != stored_.end()) return stored->second;
  return std::nullopt;
}

void RewriteSession::StoreEditedResult(std::uint32_t blockId, std::u16string text) {
  if (blockId == 0) return;
  // The placeholder stands for no result, so the entry and its mark both go. Other text leaves an
  // incomplete mark as it is.
  if (IsResultPlaceholder(text)) {
    stored_.erase(blockId);
    incomplete_.erase(blockId);
  } else {
    stored_[blockId] = std::move(text);
  }
}

// Leaves running_, the generation and the stored results alone; callers clear running_ themselves.
void RewriteSession::ToIdle() {
  firstChunkSeen_ = false;
  requestBlock_ = 0;
  streamed_.clear();
  writeBack_.reset();
}

}  // namespace assistant
