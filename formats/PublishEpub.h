// Publish to EPUB after the publish dialog and the save dialog: the book
// walked chapter by chapter into chapter files, pictures and drop-cap letters
// as JPEG resources, the stylesheet and the metadata, written as one EPUB 3
// file (all or nothing).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/EpubChapterContent.h"
#include "formats/EpubPackageWriter.h"
#include "formats/EpubStylesheet.h"
#include "formats/ExportPictures.h"
#include "formats/TextExport.h"
#include "model/BookData.h"
#include "publish/ExportOptions.h"

namespace formats {

// Draws one drop-cap letter 256 pixels high: JPEG bytes and its width in
// pixels; false when it cannot.
using DropCapRenderer = std::function<bool(char16_t letter, std::vector<uint8_t>& jpeg, int& width)>;

// The program's drop-cap provider: each letter drawn once, added to the book
// as "cap_XXXX.jpg" (the letter's code in hexadecimal) with the class
// "dc-XXXX" and a width rule for the stylesheet.
class EpubDropCapProvider : public de2dava::IDropCapProvider {
 public:
  EpubDropCapProvider(de2dava::EpubBook& book, DropCapRenderer renderer) : book_(book), render_(std::move(renderer)) {}
  bool GetDropCap(char16_t letter, std::string& href, std::string& className) override;
  const std::vector<DropCapStyleEntry>& Entries() const { return entries_; }

 private:
  de2dava::EpubBook& book_;
  DropCapRenderer render_;
  std::vector<DropCapStyleEntry> entries_;
  std::vector<std::pair<char16_t, std::pair<std::string, std::string>>> made_;
};

// The program's drop-cap renderer: the typesetter's plate of the letter in
// the PDF's colours, 256 pixels high and as wide as the letter's metric, as JPEG
// at quality 95. Each renderer keeps its own plate cache.
DropCapRenderer MakeDropCapRenderer();

// A renderer that draws nothing: a book without drop-cap pictures.
bool NoDropCaps(char16_t letter, std::vector<uint8_t>& jpeg, int& width);

struct EpubPublishSettings {
  std::string identifier;   // empty: NewEpubIdentifier()
  std::string modified;     // empty: the time of writing
  DropCapRenderer dropCaps;  // empty: a fresh MakeDropCapRenderer() for the run
};

// "urn:uuid:" and a fresh random UUID in lower case.
std::string NewEpubIdentifier();

// The book as an EPUB at `path`. Failure messages: "Export failed: an image
// could not be rendered.", "There are no non-empty blocks to export.",
// "EPUB export failed:\n" and the writer's message.
ExportReport PublishEpub(const BookData& book, const publish::ExportOptions& options, const ExportPictures& pictures,
                         const std::filesystem::path& path, const EpubPublishSettings& settings = {});

}  // namespace formats
