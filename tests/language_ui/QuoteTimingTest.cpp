// The quote checks of the editors are timed sections of the timing trace:
// a recheck and a typed quote each leave one line under their own name, so
// their cost shows beside the rest of the program's.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/BrindlecastDoc.h"
#include "language/ui/EditorQuoteMarks.h"
#include "platform/TimingTrace.h"
#include "tests/support/ScopedVariable.h"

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

// The trace file of the test process `parent`: the death test's child is
// the test program started afresh, so it finds the file by its parent's pid.
fs::path TraceFileOf(pid_t parent) {
  return fs::temp_directory_path() / ("quillfern-quote-trace-" + std::to_string(parent) + ".txt");
}

// The trace is set up once per process from QUILLFERN_TIMING, so the checks
// run in a process of their own.
TEST(QuoteTimingTest, RecheckAndTypedQuotesAreTimedSections) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path file = TraceFileOf(::getpid());
  struct RemoveAtEnd {
    fs::path file;
    ~RemoveAtEnd() {
      std::error_code ignored;
      fs::remove(file, ignored);
    }
  } removeAtEnd{file};
  EXPECT_EXIT(
      {
        const testing_support::ScopedVariable timing("QUILLFERN_TIMING", TraceFileOf(::getppid()).string());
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
        const bool on = platform::TimingTrace::Get().IsOn();
        frame->Destroy();
        std::exit(on ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(SectionNames(file), (std::vector<std::string>{"QuoteMarks::Recheck", "QuoteMarks::OnCharAdded"}));
}

}  // namespace
}  // namespace language::ui
