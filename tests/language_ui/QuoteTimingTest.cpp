// The quote checks of the editors are timed sections of the timing trace:
// a recheck and a typed quote each leave one line under their own name, so
// their cost shows beside the rest of the program's.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include "document/BrindlecastDoc.h"
#include "language/ui/EditorQuoteMarks.h"
#include "tests/support/TracedInChild.h"

namespace language::ui {
namespace {

TEST(QuoteTimingTest, RecheckAndTypedQuotesAreTimedSections) {
  const std::vector<std::string> names = testing_support::SectionsTracedInChild("quote", [] {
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
    frame->Destroy();
  });
  EXPECT_EQ(names, (std::vector<std::string>{"QuoteMarks::Recheck", "QuoteMarks::OnCharAdded"}));
}

}  // namespace
}  // namespace language::ui
