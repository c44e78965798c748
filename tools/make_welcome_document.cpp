// Builds the welcome document of the first-run content from its plain text
// source (see tools/welcome/welcome.txt for the form).
// Usage: make_welcome_document SOURCE.txt OUTPUT.qfk
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "document/BrindlecastDoc.h"
#include "document/DocumentLifecycle.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"

namespace {

// The few services a save asks of the program, answered for a tool.
class ToolHost : public document::ILifecycleHost {
 public:
  platform::ISettingsStore& Settings() override { return settings_; }
  // Nobody is there to answer, so questions get a no, and ChooseSavePath below offers no path;
  // main passes the output path to the save itself.
  document::QuestionAnswer AskYesNoQuestion(std::u16string_view) override { return document::QuestionAnswer::kNo; }
  void ShowMessage(std::u16string_view text, document::MessageIcon) override {
    std::fprintf(stderr, "make_welcome_document: %s\n", platform::Utf16ToUtf8(text).c_str());
  }
  std::optional<std::filesystem::path> ChooseSavePath(std::u16string_view) override { return std::nullopt; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  document::NewBookDefaults GetNewBookDefaults() override { return {}; }
  void ReloadPromptFlowSettings(std::u16string_view) override {}
  void OnPathSaved(const std::filesystem::path&) override {}
  void ShowPendingStatus(std::u16string_view) override {}

 private:
  // The path is meant not to exist, so a user's own settings do not shape the document.
  platform::SettingsStore settings_{"/nonexistent/make-welcome-document.ini"};
};

bool StartsWith(const std::string& line, std::string_view prefix) { return line.rfind(prefix, 0) == 0; }

// Drops leading spaces only, so "title: My Book", cut after the colon, gives "My Book". A text of
// nothing but spaces becomes empty.
std::u16string Text(const std::string& utf8) {
  size_t begin = utf8.find_first_not_of(' ');
  return begin == std::string::npos ? std::u16string() : platform::Utf8ToUtf16(utf8.substr(begin));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_welcome_document SOURCE.txt OUTPUT.qfk\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_welcome_document: cannot read %s\n", argv[1]);
    return 1;
  }
  // Declared before the document, which is given a pointer to it, so the host is destroyed last.
  ToolHost host;
  CBrindlecastDoc doc;
  doc.SetLifecycleHost(&host);
  doc.OnNewDocument();
  // Removes any blocks the new document starts with, so that the result holds only what the source
  // describes and the emptiness tests below mean what they say.
  doc.book.blocks.clear();
  std::string paragraph;
  int lineNumber = 0;
  // Turns the lines gathered so far into one text block. It does nothing when none are waiting, so
  // it can be called ahead of any other block; without that call, a waiting paragraph would land
  // after the heading that follows it.
  auto flush = [&] {
    if (paragraph.empty()) return;
    doc.book.blocks.push_back(doc.NewTextBlock(Text(paragraph), u""));
    paragraph.clear();
  };
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A comment line does not flush, so one inside a paragraph leaves the paragraph whole.
    if (StartsWith(line, "#")) continue;
    if (line.empty()) {
      flush();
    } else if (StartsWith(line, "title:")) {
      doc.book.title = Text(line.substr(6));
    } else if (StartsWith(line, "author:")) {
      doc.book.author = Text(line.substr(7));
    } else if (StartsWith(line, "words:")) {
      std::istringstream words(line.substr(6));
      // Words are appended, so several such lines add up, whereas a second title or author line
      // replaces the first.
      for (std::string word; words >> word;) doc.book.projectWords.push_back(platform::Utf8ToUtf16(word));
    } else if (StartsWith(line, "= ")) {
      flush();
      BookBlock block = doc.NewTextBlock(Text(line.substr(2)), u"");
      block.structure = kStructureChapter;
      block.paragraphStyle = kStyleTitle;
      doc.book.blocks.push_back(std::move(block));
    } else if (line == "* * *") {
      flush();
      BookBlock block = doc.NewTextBlock(u"* * *", u"");
      block.structure = kStructureSceneBreak;
      doc.book.blocks.push_back(std::move(block));
    } else if (StartsWith(line, "plan:")) {
      flush();
      BookBlock block = doc.NewTextBlock(Text(line.substr(5)), u"");
      block.kind = kBlockOutline;
      block.expanded = true;
      doc.book.blocks.push_back(std::move(block));
    } else if (StartsWith(line, "| ") || StartsWith(line, "note:")) {
      // The flush makes the paragraph directly above the last block, which is the one the version
      // or note attaches to. Blank lines between them make no difference.
      flush();
      if (doc.book.blocks.empty()) {
        std::fprintf(stderr, "%s:%d: a version or note needs a paragraph above it\n", argv[1], lineNumber);
        return 1;
      }
      // This reference points into the vector, so no block may be added while it is in use.
      BookBlock& block = doc.book.blocks.back();
      if (StartsWith(line, "note:")) {
        // A second note replaces the first, while version lines add up in source order.
        block.note = Text(line.substr(5));
      } else {
        BlockVersion& version = block.versions.emplace_back();
        // Takes the id from the document's own counter and advances it, so the next version gets a
        // different one.
        version.id = doc.nextVersionId++;
        version.SetText(Text(line.substr(2)));
      }
    } else {
      // Source line breaks within a paragraph become single spaces.
      if (!paragraph.empty()) paragraph += ' ';
      paragraph += line;
    }
  }
  // The last paragraph may end with the file instead of a blank line.
  flush();
  if (doc.book.blocks.empty()) {
    std::fprintf(stderr, "make_welcome_document: %s holds no paragraph\n", argv[1]);
    return 1;
  }
  doc.book.selectedBlockId = doc.book.blocks.front().id;
  const std::filesystem::path output = argv[2];
  std::error_code error;
  // A bare file name has an empty parent path. With the error_code overload a failure here does
  // not throw, and the outcome rests on the save below.
  std::filesystem::create_directories(output.parent_path(), error);
  // Must come before the save; it goes through the same settings object that the document reaches
  // through its host.
  host.Settings().WriteInt(document::kBackupCountSection, document::kBackupCountName, 0);
  return doc.OnSaveDocument(output) ? 0 : 1;
}
