// The chat call's outer steps: prompt-log records and the status line.
#include "llm/LlmClient.h"

#include "llm/PromptLog.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace llm {

// Wraps the chat transport with the record keeping around it. SendChat logs the request first,
// runs PerformChatRequest, and then files the line from DescribeChatResult under the same entry
// id. InitChatRequest gives the message builders a clean request to fill.
LlmClient::LlmClient(std::u16string base, std::u16string key)
    : baseUrl(base.empty() ? std::u16string(kDefaultBaseUrl) : std::move(base)), apiKey(std::move(key)) {}

void InitChatRequest(const std::u16string& model, bool includeModel, bool stream, ChatRequest& request) {
  request = ChatRequest{};
  request.model = platform::Utf16ToUtf8(model);
  request.sendModel = includeModel;
  request.stream = stream;
}

ChatStatus DescribeChatResult(const ChatResult& result) {
  using platform::Utf8ToUtf16;
  const auto number = [](std::int64_t value) { return Utf8ToUtf16(platform::FormatInt(value)); };
  ChatStatus status;
  // Tested first and without setting `failed`, so a cancelled request is not recorded as a
  // failure.
  if (result.cancelled) {
    status.line = u"cancelled";
  } else if (result.ok) {
    status.line = u"HTTP " + number(result.httpStatus) + u" \u00B7 " + number(static_cast<std::int64_t>(result.text.size())) +
                  u" chars";
    if (!result.finishReason.empty()) status.line += u" \u00B7 finish: " + Utf8ToUtf16(result.finishReason);
    if (!result.model.empty()) status.line += u" \u00B7 model: " + Utf8ToUtf16(result.model);
  } else {
    status.failed = true;
    // Status 0 means that no reply arrived, so a connection failure shows its error text alone.
    if (result.httpStatus != 0) status.line = u"HTTP " + number(result.httpStatus) + u" \u00B7 ";
    status.line += result.error.empty() ? std::u16string(u"failed") : Utf8ToUtf16(result.error);
  }
  return status;
}

ChatResult LlmClient::SendChat(const ChatRequest& request, const ChunkCallback& onChunk, const LogCallback& onLog,
                               const std::atomic<bool>* cancel) const {
  PromptLog& log = PromptLog::Get();
  // Logged before sending, so the entry exists while the call blocks; the id ties the later status
  // to it.
  const std::uint64_t entryId = log.LogRequest(request);
  ChatResult result;
  PerformChatRequest(result, request, onChunk, onLog, cancel);
  ChatStatus status = DescribeChatResult(result);
  // The line is moved out, so `status` has no usable text after this call.
  log.LogResponse(entryId, std::move(status.line), status.failed);
  return result;
}

}  // namespace llm
