// The user prompt's forms, the scene id against the published FNV-1a test
// vectors, and the whole prompt for a chat outside the program.
#include <gtest/gtest.h>

#include <string>

#include "drawlang/CommandTable.h"
#include "drawlang/Prompts.h"

namespace drawlang {
namespace {

// Compares whole prompts as strings, so a change of wording, spacing or fence must be repeated
// here. BuildUserPrompt picks its form from the drawing text and the variant, SceneId hashes the
// scene, and BuildClipboardPrompt puts system prompt, scene line and user prompt together.
struct UserPromptCase {
  const char* drawing;
  const char* request;
  int variant;
  const char* expected;
};

TEST(PromptsTest, UserPromptForms) {
  // An empty drawing gives the same prompt in both variants. The request is not trimmed, and a
  // drawing that ends in a newline still gets one before the closing fence, which leaves a blank
  // line.
  const UserPromptCase cases[] = {
      {"", "draw a red house", 0, "New drawing. draw a red house"},
      {"", "draw a red house", 1, "New drawing. draw a red house"},
      {"canvas 800 500\n", "a sun", 0,
       "New drawing on this canvas:\n```draw\ncanvas 800 500\n\n```\n\nDraw: a sun"},
      {"canvas 800 500 bg=#ffffff", " a sun \n", 0,
       "New drawing on this canvas:\n```draw\ncanvas 800 500 bg=#ffffff\n```\n\nDraw:  a sun \n"},
      {"canvas 800 500\nrect house x=1 y=2 w=3 h=4", "make it red", 0,
       "Current drawing:\n```draw\ncanvas 800 500\nrect house x=1 y=2 w=3 h=4\n```\n\nChange it: make it red"},
      // Not at position 0: the canvas test fails, so the drawing counts as a current drawing.
      {" canvas 800 500", "x", 0, "Current drawing:\n```draw\n canvas 800 500\n```\n\nChange it: x"},
      {"canvas 800 500", "bigger", 1,
       "Selected objects (the rest of the drawing is not shown and cannot be changed; give anything new a new "
       "name):\n```draw\ncanvas 800 500\n```\n\nChange them: bigger"},
  };
  for (const UserPromptCase& c : cases) {
    EXPECT_EQ(BuildUserPrompt(c.drawing, c.request, c.variant), c.expected) << c.drawing;
  }
}

TEST(PromptsTest, SceneIdIsFnv1aIn16Digits) {
  const auto id = [](std::string_view text) {
    return SceneId({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  };
  // The hash of no bytes is the starting value of 64-bit FNV-1a.
  EXPECT_EQ(id(""), "cbf29ce484222325");
  EXPECT_EQ(id("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(id("foobar"), "85944171f73967e8");
  // A hash with leading zeros must be padded to 16 digits. About one hash in 16 starts with a zero
  // digit, so 300 texts are very likely to include some.
  for (int i = 0; i < 300; ++i) {
    const std::string text(static_cast<size_t>(i), 'x');
    const std::string value = id(text);
    ASSERT_EQ(value.size(), 16u);
    EXPECT_EQ(value.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
}

TEST(PromptsTest, ClipboardPromptJoinsSystemPromptSceneAndRequest) {
  // The system prompt is built here rather than copied, so new commands in the table do not break
  // this test.
  const std::string system = BuildSystemPrompt(GetCommandTable());
  // The scene id is passed in and printed as given, not computed from the drawing.
  EXPECT_EQ(BuildClipboardPrompt("canvas 10 10", "0123456789abcdef", "a dot", 0),
            system + "\n\n---\nscene=0123456789abcdef\nNew drawing on this canvas:\n```draw\ncanvas 10 10\n```\n\nDraw: a dot");
  // An empty request is replaced by a placeholder for the user to fill in.
  EXPECT_EQ(BuildClipboardPrompt("", "cbf29ce484222325", "", 0),
            system + "\n\n---\nscene=cbf29ce484222325\nNew drawing. <describe your drawing or change here>");
}

}  // namespace
}  // namespace drawlang
