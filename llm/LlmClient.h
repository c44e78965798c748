// The blocking chat call and model-list call through which the whole program
// talks to language-model servers, with the records they exchange.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/HttpTransport.h"

namespace llm {

// The public endpoint used when a client is given no base URL.
inline constexpr char16_t kDefaultBaseUrl[] = u"https://api.openai.com/v1";

struct ChatMessage {
  std::string role;     // UTF-8: "system", "user" or "assistant"; passed through unchanged
  std::string content;  // UTF-8

  friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

struct ChatRequest {
  std::string model;          // UTF-8
  bool sendModel = true;      // an empty model is refused when set
  std::string systemPrompt;   // UTF-8; sent only when not empty
  std::vector<ChatMessage> messages;
  bool stream = false;
  double temperature = -1.0;  // sent only when not negative
  double topP = -1.0;         // sent as "top_p" only when not negative
  std::int32_t maxTokens = 0; // sent only when above 0
  std::int32_t tokenField = 0;  // 0 by host, 1 "max_completion_tokens", other "max_tokens"
  std::u16string title;       // label in the prompt log; "LLM" when empty
};

// Resets every field to its default, then sets the model, the include-model
// flag and the stream flag.
void InitChatRequest(const std::u16string& model, bool includeModel, bool stream, ChatRequest& request);

// The most reply bytes a request reads (whole, streamed or a model list);
// a longer reply fails.
inline constexpr std::size_t kMaxReplyBytes = 16u << 20;

struct ChatResult {
  bool ok = false;         // completed with status 200 to 299
  bool streamed = false;
  bool cancelled = false;  // never set together with ok; error is then empty
  std::int32_t httpStatus = 0;  // 0 when no reply arrived
  std::string text;        // UTF-8 reply text (the joined deltas when streamed)
  std::string rawBody;     // the reply bytes as received
  std::string error;       // UTF-8 failure text; empty on success unless a whole body carried an error
  std::string finishReason;
  std::string model;       // the model the server names in its reply
};

struct ModelInfo {
  std::string id;       // UTF-8
  std::string ownedBy;  // UTF-8
};

struct ModelListResult {
  bool ok = false;
  bool cancelled = false;  // never set together with ok; error is then empty
  std::int32_t httpStatus = 0;
  std::vector<ModelInfo> models;  // in the server's order
  std::string rawBody;
  std::string error;
};

// Raised (never lowered) by the pane that may cancel; shared with the worker
// that runs the request. Each request gets a new flag.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

using ChunkCallback = std::function<void(const std::string&)>;  // UTF-8 reply text piece
using LogCallback = std::function<void(const std::string&)>;    // UTF-8 diagnostic line

// Phase time-outs of the three kinds of request. Tests shorten them.
struct LlmTimeouts {
  platform::HttpTimeouts streamed{std::chrono::milliseconds{60000}, std::chrono::milliseconds{60000},
                                  std::chrono::milliseconds{120000}};
  platform::HttpTimeouts whole{std::chrono::milliseconds{300000}, std::chrono::milliseconds{300000},
                               std::chrono::milliseconds{300000}};
  platform::HttpTimeouts models{std::chrono::milliseconds{30000}, std::chrono::milliseconds{30000},
                                std::chrono::milliseconds{30000}};
};

// One server: a base URL and an API key. Holds no connection between calls;
// copies are independent. The key goes only into the request headers: it is
// never logged and never enters the prompt log.
class LlmClient {
 public:
  // An empty base URL becomes kDefaultBaseUrl; an empty key sends no
  // authentication header.
  LlmClient(std::u16string baseUrl, std::u16string apiKey);

  // Runs one chat request on the calling thread and blocks until it has
  // ended (also when cancelled). `onChunk` receives each piece of streamed
  // text, `onLog` the diagnostic lines; both run on this thread and may be
  // empty. `cancel` may be null. Records the request and its status line in
  // the process-wide prompt log. Never throws for network or server failures.
  ChatResult SendChat(const ChatRequest& request, const ChunkCallback& onChunk, const LogCallback& onLog,
                      const std::atomic<bool>* cancel) const;
  // SendChat without the prompt log.
  void PerformChatRequest(ChatResult& result, const ChatRequest& request, const ChunkCallback& onChunk,
                          const LogCallback& onLog, const std::atomic<bool>* cancel) const;
  // Asks the server for its models; blocking, bounded by the model-list
  // time-outs, and ended early when `cancel` (may be null) is raised.
  ModelListResult FetchModels(const LogCallback& onLog, const std::atomic<bool>* cancel = nullptr) const;

  std::u16string baseUrl;
  std::u16string apiKey;
  LlmTimeouts timeouts;
  // "host:port:address" entries that bypass name resolution (tests).
  std::vector<std::string> resolveOverrides;
};

// The prompt-log status line of a finished request, and whether it counts as
// a failure: "cancelled"; "HTTP 200 · 12 chars · finish: stop · model: m";
// or "HTTP 500 · " followed by the error ("failed" when there is none).
struct ChatStatus {
  std::u16string line;
  bool failed = false;
};
ChatStatus DescribeChatResult(const ChatResult& result);

}  // namespace llm
