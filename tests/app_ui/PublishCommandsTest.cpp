// The export and publish commands driven from the main window's File menu
// on the opening chapters of the corpus book with twelve pictures: the save
// dialogs, the files checked by outside readers (qpdf, pdffonts, pdftotext,
// epubcheck, python-docx), the text and Markdown exports, and Cancel in the
// progress window during an upscale, which leaves the previous file.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/ModalDialog.h"
#include "publish/ui/PublishDialog.h"
#include <gtk/gtk.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "agents/AgentRunSession.h"
#include "app/AppSettings.h"
#include "app/UserFolders.h"
#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "app/ui/ProgressWindows.h"
#include "app/ui/ThemedStatusBar.h"
#include "blockview/ui/BlockPane.h"
#include "pictureeditor/ui/EditorStrips.h"
#include "pictureeditor/ui/ImageEditorPane.h"
#include "platform/DefaultApplications.h"
#include "platform/ImageCodec.h"
#include "platform/TextConvert.h"
#include "tests/app_ui/ProgressTitles.h"
#include "tests/app_ui/ShellFixtures.h"
#include "tests/document/EditedPicture.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/ThemedEditCtrl.h"
#include "document/BrindlecastDoc.h"
#include "tests/support/DialogGuards.h"

using namespace appui;
using testsupport::Responders;
using testsupport::RunShell;
using testsupport::ScratchHome;
namespace fs = std::filesystem;

namespace {

const fs::path kData = QUILLFERN_TEST_DATA_DIR;
const fs::path kArtifacts = QUILLFERN_ARTIFACTS_DIR;

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  const std::string text = ReadFile(path);
  return {text.begin(), text.end()};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The corpus book from its start up to chapter 4, in a file of its own.
std::string OpeningChapters() {
  const std::string book = ReadFile(kData / "pride-and-prejudice.txt");
  const size_t first = book.find("Chapter 1\r\n");
  const size_t fourth = book.find("Chapter 4\r\n", first);
  return book.substr(0, fourth);
}

// What `window` shows now, as a PNG file.
bool SaveWindowPicture(wxWindow& window, const fs::path& file) {
  GdkWindow* gdkWindow = gtk_widget_get_window(window.GetHandle());
  if (!gdkWindow) return false;
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_from_window(gdkWindow, 0, 0, gdk_window_get_width(gdkWindow), gdk_window_get_height(gdkWindow));
  if (!pixbuf) return false;
  fs::create_directories(file.parent_path());
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  return saved;
}

class Window {
 public:
  Window() : frame(new CMainFrame(*home.settings)) {
    const app::SettingKey open = app::KeyOf(app::AppSetting::kOpenPdfAfterExport);
    home.settings->WriteInt(open.section, open.name, 0);
    frame->Show();
    out = home.Path() / "out";
    fs::create_directories(out);
  }
  ~Window() {
    frame->Hide();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  void Menu(int command) {
    wxCommandEvent event(wxEVT_MENU, MenuId(command));
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
  }
  // Imports the opening chapters and puts twelve pictures among them: the
  // six held-out upscaler pictures twice; the first turned grey by a colour
  // step with a black square drawn on it.
  void LoadCorpusBookWithPictures() {
    const fs::path text = home.Path() / "pride.txt";
    std::ofstream(text, std::ios::binary) << OpeningChapters();
    responders.paths = {text};
    responders.answers = {platform::ui::MessageAnswer::kNo};
    Menu(kCmdQuickImport);
    CBrindlecastDoc& doc = frame->Doc();
    ASSERT_GT(doc.book.blocks.size(), 26u);
    const size_t step = doc.book.blocks.size() / 13;
    for (int i = 11; i >= 0; --i) {
      const fs::path png = kData / "upscale" / ("heldout-" + std::to_string(i % 6) + ".png");
      BookBlock block = doc.NewPictureBlock(ReadBytes(png), 256, 256);
      if (i == 0) docsupport::GreyWithBlackSquare(block, 64);
      doc.book.blocks.insert(doc.book.blocks.begin() + std::ptrdiff_t(step * size_t(i + 1)), std::move(block));
    }
    doc.book.printStyle.bodyFont = u"Liberation Serif";
    doc.UpdateAllViews(HintRebuildAll);
    responders.dialogs.clear();
    responders.boxes.clear();
  }
  // Runs `command`, answering its save dialog with `name` in the output folder.
  fs::path Publish(int command, const std::string& name) {
    const fs::path path = out / name;
    responders.paths = {path};
    Menu(command);
    return path;
  }

  // The Publish dialog is confirmed as it opens, with the book's options.
  testing_support::ModalDialogGuard dialogs{[this](wxDialog& dialog) {
    auto* publish = dynamic_cast<publish::ui::CExportDlg*>(&dialog);
    if (!publish) return int(wxID_CANCEL);
    ++publishDialogs;
    proposedTitles.push_back(platform::Utf16ToUtf8(publish->TitleEdit()->GetText()));
    return int(wxID_OK);
  }};
  ScratchHome home;
  Responders responders;
  CMainFrame* frame;
  fs::path out;
  int publishDialogs = 0;
  std::vector<std::string> proposedTitles;  // the Title field of each Publish dialog as it opened
};

TEST(PublishCommandsTest, SaveDialogsOfEveryCommand) {
  Window window;
  struct Case {
    int command;
    const char* label;
    std::u16string_view extension;
    std::u16string_view wildcard;
    std::u16string_view suggested;
  };
  const Case cases[] = {
      {kCmdExportText, "Export (Default)...", u"txt", u"Text Files (*.txt)|*.txt|All Files (*.*)|*.*", u""},
      {kCmdExportCompact, "Export Compact...", u"txt", u"Text Files (*.txt)|*.txt|All Files (*.*)|*.*", u""},
      {kCmdExportDoubleSpaced, "Export Double-Spaced...", u"txt", u"Text Files (*.txt)|*.txt|All Files (*.*)|*.*",
       u""},
      {kCmdExportMarkdown, "Export MD (No Images)...", u"md", u"Markdown Files (*.md)|*.md|All Files (*.*)|*.*",
       u"Untitled"},
      {kCmdExportMarkdownWithImages, "Export MD with Images...", u"md",
       u"Markdown Files (*.md)|*.md|All Files (*.*)|*.*", u"Untitled"},
      {kCmdPublishPdf, "Publish to PDF...", u"pdf", u"PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*", u"Untitled"},
      {kCmdPublishEpub, "Publish to EPUB...", u"epub", u"EPUB Files (*.epub)|*.epub|All Files (*.*)|*.*",
       u"Untitled"},
      {kCmdPublishDocx, "Publish to DOCX...", u"docx", u"DOCX Files (*.docx)|*.docx|All Files (*.*)|*.*",
       u"Untitled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    wxMenuItem* item = window.frame->GetMenuBar()->FindItem(MenuId(c.command));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText().utf8_string(), c.label);
    window.responders.dialogs.clear();
    const int publishDialogs = window.publishDialogs;
    window.Menu(c.command);  // cancelled: nothing written, nothing asked
    ASSERT_EQ(window.responders.dialogs.size(), 1u);
    const bool publishes = c.command == kCmdPublishPdf || c.command == kCmdPublishEpub || c.command == kCmdPublishDocx;
    EXPECT_EQ(window.publishDialogs - publishDialogs, publishes ? 1 : 0) << "the Publish dialog comes first";
    const FileDialogRequest& request = window.responders.dialogs[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.defaultExtension, c.extension);
    EXPECT_EQ(request.wildcard, c.wildcard);
    EXPECT_EQ(request.suggestedName, c.suggested);
    EXPECT_TRUE(fs::is_directory(request.folder));
  }
  EXPECT_TRUE(window.responders.boxes.empty());
  EXPECT_TRUE(fs::is_empty(window.out));
  EXPECT_FALSE(window.frame->Doc().IsModified());
}

TEST(PublishCommandsTest, CorpusBookPublishedAndExportedPassesOutsideReaders) {
  Window window;
  window.LoadCorpusBookWithPictures();
  const size_t undoSteps = window.frame->Doc().UndoSteps().size();

  // PDF: clean structure, every font embedded as a subset, the words in
  // order, all twelve pictures.
  const fs::path pdf = window.Publish(kCmdPublishPdf, "pride.pdf");
  ASSERT_TRUE(fs::exists(pdf)) << (window.responders.asked.empty() ? "" : platform::Utf16ToUtf8(window.responders.asked[0]));
  const auto check = RunShell("qpdf --check " + Quote(pdf) + " 2>&1");
  EXPECT_EQ(check.status, 0) << check.output;
  const auto fonts = RunShell("pdffonts " + Quote(pdf));
  ASSERT_EQ(fonts.status, 0);
  int fontRows = 0;
  std::istringstream rows(fonts.output);
  for (std::string row; std::getline(rows, row);) {
    if (row.find("Type") == std::string::npos || row.rfind("name", 0) == 0) continue;
    ++fontRows;
    EXPECT_NE(row.find("yes yes"), std::string::npos) << "not embedded as a subset: " << row;
  }
  EXPECT_GT(fontRows, 0);
  const auto words = RunShell("pdftotext -layout " + Quote(pdf) + " - | tr -s ' \\n' ' '");
  const std::string& said = words.output;
  const size_t truth = said.find("It is a truth");
  const size_t netherfield = said.find("Netherfield Park is let");
  const size_t third = said.find("Not all that Mrs.");
  EXPECT_NE(truth, std::string::npos);
  EXPECT_LT(truth, netherfield);
  EXPECT_NE(third, std::string::npos);
  EXPECT_LT(netherfield, third);
  const auto images = RunShell("pdfimages -list " + Quote(pdf) + " | tail -n +3 | wc -l");
  EXPECT_EQ(std::stoi(images.output), 12);
  EXPECT_TRUE(window.frame->Doc().lastPdfPageCount > 0);
  // The first page and the page with the edited picture, for people.
  fs::create_directories(kArtifacts);
  EXPECT_EQ(RunShell("pdftoppm -png -r 80 -f 1 -l 1 -singlefile " + Quote(pdf) + " " +
                     Quote(kArtifacts / "publish_pdf_first_page"))
                .status,
            0);

  // EPUB: epubcheck finds nothing, and a good write shows no message.
  const auto pdfBoxes = window.responders.boxes;
  window.responders.boxes.clear();
  const fs::path epub = window.Publish(kCmdPublishEpub, "pride.epub");
  ASSERT_TRUE(fs::exists(epub));
  const auto epubcheck = RunShell("java -jar /usr/share/java/epubcheck.jar -q " + Quote(epub) + " 2>&1");
  EXPECT_EQ(epubcheck.status, 0) << epubcheck.output;
  EXPECT_TRUE(window.responders.boxes.empty());

  // DOCX: python-docx opens it and sees the chapter headings and pictures;
  // a good write shows no message.
  const fs::path docx = window.Publish(kCmdPublishDocx, "pride.docx");
  ASSERT_TRUE(fs::exists(docx));
  EXPECT_TRUE(window.responders.boxes.empty());
  window.responders.boxes = pdfBoxes;
  const auto summary = RunShell("/usr/bin/python3 " + Quote(kData / "formats" / "docx_summary.py") + " " + Quote(docx));
  ASSERT_EQ(summary.status, 0) << summary.output;
  for (const char* heading : {"Chapter Title|CHAPTER 1\n", "Chapter Title|CHAPTER 2\n", "Chapter Title|CHAPTER 3\n"})
    EXPECT_NE(summary.output.find(heading), std::string::npos) << heading;
  size_t pictures = 0;
  for (size_t at = summary.output.find("PICTURE "); at != std::string::npos; at = summary.output.find("PICTURE ", at + 1))
    ++pictures;
  EXPECT_EQ(pictures, 12u);

  // Plain text: a byte-order mark and the opening words; Markdown with its
  // pictures folder.
  const std::string text = ReadFile(window.Publish(kCmdExportText, "pride.txt"));
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(text.find("It is a truth universally acknowledged"), std::string::npos);
  const std::string compact = ReadFile(window.Publish(kCmdExportCompact, "compact.txt"));
  const std::string spaced = ReadFile(window.Publish(kCmdExportDoubleSpaced, "spaced.txt"));
  EXPECT_LT(compact.size(), text.size());
  EXPECT_GT(spaced.size(), text.size());
  const std::string markdown = ReadFile(window.Publish(kCmdExportMarkdown, "pride.md"));
  EXPECT_NE(markdown.find("\n\nIt is a truth universally acknowledged"), std::string::npos);
  EXPECT_EQ(markdown.find("!["), std::string::npos);
  const std::string illustrated = ReadFile(window.Publish(kCmdExportMarkdownWithImages, "illustrated.md"));
  EXPECT_NE(illustrated.find("![](illustrated_images/image-012.png)"), std::string::npos);
  EXPECT_TRUE(fs::exists(window.out / "illustrated_images" / "image-012.png"));
  // The edited picture is written with its edits.
  const auto first = platform::DecodeImage(ReadBytes(window.out / "illustrated_images" / "image-001.png")).image;
  ASSERT_EQ(first.width, 256);
  EXPECT_LT(first.pixels[(64 * 256 + 64) * 4], 30);

  // Nothing failed; the PDF's notes (a font the fonts of this machine could
  // not embed, say) are the only message there may be.
  for (const auto& box : window.responders.boxes) {
    EXPECT_EQ(box.text.rfind(u"The PDF was saved.\n\n", 0), 0u) << platform::Utf16ToUtf8(box.text);
    EXPECT_EQ(box.icon, platform::ui::MessageIcon::kInformation);
  }
  EXPECT_EQ(window.frame->Doc().UndoSteps().size(), undoSteps);
}

// A DOCX with nothing to publish, or one that cannot be written, is told in
// a plain message; a picture that cannot be drawn is an error.
TEST(PublishCommandsTest, DocxFailuresArePlainMessages) {
  Window window;
  CBrindlecastDoc& doc = window.frame->Doc();
  doc.book.blocks.clear();
  doc.UpdateAllViews(HintRebuildAll);
  window.Publish(kCmdPublishDocx, "empty.docx");
  doc.book.blocks.push_back(doc.NewTextBlock(u"Text.", {}));
  doc.UpdateAllViews(HintRebuildAll);
  std::ofstream(window.out / "taken") << "a file";
  window.Publish(kCmdPublishDocx, "taken/deeper/x.docx");
  ASSERT_EQ(window.responders.boxes.size(), 2u);
  EXPECT_EQ(window.responders.boxes[0].text, u"There are no non-empty blocks to export.");
  EXPECT_EQ(window.responders.boxes[1].text.rfind(u"DOCX export failed:\n", 0), 0u);
  for (const auto& box : window.responders.boxes) EXPECT_EQ(box.icon, platform::ui::MessageIcon::kNone);
  EXPECT_FALSE(fs::exists(window.out / "empty.docx"));
}

// File > New and a Quick Import make a book without a title: each Publish
// dialog proposes "Quillfern Export" (not the window's "Untitled"), and the
// PDF's Title, the EPUB's and the DOCX file's dc:title carry it. Saved as a
// file, the book is published under the file's name.
TEST(PublishCommandsTest, AnUntitledBookIsPublishedUnderTheExportTitle) {
  Window window;
  ASSERT_TRUE(window.frame->NewDocument());
  window.responders.paths = {kData / "shapes" / "short2.txt"};
  window.Menu(kCmdQuickImport);
  CBrindlecastDoc& doc = window.frame->Doc();
  ASSERT_GT(doc.book.blocks.size(), 2u);
  ASSERT_EQ(doc.book.title, u"");
  doc.book.printStyle.bodyFont = u"Liberation Serif";
  // The title each format's file carries, as its readers see it.
  const auto titles = [&](const std::string& stem) {
    const auto line = [](const std::string& command) {
      std::string text = RunShell(command).output;
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return text;
    };
    const auto dcTitle = [&](const fs::path& package, const char* member) {
      return line("unzip -p " + Quote(package) + " '" + member +
                  "' | sed -n 's/.*<dc:title>\\(.*\\)<\\/dc:title>.*/\\1/p'");
    };
    const fs::path pdf = window.Publish(kCmdPublishPdf, stem + ".pdf");
    const fs::path epub = window.Publish(kCmdPublishEpub, stem + ".epub");
    const fs::path docx = window.Publish(kCmdPublishDocx, stem + ".docx");
    return std::vector<std::string>{line("pdfinfo " + Quote(pdf) + " | sed -n 's/^Title: *//p'"),
                                    dcTitle(epub, "*.opf"), dcTitle(docx, "docProps/core.xml")};
  };
  EXPECT_EQ(titles("untitled"), std::vector<std::string>(3, "Quillfern Export"));
  EXPECT_EQ(window.proposedTitles, std::vector<std::string>(3, "Quillfern Export"));
  EXPECT_EQ(doc.book.title, u"");

  ASSERT_TRUE(doc.DoSave(window.out / "Harbour Tales.qfk", true));
  window.proposedTitles.clear();
  EXPECT_EQ(titles("saved"), std::vector<std::string>(3, "Harbour Tales"));
  EXPECT_EQ(window.proposedTitles, std::vector<std::string>(3, "Harbour Tales"));
}

// The progress window as a person sees it over the main window.
TEST(PublishCommandsTest, PictureEditorReadoutFollowsAPdfThatCouldNotUpscaleItsPicture) {
  // A small picture in a book printed at 300 ppi, open in the picture
  // editor; the PDF run cannot make its 2x form, so the readout says the
  // picture was not upscaled once the run is over.
  Window window;
  CBrindlecastDoc& doc = window.frame->Doc();
  platform::RasterImage small{120, 80, std::vector<uint8_t>(size_t(120) * 80 * 4, 200)};
  doc.book.blocks.clear();
  doc.book.blocks.push_back(doc.NewTextBlock(u"The apples fell.", u""));
  doc.book.blocks.push_back(doc.NewPictureBlock(platform::EncodePng(small).bytes, 120, 80));
  doc.book.pictures300Ppi = true;
  doc.book.printStyle.bodyFont = u"Liberation Serif";
  const uint32_t picture = doc.book.blocks[1].id;
  doc.book.selectedBlockId = picture;
  doc.UpdateAllViews(HintRebuildAll);
  window.frame->View()->OnInitialUpdate();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window.frame->View()->ShownPictureEditor() != nullptr; },
                                     testsupport::kEventWait))
      << "the picture editor never showed";
  pictureeditor::ui::CImageEditorPane* pane = window.frame->View()->ShownPictureEditor();
  ASSERT_EQ(pane->BlockId(), picture);
  EXPECT_TRUE(pane->StatusLine()->Readout().ends_with(u"ppi in the PDF (2x)"))
      << platform::Utf16ToUtf8(pane->StatusLine()->Readout());

  fs::path pdf;
  {
    const testing_support::ScopedVariable fault("QUILLFERN_UPSCALE_FAULT", "fail2x");
    pdf = window.Publish(kCmdPublishPdf, "apples.pdf");
  }
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_TRUE(doc.picturesBelowPrintQuality.contains(picture));
  EXPECT_TRUE(pane->StatusLine()->Readout().ends_with(u"not upscaled: enlarged without ZereVOV"))
      << platform::Utf16ToUtf8(pane->StatusLine()->Readout());
  EXPECT_TRUE(pane->StatusLine()->ReadoutWarning());
}

TEST(PublishCommandsTest, PictureOfTheProgressWindow) {
  Window window;
  auto* progress = new CUpscaleProgressWnd(window.frame, ::ui::GetThemePalette(window.frame->Theme()),
                                           window.frame->Theme());
  progress->SetStatus(u"Upscaling pictures 3 of 12");
  EXPECT_TRUE(testsupport::WriteWindowPicture(*progress, kArtifacts / "publish_progress_window.png"));
  // The Cancel button keeps its corner: it does not cover the status line.
  const wxRect button = progress->CancelButton()->GetRect();
  const wxSize client = progress->GetClientSize();
  EXPECT_LT(button.width, client.x / 2);
  EXPECT_GT(button.y, client.y / 2);
  progress->Destroy();
}

// Publishing the whole corpus book to PDF: while its worker typesets and
// writes, the status line says so and the main window repaints (a book
// without pictures has nothing to upscale, so no upscaling window shows,
// not even for a moment); a click
// on the book in the meantime is taken at once (the window is disabled, so
// it selects nothing) rather than waiting to act when the run is over. At
// the end the status line is empty again.
TEST(PublishCommandsTest, MainWindowRepaintsAndTakesAClickWhileThePdfIsWritten) {
  Window window;
  const fs::path text = window.home.Path() / "pride.txt";
  std::ofstream(text, std::ios::binary) << ReadFile(kData / "pride-and-prejudice.txt");
  window.responders.paths = {text};
  window.responders.answers = {platform::ui::MessageAnswer::kNo};
  window.Menu(kCmdQuickImport);
  CBrindlecastDoc& doc = window.frame->Doc();
  ASSERT_GT(doc.book.blocks.size(), 100u);
  doc.book.printStyle.bodyFont = u"Liberation Serif";
  window.frame->Raise();
  blockview::ui::CBlockPane* pane = window.frame->View()->BlockPane();
  ASSERT_NE(pane, nullptr);
  const auto laidOut = [&] {
    return testsupport::PumpUntil(
               [&] { return testsupport::IsOnScreen(*window.frame) && !pane->DeferredReflowPending(); },
               testsupport::kBookWorkWait) &&
           testsupport::PumpUntilPainted(*pane);
  };
  ASSERT_TRUE(laidOut()) << "the book was never laid out and painted on the screen";

  // What the pane took from the mouse.
  int releases = 0;
  wxPoint lastMotion;
  pane->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& event) {
    ++releases;
    event.Skip();
  });
  pane->Bind(wxEVT_MOTION, [&](wxMouseEvent& event) {
    lastMotion = event.GetPosition();
    event.Skip();
  });
  // A click on the text of the block at the middle of the pane (or the next
  // one, when the middle falls between two) selects it.
  const int middleY = pane->GetClientSize().y / 2 + pane->ScrollY();
  const auto& layouts = pane->renderer.layouts;
  const auto below = std::find_if(layouts.begin(), layouts.end(), [&](const blockview::BlockLayout& layout) {
    return layout.content.bottom > middleY && !layout.content.IsEmpty();
  });
  ASSERT_NE(below, layouts.end());
  const wxPoint middle((below->content.left + below->content.right) / 2,
                       std::max(middleY, below->content.top + 2) - pane->ScrollY());
  const wxPoint spot = pane->ClientToScreen(middle);
  wxUIActionSimulator mouse;
  const uint32_t before = doc.book.selectedBlockId;
  mouse.MouseMove(spot);
  mouse.MouseClick();
  ASSERT_TRUE(
      testsupport::PumpUntil([&] { return doc.book.selectedBlockId != before && releases == 1; }, testsupport::kEventWait))
      << "the click never selected a block";
  const uint32_t clicked = doc.book.selectedBlockId;
  doc.book.selectedBlockId = before;
  window.frame->View()->OnInitialUpdate();
  ASSERT_TRUE(laidOut()) << "the book was never laid out and painted again";

  // While the run goes: at its first page a click on the book, then a
  // picture of the screen at the next status. Every status the run shows is
  // recorded as it is set.
  bool running = false, clickedDuringRun = false, pictured = false, upscalingWindow = false;
  int paintsDuringRun = 0;
  pane->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
    if (running) ++paintsDuringRun;
    event.Skip();
  });
  std::vector<std::string> titles;
  window.frame->StatusBarWnd()->onMessage = [&](const std::u16string& text) {
    for (wxWindow* top : wxTopLevelWindows) upscalingWindow |= dynamic_cast<CUpscaleProgressWnd*>(top) != nullptr;
    running = !window.frame->IsEnabled();
    if (!running) return;
    const std::string title = platform::Utf16ToUtf8(text);
    titles.push_back(title);
    if (!clickedDuringRun && title.starts_with("Typesetting page")) {
      clickedDuringRun = true;
      wxTheApp->CallAfter([&] {
        pane->Refresh();
        mouse.MouseMove(spot);
        mouse.MouseClick();
      });
    } else if (clickedDuringRun && !pictured) {
      pictured = true;
      wxTheApp->CallAfter([] {
        EXPECT_TRUE(testsupport::WriteScreenPicture(kArtifacts / "publish_pdf_while_writing.png"));
      });
    }
  };
  const fs::path pdf = window.Publish(kCmdPublishPdf, "pride.pdf");
  running = false;
  ASSERT_TRUE(fs::exists(pdf));
  window.frame->StatusBarWnd()->onMessage = nullptr;
  EXPECT_TRUE(clickedDuringRun) << "the status line never showed a page being typeset";
  EXPECT_TRUE(pictured) << "the status line showed nothing after the click";
  EXPECT_GE(paintsDuringRun, 1) << "the book was not repainted during the run";
  EXPECT_FALSE(upscalingWindow) << "a book without pictures showed the upscaling window";
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.back(), "Writing pride.pdf");
  // The click came and went during the run: nothing selects the block later.
  // A move of the pointer made now reaches the pane after it.
  const wxPoint aside = middle + wxPoint(7, 7);
  mouse.MouseMove(pane->ClientToScreen(aside));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return lastMotion == aside; }, testsupport::kEventWait))
      << "the pointer's move after the run never reached the book";
  EXPECT_EQ(releases, 1) << "the click during the run was handled after it";
  EXPECT_EQ(doc.book.selectedBlockId, before);
  EXPECT_NE(clicked, before);
  // Success says nothing: the run's last status goes with it.
  EXPECT_EQ(platform::Utf16ToUtf8(window.frame->StatusBarWnd()->PaneText(0)), "");
  for (const auto& box : window.responders.boxes) EXPECT_EQ(box.text.rfind(u"The PDF was saved.", 0), 0u);
}

// A book made as File > New makes it, its three pictures brought in with
// Import MD with Images, is saved; a disk fault then damages two of the
// pictures in the file. The book opens without a word (no picture is decoded
// before it is shown), and every output that takes the book's pictures
// leaves the two out, names their blocks in what it says when done, and
// writes what its reader takes.
TEST(PublishCommandsTest, PicturesADiskFaultDamagedAreLeftOutOfEveryOutputAndNamed) {
  Window window;
  ASSERT_TRUE(window.frame->NewDocument());
  const fs::path story = window.home.Path() / "story";
  fs::create_directories(story);
  std::ofstream(story / "story.md", std::ios::binary)
      << "The first page.\n\n![](one.png)\n\nA line between.\n\n![](two.png)\n\nAnother line.\n\n![](three.png)\n\n"
         "The end.\n";
  for (const auto& [name, shade] : {std::pair{"one.png", 40}, {"two.png", 120}, {"three.png", 200}}) {
    platform::RasterImage image{120, 90, std::vector<uint8_t>(size_t(120) * 90 * 4, uint8_t(shade))};
    for (int i = 0; i < 120 * 90; ++i) image.pixels[size_t(i) * 4] = uint8_t(i % 251);
    WriteBytes(story / name, platform::EncodePng(image).bytes);
  }
  window.responders.paths = {story / "story.md"};
  window.Menu(kCmdImportMarkdownWithImages);
  CBrindlecastDoc& doc = window.frame->Doc();
  ASSERT_EQ(doc.pictures.size(), 3u);
  doc.book.printStyle.bodyFont = u"Liberation Serif";
  const fs::path file = window.out / "story.qfk";
  ASSERT_TRUE(doc.DoSave(file, true));

  // The first and the last picture the file holds lose a run of their pixel
  // data.
  std::vector<uint8_t> bytes = ReadBytes(file);
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<size_t> pictures;
  for (auto at = std::search(bytes.begin(), bytes.end(), std::begin(signature), std::end(signature));
       at != bytes.end(); at = std::search(at + 1, bytes.end(), std::begin(signature), std::end(signature))) {
    pictures.push_back(size_t(at - bytes.begin()));
  }
  ASSERT_EQ(pictures.size(), 3u);
  for (const size_t at : {pictures[0], pictures[2]}) {
    ASSERT_TRUE(testsupport::DamageAsADiskFault(std::span<uint8_t>(bytes).subspan(at)));
  }
  WriteBytes(file, bytes);
  window.responders.boxes.clear();
  ASSERT_TRUE(window.frame->OpenDocument(file));
  EXPECT_TRUE(window.responders.boxes.empty()) << platform::Utf16ToUtf8(window.responders.boxes[0].text);
  doc.book.printStyle.bodyFont = u"Liberation Serif";

  // The damaged pictures' blocks, by the number the notices give them.
  std::vector<std::string> numbers;
  for (size_t i = 0; i < doc.book.blocks.size(); ++i) {
    const BookBlock& block = doc.book.blocks[i];
    const auto found = doc.pictures.find(block.picture.pictureId);
    if (block.IsPicture() && found != doc.pictures.end() && !platform::DecodeImage(found->second.bytes).ok())
      numbers.push_back(std::to_string(i + 1));
  }
  ASSERT_EQ(numbers.size(), 2u);

  // Each member of a package whose name starts with `prefix`, decoded.
  const auto decodedMembers = [&](const fs::path& package, const std::string& prefix) {
    EXPECT_EQ(RunShell("unzip -tq " + Quote(package)).status, 0);
    int decoded = 0;
    std::istringstream names(RunShell("unzip -Z1 " + Quote(package)).output);
    for (std::string name; std::getline(names, name);) {
      if (!name.starts_with(prefix)) continue;
      const std::string member = RunShell("unzip -p " + Quote(package) + " '" + name + "'").output;
      EXPECT_TRUE(platform::DecodeImage(std::vector<uint8_t>(member.begin(), member.end())).ok()) << name;
      ++decoded;
    }
    return decoded;
  };
  struct Case {
    int command;
    const char* name;
    std::u16string said;      // how the message starts
    std::string leftOutOf;    // the end of each notice
    std::function<int(const fs::path&)> sound;  // checks the file; the pictures it holds
  };
  const Case cases[] = {
      {kCmdPublishPdf, "story.pdf", u"The PDF was saved.", "PDF.",
       [](const fs::path& pdf) {
         const auto check = RunShell("qpdf --check " + Quote(pdf) + " 2>&1");
         EXPECT_EQ(check.status, 0) << check.output;
         return std::stoi(RunShell("pdfimages -list " + Quote(pdf) + " | tail -n +3 | wc -l").output);
       }},
      {kCmdPublishEpub, "story.epub", u"The EPUB was saved.", "EPUB.",
       [&](const fs::path& epub) {
         const auto check = RunShell("java -jar /usr/share/java/epubcheck.jar -q " + Quote(epub) + " 2>&1");
         EXPECT_EQ(check.status, 0) << check.output;
         return decodedMembers(epub, "OEBPS/img");
       }},
      {kCmdPublishDocx, "story.docx", u"The DOCX file was saved.", "DOCX file.",
       [&](const fs::path& docx) { return decodedMembers(docx, "word/media/"); }},
      {kCmdExportMarkdownWithImages, "story.md", u"2 image(s) could not be decoded and were left out of \"story_images\".",
       "Markdown file.",
       [](const fs::path& markdown) {
         int decoded = 0;
         for (const auto& entry : fs::directory_iterator(markdown.parent_path() / "story_images")) {
           EXPECT_TRUE(platform::DecodeImage(ReadBytes(entry.path())).ok()) << entry.path();
           ++decoded;
         }
         return decoded;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.responders.boxes.clear();
    const fs::path written = window.Publish(c.command, c.name);
    ASSERT_TRUE(fs::exists(written));
    ASSERT_EQ(window.responders.boxes.size(), 1u);
    const std::string box = platform::Utf16ToUtf8(window.responders.boxes[0].text);
    EXPECT_TRUE(box.starts_with(platform::Utf16ToUtf8(c.said) + "\n\n")) << box;
    for (const std::string& number : numbers) {
      const std::string notice = "The picture of block " + number + " could not be decoded";
      const size_t at = box.find(notice);
      ASSERT_NE(at, std::string::npos) << box;
      EXPECT_EQ(box.find(" and was left out of the " + c.leftOutOf, at), box.find(" and was left out", at)) << box;
    }
    EXPECT_EQ(c.sound(written), 1) << "the sound picture alone";
  }
}

// A PDF to be opened once written, on a computer where no program is set up
// to open PDF files: the file is written and the message says why it was
// not opened; the status line says nothing of it.
TEST(PublishCommandsTest, APdfThatNoProgramOpensIsSavedAndSaidSo) {
  Window window;
  const app::SettingKey open = app::KeyOf(app::AppSetting::kOpenPdfAfterExport);
  window.home.settings->WriteInt(open.section, open.name, 1);
  std::vector<std::string> asked;
  platform::SetDefaultApplicationSource([&asked](std::string_view type) {
    asked.emplace_back(type);
    return std::string();
  });
  CBrindlecastDoc& doc = window.frame->Doc();
  doc.book.blocks.push_back(doc.NewTextBlock(u"A page of words.", u""));
  doc.book.printStyle.bodyFont = u"Liberation Serif";
  const fs::path pdf = window.Publish(kCmdPublishPdf, "words.pdf");
  platform::SetDefaultApplicationSource({});
  EXPECT_TRUE(fs::exists(pdf));
  EXPECT_EQ(asked, std::vector<std::string>{"application/pdf"});
  ASSERT_FALSE(window.responders.boxes.empty());
  const auto& box = window.responders.boxes.back();
  EXPECT_EQ(platform::Utf16ToUtf8(box.text),
            "The PDF was saved, but no program on this computer is set up to open PDF files.");
  EXPECT_EQ(box.icon, platform::ui::MessageIcon::kInformation);
  EXPECT_EQ(platform::Utf16ToUtf8(window.frame->StatusBarWnd()->PaneText(0)), "");
}

// A PDF to be opened once written, with a program set up for PDF files:
// the program is handed the written file; when it cannot be started the
// file stays written and the message says it was not opened.
TEST(PublishCommandsTest, APdfWhoseProgramCannotStartIsSavedAndSaidSo) {
  struct Case {
    bool started;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {{true, {}}, {false, {"The PDF was saved, but it could not be opened."}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.started);
    Window window;
    const app::SettingKey open = app::KeyOf(app::AppSetting::kOpenPdfAfterExport);
    window.home.settings->WriteInt(open.section, open.name, 1);
    std::vector<std::pair<fs::path, std::string>> launched;
    platform::SetDefaultApplicationSource([](std::string_view) { return std::string("viewer.desktop"); });
    platform::SetDefaultApplicationLauncher([&](const fs::path& file, std::string_view type) {
      launched.emplace_back(file, type);
      return c.started;
    });
    CBrindlecastDoc& doc = window.frame->Doc();
    doc.book.blocks.push_back(doc.NewTextBlock(u"A page of words.", u""));
    doc.book.printStyle.bodyFont = u"Liberation Serif";
    const fs::path pdf = window.Publish(kCmdPublishPdf, "words.pdf");
    platform::SetDefaultApplicationLauncher({});
    platform::SetDefaultApplicationSource({});
    EXPECT_EQ(ReadFile(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(launched, (std::vector<std::pair<fs::path, std::string>>{{pdf, "application/pdf"}}));
    std::vector<std::string> boxes;
    for (const auto& box : window.responders.boxes) {
      boxes.push_back(platform::Utf16ToUtf8(box.text));
      EXPECT_EQ(box.icon, platform::ui::MessageIcon::kInformation) << boxes.back();
    }
    EXPECT_EQ(boxes, c.boxes);
  }
}

TEST(PublishCommandsTest, CancelDuringAnUpscaleLeavesThePreviousFile) {
  // The upscaler's table, which the program finds beside itself.
  const testing_support::ScopedVariable table("QUILLFERN_UPSCALE_DICT",
                                              QUILLFERN_SOURCE_DIR "/resources/upscale/zerevov-2x-base-v1.npxd");
  Window window;
  window.LoadCorpusBookWithPictures();
  CBrindlecastDoc& doc = window.frame->Doc();
  doc.book.pictures300Ppi = true;
  // A large noisy picture first, so the upscaler is busy when Cancel comes.
  platform::RasterImage noise{1200, 900, std::vector<uint8_t>(size_t(1200) * 900 * 4)};
  uint32_t seed = 1;
  for (uint8_t& value : noise.pixels) value = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  for (size_t i = 3; i < noise.pixels.size(); i += 4) noise.pixels[i] = 255;
  doc.book.blocks.insert(doc.book.blocks.begin() + 1,
                         doc.NewPictureBlock(platform::EncodePng(noise).bytes, noise.width, noise.height));
  const fs::path pdf = window.out / "pride.pdf";
  std::ofstream(pdf) << "the previous file";

  // As soon as the progress window says the first picture is being
  // enlarged: a picture of it, then Cancel.
  bool seen = false, cancelled = false, ownerDisabled = false, pictured = false;
  testsupport::ProgressTitles progress;
  progress.onTitle = [&](CUpscaleProgressWnd& shown, const std::string& title) {
    if (seen || title != "Upscaling pictures 1 of 13") return;
    seen = true;
    wxTheApp->CallAfter([&, progressWindow = wxWeakRef<CUpscaleProgressWnd>(&shown)] {
      if (!progressWindow) return;
      ownerDisabled = !window.frame->IsEnabled();
      // The command is pumping the window's events: a picture of it as it
      // is, without a nested event loop.
      pictured = SaveWindowPicture(*progressWindow, kArtifacts / "publish_progress_window_running.png");
      wxCommandEvent click(wxEVT_BUTTON, 2);
      progressWindow->CancelButton()->GetEventHandler()->ProcessEvent(click);
      cancelled = true;
    });
  };
  window.responders.paths = {pdf};
  window.Menu(kCmdPublishPdf);

  ASSERT_TRUE(seen) << "the progress window never showed the first picture being enlarged";
  EXPECT_TRUE(cancelled) << "Cancel was never pressed while the command ran";
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(pictured);
  EXPECT_TRUE(window.frame->IsEnabled());
  EXPECT_TRUE(ReadFile(pdf) == "the previous file");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(window.out)) files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, (std::vector<std::string>{"pride.pdf"}));
  for (const auto& box : window.responders.boxes) ADD_FAILURE() << platform::Utf16ToUtf8(box.text);
}

// While an agent recipe or a script runs, Publish to PDF shows no progress
// window and the main window stays as it is; the pictures are still
// enlarged.
TEST(PublishCommandsTest, NoProgressWindowWhileAnAutomationRunGoes) {
  const testing_support::ScopedVariable table("QUILLFERN_UPSCALE_DICT",
                                              QUILLFERN_SOURCE_DIR "/resources/upscale/zerevov-2x-base-v1.npxd");
  Window window;
  const fs::path dump = window.home.Path() / "upscale.log";
  const testing_support::ScopedVariable log("QUILLFERN_DUMP_UPSCALE", dump.string());
  CBrindlecastDoc& doc = window.frame->Doc();
  doc.book.blocks.push_back(doc.NewTextBlock(u"A page of words before the picture.", u""));
  doc.book.blocks.push_back(
      doc.NewPictureBlock(ReadBytes(kData / "upscale" / "heldout-0.png"), 256, 256));
  doc.book.printStyle.bodyFont = u"Liberation Serif";
  doc.book.pictures300Ppi = true;
  doc.UpdateAllViews(HintRebuildAll);
  bool windowShown = false, ownerDisabled = false;
  testsupport::ProgressTitles progress;
  progress.onTitle = [&](CUpscaleProgressWnd&, const std::string&) { windowShown = true; };
  window.frame->StatusBarWnd()->onMessage = [&](const std::u16string&) {
    ownerDisabled = ownerDisabled || !window.frame->IsEnabled();
  };
  ++agents::ActiveAutomationRuns();
  const fs::path pdf = window.Publish(kCmdPublishPdf, "pictures.pdf");
  --agents::ActiveAutomationRuns();
  window.frame->StatusBarWnd()->onMessage = nullptr;
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_FALSE(windowShown);
  EXPECT_FALSE(ownerDisabled);
  const std::string lines = ReadFile(dump);
  EXPECT_NE(lines.find("progress-window 0\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(" scale=2 "), std::string::npos) << lines;
}

}  // namespace
