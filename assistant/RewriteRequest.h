// The rewrite and summary requests of the right editing pane without its
// windows: the chat request built from the book and the pane's prompt, the
// worker's body with its status lines, the status texts of every outcome, and
// the request state that turns the worker's reports into what the pane shows
// and writes. Plain values; the state lives on the UI thread, the worker's
// body on its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "llm/LlmClient.h"
#include "llm/PromptFlowSettings.h"
#include "model/BookData.h"

namespace assistant {

// What the result editor holds while it has no reply.
inline constexpr std::u16string_view kResultPlaceholder = u"<LLM result area>";
// The text without leading and trailing blanks, tabs and line breaks is the
// placeholder.
bool IsResultPlaceholder(std::u16string_view text);

struct RequestStatus {
  std::u16string text;
  bool error = false;

  friend bool operator==(const RequestStatus&, const RequestStatus&) = default;
};

// The pane's text for one progress line of the client (UTF-8); nothing for
// lines the pane does not show. "HTTP status: 200" is answered by the
// connected text instead (RunRewriteJob).
std::optional<RequestStatus> TranslateClientStatus(std::string_view line);
// The text of an HTTP status that is not 2xx: "Server returned an internal
// error. (500)" and its kin.
std::u16string HttpStatusText(int code);
// "Success!   <base URL> connected." with the requested model when the
// request names one, then that the server is working on the prompt.
std::u16string MakeConnectedStatusText(std::u16string_view baseUrl, const llm::ChatRequest& request);
// A server's own error message made fit for the status line, as
// llm::ServerMessageLine makes it: one line of at most 200 characters, the
// API key, when it occurs, replaced by "[key]".
std::u16string OneLineServerMessage(std::string_view message, std::u16string_view apiKey);
// The status of a failed request: the result's error text on one line with
// the key masked, or "Request failed." when there is none. Always an error.
RequestStatus FailureStatus(const llm::ChatResult& result, std::u16string_view apiKey);

// The application's connection and model at the time of Run.
struct RewriteServer {
  std::u16string baseUrl;
  std::u16string apiKey;
  std::u16string model;
  bool includeModel = false;
};

// The prompt a Run sends: the prompt editor's text, or the application's
// summary or rewrite prompt when the editor is empty.
std::u16string EffectivePromptText(std::u16string_view editorText, bool summary, const llm::PromptFlowSettings& flow);

// The streamed request for `block`: a summary of the draft before a summary
// block, else a rewrite of `currentText` (the prose editor's text) with the
// context the book's prompt switches and counts ask for. The log title is
// "Summary" or "Rewrite". False for a picture block.
bool BuildBlockRequest(const BookData& book, const BookBlock& block, const llm::PromptFlowSettings& flow,
                       const RewriteServer& server, std::u16string_view promptText, std::u16string_view currentText,
                       llm::ChatRequest& request);

// Everything a worker needs; it reads nothing else.
struct RewriteJob {
  RewriteServer server;
  std::u16string connectedText;  // shown for "HTTP status: 200"
  llm::ChatRequest request;
  llm::CancelFlag cancel;
  llm::LlmTimeouts timeouts;
  std::vector<std::string> resolveOverrides;  // "host:port:address" (tests)
};

// How the worker reports; each runs on the worker thread.
struct RewriteReports {
  std::function<void(std::u16string chunk)> chunk;  // never empty
  std::function<void(RequestStatus status)> status;
  std::function<void(llm::ChatResult result)> done;  // once, last
};

// The worker's body: one SendChat with the job's request, each streamed
// piece and each status the pane shows reported as it comes.
void RunRewriteJob(const RewriteJob& job, const RewriteReports& reports);
// Workers inside RunRewriteJob right now, in the whole process.
int ActiveRewriteWorkers();

// Where a finished summary is to be written: the version the user agreed to
// overwrite, by id, so that moving to another version meanwhile does not
// redirect it.
struct WriteBackTarget {
  std::uint32_t blockId = 0;
  std::uint32_t versionId = 0;
};

// What the pane does with one chunk.
struct ChunkOutcome {
  bool accepted = false;       // false: stale or dropped, nothing changes
  bool firstText = false;      // show "Receiving model output..."
  bool appendToEditor = false; // the request's block is shown
  std::u16string text;         // the chunk without leading line breaks when first
};

// What the pane does when a request ends.
struct DoneOutcome {
  bool accepted = false;        // false: a result of an older request, dropped
  std::u16string modelLabel;    // the served model when the reply names one
  bool showInEditor = false;    // a whole reply for the shown block
  std::u16string text;          // the reply
  std::optional<WriteBackTarget> writeBack;
  RequestStatus status;
  bool shown = false;           // the request's block is the one shown
  // The request stopped before its reply was complete (a dropped connection,
  // an error event mid-stream) and what had come is kept as the block's
  // reply, marked incomplete.
  bool incomplete = false;
};

// The pane's request state. A generation number tells each request's reports
// apart: a chunk or result of any other generation than the running one is
// dropped, so a cancelled request never writes and never shows text.
class RewriteSession {
 public:
  bool Running() const { return running_; }
  std::uint64_t Generation() const { return generation_; }
  std::uint32_t RequestBlock() const { return requestBlock_; }
  // The block the block view marks as busy: the request's block while one
  // runs, else 0.
  std::uint32_t BusyBlock() const { return running_ ? requestBlock_ : 0; }
  const std::u16string& StreamedText() const { return streamed_; }
  const std::map<std::uint32_t, std::u16string>& StoredResults() const { return stored_; }
  const std::set<std::uint32_t>& UnseenResults() const { return unseen_; }
  // The block's kept reply is the part of one that stopped before it was
  // complete (false while a request for the block runs).
  bool IsIncomplete(std::uint32_t blockId) const;
  const std::optional<WriteBackTarget>& WriteBack() const { return writeBack_; }

  // A new request for `blockId`; returns its generation.
  std::uint64_t Begin(std::uint32_t blockId, std::optional<WriteBackTarget> writeBack);
  ChunkOutcome OnChunk(std::uint64_t generation, std::u16string_view chunk, std::uint32_t currentBlock);
  DoneOutcome OnDone(std::uint64_t generation, const llm::ChatResult& result, std::uint32_t currentBlock,
                     std::u16string_view apiKey);
  // Ends the running request at once: nothing it still sends is taken and it
  // writes nothing; what it had streamed stays as the block's reply, marked
  // incomplete. `dropResults` instead forgets every stored reply (another
  // document). True when a request was running.
  bool Cancel(bool dropResults);
  // The worker could not be started: back to idle.
  void FailStart();

  // The text the result editor shows for `blockId`: the streamed text while
  // its request runs, else its stored reply, else nothing. Showing a block
  // clears its unseen mark; `clearedUnseen` tells whether it had one.
  std::optional<std::u16string> ResultFor(std::uint32_t blockId, bool& clearedUnseen);
  // The user's edits of the result editor: a placeholder text forgets the
  // block's reply. An edited incomplete reply stays marked incomplete.
  void StoreEditedResult(std::uint32_t blockId, std::u16string text);

 private:
  void ToIdle();
  // Keeps what the running request streamed as its block's reply, marked
  // incomplete; false when nothing worth keeping came.
  bool KeepIncompleteReply();

  bool running_ = false;
  bool firstChunkSeen_ = false;
  std::uint64_t generation_ = 0;
  std::uint32_t requestBlock_ = 0;
  std::u16string streamed_;
  std::optional<WriteBackTarget> writeBack_;
  std::map<std::uint32_t, std::u16string> stored_;
  std::set<std::uint32_t> unseen_;
  std::set<std::uint32_t> incomplete_;
};

}  // namespace assistant
