// The EPUB container and package files around the chapter files.
#include "formats/EpubPackageWriter.h"

#include <ctime>

#include "formats/ZipWriter.h"
#include "formats/detail/ExportXml.h"

namespace formats::de2dava {
namespace {

using detail::XmlText;

// Both the manifest and the spine get their ids here, so an itemref matches its item only while
// the two call this with the same file name. The "id_" prefix gives the id a letter to begin with,
// as XML requires, even for a name such as "001.xhtml", and keeps it apart from the fixed ids
// "nav", "ncx" and "css". "ch001.xhtml" becomes "id_ch001_xhtml"; a non-ASCII letter gives one
// underscore per UTF-8 byte.
std::string ManifestId(std::string_view fileName) {
  std::string id = "id_";
  for (const char c : fileName) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    id += plain ? c : '_';
  }
  return id;
}

// The chapters of the table of contents: those with a navigation title, or
// else the first that is not a title page (the first of all when every one is).
std::vector<const EpubChapter*> NavigationList(const EpubBook& book) {
  // The pointers lead into book.chapters, so the list is good only while the book lives and its
  // chapters are not changed.
  std::vector<const EpubChapter*> list;
  for (const auto& chapter : book.chapters)
    if (!chapter.navTitle.empty()) list.push_back(&chapter);
  // A book without chapters returns the empty list here, which keeps front() below from being
  // called on an empty vector.
  if (!list.empty() || book.chapters.empty()) return list;
  // Reached when no chapter has a navigation title. One entry is still returned, because the list
  // element of a navigation document may not be empty: a title page followed by "ch001.xhtml"
  // gives just "ch001.xhtml".
  for (const auto& chapter : book.chapters)
    if (!chapter.isTitlePage) return {&chapter};
  return {&book.chapters.front()};
}

// Chapters that NavigationList picked as a fallback have no navigation title, so they take the
// book's title, or the fixed text when that is empty too. A link therefore never has an empty
// label.
std::string NavigationLabel(const EpubChapter& chapter, const EpubMetadata& metadata) {
  if (!chapter.navTitle.empty()) return chapter.navTitle;
  if (!metadata.title.empty()) return metadata.title;
  return "Start of Content";
}

}  // namespace

std::string EpubModifiedTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char buffer[32];
  // The text takes 20 characters and a terminator, which fits the buffer. If the conversion to UTC
  // or the formatting fails, a fixed, well-formed time is returned, so the package still has a
  // value for its modification date.
  if (!gmtime_r(&now, &utc) || std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
    return "1970-01-01T00:00:00Z";
  return buffer;
}

// WriteEpub calls this once and hands the same result to each builder, so the package document and
// the NCX carry one identifier. The builders fill in nothing themselves: a test calling them
// directly gets empty elements for empty fields. An empty title stays empty.
EpubMetadata CompleteMetadata(const EpubMetadata& metadata) {
  EpubMetadata out = metadata;
  if (out.identifier.empty()) out.identifier = "urn:uuid:00000000-0000-0000-0000-000000000000";
  if (out.modified.empty()) out.modified = EpubModifiedTimestamp();
  if (out.language.empty()) out.language = "en";
  return out;
}

// The full-path must stay equal to the name under which WriteEpub stores the package document,
// since a reading system finds the book through it.
std::string BuildContainerXml() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "  <rootfiles>\n"
         "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
         "  </rootfiles>\n"
         "</container>\n";
}

std::string BuildContentOpf(const EpubBook& book, const EpubMetadata& m) {
  std::string x;
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // unique-identifier names the id of the dc:identifier element below, so "pub-id" has to be
  // changed in both places or in neither.
  x += "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"pub-id\" xml:lang=\"" +
       XmlText(m.language) + "\">\n";
  x += "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
  x += "    <dc:identifier id=\"pub-id\">" + XmlText(m.identifier) + "</dc:identifier>\n";
  x += "    <dc:title>" + XmlText(m.title) + "</dc:title>\n";
  x += "    <dc:language>" + XmlText(m.language) + "</dc:language>\n";
  // The role refines the element with the id "creator", so the two lines are written together or
  // not at all.
  if (!m.creator.empty()) {
    x += "    <dc:creator id=\"creator\">" + XmlText(m.creator) + "</dc:creator>\n";
    x += "    <meta refines=\"#creator\" property=\"role\" scheme=\"marc:relators\">aut</meta>\n";
  }
  if (!m.publisher.empty()) x += "    <dc:publisher>" + XmlText(m.publisher) + "</dc:publisher>\n";
  x += "    <meta property=\"dcterms:modified\">" + XmlText(m.modified) + "</meta>\n";
  x += "    <meta property=\"schema:accessMode\">textual</meta>\n";
  // The picture counts decide these claims. With three described pictures and one undescribed,
  // hasImages set, the book claims "textual,visual" as sufficient, but neither "textual" alone nor
  // alternativeText. With no pictures it claims "textual" alone, and no alternativeText because
  // there is nothing described.
  if (m.hasImages) x += "    <meta property=\"schema:accessMode\">visual</meta>\n";
  if (m.hasImages) x += "    <meta property=\"schema:accessModeSufficient\">textual,visual</meta>\n";
  if (m.undescribedPictures == 0) x += "    <meta property=\"schema:accessModeSufficient\">textual</meta>\n";
  if (m.describedPictures > 0 && m.undescribedPictures == 0)
    x += "    <meta property=\"schema:accessibilityFeature\">alternativeText</meta>\n";
  x += "    <meta property=\"schema:accessibilityFeature\">structuralNavigation</meta>\n";
  x += "    <meta property=\"schema:accessibilityFeature\">tableOfContents</meta>\n";
  x += "    <meta property=\"schema:accessibilityFeature\">readingOrder</meta>\n";
  x += "    <meta property=\"schema:accessibilityHazard\">none</meta>\n";
  x += m.undescribedPictures == 0
           ? "    <meta property=\"schema:accessibilitySummary\">Reflowable text with structural navigation.</meta>\n"
           : "    <meta property=\"schema:accessibilitySummary\">Reflowable text with structural navigation; some "
             "pictures have no text alternative.</meta>\n";
  x += "  </metadata>\n";
  x += "  <manifest>\n";
  // Hrefs are relative to content.opf, which lies in OEBPS, so they leave out the folder that
  // WriteEpub puts before the entry names. These three names must match the entries stored there.
  x += "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n";
  x += "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n";
  x += "    <item id=\"css\" href=\"quillfern.css\" media-type=\"text/css\"/>\n";
  for (const auto& chapter : book.chapters)
    x += "    <item id=\"" + ManifestId(chapter.fileName) + "\" href=\"" + XmlText(chapter.fileName) +
         "\" media-type=\"application/xhtml+xml\"/>\n";
  for (const auto& resource : book.resources)
    x += "    <item id=\"" + ManifestId(resource.name) + "\" href=\"" + XmlText(resource.name) + "\" media-type=\"" +
         XmlText(resource.mediaType) + "\"/>\n";
  x += "  </manifest>\n";
  // The toc attribute refers to the manifest id of toc.ncx. Every chapter goes into the spine in
  // book order, including those the table of contents leaves out.
  x += "  <spine toc=\"ncx\">\n";
  for (const auto& chapter : book.chapters) x += "    <itemref idref=\"" + ManifestId(chapter.fileName) + "\"/>\n";
  x += "  </spine>\n";
  x += "</package>\n";
  return x;
}

std::string BuildNavXhtml(const EpubBook& book, const EpubMetadata& m) {
  const std::string language = XmlText(m.language);
  std::string x;
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n";
  x += "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"" +
       language + "\" lang=\"" + language + "\">\n";
  x += "<head><meta charset=\"utf-8\"/><title>Contents</title></head>\n<body>\n";
  x += "<nav epub:type=\"toc\" id=\"toc\" role=\"doc-toc\">\n<h1>Contents</h1>\n<ol>\n";
  // BuildTocNcx walks the same list with the same labels, so the two tables of contents agree.
  for (const auto* chapter : NavigationList(book))
    x += "<li><a href=\"" + XmlText(chapter->fileName) + "\">" + XmlText(NavigationLabel(*chapter, m)) + "</a></li>\n";
  x += "</ol>\n</nav>\n<nav epub:type=\"landmarks\" hidden=\"hidden\">\n<ol>\n";
  // The landmarks link the first title page and the first chapter that is not one; each loop stops
  // at its first hit. A book without a title page gets only the second link, a book of title pages
  // only the first.
  for (const auto& chapter : book.chapters)
    if (chapter.isTitlePage) {
      x += "<li><a epub:type=\"titlepage\" href=\"" + XmlText(chapter.fileName) + "\">Title Page</a></li>\n";
      break;
    }
  for (const auto& chapter : book.chapters)
    if (!chapter.isTitlePage) {
      x += "<li><a epub:type=\"bodymatter\" href=\"" + XmlText(chapter.fileName) + "\">Start of Content</a></li>\n";
      break;
    }
  x += "</ol>\n</nav>\n</body>\n</html>\n";
  return x;
}

std::string BuildTocNcx(const EpubBook& book, const EpubMetadata& m) {
  std::string x;
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  x += "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n";
  x += "  <head>\n";
  // The NCX identifier has to equal the package's dc:identifier, which holds when both are built
  // from the same completed metadata.
  x += "    <meta name=\"dtb:uid\" content=\"" + XmlText(m.identifier) + "\"/>\n";
  // The depth is 1 because the entries below are a flat list, with no navPoint inside another.
  x += "    <meta name=\"dtb:depth\" content=\"1\"/>\n";
  x += "    <meta name=\"dtb:totalPageCount\" content=\"0\"/>\n";
  x += "    <meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n";
  x += "  </head>\n";
  x += "  <docTitle><text>" + XmlText(m.title) + "</text></docTitle>\n";
  x += "  <navMap>\n";
  long long n = 0;
  for (const auto* chapter : NavigationList(book)) {
    // Counting starts at 1, and the number serves as both id and play order: the first entry is
    // "navpoint-1" with playOrder 1.
    const std::string number = detail::Decimal(++n);
    x += "    <navPoint id=\"navpoint-" + number + "\" playOrder=\"" + number + "\">\n";
    x += "      <navLabel><text>" + XmlText(NavigationLabel(*chapter, m)) + "</text></navLabel>\n";
    x += "      <content src=\"" + XmlText(chapter->fileName) + "\"/>\n";
    x += "    </navPoint>\n";
  }
  x += "  </navMap>\n";
  x += "</ncx>\n";
  return x;
}

bool WriteEpub(const EpubBook& book, const std::filesystem::path& path, std::string* error) {
  // Checked before the zip is opened, so an empty book fails without the output path being
  // touched.
  if (book.chapters.empty()) {
    if (error) *error = "There is nothing to write: the book has no chapters.";
    return false;
  }
  const EpubMetadata metadata = CompleteMetadata(book.metadata);
  ZipWriter zip;
  if (!zip.Open(path, error)) return false;
  // The EPUB container format wants the mimetype entry first and uncompressed, so it must stay at
  // the head of this chain; it is the only entry passed true. The && stops at the first entry that
  // fails, so that entry's message is the one left in error.
  bool ok = zip.AddEntry("mimetype", "application/epub+zip", true, error) &&
            zip.AddEntry("META-INF/container.xml", BuildContainerXml(), false, error) &&
            zip.AddEntry("OEBPS/content.opf", BuildContentOpf(book, metadata), false, error) &&
            zip.AddEntry("OEBPS/nav.xhtml", BuildNavXhtml(book, metadata), false, error) &&
            zip.AddEntry("OEBPS/toc.ncx", BuildTocNcx(book, metadata), false, error) &&
            zip.AddEntry("OEBPS/quillfern.css", book.stylesheet, false, error);
  // The ok in the loop conditions carries an earlier failure through: nothing more is added once
  // an entry has failed.
  for (size_t i = 0; ok && i < book.chapters.size(); ++i)
    ok = zip.AddEntry("OEBPS/" + book.chapters[i].fileName, book.chapters[i].xhtml, false, error);
  for (size_t i = 0; ok && i < book.resources.size(); ++i) {
    const auto& resource = book.resources[i];
    ok = zip.AddEntry("OEBPS/" + resource.name, resource.bytes.data(), resource.bytes.size(), false, error);
  }
  // Close runs only when every entry went in; after a failure the function returns false without
  // closing the archive as complete.
  return ok && zip.Close(error);
}

}  // namespace formats::de2dava
