// libFuzzer entry for whole language-model replies: any body either parses
// as JSON or is refused, never thrown; the reply's text, finish reason,
// model and error read from any JSON, and the server's message made of any
// text is one line of at most 200 characters without the key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "llm/ServerMessage.h"
#include "llm/WireDialect.h"
#include "platform/TextConvert.h"
#include "tests/fuzz/FuzzSeeds.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  return {
      R"({"choices":[{"message":{"content":"Hello"},"finish_reason":"stop"}],"model":"m-served"})",
      R"({"choices":[{"message":{"content":[{"type":"output_text","text":"a"},"b",{"content":[{"text":"c"}]}]}}]})",
      R"({"choices":[{"text":"legacy"}]})",
      R"({"content":[{"type":"text","text":"Hi"}],"stop_reason":"end_turn","model":"claude"})",
      R"({"error":{"message":"Incorrect API key provided: sk-SECRET"}})",
      R"({"error":"quota"})",
      R"({"detail":"busy"})",
      "<html><body>Bad\r\nGateway sk-SECRET</body></html>",
      R"({"n":1e400})",
  };
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"\"choices\"", "\"message\"", "\"content\"", "\"text\"", "\"type\"", "\"error\"", "\"detail\"",
          "sk-SECRET", "1e400", "\\u0000", "\\ud83d\\ude00", "[{", "}]"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  if (const auto reply = llm::ParseReplyBody(body)) {
    llm::ExtractMessageText(*reply);
    llm::ExtractFinishReason(*reply);
    llm::ExtractServedModel(*reply);
    llm::ExtractErrorMessage(*reply);
  }
  const std::string line = llm::ServerMessageLine(body, "sk-SECRET");
  const std::u16string wide = platform::Utf8ToUtf16(line);
  size_t characters = 0;
  for (size_t at = 0; at < wide.size(); ++characters) platform::DecodeUtf16At(wide, at);
  if (characters > llm::kServerMessageMaxChars || line.find("sk-SECRET") != std::string::npos ||
      line.find('\n') != std::string::npos || line.find('\r') != std::string::npos)
    std::abort();
  return 0;
}
