// Tests: The export-record block of the document file and the record limits.
#include "exchange/ExportRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using exchange::ExportRecord;
using exchange::ExportRecordItem;
using platform::Archive;
using platform::ArchiveException;

namespace {

// Builds an item whose fields differ from block to block, so a mixed-up field or item shows in a
// comparison. The remainders keep type within 0 to 5 and style within 0 to 3, because loading
// turns larger values into 0 and a round trip would then fail. Block 9, for example, gets type 3
// and style 1.
ExportRecordItem Item(uint32_t blockId, std::u16string text) {
  ExportRecordItem item;
  item.blockId = blockId;
  item.hash = 0x1122334455667788ULL + blockId;
  item.hasXhash = true;
  item.xhash = 0x8877665544332211ULL - blockId;
  item.hasText = true;
  item.text = std::move(text);
  item.type = blockId % 6;
  item.style = blockId % 4;
  item.label = u"Chapter \u00E9 " + std::u16string(1, static_cast<char16_t>(u'0' + blockId % 10));
  return item;
}

// The single item carries a text of `textUnits` UTF-16 units, which lets the trim test set a
// record's text size exactly. With the default of 0 the item still has hasText set, over an empty
// text.
ExportRecord Record(uint64_t exportId, size_t textUnits = 0) {
  ExportRecord record;
  record.exportId = exportId;
  record.stamp = u"2024-03-05 09:07";
  record.filePath = u"/home/me/Book_exchange.md";
  record.items.push_back(Item(1, std::u16string(textUnits, u'x')));
  return record;
}

// Takes the list by value because the same function stores and loads, so it needs a list it may
// modify; this also allows calls with a temporary or a const list.
std::vector<uint8_t> Stored(std::vector<ExportRecord> records) {
  auto archive = Archive::ForStoring();
  exchange::SerializeExportRecords(archive, records);
  return archive.TakeBuffer();
}

// Loads the block and then checks that exactly the marker 0xABCD follows it.
std::vector<ExportRecord> Loaded(const std::vector<uint8_t>& block) {
  std::vector<uint8_t> bytes = block;
  // These bytes are 0xABCD in little-endian order. A load that stops too early or reads too far
  // leaves the archive at another position, and the two checks after it fail.
  bytes.insert(bytes.end(), {0xCD, 0xAB, 0, 0});
  auto archive = Archive::ForLoading(bytes);
  std::vector<ExportRecord> records{Record(99)};  // loading replaces what was there
  exchange::SerializeExportRecords(archive, records);
  EXPECT_EQ(archive.ReadU32(), 0xABCDu);
  EXPECT_EQ(archive.BytesLeft(), 0u);
  return records;
}

// Loads the block without the marker that Loaded appends. Those four extra bytes could satisfy a
// read that ought to run out: the two-byte block {4, 0} would then hold a whole version number.
ArchiveException::Cause LoadFailure(const std::vector<uint8_t>& block) {
  auto archive = Archive::ForLoading(block);
  std::vector<ExportRecord> records;
  try {
    exchange::SerializeExportRecords(archive, records);
  } catch (const ArchiveException& e) {
    return e.cause();
  }
  ADD_FAILURE() << "the block loaded";
  // No damaged case expects kGeneric, so the caller's comparison fails as well and prints the name
  // of the case.
  return ArchiveException::kGeneric;
}

// A block of `version` whose nested payload is written by `writeInner`.
std::vector<uint8_t> Block(int32_t version, const std::function<void(Archive&)>& writeInner) {
  // The payload is written to its own archive first, since its length has to go in front of it.
  auto inner = Archive::ForStoring();
  writeInner(inner);
  auto outer = Archive::ForStoring();
  outer.WriteI32(version);
  outer.WriteU32(static_cast<uint32_t>(inner.Buffer().size()));
  outer.WriteBytes(inner.Buffer());
  return outer.TakeBuffer();
}

// One record with one item in the inner layout of `version`, field by field.
void WriteOneRecord(Archive& a, int32_t version, uint32_t type, uint32_t style, uint8_t flag) {
  a.WriteU32(1);
  a.WriteU64(0xFEEDFACECAFEBEEFULL);
  a.WriteString(u"2023-12-31 23:59");
  // The one `flag` value serves as the imported flag here and as the flags before the exact hash
  // and the text below, so a test sets all of them together.
  a.WriteU8(flag);
  a.WriteU32(1);
  a.WriteU32(42);
  a.WriteU64(0xcbf29ce484222325ULL);
  a.WriteU32(type);
  a.WriteU32(style);
  a.WriteString(u"Scene");
  // Versions 2 and 3 extend each item, while version 4 adds the path to the record, after its
  // items. With a single item the two levels look alike here, but the order matters once there are
  // more.
  if (version >= 2) {
    a.WriteU8(flag);
    a.WriteU64(7);
  }
  if (version >= 3) {
    a.WriteU8(flag);
    a.WriteString(u"Text\nof the block");
  }
  if (version >= 4) a.WriteString(u"C:\\Books\\x.md");
}

}  // namespace

TEST(ExportRecord, EmptyListIsVersionLengthAndZeroCount) {
  // Version 4, then a payload length of 4, then the record count 0, each as four little-endian
  // bytes.
  EXPECT_EQ(Stored({}), (std::vector<uint8_t>{4, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(Loaded(Stored({})).empty());
}

TEST(ExportRecord, StoresTheVersionFourLayout) {
  std::vector<ExportRecord> records(1);
  records[0].exportId = 0xFEEDFACECAFEBEEFULL;
  records[0].stamp = u"2023-12-31 23:59";
  records[0].imported = true;
  records[0].filePath = u"C:\\Books\\x.md";
  ExportRecordItem item;
  item.blockId = 42;
  item.hash = 0xcbf29ce484222325ULL;
  item.type = 5;
  item.style = 3;
  item.label = u"Scene";
  item.hasXhash = true;
  item.xhash = 7;
  item.hasText = true;
  item.text = u"Text\nof the block";
  records[0].items.push_back(item);

  // The expected bytes are written field by field rather than by the serializer, so a layout
  // change made alike in storing and loading, which a round trip would miss, fails here.
  EXPECT_EQ(Stored(records), Block(4, [](Archive& a) { WriteOneRecord(a, 4, 5, 3, 1); }));
}

TEST(ExportRecord, RoundTripKeepsEveryField) {
  std::vector<ExportRecord> records;
  for (uint64_t id = 1; id <= 3; ++id) {
    // The factor puts the id in both 32-bit halves, such as 0x200000002 for 2, so losing either
    // half would show.
    ExportRecord record = Record(id * 0x100000001ULL);
    record.imported = id == 2;
    record.stamp = u"2024-01-0" + std::u16string(1, static_cast<char16_t>(u'0' + id)) + u" 10:00";
    // Adds 3, 6 and 9 items to the one from Record. The text has spaces before a line break and a
    // character that needs a surrogate pair, both of which must come back unchanged.
    for (uint32_t block = 2; block < 2 + id * 3; ++block) record.items.push_back(Item(block, u"Line one  \nline \U0001F600 two"));
    record.items.back().hasText = false;  // a picture
    record.items.back().text.clear();
    records.push_back(record);
  }
  // Leaves a record without items between two that have some, so the reader must find the next
  // record directly after an item count of 0.
  records[1].items.clear();
  records[2].filePath = std::u16string(300, u'\u00FC');  // a longer string length form
  EXPECT_EQ(Loaded(Stored(records)), records);
}

TEST(ExportRecord, ReadsOlderLayouts) {
  struct Case {
    int32_t version;
    bool hasXhash;
    bool hasText;
    bool hasPath;
  };
  for (const Case c : {Case{2, true, false, false}, Case{3, true, true, false}, Case{4, true, true, true}}) {
    SCOPED_TRACE(c.version);
    // Fields that a version lacks must come back as their defaults: false, 0 or an empty string.
    const auto records = Loaded(Block(c.version, [&](Archive& a) { WriteOneRecord(a, c.version, 4, 2, 1); }));
    ASSERT_EQ(records.size(), 1u);
    const ExportRecord& r = records[0];
    EXPECT_EQ(r.exportId, 0xFEEDFACECAFEBEEFULL);
    EXPECT_EQ(r.stamp, u"2023-12-31 23:59");
    EXPECT_TRUE(r.imported);
    EXPECT_EQ(r.filePath, c.hasPath ? u"C:\\Books\\x.md" : u"");
    ASSERT_EQ(r.items.size(), 1u);
    const ExportRecordItem& item = r.items[0];
    EXPECT_EQ(item.blockId, 42u);
    EXPECT_EQ(item.hash, 0xcbf29ce484222325ULL);
    EXPECT_EQ(item.type, 4u);
    EXPECT_EQ(item.style, 2u);
    EXPECT_EQ(item.label, u"Scene");
    EXPECT_EQ(item.hasXhash, c.hasXhash);
    EXPECT_EQ(item.xhash, c.hasXhash ? 7u : 0u);
    EXPECT_EQ(item.hasText, c.hasText);
    EXPECT_EQ(item.text, c.hasText ? u"Text\nof the block" : u"");
  }

  // Version 1 holds its records inline, with no length before them.
  auto archive = Archive::ForStoring();
  // Block would add a length, so the version is written directly. The marker check in Loaded then
  // shows that reading ends with the record itself.
  archive.WriteI32(1);
  WriteOneRecord(archive, 1, 1, 1, 0);
  const auto records = Loaded(archive.TakeBuffer());
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].items.size(), 1u);
  EXPECT_FALSE(records[0].imported);
  EXPECT_FALSE(records[0].items[0].hasXhash);
  EXPECT_FALSE(records[0].items[0].hasText);
  EXPECT_TRUE(records[0].filePath.empty());
}

TEST(ExportRecord, OutOfRangeValuesAndFlagsAreMended) {
  struct Case {
    uint32_t type, style;
    uint8_t flag;
    uint32_t readType, readStyle;
  };
  // The first case holds the lowest values out of range, 6 and 4, which both read as 0; the third
  // holds the highest ones kept, 5 and 3. Any flag byte other than 0 reads as true, as 2 and 0xFF
  // show.
  const Case cases[] = {{6, 4, 2, 0, 0}, {0xFFFFFFFF, 0x80000000, 0xFF, 0, 0}, {5, 3, 1, 5, 3}, {0, 0, 1, 0, 0}};
  for (const Case& c : cases) {
    const auto records = Loaded(Block(4, [&](Archive& a) { WriteOneRecord(a, 4, c.type, c.style, c.flag); }));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].imported);
    EXPECT_TRUE(records[0].items[0].hasXhash);
    EXPECT_TRUE(records[0].items[0].hasText);
    EXPECT_EQ(records[0].items[0].type, c.readType);
    EXPECT_EQ(records[0].items[0].style, c.readStyle);
  }
}

TEST(ExportRecord, NewerVersionIsSkippedWhole) {
  // The payload of three 0xFF bytes is too short even for a record count, so the load succeeds
  // only if it goes by the length and skips them. The marker check proves that exactly three were
  // skipped.
  const std::vector<uint8_t> block{7, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(Loaded(block).empty());
}

TEST(ExportRecord, DamagedBlocksFailWithTheArchiveCause) {
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    ArchiveException::Cause cause;
  };
  const auto truncated = [] {
    auto block = Block(4, [](Archive& a) { WriteOneRecord(a, 4, 1, 1, 1); });
    // Offset 4 is the low byte of the length, after the four-byte version. Shortening the length
    // and the bytes alike keeps them in agreement, so the failure has to come from reading the
    // record inside.
    block[4] -= 3;  // the payload claims fewer bytes than its records need
    block.erase(block.end() - 3, block.end());
    return block;
  }();
  // The cause tells two kinds of damage apart: kEndOfFile where the bytes run out, and kBadSchema
  // where a number is unacceptable in itself, such as a negative length.
  const Case cases[] = {
      {"version 0", {0, 0, 0, 0, 0, 0, 0, 0}, ArchiveException::kBadSchema},
      {"negative version", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, ArchiveException::kBadSchema},
      {"no version", {4, 0}, ArchiveException::kEndOfFile},
      {"length past the end", {4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}, ArchiveException::kEndOfFile},
      {"negative length", {4, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF}, ArchiveException::kBadSchema},
      {"negative record count", Block(4, [](Archive& a) { a.WriteU32(0x80000000u); }), ArchiveException::kBadSchema},
      {"record count past the end", Block(4, [](Archive& a) {
         a.WriteU32(1000000);
         a.WriteU64(1);
       }), ArchiveException::kEndOfFile},
      {"item count past the end", Block(3, [](Archive& a) {
         a.WriteU32(1);
         a.WriteU64(1);
         a.WriteString(u"");
         a.WriteU8(0);
         // The largest count that is not negative when read as signed, with no item bytes after
         // it, so it must fail for lack of data.
         a.WriteU32(0x7FFFFFFF);
       }), ArchiveException::kEndOfFile},
      {"truncated payload", truncated, ArchiveException::kEndOfFile},
      // Records and items of zeros read as empty ones, so a block of zeros
      // could claim more of them than memory holds: counts far beyond what
      // any document keeps are refused even where the bytes are there.
      {"70,000 records of zeros", Block(4, [](Archive& a) {
         a.WriteU32(70000);
         // A record of zeros takes 15 bytes: 8 for the id, 1 for the empty stamp, 1 for the flag,
         // 4 for the item count and 1 for the empty path.
         a.WriteBytes(std::vector<uint8_t>(70000 * 15, 0));
       }), ArchiveException::kBadSchema},
      {"two records of 530,000 items of zeros", Block(4, [](Archive& a) {
         a.WriteU32(2);
         for (int r = 0; r < 2; ++r) {
           a.WriteU64(1);
           a.WriteString(u"");
           a.WriteU8(0);
           a.WriteU32(530000);
           // An item of zeros takes 32 bytes: 24 for block id, hash, type, style and label length
           // plus flag and text parts, and 8 for the exact hash.
           a.WriteBytes(std::vector<uint8_t>(530000 * 32, 0));
           a.WriteString(u"");
         }
       }), ArchiveException::kBadSchema},
      {"version 1 count past the end", {1, 0, 0, 0, 5, 0, 0, 0}, ArchiveException::kEndOfFile},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadFailure(c.block), c.cause) << c.name;
}

TEST(ExportRecord, TrimKeepsFiveNewestWithinTheTextBudget) {
  struct Case {
    const char* name;
    std::vector<size_t> textUnits;  // one record each, oldest first
    std::vector<uint64_t> keptIds;  // ids are 1-based positions
  };
  // The budget is 0x400000 text units over all kept records: two of 0x200000 fit exactly, and one
  // more unit drops the older. The newest record stays even when it alone exceeds the budget, as
  // the 5,000,000 cases show. With 0x300000, 0x100000 and 0x100000, dropping the oldest leaves
  // 0x200000, so the other two stay.
  const Case cases[] = {
      {"six exports", {0, 0, 0, 0, 0, 0}, {2, 3, 4, 5, 6}},
      {"five exports", {10, 10, 10, 10, 10}, {1, 2, 3, 4, 5}},
      {"two large books", {3000000, 3000000}, {2}},
      {"one huge book", {5000000}, {1}},
      {"huge after small", {10, 5000000}, {2}},
      {"exactly the budget", {0x200000, 0x200000}, {1, 2}},
      {"one unit over", {0x200000, 0x200001}, {2}},
      {"old big one dropped first", {0x300000, 0x100000, 0x100000}, {2, 3}},
      {"seven with a big newest", {0, 0, 0, 0, 0, 0, 0x3FFFFF}, {3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    std::vector<ExportRecord> records;
    for (size_t i = 0; i < c.textUnits.size(); ++i) records.push_back(Record(i + 1, c.textUnits[i]));
    exchange::TrimExportRecords(records);
    std::vector<uint64_t> kept;
    for (const auto& record : records) kept.push_back(record.exportId);
    // Comparing the ids as a list also checks that the kept records remain in order, oldest first.
    EXPECT_EQ(kept, c.keptIds) << c.name;
  }
}
