// The DOCX package around the body part.
#include "formats/DocxPackageWriter.h"

#include <algorithm>
#include <ctime>
#include <string_view>
#include <system_error>

#include "formats/DocxFonts.h"
#include "formats/ZipWriter.h"
#include "formats/detail/DocxLimits.h"
#include "formats/detail/ExportXml.h"
#include "platform/TextConvert.h"

namespace formats {
namespace {

using detail::Decimal;
using detail::SizeXml;
using detail::XmlText;

// Builds the XML parts around a DOCX body and writes them, with pictures and embedded fonts, into
// one ZIP package. WriteDocxPackage is the driver: it has the body XML made, prepares the styles,
// content types, relationships and properties as strings, and then adds entries one by one until
// the first failure. The builders share no changing state and meet only through names: a
// relationship id, a content type and a ZIP entry for the same part are worked out in separate
// places. Those places have to use the same conditions and count pictures and faces in the same
// order, or a reader finds a reference to a part that is not there.
constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// The face of the Code Block style.
constexpr std::string_view kDocxCodeFont = "Consolas";

// A heading size: the body size `b` times `factor`, and at least `least`.
int32_t HeadingSize(int32_t b, double factor, int32_t least) {
  // Sizes are in half-points. With b = 20 and factor 1.5 the result is 30, or 15 points; with b =
  // 16 the product 24 is below a `least` of 28, so 28 is used.
  return detail::RoundWithin(b * factor, least, detail::kMostHalfPoints);
}

// Puts the font into the attributes as it stands, so the caller passes it through XmlText first,
// and only once, or an ampersand would be escaped twice. No East Asian face is named, so that text
// is left to the reader's own choice.
std::string FontXml(const std::string& escapedFont) {
  return "<w:rFonts w:ascii=\"" + escapedFont + "\" w:hAnsi=\"" + escapedFont + "\" w:cs=\"" + escapedFont + "\"/>";
}

// `spacing` is a ready <w:pPr> fragment and goes in unescaped, as do `id` and `name`; the callers
// pass literals. It is placed before <w:rPr> because the schema fixes the order of a style's
// children.
std::string HeadingStyle(const char* id, const char* name, const char* spacing, int32_t size) {
  return std::string("<w:style w:type=\"paragraph\" w:styleId=\"") + id + "\"><w:name w:val=\"" + name +
         "\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/>" + spacing + "<w:rPr><w:b/>" + SizeXml(size) +
         "</w:rPr></w:style>";
}

// Unlike HeadingStyle, this writes only the settings the chapter style really has, so the rest is
// inherited from `basedOn`. The children follow the order the schema sets: next, qFormat, pPr,
// rPr, and inside pPr keepNext, spacing, jc, outlineLvl.
std::string WriteChapterStyle(const char* id, const char* name, const char* basedOn, const char* next,
                              const DocxRunStyle& style, bool outline, const std::string& font) {
  std::string x = std::string("<w:style w:type=\"paragraph\" w:styleId=\"") + id + "\"><w:name w:val=\"" + name +
                  "\"/><w:basedOn w:val=\"" + basedOn + "\"/>";
  // A null `next` leaves the element out, and a paragraph typed after this one then keeps the same
  // style.
  if (next) x += std::string("<w:next w:val=\"") + next + "\"/>";
  // keepNext holds the paragraph on the same page as the one after it, so a chapter heading is not
  // stranded at the foot of a page.
  x += "<w:qFormat/><w:pPr><w:keepNext/>";
  // A negative value means "not set" and is inherited, while 0 is written out and cancels the
  // inherited space. With before = -1 and after = 120 only w:after appears.
  if (style.spaceBefore >= 0 || style.spaceAfter >= 0) {
    x += "<w:spacing";
    if (style.spaceBefore >= 0) x += " w:before=\"" + Decimal(style.spaceBefore) + "\"";
    if (style.spaceAfter >= 0) x += " w:after=\"" + Decimal(style.spaceAfter) + "\"";
    x += "/>";
  }
  if (!style.alignment.empty()) x += "<w:jc w:val=\"" + XmlText(style.alignment) + "\"/>";
  // Outline level 0 is the topmost one, which puts the paragraph into a word processor's
  // navigation and automatic contents as a chapter.
  if (outline) x += "<w:outlineLvl w:val=\"0\"/>";
  x += "</w:pPr>";
  // With no chapter font the run names no face, so the style falls back through its base to the
  // body face in the document defaults. The font element comes first because rFonts precedes the
  // other run properties in the schema.
  std::string run = font.empty() ? std::string() : FontXml(XmlText(font));
  run += BuildStyleRunProperties(style);
  if (!run.empty()) x += "<w:rPr>" + run + "</w:rPr>";
  return x + "</w:style>";
}

// The trailing Z in the format is a literal, so the time has to come from gmtime_r and not from
// local time. If the conversion or the formatting fails, a fixed date in the same form keeps the
// properties part well formed.
std::string NowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char buffer[32];
  if (!gmtime_r(&now, &utc) || std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
    return "1970-01-01T00:00:00Z";
  return buffer;
}

// What a reader needs to stand in for a face it lacks: the family class, a
// PANOSE description and a similar face. The PANOSE numbers of the shipped
// families whose files carry none describe a face of the same kind.
struct KnownFace {
  // The views point at string literals, so they live as long as the program. `family`, `pitch`,
  // `panose` and `altName` are written as attribute values without escaping, and `panose` has to
  // be ten bytes as twenty hex digits.
  std::string_view name, family, pitch, panose, altName;
};

constexpr std::string_view kOldStyle = "02020404030301010803";     // an old-style serif (Garamond)
constexpr std::string_view kTransitional = "02040502050405020303";  // a transitional serif (Georgia)
constexpr std::string_view kHumanistSans = "020B0503020203020204";  // a humanist sans

// Names are matched whole, so a variant with its own family name, such as "Source Sans 3 Light",
// needs its own row. Keep characters that XML reserves out of the other columns.
constexpr KnownFace kKnownFaces[] = {
    {"EB Garamond", "roman", "variable", kOldStyle, "Garamond"},
    {"Cormorant Garamond", "roman", "variable", kOldStyle, "Garamond"},
    {"Cormorant Garamond Italic", "roman", "variable", kOldStyle, "Garamond"},
    {"Crimson Pro", "roman", "variable", kOldStyle, "Garamond"},
    {"Cardo", "roman", "variable", kOldStyle, "Garamond"},
    {"Libre Caslon Text", "roman", "variable", kOldStyle, "Garamond"},
    {"Libre Baskerville", "roman", "variable", kTransitional, "Georgia"},
    {"Lora", "roman", "variable", kTransitional, "Georgia"},
    {"Spectral", "roman", "variable", kTransitional, "Georgia"},
    {"Cinzel", "roman", "variable", kTransitional, "Georgia"},
    {"Marcellus", "roman", "variable", "020E0602050203020307", "Georgia"},
    {"Garamond", "roman", "variable", kOldStyle, "Times New Roman"},
    {"Georgia", "roman", "variable", kTransitional, "Times New Roman"},
    {"Times New Roman", "roman", "variable", "02020603050405020304", "Liberation Serif"},
    {"Palatino Linotype", "roman", "variable", "02040502050505030304", "Georgia"},
    {"Book Antiqua", "roman", "variable", "02040602050305030304", "Georgia"},
    {"Cambria", "roman", "variable", "02040503050406030204", "Caladea"},
    {"Source Sans 3", "swiss", "variable", "020B0303030403020204", "Source Sans Pro"},
    {"Source Sans 3 Light", "swiss", "variable", "020B0303030403020204", "Source Sans Pro"},
    {"Source Sans 3 Semibold", "swiss", "variable", "020B0303030403020204", "Source Sans Pro"},
    {"PT Sans", "swiss", "variable", kHumanistSans, "Arial"},
    {"Rosario", "swiss", "variable", kHumanistSans, "Arial"},
    {"Calibri", "swiss", "variable", "020F0502020204030204", "Carlito"},
    {"Arial", "swiss", "variable", "020B0604020202020204", "Liberation Sans"},
    {"Consolas", "modern", "fixed", "020B0609020204030204", "Courier New"},
    {"Courier New", "modern", "fixed", "02070309020205020404", "Liberation Mono"},
};

// The comparison is exact and case-sensitive: "Arial" is found, "arial" is not. A null result is
// an ordinary case, for which BuildFontTable writes a generic description. The pointer refers to
// the static table and is not to be freed.
const KnownFace* FindKnownFace(std::string_view name) {
  for (const auto& face : kKnownFaces)
    if (face.name == name) return &face;
  return nullptr;
}

// The faces the package names: the body face ("Calibri" when empty), the
// chapter face and the code face, each once.
std::vector<std::string> DocxFontNames(const DocxDocument& document) {
  // This fallback has to agree with the one in BuildStylesXml, so that the table describes the
  // face the styles ask for.
  std::vector<std::string> names{document.bodyFont.empty() ? std::string("Calibri") : document.bodyFont};
  // An empty chapter font is skipped and repeats are dropped, with first-seen order kept. No body
  // font and the chapter font "Lora" give Calibri, Lora, Consolas; a body font of Consolas and no
  // chapter font give one entry.
  for (const std::string& name : {document.chapterFont, std::string(kDocxCodeFont)})
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return names;
}

}  // namespace

// Writes one <w:font> per name, with references to the embedded faces of that name. The running
// number follows `fontNames`, while BuildFontTableRels and WriteDocxPackage count in the order of
// `embedded`. So `embedded` has to hold its families in the order of `fontNames`, each of them
// named there, for rIdFont2 to mean the same face in all three.
std::string BuildFontTable(const std::vector<std::string>& fontNames, const std::vector<DocxEmbeddedFont>& embedded) {
  std::string x = kXmlHead;
  x += "<w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  // The r prefix is used only by the r:id of an embedded face, so it is declared only when there
  // is one.
  if (!embedded.empty()) x += " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  x += ">";
  int number = 0;  // of the embedded face
  for (const std::string& name : fontNames) {
    x += "<w:font w:name=\"" + XmlText(name) + "\">";
    if (const KnownFace* face = FindKnownFace(name)) {
      x += "<w:altName w:val=\"" + std::string(face->altName) + "\"/><w:panose1 w:val=\"" +
           std::string(face->panose) + "\"/><w:charset w:val=\"00\"/><w:family w:val=\"" +
           std::string(face->family) + "\"/><w:pitch w:val=\"" + std::string(face->pitch) + "\"/>";
    } else {
      // For an unknown face nothing is claimed about its class or shape; "auto" leaves the
      // substitute to the reader.
      x += "<w:charset w:val=\"00\"/><w:family w:val=\"auto\"/><w:pitch w:val=\"variable\"/>";
    }
    // Indexed by the face's style: 0 regular, 1 bold, 2 italic, 3 bold italic. This is also the
    // order in which the schema wants the elements.
    static constexpr const char* kEmbed[] = {"embedRegular", "embedBold", "embedItalic", "embedBoldItalic"};
    for (const DocxEmbeddedFont& font : embedded) {
      if (font.name != name) continue;
      for (const DocxEmbeddedFace& face : font.faces) {
        // A style outside 0 to 3 is pulled to the nearer end, so 7 becomes embedBoldItalic and the
        // index stays inside the array. The number is raised before use, so the first id is
        // rIdFont1.
        x += std::string("<w:") + kEmbed[std::clamp(face.style, 0, 3)] + " r:id=\"rIdFont" + Decimal(++number) +
             "\" w:fontKey=\"" + XmlText(face.fontKey) + "\"" + (face.subsetted ? " w:subsetted=\"1\"" : "") + "/>";
      }
    }
    x += "</w:font>";
  }
  return x + "</w:fonts>";
}

// Numbers the faces straight through all families: a family with two faces followed by one with a
// single face gives rIdFont1 to rIdFont3. Targets are relative to the word folder, where
// fontTable.xml lies, and match the font entries WriteDocxPackage adds.
std::string BuildFontTableRels(const std::vector<DocxEmbeddedFont>& embedded) {
  std::string x = kXmlHead;
  x += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  int number = 0;
  for (const DocxEmbeddedFont& font : embedded) {
    for (size_t i = 0; i < font.faces.size(); ++i) {
      const std::string n = Decimal(++number);
      x += "<Relationship Id=\"rIdFont" + n +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/font\" "
           "Target=\"fonts/font" + n + ".odttf\"/>";
    }
  }
  return x + "</Relationships>";
}

// Returns only the inner elements, in schema order, and an empty string when nothing is set, which
// lets WriteChapterStyle drop the <w:rPr> altogether.
std::string BuildStyleRunProperties(const DocxRunStyle& s) {
  std::string x;
  // Three states: unset writes nothing and inherits, true switches bold on, and false writes an
  // explicit 0. The explicit 0 is what lets a chapter title be light although its base, Heading1,
  // is bold.
  if (s.bold) x += *s.bold ? "<w:b/>" : "<w:b w:val=\"0\"/>";
  if (s.italic) x += *s.italic ? "<w:i/>" : "<w:i w:val=\"0\"/>";
  if (s.caps) x += "<w:caps/>";
  if (s.smallCaps) x += "<w:smallCaps/>";
  // Letter spacing may be negative to tighten the text, so only 0 counts as unset; a size has to
  // be positive to be written.
  if (s.spacing != 0) x += "<w:spacing w:val=\"" + Decimal(s.spacing) + "\"/>";
  if (s.size > 0) x += SizeXml(s.size);
  return x;
}

// Styles build on one another: document defaults give face and size, Normal adds the paragraph
// gap, and the others change only what differs. A change to Normal or Heading1 therefore reaches
// the styles based on them.
std::string BuildStylesXml(int32_t b, int styleFamily, double paragraphScale, const DocxChapterStyles& chapterStyles,
                           const std::string& bodyFont, const std::string& chapterFont, bool pageNumbers) {
  // With b = 20 the six headings are 36, 30, 26, 24, 22 and 20 half-points. With b = 16 each falls
  // to its lower limit, 32, 28, 24, 22, 20 and 18, so the levels still step down in size for a
  // small body text.
  const int32_t h1 = HeadingSize(b, 1.8, 32), h2 = HeadingSize(b, 1.5, 28), h3 = HeadingSize(b, 1.3, 24),
                h4 = HeadingSize(b, 1.2, 22), h5 = HeadingSize(b, 1.1, 20), h6 = std::max(18, b),
                sub = HeadingSize(b, 1.2, 20), code = HeadingSize(b, 0.9, 16);
  // The gap after a paragraph is in twips, twentieths of a point: 156 is 7.8 points, for style
  // family 1 only.
  const int32_t familyGap = styleFamily == 1 ? 156 : 0;
  // A scale of 0.5 turns 156 into 78. For the other families the gap is 0 at any scale, as the
  // scale only multiplies it.
  const int32_t gap =
      paragraphScale == 1.0 ? familyGap : detail::RoundWithin(familyGap * paragraphScale, 0, detail::kMostTwips);
  // Escaped here once, because FontXml expects escaped text.
  const std::string font = bodyFont.empty() ? std::string("Calibri") : XmlText(bodyFont);
  std::string x = kXmlHead;
  x += "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
  x += "<w:docDefaults><w:rPrDefault><w:rPr>" + FontXml(font) + SizeXml(b) + "</w:rPr></w:rPrDefault></w:docDefaults>";
  // As the default style, Normal also applies to paragraphs that name no style. Styles based on it
  // take over this gap unless they set their own w:after.
  x += "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
       "<w:pPr><w:spacing w:before=\"0\" w:after=\"" + Decimal(gap) + "\"/></w:pPr></w:style>";
  // The title is 6 half-points, or 3 points, larger than Heading1, so it stays the largest of the
  // fixed styles at any body size.
  x += "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/>"
       "<w:qFormat/><w:pPr><w:jc w:val=\"center\"/><w:spacing w:before=\"360\" w:after=\"120\"/></w:pPr><w:rPr><w:b/>" +
       SizeXml(h1 + 6) + "</w:rPr></w:style>";
  x += "<w:style w:type=\"paragraph\" w:styleId=\"Subtitle\"><w:name w:val=\"Subtitle\"/><w:basedOn w:val=\"Normal\"/>"
       "<w:qFormat/><w:pPr><w:jc w:val=\"center\"/><w:spacing w:after=\"200\"/></w:pPr><w:rPr><w:color "
       "w:val=\"444444\"/>" + SizeXml(sub) + "</w:rPr></w:style>";
  x += HeadingStyle("Heading1", "heading 1", "<w:pPr><w:spacing w:before=\"300\" w:after=\"100\"/></w:pPr>", h1);
  // The `next` style makes a word processor go on with ChapterTitle when Enter is pressed after a
  // chapter number.
  x += WriteChapterStyle("ChapterNumber", "Chapter Number", "Normal", "ChapterTitle", chapterStyles.number, false,
                         chapterFont);
  // Based on Heading1, so it keeps that size, weight and spacing wherever the chapter style sets
  // nothing. It is the only chapter style given an outline level, so number and subtitle do not
  // show up as chapters of their own.
  x += WriteChapterStyle("ChapterTitle", "Chapter Title", "Heading1", nullptr, chapterStyles.title, true, chapterFont);
  x += WriteChapterStyle("ChapterSubtitle", "Chapter Subtitle", "Normal", nullptr, chapterStyles.subtitle, false,
                         chapterFont);
  x += HeadingStyle("Heading2", "heading 2", "<w:pPr><w:spacing w:before=\"240\" w:after=\"80\"/></w:pPr>", h2);
  x += HeadingStyle("Heading3", "heading 3", "<w:pPr><w:spacing w:before=\"220\" w:after=\"60\"/></w:pPr>", h3);
  x += HeadingStyle("Heading4", "heading 4", "<w:pPr><w:spacing w:before=\"180\" w:after=\"50\"/></w:pPr>", h4);
  x += HeadingStyle("Heading5", "heading 5", "<w:pPr><w:spacing w:before=\"160\" w:after=\"40\"/></w:pPr>", h5);
  x += HeadingStyle("Heading6", "heading 6", "<w:pPr><w:spacing w:before=\"140\" w:after=\"30\"/></w:pPr>", h6);
  x += "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/><w:basedOn w:val=\"Normal\"/>"
       "<w:qFormat/><w:pPr><w:ind w:left=\"" + Decimal(kDocxQuoteIndent) +
       "\" w:right=\"200\"/><w:spacing w:before=\"80\" w:after=\"80\"/></w:pPr>"
       "<w:rPr><w:i/><w:color w:val=\"555555\"/></w:rPr></w:style>";
  // Names its own face, since it would otherwise inherit the body face through Normal.
  // DocxFontNames lists the same constant, which keeps the font table in step.
  x += "<w:style w:type=\"paragraph\" w:styleId=\"CodeBlock\"><w:name w:val=\"Code Block\"/><w:basedOn "
       "w:val=\"Normal\"/><w:qFormat/><w:pPr><w:ind w:left=\"420\"/><w:spacing w:before=\"40\" w:after=\"40\"/>"
       "</w:pPr><w:rPr>" + FontXml(std::string(kDocxCodeFont)) + SizeXml(code) + "</w:rPr></w:style>";
  x += "<w:style w:type=\"paragraph\" w:styleId=\"TOCHeading\"><w:name w:val=\"TOC Heading\"/><w:basedOn "
       "w:val=\"Heading1\"/><w:qFormat/></w:style>";
  x += "<w:style w:type=\"paragraph\" w:styleId=\"TOCEntry\"><w:name w:val=\"TOC Entry\"/><w:basedOn "
       "w:val=\"Normal\"/><w:qFormat/><w:pPr><w:spacing w:after=\"30\"/></w:pPr></w:style>";
  // Only the footer part uses this style, and that part is written under the same condition. The
  // zero spacing keeps the paragraph gap out of the footer.
  if (pageNumbers)
    x += "<w:style w:type=\"paragraph\" w:styleId=\"Footer\"><w:name w:val=\"footer\"/><w:basedOn w:val=\"Normal\"/>"
         "<w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr></w:style>";
  return x + "</w:styles>";
}

// Targets are relative to the word folder. Each optional relationship depends on the same
// condition as its content type and its ZIP entry, so a change to one condition has to be made in
// all three places.
std::string BuildDocumentRels(int pictureCount, const DocxPage& page, bool hasFonts) {
  std::string x = kXmlHead;
  x += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
       "Target=\"styles.xml\"/>";
  // Counts from 1, like the media entries in WriteDocxPackage: two pictures give rIdImg1 and
  // rIdImg2 for image1.png and image2.png. A count of 0 writes none.
  for (int i = 1; i <= pictureCount; ++i)
    x += "<Relationship Id=\"rIdImg" + Decimal(i) +
         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/image" +
         Decimal(i) + ".png\"/>";
  x += "<Relationship Id=\"rIdFonts\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
       "fontTable\" Target=\"fontTable.xml\"/>";
  if (page.pageNumbers)
    x += "<Relationship Id=\"rIdFtr1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "footer\" Target=\"footer1.xml\"/>";
  // The settings part holds only the mirrored margins and the font embedding switches, so without
  // either it is left out.
  if (page.mirrorMargins || hasFonts)
    x += "<Relationship Id=\"rIdSettings\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "settings\" Target=\"settings.xml\"/>";
  return x + "</Relationships>";
}

// A reader finds each part's type here, first by an Override for its name and otherwise by its
// extension. The plain "xml" default is too general for the document parts, so each of them needs
// an Override.
std::string BuildContentTypes(bool hasPictures, const DocxPage& page, bool hasFonts) {
  std::string x = kXmlHead;
  x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  // Pictures get their type from the extension alone, and WriteDocxPackage names each of them
  // .png.
  if (hasPictures) x += "<Default Extension=\"png\" ContentType=\"image/png\"/>";
  if (hasFonts)
    x += "<Default Extension=\"odttf\" ContentType=\"application/vnd.openxmlformats-officedocument.obfuscatedFont\"/>";
  // Part names here begin with a slash, while the ZIP entries for the same parts are added without
  // one.
  x += "<Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
       "<Override PartName=\"/word/styles.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
       "<Override PartName=\"/word/fontTable.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml\"/>";
  if (page.pageNumbers)
    x += "<Override PartName=\"/word/footer1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>";
  if (page.mirrorMargins || hasFonts)
    x += "<Override PartName=\"/word/settings.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>";
  x += "<Override PartName=\"/docProps/core.xml\" "
       "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
       "<Override PartName=\"/docProps/app.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/></Types>";
  return x;
}

// `timestamp` goes into the XML unescaped, so it has to be a plain date in the form NowUtc
// returns. A caller that passes one gets the same output for the same document; an empty one means
// the current time.
std::string BuildCoreProperties(const DocxDocument& d, const std::string& timestamp) {
  const std::string time = timestamp.empty() ? NowUtc() : timestamp;
  std::string x = kXmlHead;
  x += "<cp:coreProperties "
       "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
       "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
  // An empty title stays an empty element, whereas author, last editor and subject fall back to
  // fixed texts.
  x += "<dc:title>" + XmlText(d.title) + "</dc:title>";
  x += "<dc:creator>" + XmlText(d.author.empty() ? std::string("Unknown") : d.author) + "</dc:creator>";
  x += "<cp:lastModifiedBy>" + XmlText(d.lastModifiedBy.empty() ? std::string("du2zod_cli") : d.lastModifiedBy) +
       "</cp:lastModifiedBy>";
  x += "<dc:subject>" + XmlText(d.subject.empty() ? std::string("Markdown conversion") : d.subject) + "</dc:subject>";
  x += "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" + time + "</dcterms:created>";
  x += "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + time + "</dcterms:modified>";
  return x + "</cp:coreProperties>";
}

// Returns false at the first failure. `error` may be null; otherwise it is cleared at the start,
// so an old message does not outlive a successful call.
bool WriteDocxPackage(const DocxDocument& d, const std::filesystem::path& path, std::string* error) {
  if (error) error->clear();
  // A bare file name such as "book.docx" has no parent, and there is then no folder to create.
  if (path.has_parent_path()) {
    std::error_code code;
    std::filesystem::create_directories(path.parent_path(), code);
    // create_directories returns false for a folder that already exists, so its return value can't
    // serve as the test; the error code and a look at the result do.
    if (code || !std::filesystem::is_directory(path.parent_path())) {
      if (error) *error = "Failed to create output directory: " + platform::PathForDisplayUtf8(path.parent_path());
      return false;
    }
  }
  // The count decides how many picture relationships are written, so it has to cover the same
  // items as the media loop at the end.
  int pictures = 0;
  for (const auto& item : d.items)
    if (item.kind == DocxItemKind::kImage) ++pictures;
  // Page breaks at the very end would only add blank pages. Text followed by two breaks gives
  // bodyEnd = 1, and a document of nothing but breaks gives 0 and an empty body. Breaks between
  // items stay.
  size_t bodyEnd = d.items.size();
  while (bodyEnd > 0 && d.items[bodyEnd - 1].kind == DocxItemKind::kPageBreak) --bodyEnd;
  const int32_t b = d.BodyHalfPoints();
  const std::string document =
      BuildDocumentXml(std::span(d.items).first(bodyEnd), b, d.styleFamily, d.paragraphScale, d.page);
  const std::string styles = BuildStylesXml(b, d.styleFamily, d.paragraphScale, d.chapterStyles, d.bodyFont,
                                            d.chapterFont, d.page.pageNumbers);
  // One flag steers the content types, the settings part and both relationship parts, so they
  // agree on whether fonts are embedded.
  const bool fonts = !d.embeddedFonts.empty();
  const std::string contentTypes = BuildContentTypes(pictures > 0, d.page, fonts);
  // The package's entry point: a reader starts here to find the main document and the two property
  // parts. Ids count only within their own relationships part, so rId1 here does not clash with
  // rId1 in BuildDocumentRels.
  const std::string packageRels =
      std::string(kXmlHead) +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/><Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
      "Target=\"docProps/core.xml\"/><Relationship Id=\"rId3\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
      "Target=\"docProps/app.xml\"/></Relationships>";
  const std::string documentRels = BuildDocumentRels(pictures, d.page, fonts);
  const std::string core = BuildCoreProperties(d);
  const std::string app =
      std::string(kXmlHead) +
      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
      "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"><Application>Quillfern"
      "</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop><Company></Company><LinksUpToDate>false"
      "</LinksUpToDate><SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged><AppVersion>1.0"
      "</AppVersion></Properties>";

  ZipWriter zip;
  if (!zip.Open(path, error)) return false;
  // The && chain stops at the first entry that fails, so no later call can replace the message in
  // `error`.
  bool ok = zip.AddEntry("[Content_Types].xml", contentTypes, false, error) &&
            zip.AddEntry("_rels/.rels", packageRels, false, error) &&
            zip.AddEntry("docProps/core.xml", core, false, error) && zip.AddEntry("docProps/app.xml", app, false, error) &&
            zip.AddEntry("word/document.xml", document, false, error) &&
            zip.AddEntry("word/styles.xml", styles, false, error) &&
            zip.AddEntry("word/fontTable.xml", BuildFontTable(DocxFontNames(d), d.embeddedFonts), false, error);
  // The page number is a PAGE field; the 1 inside it is only the stored result, which a word
  // processor replaces on each page.
  if (ok && d.page.pageNumbers)
    ok = zip.AddEntry("word/footer1.xml",
                      std::string(kXmlHead) +
                          "<w:ftr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:pPr>"
                          "<w:pStyle w:val=\"Footer\"/><w:jc w:val=\"center\"/></w:pPr><w:fldSimple w:instr=\" PAGE \">"
                          "<w:r><w:t>1</w:t></w:r></w:fldSimple></w:p></w:ftr>",
                      false, error);
  if (ok && (d.page.mirrorMargins || fonts)) {
    // Embedded fonts are kept by a word processor that saves the file again.
    bool subsetted = false;
    // The subset switch applies to the whole document, so a single subsetted face is enough to set
    // it.
    for (const DocxEmbeddedFont& font : d.embeddedFonts)
      for (const DocxEmbeddedFace& face : font.faces) subsetted = subsetted || face.subsetted;
    // The three switches stand in the order the settings schema asks for; keep it when adding
    // another.
    ok = zip.AddEntry("word/settings.xml",
                      std::string(kXmlHead) +
                          "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
                          (fonts ? "<w:embedTrueTypeFonts/>" : "") + (subsetted ? "<w:saveSubsetFonts/>" : "") +
                          (d.page.mirrorMargins ? "<w:mirrorMargins/>" : "") + "</w:settings>",
                      false, error);
  }
  if (ok) ok = zip.AddEntry("word/_rels/document.xml.rels", documentRels, false, error);
  if (ok && fonts) ok = zip.AddEntry("word/_rels/fontTable.xml.rels", BuildFontTableRels(d.embeddedFonts), false, error);
  // Counts in the order of BuildFontTableRels, family by family and face by face, so font3.odttf
  // is the face behind rIdFont3.
  int fontNumber = 0;
  for (const DocxEmbeddedFont& font : d.embeddedFonts) {
    for (const DocxEmbeddedFace& face : font.faces) {
      // Leaves only the inner loop. The outer one runs on, but `ok` stays false and each later
      // family stops at its first face.
      if (!ok) break;
      // The key used here has to be the one BuildFontTable writes as w:fontKey, because a reader
      // needs it to restore the font program.
      const std::vector<uint8_t> stored = ObfuscateDocxFont(face.program, face.fontKey);
      ok = zip.AddEntry("word/fonts/font" + Decimal(++fontNumber) + ".odttf", stored.data(), stored.size(), false,
                        error);
    }
  }
  // Numbers image items only: for text, image, text, image the entries are image1.png and
  // image2.png, whatever their positions in the list.
  int k = 0;
  for (const auto& item : d.items) {
    if (!ok) break;
    if (item.kind != DocxItemKind::kImage) continue;
    ok = zip.AddEntry("word/media/image" + Decimal(++k) + ".png", item.bytes.data(), item.bytes.size(), false, error);
  }
  // A failed package is abandoned whole: the previous file stays as it was.
  return ok && zip.Close(error);
}

}  // namespace formats
