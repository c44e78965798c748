// The two request dialects (OpenAI-style chat completions and Anthropic
// messages): URLs, host tests, request bodies, header lines, and reading
// replies, streamed events and model lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "llm/LlmClient.h"

namespace llm {

struct ParsedUrl {
  bool secure = false;
  std::uint16_t port = 0;
  std::u16string host;
  std::u16string path;  // path and query; "/" when both are empty
};

// Splits an http or https URL; false for anything else.
bool CrackUrl(std::u16string_view url, ParsedUrl& out);
// Case-insensitive suffix test; false when `text` is shorter.
bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix);
// The base without its trailing "/", one "/", then the path.
std::u16string JoinUrlPath(std::u16string_view base, std::u16string_view path);

// The Anthropic API host or any sub-domain of its service's domain.
bool IsAnthropicHost(std::u16string_view baseUrl);
// The OpenAI API host or any sub-domain of its service's domain.
bool IsOfficialOpenAiHost(std::u16string_view baseUrl);

std::u16string BuildChatCompletionUrl(std::u16string_view baseUrl);
std::u16string BuildModelsUrl(std::u16string_view baseUrl);

nlohmann::json BuildOpenAiRequestBody(const ChatRequest& request, bool officialHost);
// The system prompt and the content of every "system" message, in that
// order and a blank line apart, form the one "system" member; the other
// messages keep their order.
nlohmann::json BuildAnthropicRequestBody(const ChatRequest& request);
// Compact UTF-8, members sorted by name, non-ASCII characters unescaped.
std::string SerializeRequestBody(const nlohmann::json& body);

// Header lines without line ends: content type (chat only), event-stream
// accept (streamed only), then the key in the dialect's form when not empty.
std::vector<std::string> BuildHeaderLines(bool anthropic, const std::u16string& apiKey, bool chat, bool stream);

// A whole reply's body (a chat reply or a model list) as JSON; nothing when
// it is not JSON, a number out of range included. Never throws.
std::optional<nlohmann::json> ParseReplyBody(std::string_view body);

// Appends the text of a content value (string, or array of strings and parts).
void ExtractContentBlocksText(const nlohmann::json& value, std::string& out);
std::string ExtractMessageText(const nlohmann::json& reply);
std::string ExtractDeltaText(const nlohmann::json& event);
std::string ExtractFinishReason(const nlohmann::json& value);
std::string ExtractErrorMessage(const nlohmann::json& value);
std::string ExtractServedModel(const nlohmann::json& value);
std::vector<ModelInfo> ParseModelList(const nlohmann::json& reply);

// Where a streamed reply stands after its events so far.
struct StreamState {
  std::string text;
  std::string finishReason;
  std::string model;
  bool done = false;        // the dialect's end marker arrived
  std::string serverError;  // an error event's message
};

// Handles the data of one server-sent event: "[DONE]" and Anthropic's
// "message_stop" end the stream, an event carrying an error message records
// it, delta text is appended and passed to `onChunk`. False only when the
// data is not valid JSON.
bool HandleSseEvent(std::string_view data, StreamState& state, const ChunkCallback& onChunk);

}  // namespace llm
