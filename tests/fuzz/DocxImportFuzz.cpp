// libFuzzer entry for DOCX import: any package either converts or fails with
// a message, without crashes, hangs or allocations out of proportion to it.
// The input is a package as ZipPackageInput.h reads it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "formats/DocxImport.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/fuzz/ZipPackageInput.h"

namespace {

// Only the xml extension gets a content type here, so the png part in the same package goes
// without one.
const char kContentTypes[] =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
// The seed body refers to these ids: rId1 from the picture's r:embed, rId2 from the hyperlink.
// Targets are relative to the word folder, so media/p.png means the entry word/media/p.png;
// changing one side alone leaves a reference dangling.
const char kRelationships[] =
    "<Relationships><Relationship Id=\"rId1\" Target=\"media/p.png\"/><Relationship Id=\"rId2\" "
    "Target=\"https://example.com/\" TargetMode=\"External\"/></Relationships>";
// w:styleId has to equal the w:pStyle value in the seed body. Outline level 0 is the topmost
// heading level, as WordprocessingML counts from zero.
const char kStyles[] =
    "<w:styles><w:style w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:pPr><w:outlineLvl w:val=\"0\"/>"
    "</w:pPr></w:style></w:styles>";

// inner goes in unescaped, so it must be finished markup, with any ampersand in its text already
// an entity.
std::string Body(const std::string& inner) {
  return "<?xml version=\"1.0\"?><w:document xmlns:w=\"w\" xmlns:r=\"r\"><w:body>" + inner + "</w:body></w:document>";
}

}  // namespace

std::vector<std::string> QuillfernFuzzSeeds() {
  using fuzz_support::PackageEntry;
  const std::string paragraphs =
      "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Chapter One</w:t></w:r></w:p>"
      "<w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">It was </w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
      "<w:t>late</w:t></w:r><w:r><w:br w:type=\"page\"/><w:tab/><w:t>&amp;&#x263A;</w:t></w:r></w:p>"
      "<w:p><w:hyperlink r:id=\"rId2\"><w:r><w:t>a link</w:t></w:r></w:hyperlink></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:drawing><a:blip r:embed=\"rId1\"/></w:drawing></w:r></w:p>"
      "<w:p><mc:AlternateContent><mc:Choice><w:r><w:t>choice</w:t></w:r></mc:Choice></mc:AlternateContent></w:p>"
      "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\"/></w:pBdr><w:sectPr/></w:pPr></w:p>";
  // Everything but the body stays fixed between packages. The picture is just the eight-byte PNG
  // signature, with no image data after it.
  auto package = [&](const std::string& body) {
    return fuzz_support::PackageText({{"[Content_Types].xml", kContentTypes},
                                      {"word/document.xml", Body(body)},
                                      {"word/_rels/document.xml.rels", kRelationships},
                                      {"word/styles.xml", kStyles},
                                      {"word/media/p.png", "\x89PNG\r\n\x1A\n"},
                                      {"docProps/core.xml", "<cp:coreProperties><dc:title>T</dc:title>"
                                                            "<dc:creator>A</dc:creator></cp:coreProperties>"}});
  };
  // The last package has a document part and nothing else: no relationships, styles or content
  // types, and its w prefix is undeclared.
  return {package(paragraphs), package("<w:p><w:r><w:t>one</w:t></w:r></w:p>"),
          fuzz_support::PackageText({{"word/document.xml", "<w:document><w:body></w:body></w:document>"}})};
}

std::vector<std::string> QuillfernFuzzPieces() {
  return {"<w:p>",        "</w:p>",         "<w:r>",        "</w:r>",     "<w:t>",          "</w:t>",
          "<w:tbl>",      "</w:tbl>",       "<w:tr>",       "<w:tc>",     "</w:tc>",        "<w:hyperlink>",
          "</w:hyperlink>", "<w:rPr><w:i/></w:rPr>", "<w:pPr>", "</w:pPr>", "<w:br/>",       "r:id=\"rId1\"",
          "&amp;",        "&#",             "<w:pStyle w:val=\"", "\n=== word/document.xml\n", "<!--", "]]>"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz_support::TempFile file("fuzz.docx");
  std::filesystem::path path;
  if (!fuzz_support::WritePackage(std::string_view(reinterpret_cast<const char*>(data), size), file, path)) return 0;
  try {
    // The result is dropped, since only the way the call ends matters. std::runtime_error counts
    // as a refusal; an exception outside that family, such as std::bad_alloc or std::out_of_range,
    // escapes the handler and stops the run as a failure.
    formats::ConvertDocxToMarkdown(path);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
