// Printing the editor's copy from the main window: the setup form and its
// profile values, the printout's pages drawn through a wx device context
// into a PDF that pdftotext reads, the failure message, and GTK's preview
// with the text on its pages.
#include "app/ui/EditorsCopyPrinting.h"

#include <gtest/gtest.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/print.h>
#include <wx/weakref.h>
#include <wx/uiaction.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "app/ui/CommandIds.h"
#include "app/ui/ThemedStatusBar.h"
#include "blockview/ui/BlockPane.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "app/ui/ProgressWindows.h"
#include "document/BrindlecastDoc.h"
#include "platform/SettingsStore.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WxText.h"
#include "tests/app_ui/ProgressTitles.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/ResponderGuard.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/UniversalInputDlg.h"

using namespace appui;
namespace fs = std::filesystem;

namespace {

// The block gets exactly one version, which holds the text. With the two defaults it is an
// ordinary body text block, so the tests name a kind or structure only where it matters.
BookBlock Block(uint32_t id, std::u16string text, uint32_t kind = kBlockText, uint8_t structure = kStructureBody) {
  BookBlock block;
  block.id = id;
  block.kind = kind;
  block.structure = structure;
  BlockVersion version;
  version.SetText(std::move(text));
  block.versions.push_back(std::move(version));
  return block;
}

// A book with a title page, front matter and two chapters.
BookData ChapterBook() {
  // The ids follow the order of the blocks, and the tests lean on that: 4 is the text under One,
  // and 6 is the text under Two and the last block of the book.
  BookData book;
  book.blocks.push_back(Block(1, u"# Title", kBlockText, kStructureTitlePage));
  book.blocks.push_back(Block(2, u"A foreword."));
  book.blocks.push_back(Block(3, u"# One", kBlockText, kStructureChapter));
  book.blocks.push_back(Block(4, u"First chapter text."));
  book.blocks.push_back(Block(5, u"# Two", kBlockText, kStructureChapter));
  book.blocks.push_back(Block(6, u"Second chapter text."));
  return book;
}

// Null stands for a field the form does not offer, which the tests use to show that the chapter
// field is absent. The pointer leads into `form.fields`, so it must not be kept once the form is
// assigned anew.
const ::ui::UXInputField* Field(const EditorsCopySetupForm& form, std::u16string_view id) {
  for (const auto& field : form.fields) {
    if (field.id == id) return &field;
  }
  return nullptr;
}

using testing_support::ResponderGuard;
using MessageBoxGuard = ResponderGuard<platform::ui::MessageBoxResponder, &platform::ui::SetMessageBoxResponder>;
using SetupGuard = ResponderGuard<EditorsCopySetupResponder, &SetEditorsCopySetupResponder>;
using PrintGuard = ResponderGuard<EditorsCopyPrintRunner, &SetEditorsCopyPrintRunner>;

// The stored settings ask for more than the book can offer at first, so the form has to fall back.
// The same stored settings are then honoured once a block is selected.
TEST(EditorsCopySetupForm, OffersWhatTheBookHas) {
  BookData book = ChapterBook();
  typeset::EditorsCopySettings stored;
  stored.scope = typeset::kEditorsCopySelectedBlocks;
  stored.lore = true;
  book.selectedBlockId = 6;
  EditorsCopySetupForm form = MakeEditorsCopySetupForm(book, {}, stored);
  // The checks below reach fields by their place: 0 is the scope, 1 the chapter, 2 the block
  // numbers. A wrong count ends the test here, before those places are read.
  ASSERT_EQ(form.fields.size(), 7u);
  EXPECT_EQ(form.fields[0].options, (std::vector<std::u16string>{u"Everything", u"Chapter"}));
  EXPECT_EQ(form.fields[0].value, u"Everything");  // nothing selected: scope 2 is not offered
  ASSERT_TRUE(Field(form, u"chapter"));
  EXPECT_EQ(Field(form, u"chapter")->options.size(), form.choices.size());
  EXPECT_GE(form.choices.size(), 2u);  // the two chapters at least
  EXPECT_EQ(Field(form, u"chapter")->value, form.choices.back().name);  // the chapter of block 6
  EXPECT_TRUE(Field(form, u"numbers")->checked);
  EXPECT_TRUE(Field(form, u"lore")->checked);
  EXPECT_FALSE(Field(form, u"notes")->checked);

  // With block 4 passed as selected the third scope appears, and the stored scope that was turned
  // down above is now the one shown.
  form = MakeEditorsCopySetupForm(book, {4}, stored);
  EXPECT_EQ(form.fields[0].options.back(), u"Selected blocks");
  EXPECT_EQ(form.fields[0].value, u"Selected blocks");

  // Choosing the first chapter and switching numbers off.
  form.fields[0].value = u"Chapter";
  // The form holds a chapter by its name. Reading the form turns that name back into the
  // `outlineIndex` of the matching choice, which need not be its place in the list.
  form.fields[1].value = form.choices[1].name;
  form.fields[2].checked = false;
  typeset::EditorsCopySettings read;
  // Starts at -1, the value that means no chapter, so the check on it below shows that reading the
  // form filled it in.
  int chapter = -1;
  ReadEditorsCopySetupForm(form, read, chapter);
  EXPECT_EQ(read.scope, typeset::kEditorsCopyChapter);
  EXPECT_EQ(chapter, static_cast<int>(form.choices[1].outlineIndex));
  EXPECT_FALSE(read.blockNumbers);
  EXPECT_TRUE(read.lore);

  // A book without chapters has no chapter field; a stored scope 1 reads as
  // Everything.
  BookData plain;
  plain.blocks.push_back(Block(1, u"Just text."));
  stored.scope = typeset::kEditorsCopyChapter;
  form = MakeEditorsCopySetupForm(plain, {}, stored);
  EXPECT_EQ(form.fields[0].options, std::vector<std::u16string>{u"Everything"});
  EXPECT_EQ(form.fields[0].value, u"Everything");
  EXPECT_FALSE(Field(form, u"chapter"));
  // Only the scope field is left, so the reader has to cope with missing ids. `chapter` still
  // holds the index from the read above, and must go back to -1 rather than keep it.
  form.fields.erase(form.fields.begin() + 1, form.fields.end());  // missing switches read as off
  ReadEditorsCopySetupForm(form, read, chapter);
  EXPECT_EQ(chapter, -1);
  EXPECT_FALSE(read.blockNumbers);
  EXPECT_FALSE(read.notes);
}

TEST(EditorsCopySetupForm, CancelChangesNothingAndOkWritesTheProfile) {
  const testing_support::TempFolder scratch("quillfern-print");
  const fs::path ini = scratch / "setup.ini";
  platform::SettingsStore profile(ini);
  const BookData book = ChapterBook();
  typeset::EditorsCopySettings settings;
  // An arbitrary mark: a cancelled setup must leave it as it is, and an accepted one must replace
  // it.
  int chapter = 7;
  // Held in an optional so that one test can use two answers in turn: the first guard is ended by
  // reset() before the second is made.
  std::optional<SetupGuard> setup;
  setup.emplace([](std::vector<::ui::UXInputField>& fields) {
    // The field is changed before the answer is Cancel, so the checks below show that edits made
    // in a cancelled form are dropped.
    fields[0].value = u"Chapter";
    return false;
  });
  EXPECT_FALSE(ShowEditorsCopySetup(nullptr, book, {}, settings, chapter, ::ui::kThemeCream, profile));
  EXPECT_EQ(chapter, 7);
  EXPECT_EQ(settings, typeset::EditorsCopySettings{});
  // -5 is the fallback handed to GetInt. Getting it back means that the key was never written to
  // the profile.
  EXPECT_EQ(profile.GetInt(u"EditorsCopy", u"Scope", -5), -5);

  setup.reset();
  setup.emplace([](std::vector<::ui::UXInputField>& fields) {
    fields[0].value = u"Chapter";
    for (auto& field : fields) {
      if (field.id == u"notes") field.checked = true;
    }
    return true;
  });
  EXPECT_TRUE(ShowEditorsCopySetup(nullptr, book, {}, settings, chapter, ::ui::kThemeCream, profile));
  setup.reset();
  EXPECT_EQ(settings.scope, typeset::kEditorsCopyChapter);
  EXPECT_TRUE(settings.notes);
  // The responder leaves the chapter field as it was offered, so this index comes from the form's
  // own preset chapter.
  EXPECT_GE(chapter, 0);
  // The profile keeps plain numbers: 1 is the chapter scope here, and 1 is a switch that is on.
  // BlockNumbers is 1 although nobody touched it, as that switch is on by default.
  EXPECT_EQ(profile.GetInt(u"EditorsCopy", u"Scope", -5), 1);
  EXPECT_EQ(profile.GetInt(u"EditorsCopy", u"Notes", -5), 1);
  EXPECT_EQ(profile.GetInt(u"EditorsCopy", u"BlockNumbers", -5), 1);
  // Reading the profile back and comparing the whole struct also covers the settings that have no
  // check of their own above.
  EXPECT_EQ(ReadEditorsCopySettings(profile), settings);
}

// Draws every page of a printout as a 300 dpi printer would, through a wx
// device context over a PDF surface.
// Prints the pages the printout offers, or those from `firstPage` to
// `lastPage` when given, as a print dialog's range would.
bool PrintToPdf(wxPrintout& printout, const fs::path& pdf, int& pages, int firstPage = 0, int lastPage = 0) {
  const double sheetWidth = 595.0, sheetHeight = 842.0;  // A4 in points
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), sheetWidth, sheetHeight);
  cairo_t* cr = cairo_create(surface);
  // The printout draws in printer pixels and the surface measures in points. One pixel at 300 dpi
  // is 72 / 300 = 0.24 points, so a page 2479 pixels wide covers 594.96 of the 595 points.
  cairo_scale(cr, 72.0 / 300, 72.0 / 300);
  {
    // The wxGCDC takes ownership of `gc`. The inner braces end both before `cr`, on which they
    // draw, is destroyed below.
    wxGraphicsContext* gc = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
    wxGCDC dc(gc);
    printout.SetDC(&dc);
    printout.SetPPIPrinter(300, 300);
    printout.SetPPIScreen(96, 96);
    // Rounded to whole pixels: 595 * 300 / 72 + 0.5 is 2479.67, cut to 2479, and 842 gives 3508.
    // The paper rectangle below has the same size and starts at 0, 0, which stands for a printer
    // without unprintable edges.
    printout.SetPageSizePixels(static_cast<int>(sheetWidth * 300 / 72 + 0.5), static_cast<int>(sheetHeight * 300 / 72 + 0.5));
    printout.SetPaperRectPixels(wxRect(0, 0, 2479, 3508));
    // The calls keep the order of a wx print job. The device context, resolutions and page sizes
    // have to be set by now, because the printout may divide its text into pages here, and the
    // page range is asked for only afterwards.
    printout.OnPreparePrinting();
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    // Zero means that no range was given. The last page is held to what the printout offers, and a
    // first page beyond it makes the loop below run no times at all.
    if (firstPage > 0) from = firstPage;
    if (lastPage > 0) to = std::min(to, lastPage);
    printout.OnBeginPrinting();
    // The printout learns the range really printed here. For pages 2 to 7 the progress titles
    // therefore count to 6, not to the length of the whole copy.
    printout.OnBeginDocument(from, to);
    pages = 0;
    for (int page = from; page <= to && printout.HasPage(page); ++page) {
      if (!printout.OnPrintPage(page)) break;  // as wx stops a print job
      // The drawing is flushed before cairo closes the page. The count goes up only after that, so
      // a page the printout refused, as on Cancel, is not counted.
      gc->Flush();
      cairo_show_page(cr);
      ++pages;
    }
    // Reached after a broken-off loop too, so a cancelled printout still gets its closing calls.
    printout.OnEndDocument();
    printout.OnEndPrinting();
    // `dc` ends with these braces while the printout belongs to the caller, so the printout must
    // not keep a pointer to it.
    printout.SetDC(nullptr);
  }
  cairo_destroy(cr);
  // Finishing the surface writes out the rest of the PDF. Its status is read after that, to catch
  // a failed write, and before the surface is destroyed.
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

TEST(EditorsCopyPrintingWindow, PrintsTheWelcomeDocumentThroughThePrintout) {
  const testing_support::TempFolder scratch("quillfern-print");
  const fs::path ini = scratch / "print.ini";
  platform::SettingsStore settings(ini);
  std::vector<std::u16string> messages;
  const MessageBoxGuard boxes([&](const platform::ui::MessageBoxRequest& request) {
    messages.push_back(request.text);
    return platform::ui::MessageAnswer::kOk;
  });
  const SetupGuard setup([](std::vector<::ui::UXInputField>&) { return true; });
  const fs::path pdf = scratch / "welcome-copy.pdf";
  int printedPages = 0;
  bool previewAsked = false;
  const PrintGuard printing([&](wxWindow*, wxPrintout& printout, bool preview) {
    previewAsked = preview;
    // A preview is only recorded and reported as done. A real print goes on to write the PDF and
    // sets `printedPages`.
    return preview || PrintToPdf(printout, pdf, printedPages);
  });

  auto* frame = new CMainFrame(settings);
  frame->Show();
  ASSERT_TRUE(frame->OpenDocument(fs::path(QUILLFERN_FACTORY_DIR) / "documents" / "welcome.qfk"));
  wxCommandEvent print(wxEVT_MENU, kCmdFilePrint);
  frame->ProcessWindowEvent(print);
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(previewAsked);
  EXPECT_GE(printedPages, 2);
  EXPECT_FALSE(frame->View()->Printing().Job());  // released when printing ends

  const auto text = testsupport::RunShell("pdftotext -layout '" + pdf.string() + "' -");
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.output.find("Welcome to Quillfern / 2"), std::string::npos) << text.output;
  // The sed command keeps only the number from the page line of pdfinfo, and the shell output ends
  // in a newline, hence the one added to the expected text.
  const auto info = testsupport::RunShell("pdfinfo '" + pdf.string() + "' | sed -n 's/^Pages: *//p'");
  EXPECT_EQ(info.output, std::to_string(printedPages) + "\n");

  // Preview goes the same way; a new, empty book has nothing to print.
  wxCommandEvent preview(wxEVT_MENU, kCmdFilePrintPreview);
  frame->ProcessWindowEvent(preview);
  EXPECT_TRUE(previewAsked);
  frame->Doc().OnNewDocument();
  // Cleared so that the count from the first print cannot pass for pages of the empty book. The
  // exact list of messages also shows that neither earlier command raised one.
  printedPages = 0;
  frame->ProcessWindowEvent(print);
  EXPECT_EQ(printedPages, 0);
  EXPECT_EQ(messages, std::vector<std::u16string>{u"Nothing to print with these settings."});

  // Destroy only queues the frame for deletion. Pending events are then run so that it can go
  // while `settings`, which it was built on, still exists.
  frame->Hide();
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

// "Selected blocks" prints the blocks selected in the block view: a
// Shift-click range of five prints all five and nothing else (the numbers
// the copy prints beside its blocks).
TEST(EditorsCopyPrintingWindow, SelectedBlocksAreTheBlockViewsSelection) {
  const testing_support::TempFolder scratch("quillfern-print");
  platform::SettingsStore settings(scratch / "print.ini");
  const MessageBoxGuard boxes([](const platform::ui::MessageBoxRequest&) { return platform::ui::MessageAnswer::kOk; });
  const SetupGuard setup([](std::vector<::ui::UXInputField>& fields) {
    fields[0].value = u"Selected blocks";
    return true;
  });
  // Declared before the guard because the responder captures it by reference. It is set further
  // down, before the print command can call the responder.
  CMainFrame* frame = nullptr;
  std::set<int32_t> printed;
  const PrintGuard printing([&](wxWindow*, wxPrintout&, bool) {
    // The marks are copied during the call, since the job is released when printing ends. A set
    // counts a number once, even if it is marked several times.
    for (const typeset::BlockNumberMark& mark : frame->View()->Printing().Job()->marks)
      printed.insert(mark.blockNumber);
    return true;
  });

  frame = new CMainFrame(settings);
  frame->SetSize(1100, 800);
  testsupport::ShowOnScreen(*frame);
  CBrindlecastDoc& doc = frame->Doc();
  doc.book.blocks.clear();
  for (const char16_t* text : {u"Alder.", u"Birch.", u"Cedar.", u"Damson.", u"Elder.", u"Figwort.", u"Gorse.",
                               u"Hazel.", u"Ivy.", u"Juniper."})
    doc.book.blocks.push_back(doc.NewTextBlock(text, u""));
  // This block is where the Shift-click range starts. Index 2 up to the clicked index 6 makes five
  // blocks, which the copy numbers from one, so 3 to 7 are expected.
  doc.book.selectedBlockId = doc.book.blocks[2].id;
  doc.UpdateAllViews(HintRebuildAll);
  frame->View()->OnInitialUpdate();
  blockview::ui::CBlockPane* pane = frame->View()->BlockPane();
  const blockview::BlockLayout* seventh = pane->renderer.FindLayout(doc.book.blocks[6].id);
  ASSERT_NE(seventh, nullptr);
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetEventObject(pane);
  // Cards are measured from the top of the book and mouse positions from the top of the pane, so
  // the scroll offset is taken off the height.
  click.SetPosition(wxPoint((seventh->card.left + seventh->card.right) / 2,
                            (seventh->card.top + seventh->card.bottom) / 2 - pane->ScrollY()));
  click.m_shiftDown = true;
  pane->GetEventHandler()->ProcessEvent(click);
  // Checked before printing, so that a wrong selection is not mistaken for a fault in the
  // printing.
  ASSERT_EQ(pane->SelectedBlockIds().size(), 5u);

  wxCommandEvent print(wxEVT_MENU, kCmdFilePrint);
  frame->ProcessWindowEvent(print);
  EXPECT_EQ(printed, (std::set<int32_t>{3, 4, 5, 6, 7}));

  frame->Doc().SetModifiedFlag(false);
  frame->Hide();
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

// A printing makes its pages behind a progress window that counts the pages
// being printed (here pages 2 to 7 of a longer copy); the main window
// repaints meanwhile, Cancel stops the print job at the page it is on, and
// the status line says so.
TEST(EditorsCopyPrintingWindow, PagesAreMadeBehindAProgressWindowWhoseCancelStopsThePrintJob) {
  const testing_support::TempFolder scratch("quillfern-print");
  const fs::path ini = scratch / "cancel.ini";
  platform::SettingsStore settings(ini);
  const SetupGuard setup([](std::vector<::ui::UXInputField>&) { return true; });
  const fs::path pdf = scratch / "cancelled-copy.pdf";
  int printedPages = 0, jobPages = 0;
  bool jobCancelled = false;
  const PrintGuard printing([&](wxWindow*, wxPrintout& printout, bool) {
    // Cancelling would call on the running print job, and PrintToPdf has none, so the request is
    // only recorded here. The cast to a reference throws if the printout is of another class.
    dynamic_cast<EditorsCopyPrintout&>(printout).cancelPrintJob = [&] { jobCancelled = true; };
    jobPages = dynamic_cast<EditorsCopyPrintout&>(printout).Job()->PageCount();
    return PrintToPdf(printout, pdf, printedPages, 2, 7);
  });

  auto* frame = new CMainFrame(settings);
  frame->Show();
  ASSERT_TRUE(frame->OpenDocument(fs::path(QUILLFERN_FACTORY_DIR) / "documents" / "welcome.qfk"));
  BookData book = ChapterBook();
  std::u16string paragraph;
  for (int word = 0; word < 150; ++word) paragraph += u"Sentences run on about the lighthouse keeper. ";
  // Thirty blocks of 150 sentences, about 6900 characters each, make the copy longer than the
  // seven pages needed. Their ids 10 to 39 stay clear of the 1 to 6 already in the book.
  for (uint32_t id = 10; id < 40; ++id) book.blocks.push_back(Block(id, paragraph));
  frame->Doc().book = book;
  frame->View()->OnInitialUpdate();

  // At each status of the progress windows the main window is asked to
  // repaint; from the third page on, once it has, Cancel is clicked.
  testsupport::ProgressTitles progress;
  const std::vector<std::string>& titles = progress.titles;
  int paintsDuringPrinting = 0;
  bool pressed = false;
  frame->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
    // Counts from the first progress title until the click, so paints from opening the window do
    // not count. Skip lets the frame still paint itself.
    if (!titles.empty() && !pressed) ++paintsDuringPrinting;
    event.Skip();
  });
  const auto pageOf = [](const std::string& title) {
    // atoi stops at the space after the number, so "Printing page 3 of 6" gives 3. Titles of other
    // kinds give 0, which no page has.
    return title.starts_with("Printing page ") ? std::atoi(title.c_str() + std::strlen("Printing page ")) : 0;
  };
  wxUIActionSimulator mouse;
  progress.onTitle = [&](CUpscaleProgressWnd& shown, const std::string& title) {
    // The work is queued, not done inside the title change, and runs when the printing lets events
    // through. By then the window may be gone, hence the weak reference, and the title is kept as
    // a copy.
    wxTheApp->CallAfter([&, window = wxWeakRef<CUpscaleProgressWnd>(&shown), title] {
      if (!window || pressed) return;
      EXPECT_FALSE(frame->IsEnabled());
      // Refresh only asks for a repaint, which comes with later events. The click therefore waits
      // until a paint has been counted, and not just for the third page.
      frame->Refresh();
      if (pageOf(title) >= 3 && paintsDuringPrinting > 0) {
        ui::CThemedButtonCtrl* cancel = window->CancelButton();
        // The simulator moves the real pointer, so the middle of the button is needed in screen
        // coordinates.
        mouse.MouseMove(cancel->ClientToScreen(wxPoint(cancel->GetSize().x / 2, cancel->GetSize().y / 2)));
        mouse.MouseClick();
        pressed = true;
      }
    });
  };
  wxCommandEvent print(wxEVT_MENU, kCmdFilePrint);
  frame->ProcessWindowEvent(print);
  EXPECT_TRUE(frame->View()->Printing().Cancelled());
  EXPECT_EQ(frame->StatusBarWnd()->PaneText(0), u"Printing cancelled.");

  // The copy is set first, then its pages are counted as they are made.
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.front(), "Setting the editor's copy");
  const auto first = std::find_if(titles.begin(), titles.end(),
                                  [&](const std::string& title) { return pageOf(title) > 0; });
  ASSERT_NE(first, titles.end());
  EXPECT_TRUE(first->starts_with("Printing page 1 of ")) << *first;
  // The last word of the title is the total: "Printing page 1 of 6" gives 6.
  const int pageCount = std::atoi(first->substr(first->rfind(' ') + 1).c_str());
  for (auto title = first; title != titles.end(); ++title) {
    // The titles must run 1, 2, 3 without a gap or a repeat, all with the same total, and no other
    // title may come between or after them.
    EXPECT_EQ(*title, "Printing page " + std::to_string(title - first + 1) + " of " + std::to_string(pageCount));
  }
  EXPECT_GT(jobPages, 7);
  EXPECT_EQ(pageCount, 6) << "pages 2 to 7 are printed";
  EXPECT_GE(paintsDuringPrinting, 1);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(jobCancelled);
  // Cancel waits for the title of the third page, by which time two pages are done.
  EXPECT_GE(printedPages, 2);  // the page on when Cancel came, and those after it, are not printed
  EXPECT_LT(printedPages, pageCount);
  EXPECT_TRUE(frame->IsEnabled());
  EXPECT_TRUE(testsupport::PumpUntil([] {
    return std::none_of(wxTopLevelWindows.begin(), wxTopLevelWindows.end(),
                        [](wxWindow* top) { return dynamic_cast<CUpscaleProgressWnd*>(top) != nullptr; });
  }, testsupport::kEventWait)) << "the progress window stayed after the print";
  EXPECT_FALSE(frame->View()->Printing().Job());
  frame->Hide();
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

// Shows `frame` with the welcome book and opens Print Preview of its
// editor's copy; the preview's frame, or null when none opened.
wxPreviewFrame* OpenPreviewOfTheWelcomeBook(CMainFrame* frame) {
  {
    // The guard lasts only for these braces, as the setup form is answered while the command runs.
    // No print runner is replaced, so the real preview window opens.
    const SetupGuard setup([](std::vector<::ui::UXInputField>&) { return true; });
    frame->Show();
    EXPECT_TRUE(frame->OpenDocument(fs::path(QUILLFERN_FACTORY_DIR) / "documents" / "welcome.qfk"));
    EXPECT_TRUE(frame->View()->PrintEditorsCopy(true));
  }
  wxPreviewFrame* previewFrame = nullptr;
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      // Stays null until a preview frame is among the top-level windows. On a timeout null is
      // returned, which the callers must check.
      if (auto* found = dynamic_cast<wxPreviewFrame*>(window)) previewFrame = found;
    }
    return previewFrame != nullptr;
  }, testsupport::kEventWait)) << "Print Preview never opened its window";
  return previewFrame;
}

TEST(EditorsCopyPrintingWindow, PreviewOpensGtksPreviewWindow) {
  const testing_support::TempFolder scratch("quillfern-print");
  const fs::path ini = scratch / "preview.ini";
  platform::SettingsStore settings(ini);
  auto* frame = new CMainFrame(settings);
  wxPreviewFrame* previewFrame = OpenPreviewOfTheWelcomeBook(frame);
  ASSERT_TRUE(previewFrame);
  std::shared_ptr<typeset::EditorsCopyJob> job = frame->View()->Printing().PreviewJob();
  ASSERT_TRUE(job);
  EXPECT_GE(job->PageCount(), 2);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return !job->bitmaps.empty(); }, testsupport::kEventWait))
      << "the page shown was never rendered";
  // The test gives up its own share first, as it would otherwise keep the job alive after the
  // window is closed.
  job.reset();
  previewFrame->Close(true);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return !frame->View()->Printing().PreviewJob(); }, testsupport::kEventWait))
      << "the preview's job was not released with its window";
  frame->Hide();
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

// The part of `image` inside the white sheet a preview canvas shows, shrunk
// by a fifth on every side to the text area; empty when there is no sheet.
wxRect TextAreaOfSheet(const wxImage& image) {
  // Only the middle row and the middle column are scanned, so the sheet must cross both. The first
  // and last pure white pixels mark its edges, and text between them does no harm. What surrounds
  // the sheet must not be pure white.
  const int y = image.GetHeight() / 2;
  int left = -1, right = -1;
  for (int x = 0; x < image.GetWidth(); ++x) {
    if (image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255) {
      if (left < 0) left = x;
      right = x;
    }
  }
  const int x = image.GetWidth() / 2;
  int top = -1, bottom = -1;
  for (int row = 0; row < image.GetHeight(); ++row) {
    if (image.GetRed(x, row) == 255 && image.GetGreen(x, row) == 255 && image.GetBlue(x, row) == 255) {
      if (top < 0) top = row;
      bottom = row;
    }
  }
  if (left < 0 || top < 0) return {};
  // Both edges belong to the sheet, hence the + 1: from 100 to 699 is 600 pixels wide. Taking a
  // fifth off each side then leaves 360, starting at 220.
  const wxRect sheet(left, top, right - left + 1, bottom - top + 1);
  return sheet.Deflate(sheet.width / 5, sheet.height / 5);
}

int DarkPixels(const wxImage& image, const wxRect& area) {
  int dark = 0;
  for (int y = area.GetTop(); y <= area.GetBottom(); ++y) {
    for (int x = area.GetLeft(); x <= area.GetRight(); ++x) {
      // The comparison adds 1 for a pixel whose channels average below 128. Grey of 127 sums to
      // 381 and counts. Grey of 128 sums to 384 and does not, so the backdrop the test paints is
      // never taken for ink.
      dark += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 128;
    }
  }
  return dark;
}

// The preview draws the printer's page into a bitmap of the size it shows;
// every page it shows has the book's text on it, as the printed one does.
TEST(EditorsCopyPrintingWindow, PreviewPagesShowTheText) {
  const testing_support::TempFolder scratch("quillfern-print");
  const fs::path ini = scratch / "preview-ink.ini";
  platform::SettingsStore settings(ini);
  auto* frame = new CMainFrame(settings);
  wxPreviewFrame* previewFrame = OpenPreviewOfTheWelcomeBook(frame);
  ASSERT_TRUE(previewFrame);
  ASSERT_TRUE(previewFrame->GetControlBar());
  wxPrintPreviewBase* preview = previewFrame->GetControlBar()->GetPrintPreview();
  ASSERT_TRUE(preview);
  wxPreviewCanvas* canvas = preview->GetCanvas();
  ASSERT_TRUE(canvas);

  // Each page as the canvas paints it: the sheet, then the page's bitmap.
  // The page count is known once the first page is rendered.
  preview->UpdatePageRendering();
  const int pages = preview->GetMaxPage();
  EXPECT_GE(pages, 2);
  for (int page = 1; page <= pages; ++page) {
    ASSERT_TRUE(preview->SetCurrentPage(page));
    // Changing the page drops the old bitmap, and this call draws the new one at once instead of
    // waiting for the event loop to do it.
    preview->UpdatePageRendering();
    // The larger of window and scrolled area is taken, so the whole sheet fits the bitmap even
    // when the window shows only part of it.
    const wxSize size(std::max(canvas->GetSize().x, canvas->GetVirtualSize().x),
                      std::max(canvas->GetSize().y, canvas->GetVirtualSize().y));
    wxBitmap bitmap(size);
    {
      // The memory device context must let go of the bitmap before it is converted to an image,
      // hence the braces.
      wxMemoryDC dc(bitmap);
      dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
      dc.Clear();
      EXPECT_TRUE(preview->PaintPage(canvas, dc));
    }
    const wxImage image = bitmap.ConvertToImage();
    const wxRect text = TextAreaOfSheet(image);
    ASSERT_FALSE(text.IsEmpty()) << "page " << page;
    // More than one pixel in 200 has to be dark. A text area of 360 by 540 needs over 972 of them,
    // which a blank page cannot reach.
    EXPECT_GT(DarkPixels(image, text), text.width * text.height / 200) << "page " << page;
    const fs::path folder = QUILLFERN_ARTIFACTS_DIR;
    fs::create_directories(folder);
    const std::string name = "print-preview-welcome-page-" + std::to_string(page) + ".png";
    EXPECT_TRUE(image.SaveFile(platform::ui::Utf8ToWx((folder / name).string()), wxBITMAP_TYPE_PNG));
  }
  previewFrame->Close(true);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return !frame->View()->Printing().PreviewJob(); }, testsupport::kEventWait))
      << "the closed preview's print job was never ended";
  frame->Hide();
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
