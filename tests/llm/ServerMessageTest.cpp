// The server's words as they stand after an error text.
#include "llm/ServerMessage.h"

#include <gtest/gtest.h>

namespace llm {
namespace {

TEST(ServerMessageTest, OneLineWithoutTheKey) {
  const struct {
    std::string message;
    std::string line;
  } cases[] = {
      {"", ""},
      {" \t\r\n ", ""},
      {"  Rate limit\r\n\treached.  ", "Rate limit reached."},
      {"bad key abc123, and again abc123abc123", "bad key [key], and again [key][key]"},
      {"bell\x07here", "bell here"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"broken \xFF byte", "broken \xEF\xBF\xBD byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(ServerMessageLine(c.message, "abc123"), c.line) << c.message;
}

// 200 characters, not bytes: two-byte letters count once; a cut line ends
// with an ellipsis as its 200th character.
TEST(ServerMessageTest, AtMostTwoHundredCharacters) {
  std::string e200;
  for (int i = 0; i < 200; ++i) e200 += "\xC3\xA9";
  EXPECT_EQ(ServerMessageLine(e200, ""), e200);
  std::string e199;
  for (int i = 0; i < 199; ++i) e199 += "\xC3\xA9";
  EXPECT_EQ(ServerMessageLine(e200 + "x", ""), e199 + "\xE2\x80\xA6");
  EXPECT_EQ(ServerMessageLine(std::string(199, 'a') + "      b", ""), std::string(199, 'a') + "\xE2\x80\xA6");
}

TEST(ServerMessageTest, BodiesOfFailedReplies) {
  const struct {
    std::string body;
    std::string text;
  } cases[] = {
      {R"({"error":{"message":"Invalid model","type":"x"}})", "HTTP error 400: Invalid model"},
      {R"({"error":"quota used"})", "HTTP error 400: quota used"},
      {R"({"message":"gone"})", "HTTP error 400: gone"},
      {R"({"detail":"Not authenticated"})", "HTTP error 400: Not authenticated"},
      {R"({"error":{"code":7}})", "HTTP error 400"},
      {R"([1,2])", "HTTP error 400"},
      {R"({"n":1e400})", R"(HTTP error 400: {"n":1e400})"},
      {"<h1>Bad Gateway</h1>\n", "HTTP error 400: <h1>Bad Gateway</h1>"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithServerMessage("HTTP error 400", c.body, "k"), c.text) << c.body;
}

}  // namespace
}  // namespace llm
