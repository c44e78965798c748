// The conversions that bring books read from older files up to date.
#include "document/LegacyConversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "document/BrindlecastDoc.h"
#include "language/QuoteMarks.h"
#include "model/HouseStyles.h"
#include "platform/AtomicFile.h"
#include "tests/support/ScopedVariable.h"

namespace {

// Gives the block one version whose id is ten times the block's own, so block 1 holds version 10.
// The tests that use these blocks start their version counters above that (30, 70 or 100), which
// keeps ids handed out by a conversion apart from those already in the book.
BookBlock Block(uint32_t id, uint32_t kind, std::u16string note, std::u16string text, int32_t style = kStyleParagraph) {
  BookBlock block;
  block.id = id;
  block.kind = kind;
  block.note = std::move(note);
  block.paragraphStyle = style;
  BlockVersion version;
  version.id = id * 10;
  version.SetText(std::move(text));
  block.versions.push_back(std::move(version));
  return block;
}

// Sets the structure directly and leaves the note empty, for tests of steps that read the
// structure rather than the old labels.
BookBlock Structured(uint32_t id, uint32_t kind, uint8_t structure, std::u16string text, bool numbered = true) {
  BookBlock block = Block(id, kind, u"", std::move(text));
  block.structure = structure;
  block.numbered = numbered;
  return block;
}

// Each row is a one-block book. The label decides first, matched without regard to case or outer
// spaces; a label that is no keyword, such as "Prologue", makes a chapter and stays as its note.
// With no label the text decides: up to three spaces, one hash, white space and a title make a
// chapter, while a lone hash counts as a scene mark. Notes and lore blocks keep their labels and
// become body.
TEST(LegacyConversion, LabelsBecomeStructure) {
  struct Case {
    const char* name;
    BookBlock block;
    uint8_t structure;
    std::u16string note;
    // A "page" label is not a structure of the block itself. It becomes a separate page break
    // block in front, so " Chapter Page " yields two blocks: the break, then the chapter.
    bool pageBreakBefore;
  };
  const Case cases[] = {
      {"chapter label", Block(1, kBlockText, u"Chapter", u"It was a dark night."), kStructureChapter, u"", false},
      {"page label", Block(1, kBlockText, u"page", u"It was a dark night."), kStructureBody, u"", true},
      {"chapter page", Block(1, kBlockText, u" Chapter Page ", u"Text."), kStructureChapter, u"", true},
      {"other label", Block(1, kBlockText, u"Prologue", u"Text."), kStructureChapter, u"Prologue", false},
      {"scene label", Block(1, kBlockText, u"scene", u"Text."), kStructureSceneBreak, u"", false},
      {"title page label", Block(1, kBlockText, u"Title Page", u"Text."), kStructureTitlePage, u"", false},
      {"asterisks", Block(1, kBlockText, u"", u"* * *"), kStructureSceneBreak, u"", false},
      {"empty text block", Block(1, kBlockText, u"", u""), kStructureSceneBreak, u"", false},
      {"rule", Block(1, kBlockText, u"", u"---"), kStructurePageBreak, u"", false},
      {"prose", Block(1, kBlockText, u"", u"Prose."), kStructureBody, u"", false},
      {"hash title", Block(1, kBlockText, u"", u"# One"), kStructureChapter, u"", false},
      {"three spaces", Block(1, kBlockText, u"", u"   #\tOne"), kStructureChapter, u"", false},
      {"four spaces", Block(1, kBlockText, u"", u"    # One"), kStructureBody, u"", false},
      {"bare hash is a mark", Block(1, kBlockText, u"", u"#"), kStructureSceneBreak, u"", false},
      {"double hash", Block(1, kBlockText, u"", u"## One"), kStructureBody, u"", false},
      {"hash word", Block(1, kBlockText, u"", u"#One"), kStructureBody, u"", false},
      {"title style", Block(1, kBlockText, u"", u"One", kStyleTitle), kStructureChapter, u"", false},
      {"picture", Block(1, kBlockPicture, u"", u""), kStructureBody, u"", false},
      {"picture scene", Block(1, kBlockPicture, u"scene", u""), kStructureSceneBreak, u"", false},
      {"notes keep label", Block(1, kBlockNotes, u"Chapter", u"idea"), kStructureBody, u"Chapter", false},
      {"lore keeps page", Block(1, kBlockLore, u"page", u""), kStructureBody, u"page", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BookData book;
    book.blocks = {c.block};
    book.blocks[0].structure = kStructureTitlePage;  // whatever was stored gives way
    // Both counters are passed by reference and move only when a block is inserted: 7 to 8 and 70
    // to 71 for the page rows, unchanged for the others.
    uint32_t nextBlock = 7, nextVersion = 70;
    EXPECT_TRUE(document::FixLegacyStructure(book, nextBlock, nextVersion));
    // Must stop the row on a mismatch, because front() and back() below rely on the count. The
    // converted block is the last one whether or not a break was put before it.
    ASSERT_EQ(book.blocks.size(), c.pageBreakBefore ? 2u : 1u);
    const BookBlock& converted = book.blocks.back();
    EXPECT_EQ(converted.id, 1u);
    EXPECT_EQ(converted.structure, c.structure);
    EXPECT_EQ(converted.note, c.note);
    if (c.pageBreakBefore) {
      const BookBlock& inserted = book.blocks.front();
      EXPECT_EQ(inserted.id, 7u);
      EXPECT_EQ(inserted.kind, kBlockText);
      EXPECT_EQ(inserted.structure, kStructurePageBreak);
      EXPECT_TRUE(inserted.numbered);
      EXPECT_TRUE(inserted.note.empty());
      ASSERT_EQ(inserted.versions.size(), 1u);
      EXPECT_EQ(inserted.versions[0].id, 70u);
      EXPECT_TRUE(inserted.versions[0].text.str().empty());
      EXPECT_EQ(nextBlock, 8u);
      EXPECT_EQ(nextVersion, 71u);
    } else {
      EXPECT_EQ(nextBlock, 7u);
      EXPECT_EQ(nextVersion, 70u);
    }
  }
}

TEST(LegacyConversion, RightHandChaptersMoveIntoChapterStart) {
  for (const bool recto : {false, true}) {
    BookData book;
    book.pageLayout.legacyRectoChapters = recto;
    // Starts at 1, which is neither expected result, so the test passes only if the conversion
    // writes the field both when the old flag is set (2) and when it is clear (0).
    book.pageLayout.chapterStart = 1;
    uint32_t nextBlock = 1, nextVersion = 1;
    document::FixLegacyStructure(book, nextBlock, nextVersion);
    EXPECT_EQ(book.pageLayout.chapterStart, recto ? 2 : 0);
    EXPECT_FALSE(book.pageLayout.legacyRectoChapters);
  }
}

// A chapter block that doesn't open with a heading is split: a new chapter block goes in front and
// the old block turns into body. Of the five blocks here, 2 (a picture) and 3 (its hash line comes
// second) are split, which makes seven. Block 1 has its heading, block 4 is blank text and block 5
// is no chapter, so these stay whole.
TEST(LegacyConversion, ChapterStartsWithoutHeadingsAreSplit) {
  BookData book;
  book.blocks = {Structured(1, kBlockText, kStructureChapter, u"# One"),
                 Structured(2, kBlockPicture, kStructureChapter, u"", false),
                 Structured(3, kBlockText, kStructureChapter, u"It began.\n# Not first"),
                 Structured(4, kBlockText, kStructureChapter, u"  "),
                 Structured(5, kBlockText, kStructureBody, u"Prose.")};
  uint32_t nextBlock = 10, nextVersion = 100;
  ASSERT_TRUE(document::SplitLegacyChapterStarts(book, nextBlock, nextVersion));
  struct Expected {
    uint32_t id;
    uint8_t structure;
    bool numbered;
  };
  // The numbered flag moves with the chapter role. Block 2 was unnumbered, so the inserted block
  // 10 takes over false and block 2, now body, goes back to true.
  const Expected expected[] = {{1, kStructureChapter, true}, {10, kStructureChapter, false}, {2, kStructureBody, true},
                               {11, kStructureChapter, true}, {3, kStructureBody, true},   {4, kStructureChapter, true},
                               {5, kStructureBody, true}};
  ASSERT_EQ(book.blocks.size(), std::size(expected));
  for (size_t i = 0; i < book.blocks.size(); ++i) {
    EXPECT_EQ(book.blocks[i].id, expected[i].id) << i;
    EXPECT_EQ(book.blocks[i].structure, expected[i].structure) << i;
    EXPECT_EQ(book.blocks[i].numbered, expected[i].numbered) << i;
  }
  // Ids are handed out in book order: block 10 gets version 100 and block 11 gets version 101,
  // leaving the next block id at 12.
  EXPECT_EQ(book.blocks[1].versions.at(0).id, 100u);
  EXPECT_EQ(book.blocks[3].versions.at(0).id, 101u);
  EXPECT_EQ(nextBlock, 12u);

  // Nothing left to split: no change and false.
  const size_t count = book.blocks.size();
  // Blocks 10 and 11 are chapter blocks themselves, so a second run must recognise them as
  // finished; otherwise each run would add more.
  EXPECT_FALSE(document::SplitLegacyChapterStarts(book, nextBlock, nextVersion));
  EXPECT_EQ(book.blocks.size(), count);
}

// BlankLine needs at least one blank break and no break with a mark. A single "* * *" outweighs a
// blank one, breaks holding words have no say, and a book without breaks falls to 0.
TEST(LegacyConversion, SceneBreakStyleFollowsTheBreaksText) {
  struct Case {
    const char* name;
    std::vector<BookBlock> blocks;
    uint8_t sceneBreak;  // 1 BlankLine, 0 Asterisks
  };
  const Case cases[] = {
      {"one blank", {Structured(1, kBlockText, kStructureSceneBreak, u"   ")}, 1},
      {"blank and mark",
       {Structured(1, kBlockText, kStructureSceneBreak, u"   "), Structured(2, kBlockText, kStructureSceneBreak, u"* * *")},
       0},
      {"words only", {Structured(1, kBlockText, kStructureSceneBreak, u"Part Two")}, 0},
      {"words are ignored",
       {Structured(1, kBlockText, kStructureSceneBreak, u""), Structured(2, kBlockText, kStructureSceneBreak, u"Part Two")},
       1},
      {"no-break space is blank", {Structured(1, kBlockText, kStructureSceneBreak, u"\u00A0\t")}, 1},
      {"fleuron is a mark", {Structured(1, kBlockText, kStructureSceneBreak, u" \u2767 ")}, 0},
      {"picture counts as blank", {Structured(1, kBlockPicture, kStructureSceneBreak, u"x")}, 1},
      {"blank body is no break", {Structured(1, kBlockText, kStructureBody, u"")}, 0},
      {"no blocks", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BookData book;
    book.blocks = c.blocks;
    // Neither possible answer, so even the row without blocks shows that the field gets written.
    book.printStyle.sceneBreak = 3;
    document::InferLegacySceneBreakStyle(book);
    EXPECT_EQ(book.printStyle.sceneBreak, c.sceneBreak);
  }
}

TEST(LegacyConversion, SceneBreakWithLiveIndexPastTheVersionsCountsAsBlank) {
  BookData book;
  book.blocks = {Structured(1, kBlockText, kStructureSceneBreak, u"* * *")};
  // The block has a single version, so index 4 points past the end and must not be read. Falling
  // back to version 0 would find the asterisks and give 0; the expected 1 shows that the text is
  // treated as missing.
  book.blocks[0].liveIndex = 4;
  document::InferLegacySceneBreakStyle(book);
  EXPECT_EQ(book.printStyle.sceneBreak, 1);
}

// Which steps run for which file version, on one book where each step shows.
TEST(LegacyConversion, AfterLoadStepsFollowTheFileVersion) {
  struct Case {
    int32_t version;
    size_t blocks;
    bool converted;
    uint8_t sceneBreak;
    bool epubDerived;
  };
  // The rows sit on both sides of each limit. Up to 23 the structure is converted and chapters are
  // split, up to 24 the scene break style is inferred, and up to 30 the EPUB style is derived from
  // the print style. Version 0 behaves like the newest files, not like the oldest.
  const Case cases[] = {
      {22, 3, true, 1, true},   {23, 3, true, 1, true},   {24, 2, false, 1, true}, {25, 2, false, 0, true},
      {30, 2, false, 0, true},  {31, 2, false, 0, false}, {33, 2, false, 0, false}, {0, 2, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    CBrindlecastDoc doc;
    // A chapter that opens with prose, so an old file gains a heading block with id 3 in front of
    // it. From version 24 on, the same block stays in one piece.
    BookBlock opening = Structured(1, kBlockText, kStructureChapter, u"It was a dark night.");
    opening.note = u"Chapter";
    doc.book.blocks = {opening, Structured(2, kBlockText, kStructureSceneBreak, u"   ")};
    doc.book.printStyle = model::FindBuiltInHouseStyle("prose.classic");
    // An id that can't come from the derivation, which puts "epub." before the print style's id.
    // If it survives, the step did not run.
    doc.book.epubStyle.id = "custom.epub";
    doc.book.loadedVersion = c.version;
    // Neither text block uses this picture, and it has to be gone for each version in the table,
    // so this cleanup doesn't depend on the file version.
    doc.pictures[5] = PictureAsset{};
    doc.nextBlockId = 3;
    doc.nextVersionId = 30;

    document::RunAfterLoadSteps(doc);
    EXPECT_TRUE(doc.pictures.empty());
    EXPECT_EQ(doc.book.blocks.size(), c.blocks);
    EXPECT_EQ(doc.convertedOnLoad, c.converted);
    EXPECT_EQ(doc.book.printStyle.sceneBreak, c.sceneBreak);
    EXPECT_EQ(doc.book.epubStyle.id, c.epubDerived ? "epub.prose.classic" : "custom.epub");
    if (c.converted) {
      EXPECT_EQ(doc.book.blocks[0].id, 3u);
      EXPECT_EQ(doc.book.blocks[0].structure, kStructureChapter);
      EXPECT_EQ(doc.book.blocks[1].structure, kStructureBody);
      EXPECT_EQ(doc.nextBlockId, 4u);
    }
  }
}

// The text is straight only if it holds no curly mark. A closing single mark is also the
// apostrophe, so alone it gives US. The tie row has two opening single marks against one double
// pair, which is two against two when both double marks count; the row where single marks win then
// stands at three to two.
TEST(LegacyConversion, QuoteStyleOfOldFilesIsInferredFromAllTextVersions) {
  struct Case {
    const char* name;
    // 0 asks for detection, 1 forces straight and 2 forces US whatever the text holds. A number
    // with no meaning, such as 7, falls back to detection.
    int32_t setting;
    std::u16string first;   // live version of the text block
    std::u16string second;  // its other version
    uint8_t expected;
  };
  const Case cases[] = {
      {"no curly marks", 0, u"\"Hi,\" she said.", u"plain", language::kQuoteStyleStraight},
      {"no text at all", 0, u"", u"", language::kQuoteStyleStraight},
      {"apostrophes only", 0, u"It\u2019s late.", u"plain", language::kQuoteStyleUs},
      {"double marks", 0, u"\u201cHi,\u201d she said.", u"plain", language::kQuoteStyleUs},
      {"single marks win", 0, u"\u2018Hi\u2019", u"\u2018Yes,\u2019 \u201cno\u201d \u2018so\u2019", language::kQuoteStyleBritish},
      {"a tie is US", 0, u"\u2018a\u2019 \u2018b\u2019", u"\u201cc\u201d", language::kQuoteStyleUs},
      {"older version counts", 0, u"plain", u"\u2018Hi\u2019", language::kQuoteStyleBritish},
      {"setting straight", 1, u"\u201cHi\u201d", u"", language::kQuoteStyleStraight},
      {"setting US", 2, u"\u2018Hi\u2019", u"", language::kQuoteStyleUs},
      {"unknown setting detects", 7, u"\u2018Hi\u2019", u"", language::kQuoteStyleBritish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBrindlecastDoc doc;
    BookBlock text = Block(1, kBlockText, u"", c.first);
    BlockVersion older;
    older.id = 11;
    older.SetText(c.second);
    // Appended at index 1, so the first text stays in front and the second is reachable only by
    // going through all versions.
    text.versions.push_back(older);
    // Marks in planning blocks say nothing about the book's quotes.
    doc.book.blocks = {text, Block(2, kBlockSummary, u"", u"\u2018a\u2019 \u2018b\u2019 \u2018c\u2019 \u201cd\u201d")};
    doc.book.loadedVersion = 28;
    // This flag asks for the inference. The step has to clear it, also when the setting decides
    // the style.
    doc.book.inferQuoteStyle = true;
    doc.book.quoteStyle = 9;
    document::RunAfterLoadSteps(doc, c.setting);
    EXPECT_EQ(doc.book.quoteStyle, c.expected);
    EXPECT_FALSE(doc.book.inferQuoteStyle);
  }

  // A file that stored its quote style keeps it.
  CBrindlecastDoc doc;
  // Inference would read this text as British, so a straight result shows that the marks were not
  // consulted.
  doc.book.blocks = {Block(1, kBlockText, u"", u"\u2018Hi\u2019")};
  doc.book.quoteStyle = language::kQuoteStyleStraight;
  document::RunAfterLoadSteps(doc);
  EXPECT_EQ(doc.book.quoteStyle, language::kQuoteStyleStraight);
}

// A fresh temporary folder for the refusal log, removed afterwards.
class DataFolder {
 public:
  // The process id keeps parallel test runs apart and the counter keeps folders within one run
  // apart. Clearing the path first removes anything left by an earlier process that had the same
  // id.
  DataFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("qf-forced-style-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))),
        env_("TMPDIR", path_.string()) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~DataFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  // Must stay declared before env_: members are initialised in this order, so the temporary
  // directory is looked up before TMPDIR is changed, and env_ needs the finished path.
  std::filesystem::path path_;
  testing_support::ScopedVariable env_;
};

// Tells a missing log (nullopt) from an empty one. The path is asked for at each call, so the
// DataFolder of the test must still be alive.
std::optional<std::string> ReadRefusal() {
  const std::filesystem::path path = document::ForcedStyleRefusalPath();
  if (!std::filesystem::exists(path)) return std::nullopt;
  const std::vector<uint8_t> bytes = platform::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A valid value replaces the print and the EPUB style alike, even with a print preset. Anything
// else leaves both as read and is written to the log, one line with a newline at the end. An unset
// or empty value does neither.
TEST(LegacyConversion, ForcedHouseStyleReplacesBothStylesOrIsLogged) {
  struct Case {
    const char* name;
    std::optional<std::string> value;
    const char* forcedId;  // null: both styles stay as read
    std::optional<std::string> refusal;
  };
  // The longest value that is still read. The lengths in the refusal messages include one extra
  // unit for the terminator, so 1024 letters are reported as 1025.
  const std::string fits(1023, 'a');
  const Case cases[] = {
      {"unset", std::nullopt, nullptr, std::nullopt},
      {"empty", "", nullptr, std::nullopt},
      {"preset", "technical.clean", "technical.clean", std::nullopt},
      {"preset with settings", " prose.classic ; sink=Half", "prose.classic", std::nullopt},
      {"no preset", "novel", nullptr, "novel\n"},
      {"bad setting", "prose.classic;sink=Huge", nullptr, "prose.classic;sink=Huge\n"},
      {"running heads are not settable", "prose.classic;recto=Title", nullptr, "prose.classic;recto=Title\n"},
      {"non-ASCII read as '?'", "prose.cl\xC3\xA9;bodyFont=\xF0\x9F\x93\x96", nullptr, "prose.cl?;bodyFont=??\n"},
      {"1023 units fit", fits, nullptr, fits + "\n"},
      {"1024 units do not", std::string(1024, 'a'), nullptr, "(a value of 1025 characters, too long to read)\n"},
      {"2000 units", std::string(2000, 'a'), nullptr, "(a value of 2001 characters, too long to read)\n"},
      // 600 emoji are 1800 UTF-8 bytes but 1200 UTF-16 units.
      {"counted in UTF-16 units", [] {
         std::string s;
         for (int i = 0; i < 600; ++i) s += "\xF0\x9F\x93\x96";
         return s;
       }(), nullptr, "(a value of 1201 characters, too long to read)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, made before the style is forced, so that a refusal logged by one
    // row can't be found by the next.
    DataFolder data;
    testing_support::ScopedVariable forced("QUILLFERN_FORCE_STYLE", c.value);
    CBrindlecastDoc doc;
    // At this version the EPUB style isn't derived from the print style, so a change in either one
    // can only come from the forced value.
    doc.book.loadedVersion = 33;
    doc.book.printStyle = model::FindBuiltInHouseStyle("prose.modern");
    doc.book.epubStyle = model::FindBuiltInHouseStyle("epub.prose.classic");
    document::RunAfterLoadSteps(doc);
    if (c.forcedId != nullptr) {
      HouseStyle expected = model::FindBuiltInHouseStyle(c.forcedId);
      // The name is wrapped in a string_view because comparing two char pointers would compare
      // addresses. This row alone carries a setting, which must land on top of the preset.
      if (std::string_view(c.name) == "preset with settings") expected.sink = model::kSinkHalf;
      EXPECT_TRUE(doc.book.printStyle.Equals(expected));
      EXPECT_TRUE(doc.book.epubStyle.Equals(expected));
    } else {
      EXPECT_EQ(doc.book.printStyle.id, "prose.modern");
      EXPECT_EQ(doc.book.epubStyle.id, "epub.prose.classic");
    }
    // Checked for accepted values too: these must leave no log behind.
    EXPECT_EQ(ReadRefusal(), c.refusal);
  }
}

TEST(LegacyConversion, RefusalLogIsPrivateAndNeverFollowsALink) {
  DataFolder data;
  const std::filesystem::path log = document::ForcedStyleRefusalPath();
  // Stops here if the log would land outside the test's own folder, before a link is created at
  // that path.
  ASSERT_EQ(log, data.path() / "quillfern_force_style_refused.txt");

  // A link planted where the log goes must not redirect the write.
  const std::filesystem::path victim = data.path() / "victim.txt";
  platform::WriteFileAtomically(victim, std::string_view("precious\n"));
  std::filesystem::create_symlink(victim, log);

  document::LogForcedStyleRefusal("novel");
  // The link itself has to be replaced by a regular file. Writing through it would leave the link
  // in place and overwrite the victim's text.
  EXPECT_FALSE(std::filesystem::is_symlink(log));
  EXPECT_EQ(ReadRefusal(), "novel\n");
  const std::vector<uint8_t> kept = platform::ReadFileBytes(victim);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious\n");
  struct stat info {};
  ASSERT_EQ(::stat(log.c_str(), &info), 0);
  // The mask keeps only the permission bits. 0600 lets the owner read and write and gives group
  // and others nothing.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
