// Display name, size and tag cells of model identifiers.
#include "llm/ModelNames.h"

#include <gtest/gtest.h>

#include "platform/TextConvert.h"

namespace llm {
namespace {

// Runs a table of model identifiers through the three functions that produce the name, size and
// tag texts, and checks each result on its own. The identifier is converted to UTF-8 only to label
// a failure.
TEST(ModelNamesTest, Cells) {
  struct Case {
    std::u16string id;
    std::u16string name;
    std::u16string size;
    std::u16string tags;
  };
  // One trailing word at most leaves the name, so "model-instruct-preview" becomes
  // "model-instruct" yet has both tags. "8x7b" gives the size 7b, and "32k" is no size. Tags need
  // not follow the order in the identifier, and repeats are kept.
  const Case cases[] = {
      {u"unsloth/qwen3.5-4b", u"qwen3.5-4b", u"4b", u""},
      {u"meta/Llama-3.1-8B-INSTRUCT", u"Llama-3.1-8B", u"8b", u"Instruct"},
      {u"x/model-instruct-preview", u"model-instruct", u"", u"Instruct, Preview"},
      {u"org/sub/phi-1.5b-chat", u"sub/phi-1.5b", u"1.5b", u""},
      {u"smollm-360m", u"smollm-360m", u"360m", u""},
      {u"mixtral-8x7b", u"mixtral-8x7b", u"7b", u""},
      {u"ctx-32k", u"ctx-32k", u"", u""},
      {u"v2.", u"v2.", u"", u""},
      {u"a-mini_mini", u"a-mini_mini", u"", u"Mini, Mini"},
      {u"qwen-instruct-vl", u"qwen-instruct-vl", u"", u"Visual, Instruct"},
      {u"or/deepseek-r1:free", u"deepseek-r1:free", u"", u"Free"},
      {u"Gemma-2-9B-IT", u"Gemma-2-9B", u"9b", u""},
      {u"-turbo", u"", u"", u""},
      {u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    const std::string id = platform::Utf16ToUtf8(c.id);
    EXPECT_EQ(PrettyModelName(c.id), c.name) << id;
    EXPECT_EQ(ModelSizeLabel(c.id), c.size) << id;
    EXPECT_EQ(ModelTagLabels(c.id), c.tags) << id;
  }
  // Only the part up to the first slash goes.
  EXPECT_EQ(StripVendorPrefix(u"a/b/c"), u"b/c");
}

}  // namespace
}  // namespace llm
