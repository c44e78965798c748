// The client side of the publish preview, on the UI thread: the publish
// choices written into a book snapshot, the sample book shown when a book has
// no text, the fonts, letter metrics and drop-cap plates a client keeps, and
// the filling of a preview request from them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/BookData.h"
#include "publish/ExportOptions.h"
#include "typeset/dropcaps/DropCapPlates.h"
#include "typeset/preview/PreviewBuilder.h"

namespace publish {

// Writes the publish choices into a book snapshot: the house style (for DOCX
// without drop caps, heading sizes 1 and headings as typed), the print
// switches and quotes (EPUB always justified, DOCX neither justified nor
// hyphenated), the format's page layout, title, author, language and the
// embed-fonts switch.
void ApplyExportOptions(BookData& book, int format, const ExportOptions& options, const HouseStyle& houseStyle);

// Nine blocks of a chapter in `houseStyle`: its opening "The Storm" with a
// subtitle, prose with dialogue, a scene break and a subheading.
BookData MakeSamplePreviewBook(const HouseStyle& houseStyle);

// True when no text block has a live version with anything but blanks, tabs
// and line ends: such a book previews the sample.
bool BookHasNoText(const BookData& book);

// Candidate drop-cap letters of a book's text blocks: per line the first
// non-blank character and the first that is no Markdown mark.
std::vector<char16_t> DropCapCandidateLetters(const BookData& book);

// What one preview client keeps: the font set of the style's families, the
// letter metrics and the plates made so far (never dropped, empty ones too,
// so a letter is measured and drawn once).
class PreviewResources {
 public:
  PreviewResources();
  ~PreviewResources();
  PreviewResources(const PreviewResources&) = delete;
  PreviewResources& operator=(const PreviewResources&) = delete;

  // Makes the plates of the letters not yet made (white on black PNGs at 128
  // pixels of height); answers how many letters this call processed.
  int32_t MakeDropCapPlates(const std::vector<char16_t>& letters);
  std::shared_ptr<const typeset::PreviewPlate> PlateFor(char16_t letter) const;

  typeset::DropCapCache& DropCaps() { return dropCaps_; }
  int32_t PlatesMade() const { return platesMade_; }
  double PlateMs() const { return plateMs_; }

 private:
  typeset::DropCapCache dropCaps_;
  std::unique_ptr<typeset::DropCapImageCache> imageCache_;
  std::unordered_map<char16_t, std::shared_ptr<const typeset::PreviewPlate>> plates_;
  int32_t platesMade_ = 0;
  double plateMs_ = 0;
};

// The pictures of the document a request may use: pixel sizes (after crops)
// by block id, and the source that draws them as they print.
struct PreviewPictures {
  std::unordered_map<uint32_t, typeset::PreviewPictureSize> sizes;
  std::shared_ptr<const typeset::PreviewPictureSource> source;
};

// Fills a request whose generation, book (with the publish choices applied),
// sample flag, pages, scale and folio hint are set: quote mode, fonts,
// document path (none for a sample), picture sizes and source (none for a
// sample), and, when the style opens chapters with a drop cap, the metrics
// of the book's candidate letters and the plates already made.
void FillPreviewRequest(typeset::PreviewRequest& request, PreviewResources& resources,
                        const PreviewPictures& pictures, std::u16string_view documentPath);

// What the page preview says of the pictures it could not draw (shown as
// grey boxes), numbered by their blocks' positions in `book` from 1: "The
// picture of block 5 could not be drawn." or "The pictures of blocks 5, 7
// and 9 could not be drawn."; empty for none.
std::u16string UndrawnPicturesText(const BookData& book, const std::vector<uint32_t>& blockIds);

}  // namespace publish
