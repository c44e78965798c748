// One-line server messages for error texts.
#include "llm/ServerMessage.h"

#include <nlohmann/json.hpp>

#include "platform/TextConvert.h"

namespace llm {
namespace {

bool IsBlank(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

std::string StringMember(const nlohmann::json& value, const char* key) {
  if (!value.is_object()) return {};
  const auto found = value.find(key);
  return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string ServerMessageLine(std::string_view message, std::string_view apiKey) {
  std::string text(message);
  if (!apiKey.empty()) {
    for (std::size_t at = text.find(apiKey); at != std::string::npos; at = text.find(apiKey, at + 5))
      text.replace(at, apiKey.size(), "[key]");
  }
  const std::u16string wide = platform::Utf8ToUtf16(text);
  std::u16string line;
  std::size_t chars = 0;
  std::size_t cutAt = std::u16string::npos;  // where the line stood at its 199th character
  bool pendingSpace = false;
  for (std::size_t pos = 0; pos < wide.size();) {
    const char32_t c = platform::DecodeUtf16At(wide, pos);
    if (IsBlank(c)) {
      pendingSpace = !line.empty();
      continue;
    }
    const std::size_t added = pendingSpace ? 2 : 1;
    if (chars + added > kServerMessageMaxChars) {
      line.resize(cutAt);
      line += u'\u2026';
      return platform::Utf16ToUtf8(line);
    }
    if (pendingSpace) line += u' ';
    pendingSpace = false;
    platform::AppendUtf16(line, c);
    chars += added;
    if (chars <= kServerMessageMaxChars - 1) cutAt = line.size();
  }
  return platform::Utf16ToUtf8(line);
}

std::string ServerMessageFromBody(std::string_view body, std::string_view apiKey) {
  nlohmann::json reply;
  try {
    reply = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception&) {
    return ServerMessageLine(body, apiKey);
  }
  std::string message;
  if (const auto error = reply.is_object() ? reply.find("error") : reply.end(); reply.is_object() && error != reply.end())
    message = error->is_string() ? error->get<std::string>() : StringMember(*error, "message");
  if (message.empty()) message = StringMember(reply, "message");
  if (message.empty()) message = StringMember(reply, "detail");
  return ServerMessageLine(message, apiKey);
}

std::string WithServerMessage(std::string text, std::string_view body, std::string_view apiKey) {
  const std::string message = ServerMessageFromBody(body, apiKey);
  if (!message.empty()) text += ": " + message;
  return text;
}

}  // namespace llm
