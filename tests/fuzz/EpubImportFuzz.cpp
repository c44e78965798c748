// libFuzzer entry for EPUB import: any package either converts or fails with
// a message, without crashes, hangs or allocations out of proportion to it.
// The input is a package as ZipPackageInput.h reads it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "formats/EpubImport.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/ZipPackageInput.h"

std::vector<std::string> QuillfernFuzzSeeds() {
  const std::string container =
      "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles>"
      "</container>";
  const std::string opf =
      "<package><metadata><dc:title>Book</dc:title><dc:creator>Someone</dc:creator><dc:language>en</dc:language>"
      "</metadata><manifest><item id=\"a\" href=\"Text/a.xhtml\" media-type=\"application/xhtml+xml\"/>"
      "<item id=\"b\" href=\"Text/b%20c.xhtml\" media-type=\"application/xhtml+xml\"/></manifest><spine>"
      "<itemref idref=\"a\"/><itemref idref=\"b\" linear=\"no\"/><itemref idref=\"b\"/><itemref idref=\"a\"/>"
      "</spine></package>";
  const std::string chapter =
      "<html><body><h1>One</h1><p>It <i>was</i> <b>late</b> &amp; dark.</p><blockquote><p>q</p></blockquote>"
      "<ul><li>a</li><li>b<ol><li>c</li></ol></li></ul><img src=\"../Images/p.png\" alt=\"x\"/><hr/>"
      "<table><tr><td>1</td><td>2</td></tr></table><pre>code</pre><a href=\"#n\">note</a></body></html>";
  return {fuzz_support::PackageText({{"mimetype", "application/epub+zip"},
                                     {"META-INF/container.xml", container},
                                     {"OEBPS/content.opf", opf},
                                     {"OEBPS/Text/a.xhtml", chapter},
                                     {"OEBPS/Text/b c.xhtml", "<p>Second.</p>"},
                                     {"OEBPS/Images/p.png", "\x89PNG\r\n\x1A\n"}}),
          fuzz_support::PackageText({{"META-INF/container.xml", container},
                                     {"OEBPS/content.opf", opf},
                                     {"META-INF/encryption.xml", "<encryption><EncryptedData/></encryption>"}})};
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"<itemref idref=\"a\"/>", "<item id=\"", "href=\"", "<p>", "</p>", "<h1>", "<i>", "</i>", "<img src=\"",
          "<div>", "</div>", "<ul><li>", "</li></ul>", "&amp;", "&#", "../", "%20", "<![CDATA[", "<!--", "-->"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz_support::TempFile file("fuzz.epub");
  std::filesystem::path path;
  if (!fuzz_support::WritePackage(std::string_view(reinterpret_cast<const char*>(data), size), file, path)) return 0;
  try {
    formats::ConvertEpubToMarkdown(path);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
