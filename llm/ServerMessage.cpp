// One-line server messages for error texts.
#include "llm/ServerMessage.h"

#include "platform/TextConvert.h"

namespace llm {
namespace {

// Masks the key in the message, then copies the text character by character into one line, holding
// each space back until a visible character follows, so neither end keeps one.
bool IsBlank(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

}  // namespace

std::string ServerMessageLine(std::string_view message, std::string_view apiKey) {
  std::string text(message);
  if (!apiKey.empty()) {
    // The search resumes after the five characters of "[key]", so a key such as "key" is not found
    // again inside its own replacement.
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
    // The last length that leaves room for the ellipsis: 199 characters, or 198 when a space and a
    // character together took the count from 198 to 200.
    if (chars <= kServerMessageMaxChars - 1) cutAt = line.size();
  }
  return platform::Utf16ToUtf8(line);
}

}  // namespace llm
