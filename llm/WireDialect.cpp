// Request URLs, bodies and headers of both dialects, and the readers of
// their replies and streamed events.
#include "llm/WireDialect.h"

#include "platform/HttpTransport.h"
#include "platform/JsonFile.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace llm {
namespace {

using nlohmann::json;

// Builds what is sent to a chat server and reads what comes back, in the OpenAI and Anthropic
// dialects. For a request, the base URL is cleaned, its host and path decide the endpoint, and the
// body and header lines are made for the chosen dialect. For replies, the Extract functions look
// at which members the JSON has instead of being told the dialect, so they serve both.
// HandleSseEvent runs them on each streamed event and gathers the results in the caller's
// StreamState.
constexpr std::u16string_view kAnthropicApiHost = u"api.anthropic.com";
// The leading dot ties the match to a whole host label: "eu.anthropic.com" ends with it,
// "notanthropic.com" does not.
constexpr std::u16string_view kAnthropicDomain = u".anthropic.com";
constexpr std::u16string_view kOpenAiApiHost = u"api.openai.com";
constexpr std::u16string_view kOpenAiDomain = u".openai.com";

std::u16string StripTrailingSlashes(std::u16string_view text) {
  while (!text.empty() && text.back() == u'/') text.remove_suffix(1);
  return std::u16string(text);
}

std::u16string BaseOrDefault(std::u16string_view baseUrl) {
  return StripTrailingSlashes(baseUrl.empty() ? std::u16string_view(kDefaultBaseUrl) : baseUrl);
}

// A URL that does not parse gives an empty host, which matches neither provider.
std::u16string LowerHost(std::u16string_view baseUrl) {
  ParsedUrl url;
  if (!CrackUrl(baseUrl, url)) return {};
  return platform::unicode::ToLower(url.host);
}

bool EndsWith(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A bare server address: the URL parses and has no path beyond "/".
bool HasEmptyPath(std::u16string_view base) {
  ParsedUrl url;
  return CrackUrl(base, url) && StripTrailingSlashes(url.path).empty();
}

// Null stands for both a missing key and a value that is not an object, so callers need not test
// the type first. The pointer refers into `value` and must not outlive it.
const json* Member(const json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

// A missing member, a null and a value of another type all read as an empty string.
std::string StringMember(const json& value, const char* key) {
  const json* member = Member(value, key);
  return member && member->is_string() ? member->get<std::string>() : std::string();
}

// Keys go into a header line: control characters (a pasted line end, say)
// would split it into further headers, so they are dropped.
std::string HeaderSafe(const std::u16string& text) {
  std::string out;
  for (char c : platform::Utf16ToUtf8(text)) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the test below;
    // the cast keeps them.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) out += c;
  }
  return out;
}

// A negative value means "not set" and leaves the member out, so the server's own default applies.
// Zero is a real setting and is sent.
void AddSampling(const ChatRequest& request, json& body) {
  if (request.temperature >= 0.0) body["temperature"] = request.temperature;
  if (request.topP >= 0.0) body["top_p"] = request.topP;
}

std::string_view TrimJsonSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

bool CrackUrl(std::u16string_view url, ParsedUrl& out) {
  const std::optional<platform::HttpUrl> parts = platform::ParseHttpUrl(platform::Utf16ToUtf8(url));
  // `out` is filled only after the URL has parsed, so on failure it keeps its old values.
  if (!parts) return false;
  out.secure = parts->secure;
  out.port = parts->port;
  out.host = platform::Utf8ToUtf16(parts->host);
  out.path = platform::Utf8ToUtf16(parts->pathAndQuery);
  return true;
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return platform::unicode::ToLower(text.substr(text.size() - suffix.size())) == platform::unicode::ToLower(suffix);
}

std::u16string JoinUrlPath(std::u16string_view base, std::u16string_view path) {
  if (base.empty()) return std::u16string(path);
  std::u16string joined = StripTrailingSlashes(base);
  if (path.empty() || path.front() != u'/') joined += u'/';
  joined += path;
  return joined;
}

bool IsAnthropicHost(std::u16string_view baseUrl) {
  const std::u16string host = LowerHost(baseUrl);
  return host == kAnthropicApiHost || EndsWith(host, kAnthropicDomain);
}

bool IsOfficialOpenAiHost(std::u16string_view baseUrl) {
  const std::u16string host = LowerHost(baseUrl);
  // The length test rejects a host that is nothing but the suffix, with no label before the dot.
  return host == kOpenAiApiHost || (host.size() > kOpenAiDomain.size() && EndsWith(host, kOpenAiDomain));
}

std::u16string BuildChatCompletionUrl(std::u16string_view baseUrl) {
  const std::u16string base = BaseOrDefault(baseUrl);
  if (IsAnthropicHost(base)) {
    if (EndsWithNoCase(base, u"/messages")) return base;
    if (EndsWithNoCase(base, u"/v1")) return base + u"/messages";
    return base + u"/v1/messages";
  }
  if (EndsWithNoCase(base, u"/chat/completions") || EndsWithNoCase(base, u"/completions")) return base;
  if (HasEmptyPath(base)) return base + u"/v1/chat/completions";
  return base + u"/chat/completions";
}

std::u16string BuildModelsUrl(std::u16string_view baseUrl) {
  const std::u16string base = BaseOrDefault(baseUrl);
  if (EndsWithNoCase(base, u"/models")) return base;
  if (HasEmptyPath(base)) return base + u"/v1/models";
  for (std::u16string_view ending : {std::u16string_view(u"/chat/completions"), std::u16string_view(u"/completions")}) {
    if (EndsWithNoCase(base, ending)) return base.substr(0, base.size() - ending.size()) + u"/models";
  }
  return JoinUrlPath(base, u"/models");
}

json BuildOpenAiRequestBody(const ChatRequest& request, bool officialHost) {
  json body = json::object();
  if (request.sendModel && !request.model.empty()) body["model"] = request.model;
  json messages = json::array();
  // The system prompt goes ahead of the conversation as a message of its own.
  if (!request.systemPrompt.empty()) messages.push_back({{"role", "system"}, {"content", request.systemPrompt}});
  for (const ChatMessage& message : request.messages)
    messages.push_back({{"role", message.role}, {"content", message.content}});
  body["messages"] = std::move(messages);
  body["stream"] = request.stream;
  AddSampling(request, body);
  if (request.maxTokens > 0) {
    // A tokenField of 1 forces the newer name, 0 lets the host decide, and other values give
    // "max_tokens". With 0, a limit of 500 is sent as "max_completion_tokens" to the official host
    // and as "max_tokens" elsewhere.
    const bool completionTokens = request.tokenField == 1 || (request.tokenField == 0 && officialHost);
    body[completionTokens ? "max_completion_tokens" : "max_tokens"] = request.maxTokens;
  }
  return body;
}

json BuildAnthropicRequestBody(const ChatRequest& request) {
  json body = json::object();
  body["model"] = request.model;
  body["stream"] = request.stream;
  // This dialect requires a limit, so one is sent even when the request sets none.
  body["max_tokens"] = request.maxTokens > 0 ? request.maxTokens : 4096;
  // The dialect has one top-level system text: the request's system prompt
  // and every system-role message go into it, in order, a blank line apart.
  bool hasSystem = !request.systemPrompt.empty();
  std::string system = request.systemPrompt;
  json messages = json::array();
  for (const ChatMessage& message : request.messages) {
    if (message.role == "system") {
      // Set even for an empty message, so a conversation with an empty system message still sends
      // "system", as an empty string.
      hasSystem = true;
      if (!message.content.empty()) {
        // The blank line goes only between two texts that are not empty, so the result never
        // starts with one.
        if (!system.empty()) system += "\n\n";
        system += message.content;
      }
      continue;
    }
    messages.push_back({{"role", message.role}, {"content", message.content}});
  }
  if (hasSystem) body["system"] = std::move(system);
  body["messages"] = std::move(messages);
  AddSampling(request, body);
  return body;
}

std::string SerializeRequestBody(const json& body) {
  // With the replace handler, invalid UTF-8 in a prompt becomes U+FFFD; the default handler would
  // throw. The -1 keeps the JSON on one line.
  return body.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::replace);
}

std::vector<std::string> BuildHeaderLines(bool anthropic, const std::u16string& apiKey, bool chat, bool stream) {
  std::vector<std::string> lines;
  if (chat) lines.push_back("Content-Type: application/json");
  if (stream) lines.push_back("Accept: text/event-stream");
  // An empty key adds no credential line, which suits local servers that ask for none.
  if (!apiKey.empty()) {
    if (anthropic) {
      lines.push_back("x-api-key: " + HeaderSafe(apiKey));
      lines.push_back("anthropic-version: 2023-06-01");
    } else {
      lines.push_back("Authorization: Bearer " + HeaderSafe(apiKey));
    }
  }
  return lines;
}

// Appends to `out` without clearing it, so calls can add up, as they do over the choices of an
// event. A string is taken whole and an array part by part; other values add nothing.
void ExtractContentBlocksText(const json& value, std::string& out) {
  if (value.is_string()) {
    out += value.get<std::string>();
    return;
  }
  if (!value.is_array()) return;
  for (const json& element : value) {
    if (element.is_string()) {
      out += element.get<std::string>();
      continue;
    }
    if (!element.is_object()) continue;
    // A "type" that is not a string counts as an unknown type.
    const json* type = Member(element, "type");
    // A part without a type counts as text. In [{"text":"a"},{"type":"thinking","text":"b"},"c"]
    // the middle part is passed over, and the result is "ac".
    const bool textPart = type == nullptr || (type->is_string() && (*type == "" || *type == "text" || *type == "output_text"));
    const json* text = Member(element, "text");
    if (textPart && text && text->is_string()) {
      out += text->get<std::string>();
    } else if (const json* content = Member(element, "content")) {
      // Reached by parts of other types, and by text parts without a string "text", whose text may
      // be nested one level further down.
      ExtractContentBlocksText(*content, out);
    }
  }
}

std::string ExtractMessageText(const json& reply) {
  std::string text;
  const json* choices = Member(reply, "choices");
  if (choices && choices->is_array() && !choices->empty()) {
    const json& first = choices->front();
    if (const json* message = Member(first, "message")) {
      if (const json* content = Member(*message, "content")) ExtractContentBlocksText(*content, text);
    } else {
      // The older completions reply has its text directly in the choice, with no message around
      // it.
      text = StringMember(first, "text");
    }
    // Once there is a choice its text is final, even when empty; the Anthropic form is not tried.
    return text;
  }
  const json* content = Member(reply, "content");
  if (content && content->is_array()) {
    for (const json& part : *content) {
      // Parts of other types, such as tool calls, are left out of the shown text.
      if (StringMember(part, "type") == "text") text += StringMember(part, "text");
    }
  }
  return text;
}

std::string ExtractDeltaText(const json& event) {
  std::string text;
  const json* choices = Member(event, "choices");
  if (choices && choices->is_array()) {
    for (const json& choice : *choices) {
      const json* delta = Member(choice, "delta");
      if (!delta || !delta->is_object()) continue;
      if (const json* content = Member(*delta, "content")) ExtractContentBlocksText(*content, text);
    }
    // Returns for an empty "choices" too, as in a closing event that carries only usage figures.
    return text;
  }
  const json* delta = Member(event, "delta");
  // Other delta types, such as partial tool input, give no text.
  if (delta && delta->is_object() && StringMember(*delta, "type") == "text_delta") return StringMember(*delta, "text");
  return text;
}

std::string ExtractFinishReason(const json& value) {
  const json* choices = Member(value, "choices");
  if (choices && choices->is_array() && !choices->empty()) {
    std::string reason = StringMember(choices->front(), "finish_reason");
    // While a stream runs, "finish_reason" is normally null, which reads as empty, so the search
    // goes on to the Anthropic members.
    if (!reason.empty()) return reason;
  }
  std::string reason = StringMember(value, "stop_reason");
  if (!reason.empty()) return reason;
  const json* delta = Member(value, "delta");
  // A streamed Anthropic event carries the reason inside "delta", a whole reply at its top level.
  return delta ? StringMember(*delta, "stop_reason") : std::string();
}

std::string ExtractErrorMessage(const json& value) {
  const json* error = Member(value, "error");
  if (!error) return {};
  // Some servers send the error as a plain string, others as an object with a "message".
  if (error->is_string()) return error->get<std::string>();
  return StringMember(*error, "message");
}

std::string ExtractServedModel(const json& value) { return StringMember(value, "model"); }

std::vector<ModelInfo> ParseModelList(const json& reply) {
  std::vector<ModelInfo> models;
  const json* data = Member(reply, "data");
  if (!data || !data->is_array()) return models;
  for (const json& entry : *data) {
    if (!entry.is_object()) continue;
    ModelInfo info{StringMember(entry, "id"), StringMember(entry, "owned_by")};
    // An entry without an id could not be requested by name, so it is skipped; an entry without an
    // owner is kept.
    if (!info.id.empty()) models.push_back(std::move(info));
  }
  return models;
}

std::optional<json> ParseReplyBody(std::string_view body) {
  try {
    return platform::ParseJsonText(body);
  } catch (const json::exception&) {
    // Text that is not JSON becomes an empty result, so callers test the optional and need no
    // handler for JSON errors.
    return std::nullopt;
  }
}

// False means only that the data was not readable JSON, and `state` is then unchanged. An error
// reported by the server still returns true and is found in state.serverError.
bool HandleSseEvent(std::string_view data, StreamState& state, const ChunkCallback& onChunk) {
  data = TrimJsonSpace(data);
  if (data.empty()) return true;
  if (data == "[DONE]") {
    state.done = true;
    return true;
  }
  json event;
  try {
    event = platform::ParseJsonText(data);
  } catch (const json::exception&) {  // not JSON, or a number out of range
    return false;
  }
  const std::string delta = ExtractDeltaText(event);
  if (!delta.empty()) {
    // Added before the callback runs, so state.text already includes the piece being reported.
    state.text += delta;
    if (onChunk) onChunk(delta);
  }
  std::string reason = ExtractFinishReason(event);
  // Overwritten only by a value that is not empty, so later events without a reason do not erase
  // it. The model and the error follow the same rule.
  if (!reason.empty()) state.finishReason = std::move(reason);
  std::string model = ExtractServedModel(event);
  if (!model.empty()) state.model = std::move(model);
  std::string error = ExtractErrorMessage(event);
  if (!error.empty()) state.serverError = std::move(error);
  // Anthropic ends a stream with this event, where the OpenAI dialect sends "[DONE]".
  if (StringMember(event, "type") == "message_stop") state.done = true;
  return true;
}

}  // namespace llm
