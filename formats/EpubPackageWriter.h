// An EPUB 3 publication written from a finished in-memory book: the
// container, the package document, the navigation document, the NCX table of
// contents, one stylesheet, the chapter files and the resources.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace formats::de2dava {

// Strings are UTF-8.
struct EpubMetadata {
  std::string title;
  std::string creator;         // the author; left out when empty
  std::string language = "en";
  std::string identifier;      // empty: the all-zero UUID URN
  std::string modified;        // empty: EpubModifiedTimestamp()
  std::string publisher = "Quillfern";  // left out when empty
  bool hasImages = false;      // adds the access mode "visual"
  // Pictures of the book (not drop-cap letters, whose letter is in the
  // text) with and without a text alternative: the book claims that its
  // text alone suffices only when none lacks one.
  int describedPictures = 0;
  int undescribedPictures = 0;
};

struct EpubChapter {
  std::string fileName;  // inside OEBPS, e.g. "ch001.xhtml"
  std::string xhtml;     // the whole file
  std::string headTitle;
  std::string navTitle;  // empty: not in the table of contents
  bool isTitlePage = false;
};

struct EpubResource {
  std::string name;       // inside OEBPS, e.g. "img001.jpg"
  std::string mediaType;  // e.g. "image/jpeg"
  std::vector<uint8_t> bytes;
};

struct EpubBook {
  EpubMetadata metadata;
  std::string stylesheet;  // stored as "OEBPS/quillfern.css"
  std::vector<EpubChapter> chapters;  // reading order; must not be empty
  std::vector<EpubResource> resources;

  void AddResource(const EpubResource& resource) { resources.push_back(resource); }
};

// The current UTC time as "2024-05-01T12:00:00Z".
std::string EpubModifiedTimestamp();

// The four package files, as WriteEpub stores them (exposed for tests).
std::string BuildContainerXml();
std::string BuildContentOpf(const EpubBook& book, const EpubMetadata& metadata);
std::string BuildNavXhtml(const EpubBook& book, const EpubMetadata& metadata);
std::string BuildTocNcx(const EpubBook& book, const EpubMetadata& metadata);
// The metadata with its empty identifier, modification time and language
// filled in.
EpubMetadata CompleteMetadata(const EpubMetadata& metadata);

// Writes the publication to `path`, all or nothing (see ZipWriter). False
// with `error` (may be null) on failure: "There is nothing to write: the book
// has no chapters." or the zip writer's message.
bool WriteEpub(const EpubBook& book, const std::filesystem::path& path, std::string* error);

}  // namespace formats::de2dava
