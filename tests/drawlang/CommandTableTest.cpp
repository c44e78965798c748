// The command table, the line check and the system prompt.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "drawlang/CommandTable.h"

namespace drawlang {
namespace {

// Takes exactly one line of text. The .at(0) throws if the parser returned nothing, and a line
// that did not parse is reported with its text.
CheckResult Check(const std::string& text) {
  const auto lines = ParseLines(text);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines.at(0).parsed) << text;
  return CheckLine(*lines.at(0).parsed);
}

// Pins the number and order of the commands and the key order of "update". A command added before
// index 10 moves "update" and fails here.
TEST(DrawLangCommandTable, TableShape) {
  const auto& table = GetCommandTable();
  ASSERT_EQ(table.size(), 19u);
  EXPECT_EQ(table.front().name, "canvas");
  EXPECT_EQ(table.back().name, "keep");
  const CommandSpec& update = table[10];
  ASSERT_EQ(update.name, "update");
  std::string names;
  for (const KeySpec& key : update.keys) names += key.name + " ";
  EXPECT_EQ(names,
            "x y w h radius fill stroke width opacity dash cx cy rx ry from to points closed d size align bold "
            "italic color shape ");
}

TEST(DrawLangCommandTable, CheckErrors) {
  struct Case {
    const char* line;
    const char* error;
  };
  // An empty error means the line is accepted. A single ">" names an edge, so "a>b" passes for
  // delete but not as a group member or an edge end, and two of them are refused everywhere they
  // are tried here.
  const Case cases[] = {
      {"circle c x=1", "unknown command 'circle'"},
      {"rect", "'rect' needs a NAME"},
      {"text t", "'text' needs the quoted text"},
      {"canvas 800", "'canvas' needs WIDTH and HEIGHT"},
      {"edge a", "'edge' needs FROM and TO"},
      {"gradient g", "'gradient' needs a NAME and linear or radial"},
      {"rect box.1 x=1", "bad name 'box.1'"},
      {"delete a>b>c", "bad name 'a>b>c'"},
      {"delete >b", "bad name '>b'"},
      {"group g a>b", "bad name 'a>b'"},
      {"delete ok bad!", "bad name 'bad!'"},
      {"edge a b>c", "bad name 'b>c'"},
      {"rect caf\xC3\xA9", "bad name 'caf\xC3\xA9'"},
      {"delete a>b", ""},
      {"rect 9-lives", ""},
      {"layout", ""},
      {"update r shape=round size=20", ""},
  };
  for (const Case& c : cases) {
    const CheckResult result = Check(c.line);
    EXPECT_EQ(result.error, c.error) << c.line;
    // A refused line reports its error alone, without warnings about its keys.
    if (*c.error) {
      EXPECT_TRUE(result.warnings.empty()) << c.line;
    }
  }
}

TEST(DrawLangCommandTable, CheckWarnings) {
  struct Case {
    const char* line;
    std::vector<std::string> warnings;
  };
  const std::string stray = "' after the text; write a quote inside text as \\\"";
  // Curly quotes delimit text like straight ones, so "hello" is left over in the first case. Only
  // the first stray word is named, as "extra more" shows, and unknown keys come out in
  // alphabetical order rather than in the order written.
  const Case cases[] = {
      {"text t \xE2\x80\x9CSay\xE2\x80\x9D hello", {"unexpected 'hello" + stray}},
      {"edge a b \"label\" extra more", {"unexpected 'extra" + stray}},
      {"rect r x=1 colour=red", {"unknown key 'colour' ignored"}},
      {"rect r zeta=1 alpha=2", {"unknown key 'alpha' ignored", "unknown key 'zeta' ignored"}},
      {"update r bg=white", {"unknown key 'bg' ignored"}},
      {"move r fill=red", {"unknown key 'fill' ignored"}},
      {"canvas 800 600 radius=3", {"unknown key 'radius' ignored"}},
      {"rect r a b c", {}},
  };
  for (const Case& c : cases) {
    const CheckResult result = Check(c.line);
    EXPECT_EQ(result.error, "") << c.line;
    EXPECT_EQ(result.warnings, c.warnings) << c.line;
  }
}

TEST(DrawLangCommandTable, SystemPromptMatchesGoldenText) {
  // Binary mode keeps the line endings as stored, because the prompt is compared byte for byte.
  // Changing wording in the command table therefore means changing the golden file with it.
  std::ifstream file(std::string(QUILLFERN_DRAWLANG_DATA) + "/system_prompt.txt", std::ios::binary);
  ASSERT_TRUE(file) << "missing golden prompt";
  std::stringstream golden;
  golden << file.rdbuf();
  const std::string prompt = BuildSystemPrompt(GetCommandTable());
  EXPECT_EQ(prompt, golden.str());
  EXPECT_NE(prompt.find("\n  layout direction=down|right   - "), std::string::npos);
  // The prompt lists no keys after "update NAME", although the table holds a long list of them.
  EXPECT_NE(prompt.find("\n  update NAME   - "), std::string::npos);
}

TEST(DrawLangCommandTable, KeyDisplay) {
  // For these two kinds only the length of the displayed placeholder is pinned, not its wording.
  EXPECT_EQ(KeyDisplay(MakeKeySpec("a", ValueKind::PointList)).size(), 13u);
  EXPECT_EQ(KeyDisplay(MakeKeySpec("a", ValueKind::Text)).size(), 5u);
  EXPECT_EQ(KeyDisplay(MakeKeySpec("a", ValueKind::Choice, {"x", "y"})), "x|y");
  EXPECT_EQ(KeyDisplay(MakeHintKeySpec("a", "0..1")), "0..1");
}

}  // namespace
}  // namespace drawlang
