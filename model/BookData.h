// The book in memory: blocks with their versions, pictures, house styles,
// page layouts and every book-level setting, as one copyable value that undo
// steps and worker snapshots copy whole.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/SharedText.h"

namespace platform {
class Archive;
}
#include "model/ImageAnnotationScene.h"

// Paragraph and block classifications stored in BookBlock.
enum BlockKind : uint32_t { kBlockText = 0, kBlockSummary = 1, kBlockLore = 2, kBlockOutline = 3, kBlockPicture = 4, kBlockNotes = 5 };
enum ParagraphStyle : int32_t { kStyleParagraph = 0, kStyleTitle = 1, kStyleSubtitle = 2, kStyleHeading = 3 };
enum BlockStructure : uint8_t { kStructureBody = 0, kStructureChapter = 1, kStructureTitlePage = 2, kStructurePageBreak = 3, kStructureSceneBreak = 4 };
// How a body text block follows the block before it: as paragraphs of its
// own, or as the rest of that block's last paragraph (a paragraph too long
// for one block that an import cut), after one space or directly (a cut
// inside a run without spaces). Exports and the typesetter join such a block
// to the one before it, so the paragraph prints once. Only a body text block
// keeps its mark in the file (model/BookFile.cpp).
enum BlockContinuation : uint8_t { kContinuationNone = 0, kContinuationSpace = 1, kContinuationDirect = 2 };

struct BlockVersion {
  uint32_t id = 0;
  int32_t grade = 0;
  uint32_t colour = 0;             // COLORREF colour mark; 0 = none
  model::SharedText text;       // set through SetText, which keeps wordCount true
  uint64_t wordCount = 0;          // CountWords of text; never stored in the file

  void SetText(std::u16string newText);
  void SetText(const model::SharedText& newText);
  // Texts compare by content (shared texts at once).
  friend bool operator==(const BlockVersion&, const BlockVersion&) = default;

  // The version record, in the archive's direction (document/BookFile.cpp).
  void Serialize(platform::Archive& archive);
};

// One non-destructive edit of a pool picture: a kind and eight raw 32-bit
// parameter slots. Kind 1, a crop, holds x, y, width and height in pixels of
// the pool picture as floats in the first four slots (indexes 0 to 3) and
// zeros in the rest.
struct PictureEditStep {
  static constexpr uint32_t kCrop = 1;
  enum CropSlot : int { kCropX = 0, kCropY = 1, kCropWidth = 2, kCropHeight = 3 };

  uint32_t kind = 0;
  uint32_t slots[8] = {};

  static PictureEditStep MakeCrop(float x, float y, float width, float height);
  // The slot at `index` (0 to 7) as a float.
  float SlotFloat(int index) const;
  void SetSlotFloat(int index, float value);
  friend bool operator==(const PictureEditStep&, const PictureEditStep&) = default;

  void Serialize(platform::Archive& archive);
};

void SerializePictureEditSteps(std::vector<PictureEditStep>& steps, platform::Archive& archive);

struct BlockPicture {
  uint32_t pictureId = 0;
  std::vector<PictureEditStep> editSteps;
  model::SharedAnnotationScene annotations;  // shared by copies; replaced, never changed
  std::vector<uint8_t> thumbnail;              // cached PNG, not stored
  // The thumbnail's size in pixels; with no PNG yet, the size it will have:
  // it is due, and is made when the block is first shown.
  int32_t thumbnailWidth = 0;
  int32_t thumbnailHeight = 0;
  // Drawings compare by identity: a changed drawing is always a new scene.
  friend bool operator==(const BlockPicture&, const BlockPicture&) = default;

  bool ThumbnailDue() const { return thumbnail.empty() && thumbnailWidth > 0 && thumbnailHeight > 0; }
  // A pool picture with no thumbnail, neither made nor due (a block restored
  // or rebuilt without one): its thumbnail is made at once.
  bool ThumbnailMissing() const { return pictureId != 0 && thumbnail.empty() && !ThumbnailDue(); }

  // Scales the crop steps when the pool picture changes from a x b to c x d
  // pixels; the document scales the drawing with them (RescalePictureBlock).
  void RescaleForNewSize(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight);
};

struct BookBlock {
  uint32_t id = 0;
  std::vector<BlockVersion> versions;
  uint32_t liveIndex = 0;
  uint32_t editIndex = 0;
  uint32_t kind = kBlockText;
  int32_t paragraphStyle = kStyleParagraph;
  std::u16string note;
  bool expanded = false;
  uint8_t structure = kStructureBody;
  bool numbered = true;
  uint8_t continuation = kContinuationNone;  // a BlockContinuation
  BlockPicture picture;  // used only when kind is 4

  friend bool operator==(const BookBlock&, const BookBlock&) = default;
  bool IsPicture() const { return kind == kBlockPicture; }
  void Serialize(platform::Archive& archive);
  // The live version, or the last one when liveIndex is past the end; null
  // when the block has no versions.
  const BlockVersion* LiveVersion() const;
};

struct PictureAsset {
  std::vector<uint8_t> bytes;  // the encoded picture exactly as added
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const PictureAsset&, const PictureAsset&) = default;

  void Serialize(platform::Archive& archive);
  // Loading only: reads the record as Serialize does, first asking `held`
  // for bytes the caller already holds of the record's byte count (empty
  // for none). When the record's bytes equal those, `bytes` stays empty and
  // true comes back, so a picture held already is never held twice.
  bool LoadExpecting(platform::Archive& archive,
                     const std::function<std::span<const uint8_t>(size_t byteCount)>& held);
};

using PicturePool = std::map<uint32_t, PictureAsset>;

struct KeyedText {
  int32_t key = 0;  // 0 the writer, anything else the assistant
  std::u16string text;
  friend bool operator==(const KeyedText&, const KeyedText&) = default;

  void Serialize(platform::Archive& archive);
};

// The typography of one published format. Members are the keys of the style
// file, in its order.
struct HouseStyle {
  std::string id = "prose.standard";  // UTF-8 preset id
  uint32_t family = 0;                // 0 Prose, 1 Technical
  double paragraphScale = 1.0;
  uint8_t opening = 0;
  uint8_t sink = 0;
  double titleScale = 1.0;
  uint8_t titleCase = 0;
  bool titleBold = true;
  double subtitleScale = 1.0;
  uint8_t subtitleCase = 0;
  double spaceBelowLines = 0.0;
  uint8_t numbering = 0;
  double numberScale = 1.0;
  uint8_t numberCase = 0;
  double h2Scale = 0.7999999999999999;  // the double one step below 0.8
  double h3Scale = 0.9000000000000001;  // the double one step above 0.9
  uint8_t headingCase = 0;
  uint8_t firstLine = 0;
  uint8_t afterBreak = 0;
  uint8_t sceneBreak = 0;
  double sceneScale = 1.0;
  uint8_t dropCap = 1;
  std::u16string bodyFont;  // empty means "Georgia"
  std::u16string titleFont;
  std::u16string headingFont;
  int32_t verso = 1;
  int32_t recto = 3;

  // Every member but the id; doubles compared exactly, NaN never equal.
  bool operator==(const HouseStyle& other) const;
  // operator== and equal ids.
  bool Equals(const HouseStyle& other) const { return *this == other && id == other.id; }
  // The comparisons against built-in and saved styles live with the built-in
  // table (publish/HouseStyles.cpp).
  bool EqualsIgnoringFonts(const HouseStyle& other, bool compareFonts) const;
  bool DiffersFromBase(const std::vector<HouseStyle>& savedStyles, bool compareFonts) const;

  // The house-style record of the document file (without dropCap and the
  // title and heading fonts, which the book record stores separately).
  static void Write(platform::Archive& archive, const HouseStyle& style);
  static void Read(platform::Archive& archive, HouseStyle& style);
  // The title and heading font pair; read only from book records above 32.
  static void ReadFonts(platform::Archive& archive, int32_t bookVersion, HouseStyle& style);
};

// The page of the printed book, in points.
struct PageLayout {
  double trimWidth = 432;
  double trimHeight = 648;
  uint32_t binding = 0;  // 0 facing pages, 1 single-sided
  double insideMargin = 54;
  double outsideMargin = 36;
  double topMargin = 54;
  double bottomMargin = 54;
  double bodySize = 11;
  double leading = 1.35;
  uint32_t pageNumbers = 1;
  bool frontMatterNumbers = false;
  bool keepLinesTogether = true;
  bool keepCodeTogether = true;
  bool numberChapterOpenings = false;
  bool legacyRectoChapters = false;
  uint8_t chapterStart = 1;
  bool runningHeads = true;

  bool operator==(const PageLayout& other) const;  // doubles compared exactly
};

// The page of the DOCX export, in points.
struct PageGeometry {
  double width = 612;
  double height = 792;
  uint32_t binding = 1;
  double insideMargin = 60;
  double outsideMargin = 60;
  double topMargin = 72;
  double bottomMargin = 72;
  friend bool operator==(const PageGeometry&, const PageGeometry&) = default;
};

struct BookData {
  std::vector<BookBlock> blocks;
  uint32_t selectedBlockId = 0;
  std::u16string promptFlowFile = u"default_prompt_flow_settings.json";
  uint32_t inlineVisualStyling = 1;
  bool einkEnabled = false;
  int32_t einkMode = 1;
  std::u16string title;
  std::u16string author;
  std::u16string language;
  std::map<std::u16string, std::u16string> editorSettings;  // the picture editor's per-book settings
  std::vector<std::u16string> projectWords;
  std::vector<std::u16string> apostropheWords;
  bool inferQuoteStyle = false;  // transient, set while reading a file older than 29
  std::u16string docSystemPrompt;
  std::u16string rewritePrompt;
  std::u16string summaryPrompt;
  bool includeSystemPrompt = true;
  bool includeDocSystemPrompt = false;
  bool includeSummaries = false;
  bool includeLore = false;
  int32_t previousBlocks = 0;
  int32_t nextBlocks = 0;
  std::vector<KeyedText> chatMessages;
  std::u16string chatSystemPrompt;
  std::u16string thesaurusDictionary;
  bool embedFonts = true;
  bool pictures300Ppi = false;
  HouseStyle printStyle;
  bool justify = true;
  bool hyphenate = true;
  uint8_t quoteStyle = 0;  // 0 US double, 1 British single, 2 straight
  PageLayout pageLayout;
  PageGeometry docxPage;
  bool docxPageNumbers = false;
  std::optional<HouseStyle> printAltStyle;
  HouseStyle epubStyle;
  std::optional<HouseStyle> epubAltStyle;
  int32_t loadedVersion = 0;

  // Position of the block with `id`, or -1.
  int IndexOfBlock(uint32_t id) const;
  const BookBlock* FindBlock(uint32_t id) const;
  BookBlock* FindBlock(uint32_t id);
  // Sum of the live versions' word counts over the text blocks.
  uint64_t CountLiveWords() const;

  // Context of a block for prompts (BookContext.cpp). A block's text here is
  // its live version's text; a block whose live index points at no version,
  // or whose text is empty, contributes nothing. An id the book lacks gives
  // an empty result.
  //
  // The texts of the blocks of `kind` before the block, in book order; when
  // `limit` is above 0 only the last `limit` of them (the nearest).
  std::vector<std::u16string> CollectBlockTextsBefore(uint32_t blockId, uint32_t kind, int32_t limit) const;
  // Up to `count` texts of the text blocks (kind 0) nearest before, or after,
  // the block, in book order; other kinds are passed over without counting.
  std::vector<std::u16string> CollectPreviousParagraphTexts(uint32_t blockId, int32_t count) const;
  std::vector<std::u16string> CollectFollowingParagraphTexts(uint32_t blockId, int32_t count) const;
  // For a summary block: the texts of the text blocks between the nearest
  // summary block before it (or the book's start) and it, joined with blank
  // lines. Empty for any other block.
  std::u16string GetSummaryRangeText(uint32_t blockId) const;

  // The book record, in the archive's direction.
  void Serialize(platform::Archive& archive);
};

// Equal family names, an empty name read as "Georgia" (case-sensitive).
bool SameFontFamily(std::u16string_view a, std::u16string_view b);

// The e-book preset id that goes with a print preset id.
std::string EpubStyleNameFor(const HouseStyle& printStyle);
HouseStyle DeriveEpubHouseStyle(const HouseStyle& printStyle);

// Adds every picture id the book refers to; false when some drawing could not
// be looked into, so the set may be incomplete and must not drive pruning.
bool PictureAssetIdsInUse(const BookData& book, std::set<uint32_t>& ids);
