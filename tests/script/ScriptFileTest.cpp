// Reading script files: UTF-8 with the byte-order mark dropped.
#include "script/ScriptFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace script {
namespace {

TEST(ScriptFile, DropsTheByteOrderMarkAndDecodesUtf8) {
  const auto text = LoadScriptFile(std::filesystem::path(QUILLFERN_SOURCE_DIR) / "tests/script/data/hello.bas");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->substr(0, 18), u"let name = \"w\u00F6rld\"");
  EXPECT_EQ(DecodeScriptBytes("\xEF\xBB\xBF\xEF\xBB\xBFx"), u"\uFEFFx");  // only one mark is dropped
  EXPECT_EQ(DecodeScriptBytes(""), u"");
}

TEST(ScriptFile, MissingFileGivesNothing) {
  EXPECT_FALSE(LoadScriptFile(std::filesystem::path(QUILLFERN_SOURCE_DIR) / "tests/script/data/missing.bas"));
}

}  // namespace
}  // namespace script
