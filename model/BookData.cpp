// Value operations on the book records.
#include "model/BookData.h"

#include <bit>
#include <cstring>

#include "model/HouseStyles.h"
#include "text/WordCount.h"

void BlockVersion::SetText(std::u16string newText) {
  // Counted before the next line moves the string away; in the other order the count would be
  // taken from a moved-from string.
  wordCount = CountWords(newText);
  text = model::SharedText(std::move(newText));
}

void BlockVersion::SetText(const model::SharedText& newText) {
  // Counted anew, so that text and wordCount change together whichever overload is used.
  wordCount = CountWords(newText.str());
  text = newText;
}

PictureEditStep PictureEditStep::MakeCrop(float x, float y, float width, float height) {
  // A new step has all slots zero, so slots 4 to 7 stay zero and two crops with the same numbers
  // compare equal.
  PictureEditStep step;
  step.kind = kCrop;
  step.SetSlotFloat(kCropX, x);
  step.SetSlotFloat(kCropY, y);
  step.SetSlotFloat(kCropWidth, width);
  step.SetSlotFloat(kCropHeight, height);
  return step;
}

// Reinterprets the slot's bits and does not convert the number: 1.0 is held as 0x3F800000. The
// index is not checked, so callers must keep it within 0 to 7.
float PictureEditStep::SlotFloat(int index) const { return std::bit_cast<float>(slots[index]); }

void PictureEditStep::SetSlotFloat(int index, float value) { slots[index] = std::bit_cast<uint32_t>(value); }

void BlockPicture::RescaleForNewSize(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight) {
  // An old size of 0 would divide by zero below, and a new size of 0 would collapse the crops, so
  // such sizes leave the steps as they are.
  if (oldWidth <= 0 || oldHeight <= 0 || newWidth <= 0 || newHeight <= 0) return;
  if (oldWidth == newWidth && oldHeight == newHeight) return;
  // Each axis has its own factor. From 800 x 600 to 400 x 600, sx is 0.5 and sy is 1, so a crop at
  // x 100 with width 200 moves to x 50 with width 100, and its y and height stay.
  const double sx = static_cast<double>(newWidth) / oldWidth;
  const double sy = static_cast<double>(newHeight) / oldHeight;
  for (auto& step : editSteps) {
    // The slots of other kinds are not known to hold pixel floats, so they must not be scaled.
    if (step.kind != PictureEditStep::kCrop) continue;
    const auto scale = [&step](int slot, double factor) {
      step.SetSlotFloat(slot, static_cast<float>(step.SlotFloat(slot) * factor));
    };
    scale(PictureEditStep::kCropX, sx);
    scale(PictureEditStep::kCropY, sy);
    scale(PictureEditStep::kCropWidth, sx);
    scale(PictureEditStep::kCropHeight, sy);
  }
  // The drawing is rescaled by the document, which reads drawings.
}

const BlockVersion* BookBlock::LiveVersion() const {
  if (versions.empty()) return nullptr;
  return liveIndex < versions.size() ? &versions[liveIndex] : &versions.back();
}

// Written out by hand, so a new member must be added here or changes to it go unnoticed. Fonts
// compare as stored: an empty bodyFont differs from "Georgia" here, though SameFontFamily treats
// them as equal.
bool HouseStyle::operator==(const HouseStyle& o) const {
  // Doubles compare by value, so a NaN in either style makes them unequal.
  return family == o.family && paragraphScale == o.paragraphScale && opening == o.opening && sink == o.sink &&
         titleScale == o.titleScale && titleCase == o.titleCase && titleBold == o.titleBold &&
         subtitleScale == o.subtitleScale && subtitleCase == o.subtitleCase && spaceBelowLines == o.spaceBelowLines &&
         numbering == o.numbering && numberScale == o.numberScale && numberCase == o.numberCase &&
         h2Scale == o.h2Scale && h3Scale == o.h3Scale && headingCase == o.headingCase && firstLine == o.firstLine &&
         afterBreak == o.afterBreak && sceneBreak == o.sceneBreak && sceneScale == o.sceneScale &&
         dropCap == o.dropCap && bodyFont == o.bodyFont && titleFont == o.titleFont && headingFont == o.headingFont &&
         verso == o.verso && recto == o.recto;
}

// Lists the members by hand too, so a new one must be added here.
bool PageLayout::operator==(const PageLayout& o) const {
  return trimWidth == o.trimWidth && trimHeight == o.trimHeight && binding == o.binding &&
         insideMargin == o.insideMargin && outsideMargin == o.outsideMargin && topMargin == o.topMargin &&
         bottomMargin == o.bottomMargin && bodySize == o.bodySize && leading == o.leading &&
         pageNumbers == o.pageNumbers && frontMatterNumbers == o.frontMatterNumbers &&
         keepLinesTogether == o.keepLinesTogether && keepCodeTogether == o.keepCodeTogether &&
         numberChapterOpenings == o.numberChapterOpenings && legacyRectoChapters == o.legacyRectoChapters &&
         chapterStart == o.chapterStart && runningHeads == o.runningHeads;
}

int BookData::IndexOfBlock(uint32_t id) const {
  for (size_t i = 0; i < blocks.size(); ++i) {
    // The first match wins if an id occurs twice.
    if (blocks[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// The pointer leads into the blocks vector, so adding or removing blocks can leave it dangling.
const BookBlock* BookData::FindBlock(uint32_t id) const {
  const int index = IndexOfBlock(id);
  return index < 0 ? nullptr : &blocks[index];
}

BookBlock* BookData::FindBlock(uint32_t id) {
  const int index = IndexOfBlock(id);
  return index < 0 ? nullptr : &blocks[index];
}

uint64_t BookData::CountLiveWords() const {
  uint64_t total = 0;
  for (const auto& block : blocks) {
    if (block.kind != kBlockText) continue;
    // LiveVersion falls back to the last version when liveIndex is past the end, so such a block
    // still counts here, though the prompt context skips it.
    if (const auto* live = block.LiveVersion()) total += live->wordCount;
  }
  return total;
}

bool SameFontFamily(std::u16string_view a, std::u16string_view b) {
  if (a.empty()) a = u"Georgia";
  if (b.empty()) b = u"Georgia";
  return a == b;
}

std::string EpubStyleNameFor(const HouseStyle& printStyle) {
  const std::string& id = printStyle.id;
  // Several print presets share one e-book preset. An id not named here, including an unknown one,
  // is returned unchanged.
  if (id == "prose.classic" || id == "prose.elegant" || id == "prose.heritage" || id == "prose.romantic") {
    return "epub.prose.classic";
  }
  if (id == "prose.standard" || id == "prose.contemporary") return "epub.prose.standard";
  return id;
}

HouseStyle DeriveEpubHouseStyle(const HouseStyle& printStyle) {
  const std::string epubId = EpubStyleNameFor(printStyle);
  // An unaltered built-in print style maps to the complete built-in e-book style. The id is
  // checked first, so the table is searched only for ids it holds.
  if (model::IsBuiltInHouseStyle(printStyle.id) &&
      printStyle.EqualsIgnoringFonts(model::FindBuiltInHouseStyle(printStyle.id), false)) {
    HouseStyle result = model::FindBuiltInHouseStyle(epubId);
    // Numbering is the one setting carried over; all others, the fonts among them, come from the
    // e-book preset.
    result.numbering = printStyle.numbering;
    return result;
  }
  // An altered or non-built-in style keeps its own settings under the e-book id, apart from the
  // first-line change below.
  HouseStyle result = printStyle;
  result.id = epubId;
  const bool hasDropCap = result.firstLine == 1 || result.firstLine == 3 || result.firstLine == 5;
  // The odd values 1, 3 and 5 step down to 0, 2 and 4: a firstLine of 3 becomes 2. With dropCap at
  // 0 the value stays, and dropCap itself is not changed.
  if (hasDropCap && result.dropCap != 0) result.firstLine = static_cast<uint8_t>(result.firstLine - 1);
  return result;
}

// Adds to ids without clearing it, so one set can gather the ids of several books.
bool PictureAssetIdsInUse(const BookData& book, std::set<uint32_t>& ids) {
  bool complete = true;
  for (const auto& block : book.blocks) {
    if (!block.IsPicture()) continue;
    // Id 0 means no picture and is kept out of the set, here and for drawings.
    if (block.picture.pictureId != 0) ids.insert(block.picture.pictureId);
    const auto& scene = block.picture.annotations;
    if (!scene) continue;
    // A drawing whose content is unknown (newer format, or not read yet)
    // may show any picture: the set is then incomplete.
    if (scene->IsHeldBackRaw() || !scene->pictureIdsKnown) {
      // One unknown drawing makes the result false, but the scan goes on, so the set still
      // receives the ids that can be read.
      complete = false;
      continue;
    }
    for (uint32_t id : scene->pictureIds) {
      if (id != 0) ids.insert(id);
    }
  }
  return complete;
}
