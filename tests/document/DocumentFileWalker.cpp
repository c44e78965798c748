// The document file walked and the block record encoded from the layout
// tables, with nothing taken from the program's own reader and writer.
#include "DocumentFileWalker.h"

#include <stdexcept>

namespace filewalk {
namespace {

class Walker {
 public:
  explicit Walker(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  size_t Offset() const { return at_; }
  size_t Left() const { return bytes_.size() - at_; }

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(what + " at byte " + std::to_string(at_));
  }
  uint64_t Unsigned(int size) {
    if (Left() < static_cast<size_t>(size)) Fail("the file ends inside a value");
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value |= uint64_t{bytes_[at_ + i]} << (8 * i);
    at_ += size;
    return value;
  }
  uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Unsigned(4)); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64() { return Unsigned(8); }
  void F64() { Unsigned(8); }
  void Skip(size_t n) {
    if (Left() < n) Fail("the file ends inside raw bytes");
    at_ += n;
  }
  // A count of items each at least `least` bytes long.
  size_t Count(size_t least) {
    const int32_t n = I32();
    if (n < 0 || static_cast<size_t>(n) * least > Left()) Fail("a count the file cannot hold");
    return static_cast<size_t>(n);
  }
  // A wide string: 0xFF, 0xFFFE, then the length in its shortest form.
  std::u16string W() {
    if (U8() != 0xFF || U16() != 0xFFFE) Fail("a string not in the wide form");
    uint64_t length = U8();
    if (length == 0xFF) {
      length = U16();
      if (length == 0xFFFF) {
        length = U32();
        if (length == 0xFFFFFFFF) Fail("a string too long for this walk");
      } else if (length == 0xFFFE) {
        Fail("a string length marker where a length belongs");
      }
    }
    if (length * 2 > Left()) Fail("a string longer than the file");
    std::u16string text;
    for (uint64_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(U16()));
    return text;
  }
  void Expect(int32_t found, int32_t wanted, const char* what) {
    if (found != wanted) Fail(std::string(what) + " is " + std::to_string(found) + ", not " + std::to_string(wanted));
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

std::u16string HouseStyle(Walker& w) {
  std::u16string id = w.W();
  w.U8();   // family
  w.F64();  // paragraphScale
  w.U8();   // opening
  w.U8();   // sink
  w.F64();  // titleScale
  w.U8();   // titleCase
  w.U8();   // titleBold
  w.F64();  // subtitleScale
  w.U8();   // subtitleCase
  w.F64();  // spaceBelowLines
  w.U8();   // numbering
  w.F64();  // numberScale
  w.U8();   // numberCase
  w.F64();  // h2Scale
  w.F64();  // h3Scale
  w.U8();   // headingCase
  w.U8();   // firstLine
  w.U8();   // afterBreak
  w.U8();   // sceneBreak
  w.F64();  // sceneScale
  w.W();    // bodyFont
  w.U8();   // verso
  w.U8();   // recto
  return id;
}

WalkedBlock Block(Walker& w) {
  WalkedBlock block;
  block.offset = w.Offset();
  block.version = w.I32();
  w.Expect(block.version, 10, "the block record version");
  block.id = w.I32();
  const size_t versions = w.Count(17);
  for (size_t i = 0; i < versions; ++i) {
    w.Expect(w.I32(), 1, "the version record version");
    w.I32();  // id
    block.versionTexts.push_back(w.W());
    w.I32();  // grade
    w.I32();  // colour
  }
  w.I32();  // liveIndex
  w.I32();  // editIndex
  block.kind = w.I32();
  w.I32();  // paragraphStyle
  w.W();    // note
  w.U8();   // expanded
  block.structure = w.U8();
  block.numberedByte = w.U8();
  if (block.kind == kBlockPicture) {
    w.I32();  // pictureId
    const size_t steps = w.Count(36);
    w.Skip(steps * 36);
    w.Skip(w.U32());  // the drawing
  }
  block.size = w.Offset() - block.offset;
  return block;
}

class Encoder {
 public:
  std::vector<uint8_t> bytes;
  void Unsigned(uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void I32(int64_t value) { Unsigned(static_cast<uint32_t>(value), 4); }
  void U8(uint8_t value) { bytes.push_back(value); }
  void W(std::u16string_view text) {
    U8(0xFF);
    Unsigned(0xFFFE, 2);
    const size_t n = text.size();
    if (n < 0xFF) {
      U8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
      U8(0xFF);
      Unsigned(n, 2);
    } else {
      U8(0xFF);
      Unsigned(0xFFFF, 2);
      Unsigned(n, 4);
    }
    for (char16_t unit : text) Unsigned(unit, 2);
  }
};

}  // namespace

WalkedFile WalkDocument(const std::vector<uint8_t>& bytes) {
  Walker w(bytes);
  WalkedFile file;
  w.Expect(w.I32(), 3, "the document record version");
  w.I32();  // nextBlockId
  w.I32();  // nextVersionId
  w.I32();  // nextPictureId
  file.pictures = w.Count(16);
  for (size_t i = 0; i < file.pictures; ++i) {
    w.I32();  // picture id
    const size_t n = w.Count(1);
    w.Skip(n);
    w.I32();  // width
    w.I32();  // height
  }

  w.Expect(w.I32(), 33, "the book record version");
  const size_t blocks = w.Count(25);
  for (size_t i = 0; i < blocks; ++i) file.blocks.push_back(Block(w));
  w.I32();  // selectedBlockId
  w.W();    // promptFlowFile
  w.I32();  // inlineVisualStyling
  for (size_t n = w.Count(4), i = 0; i < n; ++i) w.W();  // projectWords
  w.W();  // docSystemPrompt
  w.W();  // rewritePrompt
  w.W();  // summaryPrompt
  for (int i = 0; i < 4; ++i) w.U8();  // the four include switches
  w.I32();  // previousBlocks
  w.I32();  // nextBlocks
  file.chatMessages = w.Count(12);
  for (size_t i = 0; i < file.chatMessages; ++i) {
    w.Expect(w.I32(), 1, "the chat message record version");
    w.I32();  // key
    w.W();    // text
  }
  w.W();    // chatSystemPrompt
  w.I32();  // legacy page record: style family
  w.U8();   // drop cap on the first line
  w.W();    // title
  w.W();    // author
  w.W();    // language
  for (size_t n = w.Count(8), i = 0; i < n; ++i) {
    w.W();  // editorSettings key
    w.W();  // and value
  }
  w.U8();   // einkEnabled
  w.I32();  // einkMode
  w.W();    // thesaurusDictionary
  w.W();    // legacy page record: body font
  w.U8();   // justify
  w.U8();   // embedFonts
  w.F64();  // trim width
  w.F64();  // trim height
  w.I32();  // binding
  for (int i = 0; i < 6; ++i) w.F64();  // margins, body size, leading
  w.I32();  // page-number position
  w.I32();  // left-page running head
  w.I32();  // right-page running head
  for (int i = 0; i < 9; ++i) w.U8();  // items 25 to 33
  file.houseStyleIds.push_back(HouseStyle(w));  // printStyle
  for (int i = 0; i < 3; ++i) w.U8();            // justify, hyphenate, runningHeads
  for (int i = 0; i < 2; ++i) w.F64();           // docxPage width, height
  w.I32();                                       // binding
  for (int i = 0; i < 4; ++i) w.F64();           // margins
  w.U8();                                        // docxPageNumbers
  const bool printAlt = w.U8() != 0;
  if (printAlt) file.houseStyleIds.push_back(HouseStyle(w));
  w.U8();                                             // quoteStyle
  for (size_t n = w.Count(4), i = 0; i < n; ++i) w.W();  // apostropheWords
  w.U8();                                             // print dropCap
  w.U8();                                             // print alternative dropCap
  file.houseStyleIds.push_back(HouseStyle(w));        // epubStyle
  w.U8();                                             // its dropCap
  const bool epubAlt = w.U8() != 0;
  if (epubAlt) {
    file.houseStyleIds.push_back(HouseStyle(w));
    w.U8();  // its dropCap
  }
  w.U8();  // pictures300Ppi
  for (int styles = 2 + printAlt + epubAlt, i = 0; i < styles; ++i) {
    w.W();  // titleFont
    w.W();  // headingFont
  }

  w.U64();  // documentId
  w.Expect(w.I32(), 4, "the export records version");
  w.Skip(w.Count(1));
  if (w.Left() != 0) w.Fail(std::to_string(w.Left()) + " bytes after the document record");
  return file;
}

std::vector<uint8_t> EncodeBlockRecord(const BookBlock& block, uint8_t numberedByte) {
  Encoder e;
  e.I32(10);
  e.I32(block.id);
  e.I32(static_cast<int64_t>(block.versions.size()));
  for (const BlockVersion& version : block.versions) {
    e.I32(1);
    e.I32(version.id);
    e.W(version.text.str());
    e.I32(version.grade);
    e.I32(version.colour);
  }
  e.I32(block.liveIndex);
  e.I32(block.editIndex);
  e.I32(block.kind);
  e.I32(block.paragraphStyle);
  e.W(block.note);
  e.U8(block.expanded ? 1 : 0);
  e.U8(block.structure);
  e.U8(numberedByte);
  if (block.kind == kBlockPicture) {
    e.I32(block.picture.pictureId);
    e.I32(static_cast<int64_t>(block.picture.editSteps.size()));
    for (const PictureEditStep& step : block.picture.editSteps) {
      e.Unsigned(step.kind, 4);
      for (uint32_t slot : step.slots) e.Unsigned(slot, 4);
    }
    const auto& drawing = block.picture.annotations;
    const size_t length = drawing ? drawing->rawBytes.size() : 0;
    e.Unsigned(length, 4);
    if (length) e.bytes.insert(e.bytes.end(), drawing->rawBytes.begin(), drawing->rawBytes.end());
  }
  return std::move(e.bytes);
}

}  // namespace filewalk
