// The server's words as they stand for an error text.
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

}  // namespace
}  // namespace llm
