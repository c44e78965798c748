// The records of the document file: book, block, version, chat message,
// picture asset, picture edit steps and house style, each read and written
// through the framework-compatible archive with its own version number.
#include <algorithm>

#include "model/BookData.h"
#include "model/LegacyPageRecord.h"
#include "model/MeasureRanges.h"
#include "platform/Archive.h"
#include "platform/TextConvert.h"

using platform::Archive;
using platform::ArchiveException;

namespace {

// Fields are stored by position with no names or lengths. A new field therefore goes at the end of
// the book record, raises this number, and is read behind its own `v >=` test.
constexpr int32_t kBookRecordVersion = 33;
// The version given to saved blocks. Reading accepts one more, so this number and the newest
// readable one must stay separate constants.
constexpr int32_t kBlockRecordVersion = 10;
// Earlier builds wrote block records of version 11: version 10 with one
// more byte, the continuation mark, after `numbered`. They still read.
constexpr int32_t kNewestReadBlockVersion = 11;
// Version and chat records have a single layout so far, so their readers check the number and then
// discard it.
constexpr int32_t kVersionRecordVersion = 1;
constexpr int32_t kChatRecordVersion = 1;

// Smallest encodings, used to refuse counts the remaining bytes cannot hold.
// Each must be a true lower bound: the narrow empty string is one byte.
// A count is bounded only by the bytes left, which in a large damaged file
// are far more than any book's, so every list grows as its items are read
// and never is made up front for the count the file claims.
constexpr size_t kMinStringBytes = 1;
// Record version, id, one-byte empty text, grade and colour: 4 + 4 + 1 + 4 + 4 = 17 bytes.
constexpr size_t kMinVersionBytes = 4 + 4 + kMinStringBytes + 4 + 4;
// The oldest layout holds seven integers and a note, at least 4 * 7 + 1 = 29 bytes, so 25 is still
// a true lower bound.
constexpr size_t kMinBlockBytes = 4 * 6 + 1;
// The kind and each slot take one 32-bit word, so this number has to follow the length of `slots`.
constexpr size_t kEditStepBytes = 36;

// Lists whose items may be all zeros (an empty string, a step of kind 0)
// have limits of their own, far above what any book holds.
constexpr size_t kMaxListWords = size_t{1} << 20;
constexpr size_t kMaxEditorSettings = size_t{1} << 16;
constexpr size_t kMaxEditSteps = size_t{1} << 16;

// Consumes the leading integer of a record and accepts 1 to `newest`. With the book's newest of
// 33, 1 and 33 pass, 0 is a bad schema and 34 is a newer version. It throws before any field is
// read, since the layout of an unknown version cannot be known.
int32_t ReadRecordVersion(Archive& archive, int32_t newest, const char* record) {
  const int32_t version = archive.ReadI32();
  if (version < 1) {
    throw ArchiveException(ArchiveException::kBadSchema, std::string("Bad ") + record + " record version " + std::to_string(version) + ".");
  }
  // A separate code from the one above lets a caller tell a damaged file from one that a later
  // build wrote.
  if (version > newest) {
    throw ArchiveException(ArchiveException::kNewerVersion,
                           std::string("The ") + record + " record was written by a newer version (" + std::to_string(version) + ").");
  }
  return version;
}

// An enumeration byte or integer kept when in [low, high], else `fallback`.
template <typename T>
T InRange(int64_t value, int64_t low, int64_t high, T fallback) {
  // The test is made on 64 bits, before the cast. A stored -1 thus stays below `low` and gives the
  // fallback, where an earlier cast to an unsigned type would have turned it into a large number.
  return value >= low && value <= high ? static_cast<T>(value) : fallback;
}

// Reads what WriteStringList wrote. The byte minimum alone would let a run of zero bytes pass as
// that many empty strings, so the list limit applies as well.
std::vector<std::u16string> ReadStringList(Archive& archive) {
  const size_t count = archive.ReadCount(kMinStringBytes, kMaxListWords);
  std::vector<std::u16string> list;
  // The reserve stops at 4096 items, so a damaged count of a million costs little memory before
  // the strings themselves are read. Longer lists grow by push_back.
  list.reserve(std::min<size_t>(count, 4096));
  for (size_t i = 0; i < count; ++i) list.push_back(archive.ReadString());
  return list;
}

// The count goes first because the strings follow one another with no end mark.
void WriteStringList(Archive& archive, const std::vector<std::u16string>& list) {
  archive.WriteI32(static_cast<int32_t>(list.size()));
  for (const auto& item : list) archive.WriteString(item);
}

// A length of 0 means no annotation and leaves a null pointer, not a scene without bytes. The
// pointer is reset before that test, so a block loaded twice does not keep its earlier scene.
void ReadAnnotation(Archive& archive, BlockPicture& picture) {
  const uint32_t length = archive.ReadU32();
  picture.annotations.reset();
  if (length == 0) return;
  auto scene = std::make_shared<model::ImageAnnotationScene>();
  // The scene's bytes are kept as they come, without being parsed here, so WriteAnnotation can put
  // the same bytes back.
  scene->rawBytes = archive.ReadBytes(length);
  picture.annotations = std::move(scene);
}

void WriteAnnotation(Archive& archive, const BlockPicture& picture) {
  const auto& scene = picture.annotations;
  // A missing scene and a scene without bytes are written alike, as length 0, and both read back
  // as a null pointer.
  if (!scene || scene->rawBytes.empty()) {
    archive.WriteU32(0);
    return;
  }
  archive.WriteU32(static_cast<uint32_t>(scene->rawBytes.size()));
  archive.WriteBytes(scene->rawBytes);
}

// The `numbered` byte of a block record. Only chapter starts read it as a
// switch, so a body text block carries its continuation mark there as a
// value a switch reads as on: 2 continues the paragraph before after one
// space, 3 directly. Every other block writes 0 or 1.
constexpr uint8_t kNumberedContinuesAfterSpace = 2;
constexpr uint8_t kNumberedContinuesDirectly = 3;

// Writing and reading both ask this, so a mark is read only where it could have been written. On a
// chapter start a byte of 2 is merely a switch that is on.
bool CanCarryContinuation(const BookBlock& block) {
  return block.kind == kBlockText && block.structure == kStructureBody;
}

// The mark takes precedence over `numbered`. A body text block with a space continuation and
// `numbered` false writes 2, and after loading its `numbered` is true.
uint8_t NumberedByte(const BookBlock& block) {
  if (CanCarryContinuation(block)) {
    if (block.continuation == kContinuationSpace) return kNumberedContinuesAfterSpace;
    if (block.continuation == kContinuationDirect) return kNumberedContinuesDirectly;
  }
  return block.numbered ? 1 : 0;
}

// The continuation mark a read `numbered` byte carries for `block`, whose
// kind and structure are already read.
uint8_t CarriedContinuation(const BookBlock& block, uint8_t numberedByte) {
  // The inverse of NumberedByte. 0, 1 and unknown values such as 7 carry no mark, though any value
  // but 0 still reads as `numbered`.
  if (!CanCarryContinuation(block)) return kContinuationNone;
  if (numberedByte == kNumberedContinuesAfterSpace) return kContinuationSpace;
  if (numberedByte == kNumberedContinuesDirectly) return kContinuationDirect;
  return kContinuationNone;
}

}  // namespace

// Both directions live in one method, and the two branches must keep the same field order. The id
// and colour pass through signed integers with their bits unchanged: 0xFFFFFFFF is written as -1
// and reads back as 0xFFFFFFFF.
void BlockVersion::Serialize(Archive& archive) {
  if (archive.IsStoring()) {
    archive.WriteI32(kVersionRecordVersion);
    archive.WriteI32(static_cast<int32_t>(id));
    archive.WriteString(text.str());
    archive.WriteI32(grade);
    archive.WriteI32(static_cast<int32_t>(colour));
    return;
  }
  ReadRecordVersion(archive, kVersionRecordVersion, "version");
  id = static_cast<uint32_t>(archive.ReadI32());
  SetText(archive.ReadString());
  grade = archive.ReadI32();
  colour = static_cast<uint32_t>(archive.ReadI32());
}

void KeyedText::Serialize(Archive& archive) {
  if (archive.IsStoring()) {
    archive.WriteI32(kChatRecordVersion);
    archive.WriteI32(key);
    archive.WriteString(text);
    return;
  }
  ReadRecordVersion(archive, kChatRecordVersion, "chat message");
  key = archive.ReadI32();
  text = archive.ReadString();
}

void PictureAsset::Serialize(Archive& archive) {
  if (archive.IsStoring()) {
    archive.WriteI32(static_cast<int32_t>(bytes.size()));
    archive.WriteBytes(bytes);
    archive.WriteI32(width);
    archive.WriteI32(height);
    return;
  }
  // Plain loading is LoadExpecting with nothing held: the empty span sends it down the ordinary
  // read, and the result is of no interest.
  LoadExpecting(archive, [](size_t) { return std::span<const uint8_t>(); });
}

// Loads the picture and tells whether its bytes matched those the caller already held. `held`
// receives the byte count from the file and answers with the bytes to compare, or with an empty
// span when it has none.
bool PictureAsset::LoadExpecting(Archive& archive,
                                 const std::function<std::span<const uint8_t>(size_t byteCount)>& held) {
  const size_t count = archive.ReadCount(1);
  // The count is read first so that `held` can choose a candidate by its length before any picture
  // bytes are consumed.
  const std::span<const uint8_t> expected = held(count);
  bool same = false;
  // With an empty span no comparison takes place and `same` stays false, so false also covers the
  // case of nothing to compare with.
  bytes = expected.empty() ? archive.ReadBytes(count) : archive.ReadBytesExpecting(count, expected, same);
  width = archive.ReadI32();
  height = archive.ReadI32();
  return same;
}

// A step has no version number of its own. Its layout hangs on the version of the block record
// around it, so a change here needs a new block version.
void PictureEditStep::Serialize(Archive& archive) {
  if (archive.IsStoring()) {
    archive.WriteU32(kind);
    for (uint32_t slot : slots) archive.WriteU32(slot);
    return;
  }
  kind = archive.ReadU32();
  for (uint32_t& slot : slots) slot = archive.ReadU32();
}

// Serves both directions, so BookBlock calls it with the same arguments when saving and when
// loading. The steps are applied to the list in file order.
void SerializePictureEditSteps(std::vector<PictureEditStep>& steps, Archive& archive) {
  if (archive.IsStoring()) {
    archive.WriteI32(static_cast<int32_t>(steps.size()));
    for (auto& step : steps) step.Serialize(archive);
    return;
  }
  const size_t count = archive.ReadCount(kEditStepBytes, kMaxEditSteps);
  // Without this, loading into a block that already has steps would append to them.
  steps.clear();
  for (size_t i = 0; i < count; ++i) steps.emplace_back().Serialize(archive);
}

// Stores or loads one block. The kind comes before the picture fields because it decides whether
// they are in the record at all. Loading first reads every field of the record's version, then
// repairs the version list and its indices at the end.
void BookBlock::Serialize(Archive& archive) {
  if (archive.IsStoring()) {
    archive.WriteI32(kBlockRecordVersion);
    archive.WriteI32(static_cast<int32_t>(id));
    archive.WriteI32(static_cast<int32_t>(versions.size()));
    for (auto& version : versions) version.Serialize(archive);
    archive.WriteI32(static_cast<int32_t>(liveIndex));
    archive.WriteI32(static_cast<int32_t>(editIndex));
    archive.WriteI32(static_cast<int32_t>(kind));
    archive.WriteI32(paragraphStyle);
    archive.WriteString(note);
    archive.WriteBool(expanded);
    archive.WriteU8(structure);
    // The continuation mark has no field of its own in a version 10 record; this byte carries it.
    archive.WriteU8(NumberedByte(*this));
    if (IsPicture()) {
      archive.WriteI32(static_cast<int32_t>(picture.pictureId));
      SerializePictureEditSteps(picture.editSteps, archive);
      WriteAnnotation(archive, picture);
    }
    return;
  }

  // Version 11 is accepted here although saving writes 10, so such a block changes its layout on
  // the next save.
  const int32_t version = ReadRecordVersion(archive, kNewestReadBlockVersion, "block");
  id = static_cast<uint32_t>(archive.ReadI32());
  const size_t versionCount = archive.ReadCount(kMinVersionBytes);
  versions.clear();
  for (size_t i = 0; i < versionCount; ++i) versions.emplace_back().Serialize(archive);
  // The two indices are taken unchecked and are brought into range at the end, once it is settled
  // which versions the block keeps. A stored -1 becomes 4294967295 until then.
  liveIndex = static_cast<uint32_t>(archive.ReadI32());
  editIndex = static_cast<uint32_t>(archive.ReadI32());
  // A kind outside 1 to 5 becomes a text block, and the picture fields below are then not read.
  kind = InRange<uint32_t>(archive.ReadI32(), 1, 5, kBlockText);
  paragraphStyle = InRange<int32_t>(archive.ReadI32(), 1, 3, kStyleParagraph);
  note = archive.ReadString();
  // Each field is read only from the version that introduced it. A version 8 block, for example,
  // has `expanded` in the file but takes the body structure and `numbered` on.
  expanded = version >= 7 ? archive.ReadBool() : false;
  structure = version >= 9 ? InRange<uint8_t>(archive.ReadU8(), 0, 4, 0) : uint8_t{kStructureBody};
  const uint8_t numberedByte = version >= 10 ? archive.ReadU8() : uint8_t{1};
  numbered = numberedByte != 0;
  // This needs the kind and structure set above; called earlier, it would judge the block by stale
  // values.
  continuation = CarriedContinuation(*this, numberedByte);
  if (version >= 11) {
    // The mark of an earlier build reads as the block will read once saved:
    // only where the `numbered` byte can carry it, and there that byte then
    // reads as on. So loading, saving and loading again give the same book.
    const uint8_t mark = InRange<uint8_t>(archive.ReadU8(), 0, 2, kContinuationNone);
    // In version 11 the separate mark replaces what the `numbered` byte suggested: a byte of 2
    // with a mark of 0 ends as no continuation. The mark has been consumed even for blocks that
    // cannot carry it, which keeps the following fields in place.
    continuation = CanCarryContinuation(*this) ? mark : uint8_t{kContinuationNone};
    if (continuation != kContinuationNone) numbered = true;
  }

  // Starts from an empty picture, so a reused block keeps no old edit steps, and a block of
  // another kind ends with the defaults.
  picture = BlockPicture{};
  if (IsPicture()) {
    // Below version 5 a picture block has no picture fields, and its id stays at the default.
    if (version >= 5) picture.pictureId = static_cast<uint32_t>(archive.ReadI32());
    if (version >= 6) {
      SerializePictureEditSteps(picture.editSteps, archive);
    } else if (version == 5) {
      // Version 5 kept one crop rectangle in place of the edit steps.
      const int32_t x = archive.ReadI32(), y = archive.ReadI32();
      const int32_t width = archive.ReadI32(), height = archive.ReadI32();
      // All four numbers are consumed either way, but a rectangle without area gives no step. 10,
      // 20, 300, 200 becomes one crop step; 0, 0, 0, 0 becomes none.
      if (width > 0 && height > 0) {
        picture.editSteps.push_back(PictureEditStep::MakeCrop(static_cast<float>(x), static_cast<float>(y),
                                                              static_cast<float>(width), static_cast<float>(height)));
      }
    }
    // The annotation follows the edit steps, in the order in which the storing branch writes them.
    if (version >= 8) ReadAnnotation(archive, picture);
  }

  // A picture block keeps no text versions. Any in the record had to be read to reach the later
  // fields and are dropped only now.
  if (IsPicture()) {
    versions.clear();
    liveIndex = editIndex = 0;
  } else if (versions.empty()) {
    // With no versions, 0 is a resting value and not a valid index, so code using it has to check
    // the list first.
    liveIndex = editIndex = 0;
  } else {
    // Both indices are held to the last version. With three versions `last` is 2, so 7 becomes 2,
    // and so does a stored -1, which was read as 4294967295.
    const auto last = static_cast<uint32_t>(versions.size() - 1);
    liveIndex = std::min(liveIndex, last);
    editIndex = std::min(editIndex, last);
  }
}

// Writes the part of a style that has the layout of book version 26. The drop cap and the title
// and heading fonts are left out, and BookData::Serialize writes them elsewhere. A field added
// here would shift everything after it for files already saved.
void HouseStyle::Write(Archive& archive, const HouseStyle& style) {
  // The id is UTF-8 in memory, while strings in the archive are UTF-16.
  archive.WriteString(platform::Utf8ToUtf16(style.id));
  archive.WriteU8(static_cast<uint8_t>(style.family));
  archive.WriteF64(style.paragraphScale);
  archive.WriteU8(style.opening);
  archive.WriteU8(style.sink);
  archive.WriteF64(style.titleScale);
  archive.WriteU8(style.titleCase);
  archive.WriteBool(style.titleBold);
  archive.WriteF64(style.subtitleScale);
  archive.WriteU8(style.subtitleCase);
  archive.WriteF64(style.spaceBelowLines);
  archive.WriteU8(style.numbering);
  archive.WriteF64(style.numberScale);
  archive.WriteU8(style.numberCase);
  archive.WriteF64(style.h2Scale);
  archive.WriteF64(style.h3Scale);
  archive.WriteU8(style.headingCase);
  archive.WriteU8(style.firstLine);
  archive.WriteU8(style.afterBreak);
  archive.WriteU8(style.sceneBreak);
  archive.WriteF64(style.sceneScale);
  archive.WriteString(style.bodyFont);
  archive.WriteU8(static_cast<uint8_t>(style.verso));
  archive.WriteU8(static_cast<uint8_t>(style.recto));
}

// Fills a fresh style and replaces the caller's only at the end, so an exception midway leaves
// `style` as it was. It also resets the drop cap and the two later fonts, so these must be read
// after this call, not before.
void HouseStyle::Read(Archive& archive, HouseStyle& style) {
  HouseStyle read;  // members the record does not carry keep their defaults
  read.id = platform::Utf16ToUtf8(archive.ReadString());
  read.family = InRange<uint32_t>(archive.ReadU8(), 0, 1, 0);
  // Scales and spaces are taken as stored. BookData::Serialize passes the whole book to
  // BringMeasuresIntoRange once everything is read.
  read.paragraphScale = archive.ReadF64();
  // Choices outside their range fall back to 0 and not to the nearest value: an opening of 12
  // becomes 0, not 9.
  read.opening = InRange<uint8_t>(archive.ReadU8(), 0, 9, 0);
  read.sink = InRange<uint8_t>(archive.ReadU8(), 0, 4, 0);
  read.titleScale = archive.ReadF64();
  read.titleCase = InRange<uint8_t>(archive.ReadU8(), 0, 2, 0);
  read.titleBold = archive.ReadBool();
  read.subtitleScale = archive.ReadF64();
  read.subtitleCase = InRange<uint8_t>(archive.ReadU8(), 0, 2, 0);
  read.spaceBelowLines = archive.ReadF64();
  read.numbering = InRange<uint8_t>(archive.ReadU8(), 0, 4, 0);
  read.numberScale = archive.ReadF64();
  read.numberCase = InRange<uint8_t>(archive.ReadU8(), 0, 2, 0);
  read.h2Scale = archive.ReadF64();
  read.h3Scale = archive.ReadF64();
  read.headingCase = InRange<uint8_t>(archive.ReadU8(), 0, 2, 0);
  read.firstLine = InRange<uint8_t>(archive.ReadU8(), 0, 5, 0);
  read.afterBreak = InRange<uint8_t>(archive.ReadU8(), 0, 5, 0);
  read.sceneBreak = InRange<uint8_t>(archive.ReadU8(), 0, 4, 0);
  read.sceneScale = archive.ReadF64();
  read.bodyFont = archive.ReadString();
  read.verso = InRange<int32_t>(archive.ReadU8(), 0, 4, 0);
  read.recto = InRange<int32_t>(archive.ReadU8(), 0, 4, 0);
  style = std::move(read);
}

// Books up to version 32 hold no such fonts, so for them this clears both names and consumes
// nothing. It has to run after HouseStyle::Read for the same style.
void HouseStyle::ReadFonts(Archive& archive, int32_t bookVersion, HouseStyle& style) {
  style.titleFont.clear();
  style.headingFont.clear();
  if (bookVersion <= 32) return;
  style.titleFont = archive.ReadString();
  style.headingFont = archive.ReadString();
}

namespace {

// The counterpart of ReadFonts: title font first, then heading font.
void WriteFonts(Archive& archive, const HouseStyle& style) {
  archive.WriteString(style.titleFont);
  archive.WriteString(style.headingFont);
}

}  // namespace

// Stores or loads the whole book. Storing writes the fields of all versions up to the newest
// without any test; loading takes those the record's version has. Loading works on a separate book
// that replaces this one at the end, so an exception leaves the current book untouched.
void BookData::Serialize(Archive& archive) {
  if (archive.IsStoring()) {
    // Page settings from before the house styles still have their places in the record. Their
    // values are derived from the current book, so the positions of the fields after them do not
    // move.
    const LegacyPageRecord legacy = MakeLegacyPageRecord(*this);
    archive.WriteI32(kBookRecordVersion);
    archive.WriteI32(static_cast<int32_t>(blocks.size()));
    for (auto& block : blocks) block.Serialize(archive);
    archive.WriteI32(static_cast<int32_t>(selectedBlockId));
    archive.WriteString(promptFlowFile);
    archive.WriteI32(inlineVisualStyling == 1 ? 1 : 0);
    WriteStringList(archive, projectWords);
    archive.WriteString(docSystemPrompt);
    archive.WriteString(rewritePrompt);
    archive.WriteString(summaryPrompt);
    archive.WriteBool(includeSystemPrompt);
    archive.WriteBool(includeDocSystemPrompt);
    archive.WriteBool(includeSummaries);
    archive.WriteBool(includeLore);
    archive.WriteI32(previousBlocks);
    archive.WriteI32(nextBlocks);
    archive.WriteI32(static_cast<int32_t>(chatMessages.size()));
    for (auto& message : chatMessages) message.Serialize(archive);
    archive.WriteString(chatSystemPrompt);
    archive.WriteI32(legacy.family);
    archive.WriteBool(legacy.firstLineDropCap);
    archive.WriteString(title);
    archive.WriteString(author);
    archive.WriteString(language);
    archive.WriteI32(static_cast<int32_t>(editorSettings.size()));
    // Key and value are written as a pair; the count above is of pairs, not of strings.
    for (const auto& [key, value] : editorSettings) {
      archive.WriteString(key);
      archive.WriteString(value);
    }
    archive.WriteBool(einkEnabled);
    archive.WriteI32(einkMode);
    archive.WriteString(thesaurusDictionary);
    archive.WriteString(legacy.bodyFont);
    archive.WriteBool(legacy.justify);
    archive.WriteBool(embedFonts);
    archive.WriteF64(legacy.trimWidth);
    archive.WriteF64(legacy.trimHeight);
    archive.WriteI32(static_cast<int32_t>(legacy.binding));
    for (double value : {legacy.insideMargin, legacy.outsideMargin, legacy.topMargin, legacy.bottomMargin,
                         legacy.bodySize, legacy.leading}) {
      archive.WriteF64(value);
    }
    archive.WriteI32(static_cast<int32_t>(legacy.pageNumbers));
    archive.WriteI32(legacy.versoHead);
    archive.WriteI32(legacy.rectoHead);
    archive.WriteBool(legacy.frontMatterNumbers);
    archive.WriteBool(legacy.keepLinesTogether);
    archive.WriteBool(legacy.keepCodeTogether);
    archive.WriteBool(legacy.numberChapterOpenings);
    archive.WriteBool(legacy.rectoChapters);
    archive.WriteBool(legacy.hyphenate);
    archive.WriteU8(legacy.chapterStart);
    archive.WriteU8(legacy.chapterNumbering);
    archive.WriteU8(legacy.blankLineSceneBreaks ? 1 : 0);
    // From here on come the fields of version 26 and later, taken from the current model and not
    // from the legacy record.
    HouseStyle::Write(archive, printStyle);
    archive.WriteBool(justify);
    archive.WriteBool(hyphenate);
    archive.WriteBool(pageLayout.runningHeads);
    archive.WriteF64(docxPage.width);
    archive.WriteF64(docxPage.height);
    archive.WriteI32(static_cast<int32_t>(docxPage.binding));
    archive.WriteF64(docxPage.insideMargin);
    archive.WriteF64(docxPage.outsideMargin);
    archive.WriteF64(docxPage.topMargin);
    archive.WriteF64(docxPage.bottomMargin);
    archive.WriteBool(docxPageNumbers);
    // The flag tells the reader whether an alternate style follows. The same flag later decides
    // whether its fonts are present, so they need no flag of their own.
    archive.WriteBool(printAltStyle.has_value());
    if (printAltStyle) HouseStyle::Write(archive, *printAltStyle);
    archive.WriteU8(quoteStyle);
    WriteStringList(archive, apostropheWords);
    archive.WriteU8(printStyle.dropCap);
    // Written even without an alternate style, as 0, so this part has the same length in either
    // case. The reader consumes it in either case too.
    archive.WriteU8(printAltStyle ? printAltStyle->dropCap : 0);
    HouseStyle::Write(archive, epubStyle);
    // The EPUB styles have their drop cap right behind them, unlike the print styles, whose drop
    // caps stand together further up.
    archive.WriteU8(epubStyle.dropCap);
    archive.WriteBool(epubAltStyle.has_value());
    if (epubAltStyle) {
      HouseStyle::Write(archive, *epubAltStyle);
      archive.WriteU8(epubAltStyle->dropCap);
    }
    archive.WriteBool(pictures300Ppi);
    // The order is print, alternate print, EPUB, alternate EPUB, and the ReadFonts calls at the
    // end of loading must follow it.
    WriteFonts(archive, printStyle);
    if (printAltStyle) WriteFonts(archive, *printAltStyle);
    WriteFonts(archive, epubStyle);
    if (epubAltStyle) WriteFonts(archive, *epubAltStyle);
    return;
  }

  // Reading: every member starts from its default, so an older file leaves
  // what it lacks at the defaults of the current model.
  BookData read;
  // Every test of `v` below pairs with the version in which a field was added. Skipping or moving
  // one read would misplace all the fields after it.
  const int32_t v = ReadRecordVersion(archive, kBookRecordVersion, "book");
  read.loadedVersion = v;
  const size_t blockCount = archive.ReadCount(kMinBlockBytes);
  read.blocks.clear();
  for (size_t i = 0; i < blockCount; ++i) read.blocks.emplace_back().Serialize(archive);
  read.selectedBlockId = static_cast<uint32_t>(archive.ReadI32());
  read.promptFlowFile = archive.ReadString();
  if (read.promptFlowFile.empty()) read.promptFlowFile = u"default_prompt_flow_settings.json";
  // The version test stands first, so a version 1 record, which lacks this integer, does not lose
  // four bytes of the next field. Any stored value but 1 reads as 0.
  read.inlineVisualStyling = v >= 2 && archive.ReadI32() == 1 ? 1 : 0;
  if (v >= 3) read.projectWords = ReadStringList(archive);
  if (v >= 4) read.docSystemPrompt = archive.ReadString();
  if (v >= 5) {
    read.rewritePrompt = archive.ReadString();
    read.summaryPrompt = archive.ReadString();
  }
  if (v >= 6) {
    read.includeSystemPrompt = archive.ReadBool();
    read.includeDocSystemPrompt = archive.ReadBool();
    read.includeSummaries = archive.ReadBool();
    read.includeLore = archive.ReadBool();
    read.previousBlocks = archive.ReadI32();
  }
  if (v >= 7) read.nextBlocks = archive.ReadI32();
  if (v >= 8) {
    // A message takes at least 4 + 4 + 1 = 9 bytes: record version, key and an empty text.
    const size_t messageCount = archive.ReadCount(4 + 4 + kMinStringBytes);
    for (size_t i = 0; i < messageCount; ++i) read.chatMessages.emplace_back().Serialize(archive);
    read.chatSystemPrompt = archive.ReadString();
  }

  // Collects the older page fields. Those the file lacks keep the defaults of this record and go
  // into the conversion below.
  LegacyPageRecord legacy;
  if (v >= 9) {
    legacy.family = InRange<int32_t>(archive.ReadI32(), 0, 1, 0);
    legacy.firstLineDropCap = archive.ReadBool();
  }
  if (v >= 10) {
    read.title = archive.ReadString();
    read.author = archive.ReadString();
    read.language = archive.ReadString();
  }
  if (v >= 11) {
    // Each pair takes at least two one-byte strings. The separate limit is needed because pairs of
    // empty strings are all zeros.
    const size_t count = archive.ReadCount(2 * kMinStringBytes, kMaxEditorSettings);
    for (size_t i = 0; i < count; ++i) {
      std::u16string key = archive.ReadString();
      // The right side is evaluated first, so the value is read before the entry is made, and a
      // failing read adds no key without its value.
      read.editorSettings[std::move(key)] = archive.ReadString();  // a repeated key keeps its last value
    }
  }
  if (v >= 12) {
    read.einkEnabled = archive.ReadBool();
    const int32_t mode = archive.ReadI32();
    // Modes 2 and 3 both become 3, and unknown ones become 0. An enabled display must not stay at
    // 0, so the next line turns enabled with mode 7, now 0, into mode 1.
    read.einkMode = mode == 1 ? 1 : (mode == 2 || mode == 3) ? 3 : 0;
    if (read.einkEnabled && read.einkMode == 0) read.einkMode = 1;
  }
  if (v >= 13) read.thesaurusDictionary = archive.ReadString();
  if (v >= 14) {
    legacy.bodyFont = archive.ReadString();
    legacy.justify = archive.ReadBool();
  }
  if (v >= 15) read.embedFonts = archive.ReadBool();
  if (v >= 16) {
    legacy.trimWidth = archive.ReadF64();
    legacy.trimHeight = archive.ReadF64();
    legacy.binding = InRange<uint32_t>(archive.ReadI32(), 0, 1, 0);
    legacy.insideMargin = archive.ReadF64();
    legacy.outsideMargin = archive.ReadF64();
    legacy.topMargin = archive.ReadF64();
    legacy.bottomMargin = archive.ReadF64();
    legacy.bodySize = archive.ReadF64();
    legacy.leading = archive.ReadF64();
    legacy.pageNumbers = InRange<uint32_t>(archive.ReadI32(), 0, 3, 0);
    legacy.versoHead = InRange<int32_t>(archive.ReadI32(), 0, 4, 0);
    legacy.rectoHead = InRange<int32_t>(archive.ReadI32(), 0, 4, 0);
  }
  if (v >= 17) legacy.frontMatterNumbers = archive.ReadBool();
  if (v >= 18) legacy.keepLinesTogether = archive.ReadBool();
  if (v >= 19) legacy.keepCodeTogether = archive.ReadBool();
  if (v >= 20) legacy.numberChapterOpenings = archive.ReadBool();
  if (v >= 21) legacy.rectoChapters = archive.ReadBool();
  if (v >= 22) legacy.hyphenate = archive.ReadBool();
  if (v >= 23) legacy.chapterStart = InRange<uint8_t>(archive.ReadU8(), 0, 2, 0);
  if (v >= 24) legacy.chapterNumbering = InRange<uint8_t>(archive.ReadU8(), 0, 4, 0);
  // Only a stored 1 turns this on; 2 is out of range and reads as off, unlike a plain test for
  // nonzero.
  if (v >= 25) legacy.blankLineSceneBreaks = InRange<uint8_t>(archive.ReadU8(), 0, 1, 0) == 1;
  // Runs for every version and before the newer fields are read. An old book thus gets its style
  // from its page settings, while in a newer one the stored styles replace the converted values.
  // Called later, it could overwrite what the file says.
  HouseStyleFromLegacyLayout(legacy, read);

  if (v >= 26) {
    HouseStyle::Read(archive, read.printStyle);
    read.justify = archive.ReadBool();
    read.hyphenate = archive.ReadBool();
    read.pageLayout.runningHeads = archive.ReadBool();
  }
  if (v >= 27) {
    read.docxPage.width = archive.ReadF64();
    read.docxPage.height = archive.ReadF64();
    const int32_t binding = archive.ReadI32();
    // An unknown binding goes to the nearest choice here: 5 becomes 1 and -3 becomes 0. The legacy
    // binding above sends 5 to 0 instead.
    read.docxPage.binding = binding < 0 ? 0 : (binding > 1 ? 1 : static_cast<uint32_t>(binding));
    read.docxPage.insideMargin = archive.ReadF64();
    read.docxPage.outsideMargin = archive.ReadF64();
    read.docxPage.topMargin = archive.ReadF64();
    read.docxPage.bottomMargin = archive.ReadF64();
    read.docxPageNumbers = archive.ReadBool();
  }
  // The flag is read only from version 28 on, because the version test comes first. The style is
  // made before the read, which needs an object to fill.
  if (v >= 28 && archive.ReadBool()) {
    read.printAltStyle.emplace();
    HouseStyle::Read(archive, *read.printAltStyle);
  }
  if (v >= 29) {
    read.quoteStyle = InRange<uint8_t>(archive.ReadU8(), 0, 2, 0);
    read.apostropheWords = ReadStringList(archive);
  } else {
    // Notes that the file named no quote style. Nothing is inferred here.
    read.inferQuoteStyle = true;
  }
  if (v >= 30) {
    read.printStyle.dropCap = InRange<uint8_t>(archive.ReadU8(), 0, 5, 0);
    // The byte is consumed even when there is no alternate style to take it; otherwise the fields
    // after it would be read one byte early.
    const uint8_t altDropCap = InRange<uint8_t>(archive.ReadU8(), 0, 5, 0);
    if (read.printAltStyle) read.printAltStyle->dropCap = altDropCap;
  } else {
    // Overrides whatever the style's default or the legacy conversion left in this field, so books
    // before version 30 load without this drop cap setting.
    read.printStyle.dropCap = 0;
    if (read.printAltStyle) read.printAltStyle->dropCap = 0;
  }
  if (v >= 31) {
    HouseStyle::Read(archive, read.epubStyle);
    // Has to follow the read above, which resets the whole style, its drop cap included.
    read.epubStyle.dropCap = InRange<uint8_t>(archive.ReadU8(), 0, 5, 0);
    if (archive.ReadBool()) {
      read.epubAltStyle.emplace();
      HouseStyle::Read(archive, *read.epubAltStyle);
      read.epubAltStyle->dropCap = InRange<uint8_t>(archive.ReadU8(), 0, 5, 0);
    }
  }
  if (v >= 32) read.pictures300Ppi = archive.ReadBool();
  // Called for every version: below 33 the calls clear the fonts, whatever the defaults or the
  // conversion had put there. The alternates are visited only if their flags made them earlier.
  HouseStyle::ReadFonts(archive, v, read.printStyle);
  if (read.printAltStyle) HouseStyle::ReadFonts(archive, v, *read.printAltStyle);
  HouseStyle::ReadFonts(archive, v, read.epubStyle);
  if (read.epubAltStyle) HouseStyle::ReadFonts(archive, v, *read.epubAltStyle);
  // Comes last so that it covers both stored measures and those converted from legacy fields,
  // before the result replaces this book.
  model::BringMeasuresIntoRange(read);

  *this = std::move(read);
}
