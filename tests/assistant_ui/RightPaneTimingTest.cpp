// The right pane's work is timed in the timing trace: painting, a refresh
// from the document, typing, the write-back of typing and the spelling and
// result-diff timers each leave lines under their own names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assistant/ui/RightPane.h"
#include "document/BrindlecastDoc.h"
#include "language/SpellChecker.h"
#include "platform/SettingsStore.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TracedInChild.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ThemedScintillaCtrl.h"

namespace assistant::ui {
namespace {

// Used twice: the child polls its trace until every name here has turned up, and the parent then
// expects the same names among the sections it gets back. A name added here must therefore be
// reached by the steps of the test below.
const std::vector<std::string> kPaneSections = {"RightPane::OnPaint",
                                                "RightPane::RefreshFromDocument",
                                                "RightPane::OnEditor1Modified",
                                                "RightPane::FlushPendingEditorSync",
                                                "RightPane::SpellCheckTimer",
                                                "RightPane::ResultDiffTimer"};

TEST(RightPaneTimingTest, ThePanesWorkIsTimedSections) {
  const std::vector<std::string> names = testing_support::SectionsTracedInChild("right-pane", [] {
    // The body runs in the child, so the parent's process id is what leads to the trace file; the
    // child's own id would name another one.
    const std::filesystem::path trace = testing_support::TraceFileOf("right-pane", ::getppid());
    testing_support::TempFolder folder("quillfern-right-pane-trace");
    platform::SettingsStore settings(folder / "settings.ini");
    language::SpellChecker checker(folder / "user_dict.txt");
    checker.Initialize(std::filesystem::path(QUILLFERN_TEST_DATA_DIR) / "language", "tiny.aff", "tiny.dic");
    CBrindlecastDoc doc;
    BookBlock block = doc.NewTextBlock(u"The live words.", {});
    // The id is read before the block is moved into the book on the next line.
    doc.book.selectedBlockId = block.id;
    doc.book.blocks.push_back(std::move(block));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "right pane", wxDefaultPosition, wxSize(760, 620));
    auto* pane = new CRightPane(frame, settings);
    testsupport::ShowOnScreen(*frame);
    pane->SetSpellChecker(&checker);
    pane->SetDocument(&doc);
    testsupport::RepaintAndWait(*pane, "the right pane");
    wxStyledTextCtrl* editor = pane->Prose()->editor;
    // With the caret at the end the text becomes "The live words. More words."; the insertion is
    // the edit that sets off the write-back and the timers.
    editor->GotoPos(editor->GetLength());
    editor->AddText(" More words.");
    // The typing is written back and checked after its pauses.
    testsupport::WaitUntil("every timed section of the pane is in the trace", [&] {
      // Opened afresh on each poll, so lines written since the last look are seen.
      std::ifstream in(trace);
      std::stringstream lines;
      lines << in.rdbuf();
      return std::all_of(kPaneSections.begin(), kPaneSections.end(),
                         [&](const std::string& name) { return lines.str().find(name) != std::string::npos; });
    });
    // The pane holds pointers to the checker and the document, which are locals here, so the
    // window has to be gone before they are.
    testsupport::DestroyAndWait(frame);
  });
  // A superset check leaves room for other sections and ignores order.
  EXPECT_THAT(names, ::testing::IsSupersetOf(kPaneSections));
}

}  // namespace
}  // namespace assistant::ui
