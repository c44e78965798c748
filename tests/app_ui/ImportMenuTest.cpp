// The five import commands driven from the main window's File menu: the open
// dialog each asks with, the remembered import folder, Quick Import's picture
// question, Append's single undo step, the corpus book from DOCX and EPUB, the
// status sentence, and the refusals that show a message and leave the book.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/AppSettings.h"
#include "app/StatusTexts.h"
#include "app/UserFolders.h"
#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "app/ui/ThemedStatusBar.h"
#include "assistant/ui/ChatPane.h"
#include "assistant/ui/RightPane.h"
#include "ui/ThemedScintillaCtrl.h"
#include "blockview/ui/BlockPane.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "platform/ui/WxText.h"
#include "tests/app_ui/ShellFixtures.h"
#include "tests/support/ShippedFontFiles.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/WxTestSupport.h"

using namespace appui;
using platform::ui::MessageAnswer;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;
using testsupport::Responders;
using testsupport::ScratchHome;
namespace fs = std::filesystem;

namespace {

const std::string kData = QUILLFERN_TEST_DATA_DIR;

// A main frame on a scratch home, closed at the end of the test. Short test
// paragraphs stay blocks of their own.
class Window {
 public:
  Window() : frame(new CMainFrame(*home.settings)) {
    frame->Show();
    frame->Doc().chunking.orphanMaxLength = 0;
  }
  ~Window() {
    frame->Hide();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  fs::path Write(const std::string& name, std::string_view bytes) const {
    const fs::path path = home.Path() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Chooses the menu item of `command`, as a click on it would.
  void Menu(int command) {
    wxCommandEvent event(wxEVT_MENU, MenuId(command));
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
  }
  // The blocks the block pane has laid out, in order, each as its first line
  // ("[picture]" for a picture, "\u00A7 " before a chapter start).
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    const CBrindlecastDoc& doc = frame->Doc();
    for (const auto& layout : frame->View()->BlockPane()->renderer.layouts) {
      const BookBlock* block = doc.book.FindBlock(layout.blockId);
      if (block == nullptr) continue;
      if (block->IsPicture()) {
        rows.push_back("[picture]");
        continue;
      }
      const BlockVersion* live = block->LiveVersion();
      std::u16string text = live ? std::u16string(live->text) : std::u16string();
      text.resize(std::min(text.size(), text.find_first_of(u"\r\n")));
      if (block->structure == kStructureChapter) text.insert(0, u"\u00A7 ");
      rows.push_back(platform::Utf16ToUtf8(text));
    }
    return rows;
  }
  std::u16string Status() const { return frame->StatusBarWnd()->PaneText(0); }
  std::u16string RememberedFolder() const {
    const app::SettingKey& key = app::settingkeys::kImportExportFolder;
    return home.settings->GetString(key.section, key.name, u"");
  }

  ScratchHome home;
  Responders responders;
  CMainFrame* frame;
};

std::u16string Wide(const fs::path& path) { return platform::Utf8ToUtf16(path.string()); }

std::string PngBytes() {
  const auto png = platform::EncodePng({2, 2, std::vector<uint8_t>(16, 128)}).bytes;
  return std::string(png.begin(), png.end());
}

void TypeInEditor(CMainFrame* frame, const std::string& text) {
  wxStyledTextCtrl* editor = frame->View()->RightPane()->Prose()->editor;
  editor->GotoPos(editor->GetLength());
  editor->AddText(wxString::FromUTF8(text));
}

TEST(ImportMenuTest, MenuHoldsTheFiveImportsAndEachAsksForItsFiles) {
  Window window;
  struct Case {
    int command;
    const char* label;
    std::u16string_view extension;
    std::u16string_view wildcard;
  };
  const Case cases[] = {
      {kCmdQuickImport, "Quick Import Text or MD...", u"txt",
       u"Text & Markdown (*.txt;*.md)|*.txt;*.md|Text Files (*.txt)|*.txt|Markdown Files (*.md)|*.md|All Files "
       u"(*.*)|*.*"},
      {kCmdImportAndAppend, "Import and Append...", u"txt",
       u"Text & Markdown (*.txt;*.md)|*.txt;*.md|Text Files (*.txt)|*.txt|Markdown Files (*.md)|*.md|All Files "
       u"(*.*)|*.*"},
      {kCmdImportMarkdownWithImages, "Import MD with Images...", u"md",
       u"Markdown Files (*.md)|*.md|All Files (*.*)|*.*"},
      {kCmdImportDocx, "Import DOCX...", u"docx", u"Word Documents (*.docx)|*.docx|All Files (*.*)|*.*"},
      {kCmdImportEpub, "Import EPUB...", u"epub", u"EPUB Files (*.epub)|*.epub|All Files (*.*)|*.*"},
  };
  const auto rowsBefore = window.Rows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    wxMenuItem* item = window.frame->GetMenuBar()->FindItem(MenuId(c.command));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText().utf8_string(), c.label);
    EXPECT_TRUE(item->IsEnabled());
    // A cancelled dialog changes nothing and remembers nothing.
    window.responders.dialogs.clear();
    window.Menu(c.command);
    ASSERT_EQ(window.responders.dialogs.size(), 1u);
    const FileDialogRequest& request = window.responders.dialogs[0];
    EXPECT_FALSE(request.save);
    EXPECT_TRUE(request.multiple);
    EXPECT_EQ(request.defaultExtension, c.extension);
    EXPECT_EQ(request.wildcard, c.wildcard);
    EXPECT_EQ(request.folder, app::GetImportExportFolder(*window.home.settings));
    EXPECT_TRUE(request.suggestedName.empty());
  }
  EXPECT_TRUE(window.responders.asked.empty());
  EXPECT_EQ(window.Rows(), rowsBefore);
  EXPECT_FALSE(window.frame->Doc().IsModified());
  EXPECT_EQ(window.RememberedFolder(), u"");
}

// Two files joined in the dialog's order; the picture question with its
// three answers; the folder remembered for the next dialog; no history.
TEST(ImportMenuTest, QuickImportJoinsTheFilesAndAsksAboutPictures) {
  // Without the book's fonts the program's notice about them replaces the
  // import's status line.
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "EBGaramond-Regular.ttf");
  Window window;
  const fs::path one =
      window.Write("Manuscript/one.md", "# The Beginning\n\nIt began.\n\n## A note\n\nAn aside.\n\n![map](map.png)\n");
  const fs::path two = window.Write("Manuscript/two.txt", "# The End\n\nIt ended.\n");
  window.Write("Manuscript/map.png", PngBytes());
  const std::u16string question = platform::Utf8ToUtf16(
      "This references images that can be loaded from disk.\n\nImport the images too?\n\nYes  -  import text and "
      "images, the same as File > MD > Import MD with Images\nNo  -  import as plain text; the image lines stay as "
      "text and the pictures are not imported");
  // Typing not yet in the book reaches it before the dialog, so a cancelled
  // import keeps it. Each import of the changed book first offers to save
  // it, answered No here.
  TypeInEditor(window.frame, "Draft");

  // Cancel: the book stays, though the confirmed dialog's folder is kept.
  window.responders.paths = {std::vector<fs::path>{one, two}};
  window.responders.answers = {MessageAnswer::kNo, MessageAnswer::kCancel};
  window.Menu(kCmdQuickImport);
  ASSERT_EQ(window.responders.boxes.size(), 2u);
  EXPECT_EQ(window.responders.boxes[0].text, u"Save changes to Untitled?");
  EXPECT_EQ(window.responders.boxes[1].text, question);
  EXPECT_EQ(window.responders.boxes[1].buttons, MessageButtons::kYesNoCancel);
  EXPECT_EQ(window.responders.boxes[1].icon, MessageIcon::kQuestion);
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"Draft"}));
  EXPECT_EQ(window.RememberedFolder(), Wide(one.parent_path()));

  // No: the picture line stays text.
  window.responders.paths = {std::vector<fs::path>{one, two}};
  window.responders.answers = {MessageAnswer::kNo, MessageAnswer::kNo};
  window.Menu(kCmdQuickImport);
  EXPECT_EQ(window.responders.dialogs.back().folder, one.parent_path());
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"\u00A7 # The Beginning", "It began.", "## A note", "An aside.",
                                                     "![map](map.png)", "\u00A7 # The End", "It ended."}));
  const std::u16string status = u"2 chapters; 1 other heading is not a chapter.";
  EXPECT_EQ(window.Status(), status);
  EXPECT_TRUE(window.frame->Doc().IsModified());
  EXPECT_TRUE(window.frame->Doc().UndoSteps().empty());
  // The status outlives the frame's pending events.
  ASSERT_TRUE(testsupport::PumpQueuedEvents()) << "the frame's queued events were never handled";
  EXPECT_EQ(window.Status(), status);

  // Yes: a picture block in the line's place.
  window.responders.paths = {std::vector<fs::path>{one, two}};
  window.responders.answers = {MessageAnswer::kNo, MessageAnswer::kYes};
  window.Menu(kCmdQuickImport);
  EXPECT_EQ(window.responders.boxes.size(), 6u);  // only the save and picture questions
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"\u00A7 # The Beginning", "It began.", "## A note", "An aside.",
                                                     "[picture]", "\u00A7 # The End", "It ended."}));
  window.Menu(kCmdEditUndo);
  EXPECT_EQ(window.Rows().size(), 7u);  // nothing to undo
}

// An import with nothing to say about chapters clears the status line, so
// the line no longer shows what an export wrote before it.
TEST(ImportMenuTest, ImportWithoutChapterNewsClearsTheStatus) {
  // Without the book's fonts the program's notice about them replaces the
  // import's status line.
  SKIP_WITHOUT_SHIPPED_FONTS("LibreBaskerville-Regular.ttf", "EBGaramond-Regular.ttf");
  Window window;
  const fs::path letters = window.Write("Post/letters.md", "Dear Jane,\n\nThe weather holds.\n\n*Lizzy*\n");
  const fs::path more = window.Write("Post/more.txt", "A postscript.\n");
  const fs::path empty = window.Write("Post/empty.txt", "");
  struct Case {
    int command;
    std::vector<fs::path> files;
    std::u16string status;
  };
  const Case cases[] = {
      {kCmdQuickImport, {letters}, u""},
      {kCmdImportAndAppend, {more}, u""},
      {kCmdQuickImport, {letters, more}, u""},
      // Nothing appended: the book and its line stay as they were.
      {kCmdImportAndAppend, {empty}, u"Exported letters.md (1 KB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    window.frame->ShowStatus(u"Exported letters.md (1 KB)");
    window.responders.paths = {c.files};
    window.Menu(c.command);
    EXPECT_EQ(window.Status(), c.status);
    ASSERT_TRUE(testsupport::PumpQueuedEvents()) << "the frame's queued events were never handled";
    EXPECT_EQ(window.Status(), c.status);
  }
  EXPECT_EQ(window.Rows(),
            (std::vector<std::string>{"Dear Jane,", "The weather holds.", "*Lizzy*", "A postscript."}));
  ASSERT_FALSE(window.responders.boxes.empty());
  EXPECT_EQ(window.responders.boxes.back().text, u"The text file did not contain any non-empty blocks to append.");
  EXPECT_EQ(window.responders.boxes.back().icon, platform::ui::MessageIcon::kInformation);
}

// Append keeps the typing before it, adds one undo step and selects the first
// new block; Undo from the Edit menu takes exactly that step back.
TEST(ImportMenuTest, AppendIsOneUndoStep) {
  Window window;
  TypeInEditor(window.frame, "Opening line.");
  window.responders.paths = {window.Write("Drafts/more.txt", "Second part.\n\nThird part.\n")};
  window.Menu(kCmdImportAndAppend);
  EXPECT_TRUE(window.responders.asked.empty());
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"Opening line.", "Second part.", "Third part."}));
  const auto& book = window.frame->Doc().book;
  EXPECT_EQ(book.selectedBlockId, book.blocks[1].id);
  EXPECT_EQ(platform::ui::FromWx(window.frame->View()->RightPane()->Prose()->editor->GetText()), u"Second part.");
  EXPECT_EQ(window.RememberedFolder(), Wide(window.home.Path() / "Drafts"));

  window.Menu(kCmdEditUndo);
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"Opening line."}));
  window.Menu(kCmdEditRedo);
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"Opening line.", "Second part.", "Third part."}));
}

// Pictures load wherever the Markdown file names them, beside it or in the
// folder above; one that is missing stays text, with the warning after the
// import.
TEST(ImportMenuTest, MarkdownWithPicturesWarnsOfThoseThatDidNotLoad) {
  Window window;
  window.Write("Book/art/cover.png", PngBytes());
  window.Write("map.png", PngBytes());
  const fs::path md =
      window.Write("Book/book.md", "Opening.\n\n![cover](art/cover.png)\n\n![gone](art/gone.png)\n\n"
                                   "![map](../map.png)\n\nClosing.\n");
  window.responders.paths = {md};
  window.Menu(kCmdImportMarkdownWithImages);
  EXPECT_EQ(window.Rows(),
            (std::vector<std::string>{"Opening.", "[picture]", "![gone](art/gone.png)", "[picture]", "Closing."}));
  ASSERT_EQ(window.responders.boxes.size(), 1u);
  EXPECT_EQ(window.responders.boxes[0].text,
            u"1 image reference(s) could not be loaded.\nTheir markdown lines were kept as text blocks.\n1 not "
            u"found: art/gone.png.");
  EXPECT_EQ(window.responders.boxes[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(window.frame->Doc().pictures.size(), 2u);
  EXPECT_TRUE(window.frame->Doc().IsModified());
}

// The corpus novel from each publication format: its 61 chapters in the
// window, a fresh history, and the previous book gone.
struct Publication {
  int command;
  const char* file;
  const char* status;  // the status sentence of the import
};

const char* PublicationName(size_t index) {
  constexpr const char* kNames[] = {"PandocDocx", "LibreOfficeDocx", "PandocEpub"};
  return kNames[index];
}

class ImportPublicationTest : public ::testing::TestWithParam<Publication> {};

TEST_P(ImportPublicationTest, CorpusBookArrivesWithItsChapters) {
  Window window;
  TypeInEditor(window.frame, "The old book.");
  window.frame->View()->FlushPendingTyping();
  const auto [command, file, status] = GetParam();
  window.responders.paths = {fs::path(kData) / file};
  window.Menu(command);
  // The changed book was offered a save first (answered No).
  EXPECT_EQ(window.responders.asked, std::vector<std::u16string>{u"Save changes to Untitled?"});
  const auto rows = window.Rows();
  const auto& blocks = window.frame->Doc().book.blocks;
  ASSERT_EQ(rows.size(), blocks.size());
  int chapters = 0;
  for (const auto& row : rows) chapters += row.starts_with("\u00A7 ");
  EXPECT_GE(chapters, 61);  // LibreOffice's licence heading follows as one more
  EXPECT_LE(chapters, 62);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "The old book."), 0);
  EXPECT_TRUE(window.frame->Doc().UndoSteps().empty());
  EXPECT_TRUE(window.frame->Doc().IsModified());
  EXPECT_EQ(window.RememberedFolder(), Wide(fs::path(kData)));
  EXPECT_EQ(platform::Utf16ToUtf8(window.Status()), status);
  EXPECT_EQ(window.frame->StatusBarWnd()->PaneText(1),
            app::WordCountText(window.frame->Doc().book.CountLiveWords()));
}

INSTANTIATE_TEST_SUITE_P(Corpus, ImportPublicationTest,
                         ::testing::Values(
                             Publication{kCmdImportDocx, "pride-and-prejudice.pandoc.docx",
                                         "61 chapters; 3 other headings are not chapters. Chapter numbering: "
                                         "Chapter 1, as the imported chapters were numbered."},
                             Publication{kCmdImportDocx, "pride-and-prejudice.libreoffice.docx",
                                         "61 chapters; 2 other headings are not chapters. Chapter numbering: "
                                         "Chapter 1, as the imported chapters were numbered."},
                             Publication{kCmdImportEpub, "pride-and-prejudice.pandoc.epub",
                                         "61 chapters; 3 other headings are not chapters. Chapter numbering: "
                                         "Chapter 1, as the imported chapters were numbered."}),
                         [](const auto& info) {
                           return std::string(PublicationName(info.index));
                         });

// Files the commands refuse: one message with its icon, and the book, its
// history and the status line exactly as they were.
TEST(ImportMenuTest, RefusalsShowTheirMessageAndLeaveTheBook) {
  Window window;
  const fs::path exchange = window.Write("Out/book.md", "<!-- quillfern:document id=7 -->\nText\n");
  const fs::path blank = window.Write("Out/blank.txt", "\n  \n\t\n");
  const fs::path broken = window.Write("Out/broken.epub", "not a zip");
  const std::u16string exchangeWarning =
      u"That is a file exported for external editing, and importing it as text would lose the document's versions "
      u"and picture annotations.\n\nUse File > Roundtrip Edit > Import External Edits instead.";
  struct Case {
    int command;
    std::vector<fs::path> files;
    std::u16string message;
    MessageIcon icon;
  };
  const Case cases[] = {
      {kCmdQuickImport, {blank, exchange}, exchangeWarning, MessageIcon::kWarning},
      {kCmdImportAndAppend, {exchange}, exchangeWarning, MessageIcon::kWarning},
      {kCmdImportMarkdownWithImages, {exchange}, exchangeWarning, MessageIcon::kWarning},
      {kCmdImportAndAppend, {blank}, u"The text file did not contain any non-empty blocks to append.",
       MessageIcon::kInformation},
      {kCmdImportEpub, {fs::path(kData) / "pride-and-prejudice.pandoc.epub", broken},
       u"Could not import the EPUB file:\n" + Wide(broken) + u"\n\nUnable to open EPUB archive: " + Wide(broken),
       MessageIcon::kError},
      {kCmdQuickImport, {window.home.Path() / "Out" / "missing.txt"},
       u"Could not open the text file:\n" + Wide(window.home.Path() / "Out" / "missing.txt"), MessageIcon::kError},
  };
  TypeInEditor(window.frame, "Keep me.");
  window.frame->View()->FlushPendingTyping();
  window.frame->Doc().CommitPendingTextEdit();
  const size_t steps = window.frame->Doc().UndoSteps().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.message));
    window.responders.boxes.clear();
    window.responders.paths = {c.files};
    window.Menu(c.command);
    // An import that would replace the changed book offers to save it first
    // (answered No).
    const bool replaces = c.command != kCmdImportAndAppend;
    ASSERT_EQ(window.responders.boxes.size(), replaces ? 2u : 1u);
    if (replaces) {
      EXPECT_EQ(window.responders.boxes[0].text, u"Save changes to Untitled?");
    }
    EXPECT_EQ(window.responders.boxes.back().text, c.message);
    EXPECT_EQ(window.responders.boxes.back().icon, c.icon);
    EXPECT_EQ(window.Rows(), (std::vector<std::string>{"Keep me."}));
    EXPECT_EQ(window.frame->Doc().UndoSteps().size(), steps);
    EXPECT_EQ(window.Status(), u"");
  }
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A replacing import of a saved book with unsaved changes offers to save it
// first: Cancel keeps everything; No and Yes give a new, untitled book that
// keeps the chat, so the old file keeps what was saved in it (Save asks for
// a name) and its autosave goes, as File New lets it go; Yes writes the
// changes to the old file first.
TEST(ImportMenuTest, ReplacingImportMakesAnUntitledBookAfterOfferingToSave) {
  Window window;
  CBrindlecastDoc& doc = window.frame->Doc();
  const fs::path book = window.home.Path() / "Books" / "mine.qfk";
  fs::create_directories(book.parent_path());
  TypeInEditor(window.frame, "Saved words.");
  doc.AppendChatMessage(0, u"What happens to Mr Wickham?");
  window.responders.paths = {book};
  ASSERT_TRUE(window.frame->SaveDocumentAs());
  const std::string saved = FileBytes(book);
  TypeInEditor(window.frame, " Unsaved words.");
  ASSERT_TRUE(window.frame->TickAutosave());
  const fs::path autosave = fs::path(book.string() + ".autosave");
  ASSERT_TRUE(fs::exists(autosave));
  const fs::path text = window.Write("Drafts/new.txt", "An imported line.\n");

  window.responders.paths = {text};
  window.responders.answers = {MessageAnswer::kCancel};
  window.Menu(kCmdQuickImport);
  EXPECT_EQ(window.responders.asked, std::vector<std::u16string>{u"Save changes to mine.qfk?"});
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"Saved words. Unsaved words."}));
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.pathName, book);

  window.responders.paths = {text};
  window.responders.answers = {MessageAnswer::kNo};
  window.Menu(kCmdQuickImport);
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"An imported line."}));
  EXPECT_TRUE(doc.pathName.empty());
  EXPECT_EQ(window.frame->GetTitle(), "*Untitled - Quillfern");
  ASSERT_EQ(doc.book.chatMessages.size(), 1u);
  EXPECT_NE(platform::ui::FromWx(window.frame->View()->ChatPane()->Transcript()->editor->GetText())
                .find(u"What happens to Mr Wickham?"),
            std::u16string::npos);
  EXPECT_FALSE(fs::exists(autosave));
  // Save asks for a name; cancelled, the old file is as it was saved.
  window.responders.dialogs.clear();
  window.Menu(kCmdFileSave);
  ASSERT_EQ(window.responders.dialogs.size(), 1u);
  EXPECT_TRUE(window.responders.dialogs[0].save);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(FileBytes(book), saved);

  // Yes: the changes reach the old file before the import replaces the book.
  window.responders.answers = {MessageAnswer::kNo};
  ASSERT_TRUE(window.frame->OpenDocument(book));
  ASSERT_EQ(doc.book.chatMessages.size(), 1u);
  TypeInEditor(window.frame, " Unsaved words.");
  window.responders.paths = {text};
  window.responders.answers = {MessageAnswer::kYes};
  window.Menu(kCmdQuickImport);
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"An imported line."}));
  EXPECT_TRUE(doc.pathName.empty());
  EXPECT_EQ(doc.book.chatMessages.size(), 1u);
  window.responders.answers = {MessageAnswer::kNo};
  ASSERT_TRUE(window.frame->OpenDocument(book));
  EXPECT_EQ(window.Rows(), (std::vector<std::string>{"Saved words. Unsaved words."}));
  EXPECT_EQ(doc.book.chatMessages.size(), 1u);
}

}  // namespace
