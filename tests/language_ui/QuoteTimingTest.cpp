// The quote checks of the editors are timed sections of the timing trace:
// a recheck and a typed quote each leave one line under their own name, so
// their cost shows beside the rest of the program's.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/TimingTrace.h"
#include "document/BrindlecastDoc.h"
#include "language/ui/EditorQuoteMarks.h"
#include "tests/support/TempFolder.h"

namespace language::ui {
namespace {

namespace fs = std::filesystem;

// The names of the sections in the trace file, in the order they ended.
std::vector<std::string> SectionNames(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line)) names.push_back(line.substr(line.rfind('\t') + 1));
  return names;
}

// The trace is set up once per process from QUILLFERN_TIMING, so the checks
// run in a process of their own: the death test's child starts the test
// program afresh and finds the trace file through the environment.
TEST(QuoteTimingTest, RecheckAndTypedQuotesAreTimedSections) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr const char* kFileVariable = "QUILLFERN_TEST_QUOTE_TRACE";
  std::optional<testing_support::TempFolder> folder;
  fs::path file;
  if (const char* given = std::getenv(kFileVariable)) {
    file = given;
  } else {
    folder.emplace();
    file = folder->Path() / "trace.txt";
    ::setenv(kFileVariable, file.c_str(), 1);
  }
  EXPECT_EXIT(
      {
        ::setenv("QUILLFERN_TIMING", file.c_str(), 1);
        CBrindlecastDoc doc;
        BookBlock block = doc.NewTextBlock(u"He said \"hello.", {});
        const uint32_t blockId = block.id;
        const uint32_t versionId = block.versions[0].id;
        doc.book.blocks.push_back(std::move(block));
        auto* frame = new wxFrame(nullptr, wxID_ANY, "quotes");
        auto* editor = new wxStyledTextCtrl(frame, wxID_ANY);
        editor->SetText("He said \"hello.");
        QuoteMarks::Recheck(*editor, doc, blockId, versionId, true);
        editor->AppendText("\"");
        editor->GotoPos(editor->GetLength());
        QuoteMarks::OnCharAdded(*editor, doc, blockId, '"');
        const bool on = app::TimingTrace::Get().IsOn();
        frame->Destroy();
        std::exit(on ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  ::unsetenv(kFileVariable);
  EXPECT_EQ(SectionNames(file), (std::vector<std::string>{"QuoteMarks::Recheck", "QuoteMarks::OnCharAdded"}));
}

}  // namespace
}  // namespace language::ui
