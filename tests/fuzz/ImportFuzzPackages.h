// Seed packages and format pieces of the DOCX and EPUB fuzz entries, shared
// by the entries for the converters and for the import commands that run
// them. Packages are in the text form ZipPackageInput.h reads.
#pragma once

#include <string>
#include <vector>

#include "platform/ImageCodec.h"
#include "tests/fuzz/ZipPackageInput.h"

namespace fuzz_support {

// A 2 x 2 PNG, so the pictures of a seed decode and become picture blocks.
inline std::string TinyPng() {
  platform::RasterImage image;
  image.width = image.height = 2;
  // Four bytes for each of the four pixels, 16 in all; the buffer has to match the width and
  // height set above.
  image.pixels.assign(2 * 2 * 4, 0x80);
  const auto png = platform::EncodePng(image);
  // Built from an iterator pair, so zero bytes inside the PNG are kept; construction from a C
  // string would stop at the first.
  return std::string(png.bytes.begin(), png.bytes.end());
}

namespace docx_seeds {

// inline gives these constants one definition across the entries that include this header, and the
// nested namespace keeps such general names out of fuzz_support itself.
inline const char kContentTypes[] =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
// rId2 is marked External because its target is no part of the package, while rId1 leads to an
// entry in it.
inline const char kRelationships[] =
    "<Relationships><Relationship Id=\"rId1\" Target=\"media/p.png\"/><Relationship Id=\"rId2\" "
    "Target=\"https://example.com/\" TargetMode=\"External\"/></Relationships>";
inline const char kStyles[] =
    "<w:styles><w:style w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:pPr><w:outlineLvl w:val=\"0\"/>"
    "</w:pPr></w:style></w:styles>";

inline std::string Body(const std::string& inner) {
  return "<?xml version=\"1.0\"?><w:document xmlns:w=\"w\" xmlns:r=\"r\"><w:body>" + inner + "</w:body></w:document>";
}

}  // namespace docx_seeds

// DOCX packages: headings, emphasis, breaks, a link, a table, a picture, a
// choice of alternatives and a section break; a one-line body; an empty body.
inline std::vector<std::string> DocxSeedPackages() {
  using namespace docx_seeds;
  // The sentence "It was late" is split into an italic and a bold run, with xml:space keeping the
  // blank at the end of the first. The second table cell holds an empty paragraph, and the choice
  // of alternatives comes without a fallback.
  const std::string paragraphs =
      "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Chapter One</w:t></w:r></w:p>"
      "<w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">It was </w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
      "<w:t>late</w:t></w:r><w:r><w:br w:type=\"page\"/><w:tab/><w:t>&amp;&#x263A;</w:t></w:r></w:p>"
      "<w:p><w:hyperlink r:id=\"rId2\"><w:r><w:t>a link</w:t></w:r></w:hyperlink></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:drawing><a:blip r:embed=\"rId1\"/></w:drawing></w:r></w:p>"
      "<w:p><mc:AlternateContent><mc:Choice><w:r><w:t>choice</w:t></w:r></mc:Choice></mc:AlternateContent></w:p>"
      "<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\"/></w:pBdr><w:sectPr/></w:pPr></w:p>";
  // The picture has to be a PNG that decodes, since the import commands decode pictures into the
  // picture pool.
  auto package = [&](const std::string& body) {
    return PackageText({{"[Content_Types].xml", kContentTypes},
                        {"word/document.xml", Body(body)},
                        {"word/_rels/document.xml.rels", kRelationships},
                        {"word/styles.xml", kStyles},
                        {"word/media/p.png", TinyPng()},
                        {"docProps/core.xml", "<cp:coreProperties><dc:title>T</dc:title>"
                                              "<dc:creator>A</dc:creator></cp:coreProperties>"}});
  };
  return {package(paragraphs), package("<w:p><w:r><w:t>one</w:t></w:r></w:p>"),
          PackageText({{"word/document.xml", "<w:document><w:body></w:body></w:document>"}})};
}

inline std::vector<std::string> DocxPieces() {
  // Opening and closing tags are separate pieces, so insertions can unbalance the nesting. Some
  // pieces are cut short on purpose, such as a character reference without its number.
  return {"<w:p>",        "</w:p>",         "<w:r>",        "</w:r>",     "<w:t>",          "</w:t>",
          "<w:tbl>",      "</w:tbl>",       "<w:tr>",       "<w:tc>",     "</w:tc>",        "<w:hyperlink>",
          "</w:hyperlink>", "<w:rPr><w:i/></w:rPr>", "<w:pPr>", "</w:pPr>", "<w:br/>",       "r:id=\"rId1\"",
          "&amp;",        "&#",             "<w:pStyle w:val=\"", "\n=== word/document.xml\n", "<!--", "]]>"};
}

// EPUB packages: two chapters in a spine that repeats them, with the
// structures the reader turns into Markdown and a picture; and one whose
// encryption metadata refuses it.
inline std::vector<std::string> EpubSeedPackages() {
  // full-path must match the entry name given to the opf part below; both EPUB seeds reuse this
  // container.
  const std::string container =
      "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles>"
      "</container>";
  // Each href resolves against the folder of the opf file, and %20 is an encoded space, so
  // Text/b%20c.xhtml means the entry OEBPS/Text/b c.xhtml. The spine makes four references to two
  // items, in the order a, b, b, a, with the first b marked non-linear.
  const std::string opf =
      "<package><metadata><dc:title>Book</dc:title><dc:creator>Someone</dc:creator><dc:language>en</dc:language>"
      "</metadata><manifest><item id=\"a\" href=\"Text/a.xhtml\" media-type=\"application/xhtml+xml\"/>"
      "<item id=\"b\" href=\"Text/b%20c.xhtml\" media-type=\"application/xhtml+xml\"/></manifest><spine>"
      "<itemref idref=\"a\"/><itemref idref=\"b\" linear=\"no\"/><itemref idref=\"b\"/><itemref idref=\"a\"/>"
      "</spine></package>";
  // The image path is relative to the chapter: from OEBPS/Text, ../Images/p.png leads to
  // OEBPS/Images/p.png. The link's target #n has no matching id in this chapter.
  const std::string chapter =
      "<html><body><h1>One</h1><p>It <i>was</i> <b>late</b> &amp; dark.</p><blockquote><p>q</p></blockquote>"
      "<ul><li>a</li><li>b<ol><li>c</li></ol></li></ul><img src=\"../Images/p.png\" alt=\"x\"/><hr/>"
      "<table><tr><td>1</td><td>2</td></tr></table><pre>code</pre><a href=\"#n\">note</a></body></html>";
  // In the second chapter the entities a and b refer to each other: a holds one reference to b,
  // and b holds two to a, so each round doubles the references and plain expansion would never
  // end. The second package names both chapters in its opf but contains neither, so it depends on
  // being refused before they are read.
  return {PackageText({{"mimetype", "application/epub+zip"},
                       {"META-INF/container.xml", container},
                       {"OEBPS/content.opf", opf},
                       {"OEBPS/Text/a.xhtml", chapter},
                       {"OEBPS/Text/b c.xhtml",
                        "<!DOCTYPE html [<!ENTITY a \"A &b;\"><!ENTITY b \"&a;&a;\">]><p>Second &a;.</p>"},
                       {"OEBPS/Images/p.png", TinyPng()}}),
          PackageText({{"META-INF/container.xml", container},
                       {"OEBPS/content.opf", opf},
                       {"META-INF/encryption.xml", "<encryption><EncryptedData/></encryption>"}})};
}

inline std::vector<std::string> EpubPieces() {
  // The entity pieces let mutations build declarations and references like those of the second
  // chapter, while ../ and %20 disturb how paths resolve.
  return {"<itemref idref=\"a\"/>", "<item id=\"", "href=\"", "<p>", "</p>", "<h1>", "<i>", "</i>", "<img src=\"",
          "<div>", "</div>", "<ul><li>", "</li></ul>", "&amp;", "&#", "../", "%20", "<![CDATA[", "<!--", "-->",
          "<!ENTITY ", "]>", "&a;"};
}

}  // namespace fuzz_support
