// The prompt-request tool on a document file of the sample book: the request
// bodies it prints match the checked-in ones, and bad input is refused.
#include "tools/promptrequest/PromptRequestTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "../SampleBook.h"
#include "../TempFolder.h"
#include "document/BrindlecastDoc.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"

namespace {

using llm_test::TempFolder;

// What one run of the tool leaves behind: its exit status and everything it wrote to the two
// streams.
struct Output {
  int status;
  std::string out, err;
};

// Calls the tool's entry function in this process with string streams in place of the console, so
// no child process is needed. The arguments start at the document path; no program name comes
// first.
Output RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = prompt_request::Run(args, out, err);
  return {status, out.str(), err.str()};
}

// Reads from the source tree, so the result does not depend on the working directory. The tests
// compare the text exactly, down to the final newline.
std::string Golden(const char* name) {
  return TempFolder::Read(std::string(QUILLFERN_SOURCE_DIR) + "/tests/llm/data/" + name);
}

// Writes a fresh document into its own temporary folder before each test, so no test sees
// another's files.
class PromptRequestToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CBrindlecastDoc doc;
    doc.book = llm_test::SampleBook();
    // The editing pane's switches as the document stores them.
    doc.book.includeSystemPrompt = true;
    doc.book.includeDocSystemPrompt = true;
    doc.book.docSystemPrompt = u"Keep the first person and the past tense.";
    doc.book.includeSummaries = true;
    doc.book.includeLore = true;
    doc.book.previousBlocks = 3;
    doc.book.nextBlocks = 2;
    // Lies above 16, the highest block id the tests look up successfully.
    doc.nextBlockId = 17;
    doc.nextVersionId = 200;
    platform::Archive archive = platform::Archive::ForStoring();
    doc.Serialize(archive);
    document_ = (folder_.Path() / "sample.qfk").string();
    platform::WriteFileAtomically(document_, archive.TakeBuffer());
  }

  TempFolder folder_;
  std::string document_;
};

TEST_F(PromptRequestToolTest, PrintsTheAssembledRequests) {
  Output rewrite = RunTool({document_, "11", "--model", "qwen3-8b", "--stream"});
  EXPECT_EQ(rewrite.status, 0) << rewrite.err;
  EXPECT_EQ(rewrite.out, Golden("rewrite-request.json"));

  Output summary = RunTool({document_, "16", "--no-extra", "--previous", "9"});
  EXPECT_EQ(summary.status, 0) << summary.err;
  EXPECT_EQ(summary.out, Golden("summary-request.json"));

  // With system prompt, extra, lore, summaries and neighbouring blocks all switched off, only the
  // template is left: {current_variation} becomes the text of block 11. That keeps the body short
  // enough to spell out here.
  Output wire = RunTool({document_, "11", "--anthropic", "--wire", "--no-system", "--no-extra", "--no-lore",
                         "--no-summaries", "--previous", "0", "--following", "0", "--template", "Fix: {current_variation}",
                         "--model", "claude"});
  EXPECT_EQ(wire.status, 0) << wire.err;
  EXPECT_EQ(wire.out,
            "{\"max_tokens\":4096,\"messages\":[{\"content\":\"Fix: I walked to Hay to post a letter; the lane was hard "
            "with frost — and silent.\",\"role\":\"user\"}],\"model\":\"claude\",\"stream\":false}\n");
}

// "#N" names the block by its card number in the block view (the N-th block),
// so it prints what the block's id prints.
TEST_F(PromptRequestToolTest, TakesACardNumberForTheBlockId) {
  const std::vector<BookBlock>& blocks = llm_test::SampleBook().blocks;
  for (const std::uint32_t id : {11u, 16u}) {
    const auto at = std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.id == id; });
    ASSERT_NE(at, blocks.end());
    // Cards count from 1, so the block at index 0 is "#1".
    const std::string card = "#" + std::to_string(at - blocks.begin() + 1);
    const Output byCard = RunTool({document_, card});
    EXPECT_EQ(byCard.status, 0) << card << ": " << byCard.err;
    EXPECT_EQ(byCard.out, RunTool({document_, std::to_string(id)}).out) << card;
  }
  // A well-formed number that matches no block gives status 1; the malformed ones below give 2,
  // and "#0" is among them because cards start at 1.
  EXPECT_EQ(RunTool({document_, "#" + std::to_string(blocks.size() + 1)}).status, 1);  // past the last card
  for (const char* bad : {"#", "#0", "#x", "1#"}) EXPECT_EQ(RunTool({document_, bad}).status, 2) << bad;
}

TEST_F(PromptRequestToolTest, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // "doc" names no real document, yet these cases expect 2 and not the 1 of the missing file in
  // the last row: bad arguments are reported ahead of an unreadable document.
  const Case cases[] = {
      {{}, 2},
      {{"only-a-document"}, 2},
      {{"doc", "eleven"}, 2},
      {{"doc", "11", "--previous"}, 2},
      {{"doc", "11", "--previous", "-1"}, 2},
      {{"doc", "11", "--bogus"}, 2},
      {{(std::filesystem::temp_directory_path() / "no-such-document.qfk").string(), "11"}, 1},
  };
  for (const Case& c : cases) {
    const Output output = RunTool(c.args);
    EXPECT_EQ(output.status, c.status) << testing::PrintToString(c.args);
    // A refused run prints nothing to the output stream, so a caller that redirects it never gets
    // a partial request; the reason goes to the error stream.
    EXPECT_TRUE(output.out.empty());
    EXPECT_FALSE(output.err.empty());
  }
  EXPECT_EQ(RunTool({document_, "6"}).status, 1);    // a picture block
  EXPECT_EQ(RunTool({document_, "999"}).status, 1);  // no such block
  // A settings file named explicitly has to exist; the tool does not fall back to defaults.
  EXPECT_EQ(RunTool({document_, "11", "--settings", (folder_.Path() / "absent.json").string()}).status, 1);
  folder_.Write("garbage.qfk", "not a document");
  EXPECT_EQ(RunTool({(folder_.Path() / "garbage.qfk").string(), "11"}).status, 1);
  // Help needs no document and counts as success, while an empty argument list is a usage error.
  EXPECT_EQ(RunTool({"--help"}).status, 0);
}

}  // namespace
