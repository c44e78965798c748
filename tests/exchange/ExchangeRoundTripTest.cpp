// Tests: a public-domain novel exported, edited outside by a script that makes
// every kind of edit the import knows, and read back: every change is found
// and classified, and nothing else is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "exchange/ExchangeFile.h"
#include "exchange/ExchangeMarker.h"
#include "exchange/ExchangeReader.h"
#include "exchange/ImportPlan.h"
#include "exchange/ImportTargets.h"
#include "exchange/TextComparison.h"
#include "exchange/TextForms.h"
#include "model/BookData.h"
#include "platform/TextConvert.h"

using namespace exchange;

namespace {

// The novel as an imported book: one block per paragraph on one line, a
// chapter block for every "Chapter N" line.
BookData LoadNovel() {
  std::ifstream in(QUILLFERN_TEST_DATA_DIR "/pride-and-prejudice.txt", std::ios::binary);
  std::u16string text = platform::Utf8ToUtf16(std::string(std::istreambuf_iterator<char>(in), {}));
  if (!text.empty() && text[0] == u'\uFEFF') text.erase(0, 1);
  const size_t start = text.find(u"\r\nChapter 1\r\n");
  const size_t end = text.find(u"End of the Project Gutenberg EBook");
  EXPECT_NE(start, std::u16string::npos);
  text = text.substr(start, end - start);

  BookData book;
  uint32_t id = 1;
  for (const auto& paragraph : SplitTextParagraphs(text)) {
    std::u16string oneLine;
    for (const auto& line : SplitLinesWide(paragraph)) {
      if (!oneLine.empty()) oneLine += u' ';
      oneLine += TrimWhitespace(line);
    }
    BookBlock block;
    block.id = id;
    BlockVersion version;
    version.id = 100000 + id;
    version.SetText(oneLine);
    block.versions.push_back(std::move(version));
    if (oneLine.starts_with(u"Chapter ") && oneLine.size() < 12) block.structure = kStructureChapter;
    book.blocks.push_back(std::move(block));
    ++id;
  }
  return book;
}

// The exported file as an outside editor sees it: a head, blocks of marker
// and lines, and the end line.
struct FileBlock {
  uint32_t id = 0;  // 0 for a new block
  std::u16string marker;
  std::vector<std::u16string> lines;
};

struct EditableFile {
  std::u16string head;
  std::vector<FileBlock> blocks;

  explicit EditableFile(const std::u16string& text) {
    const auto lines = SplitLinesWide(text);
    size_t i = 0;
    for (; i < lines.size() && !lines[i].starts_with(u"<!-- quillfern:block"); ++i) head += lines[i] + u"\n";
    for (; i < lines.size() && !lines[i].starts_with(u"<!-- quillfern:end"); ++i) {
      if (lines[i].starts_with(u"<!-- quillfern:block")) {
        FileBlock block;
        block.marker = lines[i];
        uint32_t id = 0;
        const ExchangeMarker marker = ParseExchangeMarker(lines[i]);
        for (const char16_t c : FindAttribute(marker, u"id")->value) id = id * 10 + (c - u'0');
        block.id = id;
        blocks.push_back(block);
      } else if (!lines[i].empty()) {
        blocks.back().lines.push_back(lines[i]);
      }
    }
  }

  std::u16string Text() const {
    std::u16string out = head;
    for (const auto& block : blocks) {
      out += block.marker + u"\n";
      for (const auto& line : block.lines) out += line + u"\n";
      out += u"\n";
    }
    return out + u"<!-- quillfern:end -->\n";
  }

  size_t IndexOf(uint32_t id) const {
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (blocks[i].id == id) return i;
    }
    ADD_FAILURE() << "no block " << id;
    return 0;
  }
  FileBlock& Block(uint32_t id) { return blocks[IndexOf(id)]; }
};

FileBlock NewBlock(std::u16string text) {
  FileBlock block;
  block.marker = u"<!-- quillfern:block new -->";
  block.lines.push_back(std::move(text));
  return block;
}

// Breaks a one-line text into lines of at most `width` units at spaces.
std::vector<std::u16string> Wrap(const std::u16string& text, size_t width) {
  std::vector<std::u16string> lines;
  std::u16string line;
  size_t start = 0;
  while (start <= text.size()) {
    size_t space = text.find(u' ', start);
    if (space == std::u16string::npos) space = text.size();
    const std::u16string word = text.substr(start, space - start);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += u' ';
    line += word;
    start = space + 1;
  }
  lines.push_back(line);
  return lines;
}

}  // namespace

TEST(ExchangeRoundTrip, EveryEditOfTheNovelIsFoundAndNoneInvented) {
  const BookData book = LoadNovel();
  std::vector<ExchangeItem> items = BuildExchangeItems(book);
  ASSERT_GT(items.size(), 2000u);
  ExchangeHeader header;
  header.docId = 0x5EED;
  header.exportId = 0xE1;
  header.source = u"pride.qfk";
  std::u16string fileText;
  ExportRecord record;
  std::u16string error;
  ASSERT_TRUE(ExchangeFileWriter(items, header, fileText, record, error));

  // Blocks fit for each edit: long body paragraphs of more than one sentence,
  // far enough apart that no two edits touch the same or neighbouring blocks.
  std::vector<uint32_t> candidates;
  for (size_t i = 50; i + 30 < items.size(); i += 19) {
    const auto& item = items[i];
    const auto& next = items[i + 1];
    if (item.structure == 0 && next.structure == 0 && item.text.size() > 140 && item.text.find(u". ") != std::u16string::npos)
      candidates.push_back(item.id);
  }
  ASSERT_GT(candidates.size(), 60u);
  auto take = [&candidates, next = size_t{0}]() mutable { return candidates.at(next++); };

  EditableFile file(fileText);
  std::map<uint32_t, std::vector<int32_t>> expected;  // block id -> kinds of its rows, in order
  size_t changedTexts = 0;

  for (int i = 0; i < 20; ++i) {  // changed words
    const uint32_t id = take();
    file.Block(id).lines.back() += u" So it was said, at least.";
    expected[id] = {kRowEdited};
    ++changedTexts;
  }
  for (int i = 0; i < 5; ++i) {  // a paragraph break written into a block
    const uint32_t id = take();
    auto& line = file.Block(id).lines[0];
    line.replace(line.find(u". "), 2, u".");
    file.Block(id).lines = {line.substr(0, line.find(u'.', 0) + 1), u"", line.substr(line.find(u'.', 0) + 1)};
    expected[id] = {kRowEdited, kRowSplit};
    ++changedTexts;
  }
  for (int i = 0; i < 3; ++i) {  // two blocks joined: the second's marker removed
    const uint32_t id = take();
    const size_t at = file.IndexOf(id);
    const FileBlock second = file.blocks[at + 1];
    for (const auto& line : second.lines) file.blocks[at].lines.push_back(line);
    file.blocks.erase(file.blocks.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    expected[id] = {kRowEdited};
    expected[second.id] = {kRowDeleted};
    ++changedTexts;
  }
  for (int i = 0; i < 4; ++i) {  // spacing only
    const uint32_t id = take();
    auto& line = file.Block(id).lines[0];
    line.replace(line.find(u' '), 1, u"  ");
    expected[id] = {kRowEdited};
    ++changedTexts;
  }
  for (int i = 0; i < 3; ++i) {  // a writer's note added to the label
    const uint32_t id = take();
    auto& marker = file.Block(id).marker;
    marker.insert(marker.size() - 4, u" label=\"note: check the dates\"");
    expected[id] = {kRowLabel};
  }
  for (int i = 0; i < 2; ++i) {  // text cleared under a kept marker
    const uint32_t id = take();
    file.Block(id).lines.clear();
    expected[id] = {kRowEmptied};
    ++changedTexts;
  }
  for (int i = 0; i < 2; ++i) {  // re-wrapped at 72 columns, as an editor would: not a change
    const uint32_t id = take();
    file.Block(id).lines = Wrap(file.Block(id).lines[0], 72);
    ASSERT_GT(file.Block(id).lines.size(), 1u);
    ASSERT_TRUE(LooksMachineWrapped(JoinLines(file.Block(id).lines, 0, file.Block(id).lines.size())));
  }
  const uint32_t pictureInText = take();  // a picture reference written over a text
  file.Block(pictureInText).lines = {u"![Portrait](portrait.png)"};
  expected[pictureInText] = {kRowEdited};
  ++changedTexts;
  const uint32_t conflict = take();  // edited on both sides
  file.Block(conflict).lines.back() += u" Outside.";
  std::find_if(items.begin(), items.end(), [&](auto& item) { return item.id == conflict; })->text += u" Inside.";
  expected[conflict] = {kRowConflict};
  ++changedTexts;
  for (int i = 0; i < 4; ++i) {  // deleted blocks
    const uint32_t id = take();
    file.blocks.erase(file.blocks.begin() + static_cast<std::ptrdiff_t>(file.IndexOf(id)));
    expected[id] = {kRowDeleted};
  }
  for (const auto& item : items) {  // a deleted chapter start, late in the book
    if (item.structure == 1 && item.id > items[items.size() / 2].id) {
      file.blocks.erase(file.blocks.begin() + static_cast<std::ptrdiff_t>(file.IndexOf(item.id)));
      expected[item.id] = {kRowDeleted};
      break;
    }
  }
  for (int i = 0; i < 3; ++i) {  // added blocks
    const uint32_t id = take();
    file.blocks.insert(file.blocks.begin() + static_cast<std::ptrdiff_t>(file.IndexOf(id)) + 1,
                       NewBlock(u"A paragraph written outside, number " + DecimalString(i) + u"."));
  }
  const uint32_t pictureAfter = take();  // a new picture block
  file.blocks.insert(file.blocks.begin() + static_cast<std::ptrdiff_t>(file.IndexOf(pictureAfter)) + 1,
                     NewBlock(u"![Map of Derbyshire](maps/derbyshire.png \"Map\")"));
  {  // five untouched blocks moved near the end
    const size_t at = file.IndexOf(take());
    std::vector<FileBlock> run(file.blocks.begin() + static_cast<std::ptrdiff_t>(at),
                               file.blocks.begin() + static_cast<std::ptrdiff_t>(at) + 5);
    for (const auto& block : run) ASSERT_FALSE(expected.contains(block.id));
    file.blocks.erase(file.blocks.begin() + static_cast<std::ptrdiff_t>(at),
                      file.blocks.begin() + static_cast<std::ptrdiff_t>(at) + 5);
    file.blocks.insert(file.blocks.end() - 10, run.begin(), run.end());
  }

  const ParsedExchangeFile parsed = ReadExchangeFile(file.Text());
  ASSERT_TRUE(parsed.ok) << std::string(parsed.error.begin(), parsed.error.end());
  EXPECT_TRUE(parsed.warnings.empty());
  const ExchangeImportPlan plan = PlanExchangeImport(items, parsed, &record);

  std::map<uint32_t, std::vector<int32_t>> found;
  size_t added = 0;
  size_t orders = 0;
  for (const auto& row : plan.rows) {
    if (row.kind == kRowAdded) {
      ++added;
      EXPECT_TRUE(row.ticked);
    } else if (row.kind == kRowOrder) {
      ++orders;
      EXPECT_TRUE(row.ticked);
    } else {
      found[row.blockId].push_back(row.kind);
    }
  }
  EXPECT_EQ(found, expected);
  for (const auto& [id, kinds] : found) {
    if (!expected.contains(id) || expected[id] != kinds) ADD_FAILURE() << "block " << id << " got kind " << kinds[0];
  }
  for (const auto& [id, kinds] : expected) {
    if (!found.contains(id)) ADD_FAILURE() << "block " << id << " missing kind " << kinds[0];
  }
  EXPECT_EQ(added, 4u);
  EXPECT_EQ(orders, 1u);
  EXPECT_EQ(plan.rows.back().kind, kRowOrder);
  size_t knownEntries = 0;
  for (const auto& entry : parsed.entries) knownEntries += entry.isNew ? 0 : 1;
  EXPECT_EQ(plan.unchangedCount, knownEntries - changedTexts);
  ASSERT_EQ(plan.messages.size(), 1u);
  EXPECT_NE(plan.messages[0].find(u"a picture reference was written into text block " + DecimalString(pictureInText)),
            std::u16string::npos);
  EXPECT_FALSE(plan.manyRemovals);
  EXPECT_FALSE(plan.fileStopsEarly);

  // Ticks: spacing edits and the chapter's removal wait for the writer; the rest is proven.
  size_t unticked = 0;
  for (const auto& row : plan.rows) {
    if (row.ticked) continue;
    ++unticked;
    EXPECT_TRUE(row.spacingOnly || row.note == u"deleting this block removes a chapter")
        << std::string(row.note.begin(), row.note.end());
  }
  EXPECT_EQ(unticked, 5u);

  // The book after the import: 9 blocks removed, 5 split off, 4 added.
  const auto targets = BuildExchangeTargets(items, parsed, plan, false);
  EXPECT_EQ(targets.size(), items.size() - 9 + 5 + 4);
  const auto newPicture = std::find_if(targets.begin(), targets.end(), [](auto& t) { return !t.imagePath.empty(); });
  ASSERT_NE(newPicture, targets.end());
  EXPECT_EQ(newPicture->imagePath, u"maps/derbyshire.png");
  EXPECT_EQ(std::prev(newPicture)->blockId, pictureAfter);
}
