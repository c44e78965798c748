// The HTTP exchanges of a chat request and of the model list: sending,
// whole and streamed reading, resends after early drops, and the log lines.
#include <algorithm>
#include <array>
#include <memory>

#include "llm/LlmClient.h"
#include "llm/ServerMessage.h"
#include "llm/SseStreamParser.h"
#include "llm/WireDialect.h"
#include "platform/JsonFile.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace llm {
namespace {

using platform::HttpExchange;
using platform::HttpStep;

// Sends chat and model-list requests over HTTP and turns the replies into result records. A chat
// request is validated, built and started by PerformChatRequest; once the headers are in and the
// status is stored, the body goes to ReadStreamed or ReadWhole. ReadStreamed works in passes of
// ReadSseStream and may swap in a new exchange through Resend when a pass fails early. The model
// list takes the same path with a read loop of its own. Failures become the error text of the
// result, while a cancelled request sets its flag and leaves that text empty.
constexpr int kMaxStreamAttempts = 3;
// Failures of a stream before its first byte that are worth sending again.
constexpr std::array<int, 5> kResendCodes = {12002, 12030, 12032, 12152, 12184};
constexpr char kStreamEndedEarly[] = "Streaming response ended before completion";
// The size in this text is written by hand and has to follow kMaxReplyBytes, 16u << 20 or 16777216
// bytes.
constexpr char kReplyTooLarge[] = "The reply is larger than 16 MiB and was not read to its end";

bool IsSuccess(int status) { return status >= 200 && status <= 299; }
// A null flag counts as not raised, so callers may run without one.
bool IsRaised(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

// The number here is the transport's failure code, not a reply status: code 12030 ends the text
// with "(HTTP error 12030)".
std::string FormatHttpError(std::string_view message, int code) {
  return std::string(message) + " (HTTP error " + platform::FormatInt(code) + ")";
}

// Dropping empty lines lets a resend leave its sent and received texts unset without logging
// blanks. An empty callback must not be called, as std::function would throw.
void Emit(const LogCallback& onLog, const std::string& line) {
  if (onLog && !line.empty()) onLog(line);
}

// With kFailed the error text is set and logged; with kCancelled it is left untouched, which keeps
// a cancelled result free of an error.
enum class Started { kYes, kFailed, kCancelled };

// Texts that differ between the first send of a request and a resend.
struct StartTexts {
  const char* openFailure = nullptr;  // replaces the session and request texts when set
  const char* sentLine = "";
  const char* receivedLine = "";
};

// Opens `exchange` and waits for the reply's headers, setting `error` and
// logging it when that fails.
Started StartExchange(HttpExchange& exchange, const platform::HttpRequest& request, const StartTexts& texts,
                      const std::atomic<bool>* cancel, std::string& error, const LogCallback& onLog) {
  switch (exchange.Open(request)) {
    case platform::HttpOpenResult::kOk: break;
    case platform::HttpOpenResult::kNoSession:
      error = texts.openFailure ? texts.openFailure : "Failed to open HTTP session";
      Emit(onLog, error);
      return Started::kFailed;
    case platform::HttpOpenResult::kBadRequest:
      error = texts.openFailure ? texts.openFailure : "Failed to open HTTP request";
      Emit(onLog, error);
      return Started::kFailed;
  }
  const HttpStep step = exchange.Start();
  // Start covers both sending and waiting for the headers, so the two lines are logged together
  // once it returns.
  if (step == HttpStep::kReady) {
    Emit(onLog, texts.sentLine);
    Emit(onLog, texts.receivedLine);
    return Started::kYes;
  }
  // The flag is checked as well as the step, so a failure that comes while the flag is raised is
  // reported as a cancel and not as a connection error.
  if (step == HttpStep::kCancelled || IsRaised(cancel)) return Started::kCancelled;
  switch (exchange.FailureStage()) {
    case platform::HttpStage::kConnecting: error = "Failed to connect to host"; break;
    case platform::HttpStage::kSending: error = "Failed to send HTTP request"; break;
    // In the remaining stages the request counts as sent, so the sent line is still logged before
    // the failure.
    default:
      Emit(onLog, texts.sentLine);
      error = "Failed to receive HTTP response";
      break;
  }
  Emit(onLog, error);
  return Started::kFailed;
}

// How one pass over an event stream ended.
struct StreamRead {
  bool complete = false;   // read to its end, to its end marker or to an error event
  bool cancelled = false;
  std::string error;       // reader failure text
  int code = 0;            // transport failure number, 0 for other failures
};

// Runs one pass: bytes are kept in rawBody and fed to the parser, and each event it yields updates
// `state` and may reach onChunk. Whatever `state` gathered stays valid for the caller when the
// pass fails or is cancelled.
StreamRead ReadSseStream(HttpExchange& exchange, std::string& rawBody, StreamState& state, const ChunkCallback& onChunk,
                         const std::atomic<bool>* cancel) {
  StreamRead read;
  SseStreamParser parser;
  std::vector<std::string> events;
  std::string bytes;
  for (;;) {
    // Read appends to its argument, as ReadWhole relies on. Without this, bytes already parsed
    // would be fed to the parser again.
    bytes.clear();
    const HttpStep step = exchange.Read(bytes);
    if (step == HttpStep::kTimedOut) continue;  // a quiet server is waited for
    if (step == HttpStep::kCancelled || (step == HttpStep::kFailed && IsRaised(cancel))) {
      read.cancelled = true;
      return read;
    }
    if (step == HttpStep::kFailed) {
      // The code is kept beside the text because ReadStreamed decides on a resend by it.
      read.code = exchange.FailureCode();
      read.error = FormatHttpError("Failed to query streaming data availability", read.code);
      return read;
    }
    if (step == HttpStep::kEnd) {
      // Finish can still yield events, so the end of the body runs through the event loop below
      // before the pass counts as complete.
      parser.Finish(events);
    } else {
      // Checked before appending, so rawBody never grows past the limit; a body of exactly
      // kMaxReplyBytes is accepted. The code stays 0, which rules out a resend.
      if (rawBody.size() + bytes.size() > kMaxReplyBytes) {
        read.error = kReplyTooLarge;
        return read;
      }
      rawBody += bytes;
      parser.Feed(bytes, events);
    }
    for (const std::string& data : events) {
      if (!HandleSseEvent(data, state, onChunk)) {
        read.error = "Failed to parse streamed JSON event";
        return read;
      }
      // Stops at the end marker or an error event without waiting for the server to close the
      // connection; later events of the same batch are not handled. Complete therefore does not
      // mean successful, and ReadStreamed tells the two apart.
      if (state.done || !state.serverError.empty()) {
        read.complete = true;
        return read;
      }
    }
    // The vector is reused for the next read, so handled events are dropped to keep their text
    // from being delivered twice.
    events.clear();
    if (step == HttpStep::kEnd) {
      read.complete = true;
      return read;
    }
  }
}

// The state of one chat request while its body is read. It borrows the result, key and callbacks
// by reference, so these must outlive it. The request is kept whole because Resend sends it again,
// and the exchange is held by pointer so that it can be replaced.
struct ChatExchange {
  ChatResult& result;
  const std::string& apiKey;
  const ChunkCallback& onChunk;
  const LogCallback& onLog;
  const std::atomic<bool>* cancel;
  platform::HttpRequest request;
  std::unique_ptr<HttpExchange> exchange;

  // Each turn of the loop reads one reply from its start. The loop goes round again only after a
  // successful Resend; every other outcome fills the result and returns.
  void ReadStreamed() {
    for (int attempt = 1;; ++attempt) {
      // A resend brings a new reply, so the parse state and the raw body start empty on each
      // attempt.
      StreamState state;
      result.rawBody.clear();
      StreamRead read = ReadSseStream(*exchange, result.rawBody, state, onChunk, cancel);
      // An event stream has at least one event: a 2xx reply whose body ends
      // before its first byte lost its connection after the headers.
      if (read.complete && result.rawBody.empty() && IsSuccess(result.httpStatus)) {
        // Withdrawing `complete` sends this case down the failure path, where the code is looked
        // up in kResendCodes. An empty body with status 503 is not changed and ends as "HTTP error
        // 503".
        read.complete = false;
        read.code = platform::http_error::kConnectionError;
        read.error = FormatHttpError("Failed to query streaming data availability", read.code);
      }
      // Copied before the outcome is examined, so a cancelled or broken stream still keeps the
      // text received so far.
      result.text = state.text;
      result.finishReason = state.finishReason;
      result.model = state.model;
      if (read.complete) {
        Emit(onLog, "Streaming response read completed");
        result.error = ServerMessageLine(state.serverError, apiKey);
        // Success needs all three: a 2xx status, no error event and the end marker.
        if (IsSuccess(result.httpStatus) && result.error.empty() && state.done) {
          result.ok = true;
          Emit(onLog, "Streaming request completed successfully");
          return;
        }
        // A 2xx stream that stopped short of its end marker is truncated text.
        if (result.error.empty()) {
          result.error = IsSuccess(result.httpStatus) ? std::string(kStreamEndedEarly)
                                                      : "HTTP error " + platform::FormatInt(result.httpStatus);
        }
        Emit(onLog, result.error);
        return;
      }
      if (read.cancelled) {
        result.cancelled = true;
        return;
      }
      // Code 0 is not in the list, so an oversized reply or an unreadable event is never sent
      // again.
      const bool resendable = std::find(kResendCodes.begin(), kResendCodes.end(), read.code) != kResendCodes.end();
      // Attempts 1 and 2 may lead to a resend, which makes three sends at most; after the first
      // failure the log shows "(2/3)". Requiring an empty body and text means that onChunk has
      // been given nothing yet, so the caller cannot receive the opening of a reply twice.
      if (attempt < kMaxStreamAttempts && result.rawBody.empty() && result.text.empty() && resendable) {
        Emit(onLog, "Streaming read failed before any tokens; retrying request (" + platform::FormatInt(attempt + 1) +
                        "/" + platform::FormatInt(kMaxStreamAttempts) + "): " + read.error);
        // Resend has already set the error or the cancelled flag when it returns false, and any
        // attempts left are not used.
        if (!Resend()) return;
        continue;
      }
      result.error = read.error.empty() ? "Failed to read streaming response" : read.error;
      Emit(onLog, result.error);
      return;
    }
  }

  // Replaces the exchange with a new one and starts the stored request on it. Only the open
  // failures get the special text; connecting, sending and receiving failures keep their usual
  // ones.
  bool Resend() {
    exchange = std::make_unique<HttpExchange>(cancel);
    const StartTexts texts{.openFailure = "Failed to reopen HTTP request for streaming retry"};
    const Started started = StartExchange(*exchange, request, texts, cancel, result.error, onLog);
    if (started == Started::kCancelled) result.cancelled = true;
    if (started != Started::kYes) return false;
    // The new reply has its own status, and the success test in ReadStreamed must use that one.
    result.httpStatus = exchange->Status();
    Emit(onLog, "HTTP status: " + platform::FormatInt(result.httpStatus));
    return true;
  }

  void ReadWhole() {
    for (;;) {
      // Each read adds to rawBody directly, so the size is checked after the bytes are in,
      // whatever the step was.
      const HttpStep step = exchange->Read(result.rawBody);
      if (result.rawBody.size() > kMaxReplyBytes) {
        result.error = kReplyTooLarge;
        Emit(onLog, result.error);
        return;
      }
      // A time-out only means that the server is quiet, so reading goes on, as it does for
      // streams.
      if (step == HttpStep::kReady || step == HttpStep::kTimedOut) continue;
      if (step == HttpStep::kEnd) break;
      if (step == HttpStep::kCancelled || IsRaised(cancel)) {
        result.cancelled = true;
        return;
      }
      result.error = "Failed to read response body";
      Emit(onLog, result.error);
      return;
    }
    Emit(onLog, "Response body read completed");
    // Parsed before the status is looked at, because an error reply can carry its message as JSON.
    // A body that does not parse gives the parse error whatever the status.
    const std::optional<nlohmann::json> parsed = ParseReplyBody(result.rawBody);
    if (!parsed) {
      result.error = "Failed to parse JSON response";
      Emit(onLog, result.error);
      return;
    }
    const nlohmann::json& reply = *parsed;
    result.text = ExtractMessageText(reply);
    result.finishReason = ExtractFinishReason(reply);
    result.model = ExtractServedModel(reply);
    result.error = ServerMessageLine(ExtractErrorMessage(reply), apiKey);
    if (!IsSuccess(result.httpStatus)) {
      if (result.error.empty()) result.error = "HTTP error " + platform::FormatInt(result.httpStatus);
      Emit(onLog, result.error);
      return;
    }
    // Only the status decides here: a 2xx body that carries an error message leaves `error` set
    // next to `ok`.
    result.ok = true;
    Emit(onLog, "Request completed successfully");
  }
};

}  // namespace

void LlmClient::PerformChatRequest(ChatResult& result, const ChatRequest& chat, const ChunkCallback& onChunk,
                                   const LogCallback& onLog, const std::atomic<bool>* cancel) const {
  // The caller may pass a used record, so everything from an earlier request is cleared first.
  result = ChatResult{};
  result.streamed = chat.stream;
  if (chat.sendModel && chat.model.empty()) {
    result.error = "Model is required";
    Emit(onLog, "Request validation failed: model is required");
    return;
  }
  // baseUrl is a public field and may have been emptied after construction, so the default is
  // applied again.
  const std::u16string base = baseUrl.empty() ? std::u16string(kDefaultBaseUrl) : baseUrl;
  const std::u16string url = BuildChatCompletionUrl(base);
  Emit(onLog, "Chat completion base URL: " + platform::Utf16ToUtf8(base));
  Emit(onLog, "Chat completion request URL: " + platform::Utf16ToUtf8(url));
  ParsedUrl parsed;
  // The parsed parts are not used further; this step only stops a malformed URL before anything is
  // opened.
  if (!CrackUrl(url, parsed)) {
    result.error = "Invalid base URL";
    Emit(onLog, "Failed to parse request URL");
    return;
  }
  // One flag picks both the body format and the headers, which have to agree for the server to
  // accept the request.
  const bool anthropic = IsAnthropicHost(base);
  const nlohmann::json body =
      anthropic ? BuildAnthropicRequestBody(chat) : BuildOpenAiRequestBody(chat, IsOfficialOpenAiHost(base));

  const std::string key = platform::Utf16ToUtf8(apiKey);
  // Aggregate initialisation follows the member order of ChatExchange, so reordering its members
  // means changing this line too. `key` is a named local because the struct keeps a reference to
  // it.
  ChatExchange run{result, key, onChunk, onLog, cancel, {}, std::make_unique<HttpExchange>(cancel)};
  run.request.method = "POST";
  run.request.url = platform::Utf16ToUtf8(url);
  run.request.headers = BuildHeaderLines(anthropic, apiKey, /*chat=*/true, chat.stream);
  run.request.body = SerializeRequestBody(body);
  run.request.timeouts = chat.stream ? timeouts.streamed : timeouts.whole;
  run.request.resolve = resolveOverrides;
  Emit(onLog, std::string("Request uses auth header: ") + (apiKey.empty() ? "no" : "yes"));
  Emit(onLog, std::string("Request includes model field: ") + (chat.sendModel ? "yes" : "no"));
  Emit(onLog, std::string("Streaming enabled: ") + (chat.stream ? "yes" : "no"));

  const StartTexts texts{.sentLine = "HTTP request sent", .receivedLine = "HTTP response received"};
  const Started started = StartExchange(*run.exchange, run.request, texts, cancel, result.error, onLog);
  if (started == Started::kCancelled) result.cancelled = true;
  // Returning here leaves httpStatus at 0, which DescribeChatResult reads as no reply.
  if (started != Started::kYes) return;
  result.httpStatus = run.exchange->Status();
  Emit(onLog, "HTTP status: " + platform::FormatInt(result.httpStatus));
  if (chat.stream) {
    run.ReadStreamed();
  } else {
    run.ReadWhole();
  }
}

ModelListResult LlmClient::FetchModels(const LogCallback& onLog, const std::atomic<bool>* cancel) const {
  ModelListResult result;
  const std::u16string base = baseUrl.empty() ? std::u16string(kDefaultBaseUrl) : baseUrl;
  const std::u16string url = BuildModelsUrl(base);
  Emit(onLog, "Model fetch base URL: " + platform::Utf16ToUtf8(base));
  Emit(onLog, "Model fetch request URL: " + platform::Utf16ToUtf8(url));
  ParsedUrl parsed;
  if (!CrackUrl(url, parsed)) {
    result.error = "Invalid base URL";
    Emit(onLog, "Failed to parse models URL");
    return result;
  }
  platform::HttpRequest request;
  request.url = platform::Utf16ToUtf8(url);
  request.headers = BuildHeaderLines(IsAnthropicHost(base), apiKey, /*chat=*/false, /*stream=*/false);
  request.timeouts = timeouts.models;
  request.resolve = resolveOverrides;
  HttpExchange exchange(cancel);
  const StartTexts texts{.sentLine = "Model fetch request sent", .receivedLine = "Model fetch response received"};
  const Started started = StartExchange(exchange, request, texts, cancel, result.error, onLog);
  if (started != Started::kYes) {
    result.cancelled = started == Started::kCancelled;
    return result;
  }
  result.httpStatus = exchange.Status();
  Emit(onLog, "Model fetch HTTP status: " + platform::FormatInt(result.httpStatus));

  // A server that goes quiet for a whole time-out ends the call, as does the
  // cancel flag.
  const std::string key = platform::Utf16ToUtf8(apiKey);
  for (HttpStep step = exchange.Read(result.rawBody); step != HttpStep::kEnd; step = exchange.Read(result.rawBody)) {
    if (result.rawBody.size() > kMaxReplyBytes) {
      result.error = kReplyTooLarge;
      Emit(onLog, result.error);
      return result;
    }
    // Tested before the ordinary steps, so a raised flag ends the call even while data is still
    // arriving.
    if (step == HttpStep::kCancelled || IsRaised(cancel)) {
      result.cancelled = true;
      return result;
    }
    if (step != HttpStep::kReady) {
      result.error = "Failed to read response body";
      Emit(onLog, result.error);
      return result;
    }
  }
  const std::optional<nlohmann::json> body = ParseReplyBody(result.rawBody);
  if (!body) {
    result.error = "Failed to parse JSON response";
    Emit(onLog, result.error);
    return result;
  }
  const nlohmann::json& reply = *body;
  result.error = ServerMessageLine(ExtractErrorMessage(reply), key);
  // The list is filled before the status check, so a failed result can also hold models; callers
  // have to look at `ok`.
  result.models = ParseModelList(reply);
  if (!IsSuccess(result.httpStatus)) {
    if (result.error.empty()) result.error = "HTTP error " + platform::FormatInt(result.httpStatus);
    Emit(onLog, result.error);
    return result;
  }
  result.ok = true;
  Emit(onLog, "Fetched models: " + platform::FormatInt(static_cast<std::int64_t>(result.models.size())));
  return result;
}

}  // namespace llm
