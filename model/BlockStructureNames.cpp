// Structure names, exchange labels, legacy markers and output looks.
#include "model/BlockStructureNames.h"

#include "model/BookData.h"
#include "platform/TextConvert.h"
#include "platform/Unicode.h"

namespace model {
namespace {

// Compares single UTF-16 units. None of the five blanks is a surrogate, so trimming on them cannot
// cut a pair in half.
bool IsBlank(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == 0x00A0; }

// Eight units long. ParseStructureLabel skips it with a literal 8, so the two must change
// together.
constexpr std::u16string_view kNoteSeparator = u"; note: ";

}  // namespace

std::u16string TrimBlankText(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

bool HasLetterOrDigit(std::u16string_view text) {
  // The loop has no step of its own: DecodeUtf16At moves pos past the character it reads, which
  // may take two units.
  for (size_t pos = 0; pos < text.size();) {
    if (platform::unicode::IsAlphaNumeric(platform::DecodeUtf16At(text, pos))) return true;
  }
  return false;
}

std::u16string StructureKindName(uint8_t kind) {
  switch (kind) {
    case kStructureBody: return u"body";
    case kStructureChapter: return u"chapter";
    case kStructureTitlePage: return u"title page";
    case kStructurePageBreak: return u"page break";
    case kStructureSceneBreak: return u"scene break";
    default: return {};
  }
}

std::u16string NormalizeStructureName(std::u16string_view name) {
  std::u16string out;
  const auto lower = platform::unicode::ToLower(name);
  for (size_t pos = 0; pos < lower.size();) {
    const size_t start = pos;
    const char32_t c = platform::DecodeUtf16At(lower, pos);
    if (c == u'-' || c == u'_' || platform::unicode::IsSpace(c)) continue;
    // Copies the units between start and pos rather than the decoded character, so a surrogate
    // pair goes over whole without being encoded again.
    out.append(lower, start, pos - start);
  }
  return out;
}

std::u16string StructureLabel(uint8_t kind, std::u16string_view note, bool numbered) {
  // A body block has no kind name in its label: without a note the label is empty, and with one it
  // starts directly with "note: ", which ParseStructureLabel tests for first.
  if (kind == kStructureBody) return note.empty() ? std::u16string() : u"note: " + std::u16string(note);
  // The numbered flag matters for chapters alone. A kind without a name gives an empty string
  // here, so with a note the label becomes "; note: x", which reads back as a body block with note
  // x.
  std::u16string label = kind == kStructureChapter && !numbered ? u"unnumbered chapter" : StructureKindName(kind);
  if (!note.empty()) label += std::u16string(kNoteSeparator) + std::u16string(note);
  return label;
}

void ParseStructureLabel(std::u16string_view label, uint8_t* kind, std::u16string* note, bool* numbered) {
  uint8_t k = kStructureBody;
  std::u16string n;
  bool isNumbered = true;
  // Tested before the separator search, so a body note that itself holds the separator stays
  // whole: "note: a; note: b" gives the note "a; note: b". The match is case-sensitive, unlike
  // that of the kind names below.
  if (label.starts_with(u"note: ")) {
    n = label.substr(6);
  } else {
    // The first separator ends the kind name, so later ones belong to the note. Without a
    // separator, at is npos and the whole label becomes the head.
    const size_t at = label.find(kNoteSeparator);
    const auto head = platform::unicode::ToLower(TrimBlankText(label.substr(0, at)));
    const auto headNote = at == std::u16string_view::npos ? std::u16string() : std::u16string(label.substr(at + 8));
    if (head.empty()) {
      n = headNote;
    } else if (head == u"chapter" || head == u"unnumbered chapter") {
      k = kStructureChapter;
      isNumbered = head == u"chapter";
      n = headNote;
    } else if (head == u"title page" || head == u"page break" || head == u"scene break") {
      k = head == u"title page" ? kStructureTitlePage : head == u"page break" ? kStructurePageBreak : kStructureSceneBreak;
      n = headNote;
    } else {
      bool keep = false;
      // With no text and both hints off, the marker words alone decide: "pgbreak" gives a page
      // break, while "Part One" gives a numbered chapter whose note is "Part One".
      k = ClassifyLegacyMarker(label, {}, 0, false, &keep);
      // Takes the label as it came, neither trimmed nor lower-cased.
      if (keep) n = label;
    }
  }
  if (kind) *kind = k;
  if (note) *note = std::move(n);
  if (numbered) *numbered = isNumbered;
}

uint8_t ClassifyLegacyMarker(std::u16string_view marker, std::u16string_view text, int blankMeansChapter,
                             bool breakMarker, bool* keepLabel) {
  bool keep = false;
  const auto m = platform::unicode::ToLower(TrimBlankText(marker));
  const auto t = TrimBlankText(text);
  uint8_t kind;
  // The order of these tests matters. The named markers win over what the text looks like, and the
  // "---" page break must come before the test for text without letters or digits, which would
  // otherwise turn it into a scene break.
  if (m == u"title page") kind = kStructureTitlePage;
  else if (m == u"chapter" || m == u"chapter page") kind = kStructureChapter;
  else if (m == u"pgbreak") kind = kStructurePageBreak;
  else if (m.empty() && breakMarker && t == u"---") kind = kStructurePageBreak;
  else if (m == u"scene") kind = kStructureSceneBreak;
  else if (breakMarker && !HasLetterOrDigit(t)) {
    // Empty text also lands here when breakMarker is set. An unknown marker such as "Interlude"
    // over "***" gives a scene break and is kept, whereas "page" and "split" are commands and are
    // dropped.
    kind = kStructureSceneBreak;
    keep = !m.empty() && m != u"page" && m != u"split";
  } else if (m == u"page" || m == u"split") kind = kStructureBody;
  else if (!m.empty()) {
    // Any other wording is taken as a chapter's own label, so it is kept to become the note.
    kind = kStructureChapter;
    keep = true;
  } else kind = blankMeansChapter == 1 ? kStructureChapter : kStructureBody;
  if (keepLabel) *keepLabel = keep;
  return kind;
}

LegacyMarkerResult ClassifyLegacyMarkers(const std::vector<LegacyMarkerRecord>& records, bool legacyFlag) {
  LegacyMarkerResult result;
  for (const auto& record : records) {
    bool keep = false;
    LegacyMarker marker;
    marker.kind = ClassifyLegacyMarker(record.marker, record.text, record.blankMeansChapter, record.breakMarker, &keep);
    const auto m = platform::unicode::ToLower(TrimBlankText(record.marker));
    // Read from the marker word, not from the kind: "page" usually gives a body block and "chapter
    // page" a chapter, yet both ask for the break.
    marker.breakBefore = m == u"page" || m == u"chapter page";
    marker.keepLabel = keep;
    result.markers.push_back(marker);
  }
  result.carriedFlag = legacyFlag ? 2 : 0;
  return result;
}

BlockStructureLook DescribeBlockStructure(uint8_t kind, std::u16string_view text, std::u16string_view sceneMarkText,
                                          bool ornament) {
  BlockStructureLook look;
  const auto t = TrimBlankText(text);
  switch (kind) {
    case kStructureChapter:
      look.hasContent = !t.empty();
      break;
    case kStructurePageBreak:
      look.pageBreak = true;
      // The text of a break block may be just its sign, such as "---" or "***", so it counts as
      // content only when it holds a letter or digit.
      look.hasContent = HasLetterOrDigit(t);
      break;
    case kStructureSceneBreak:
      if (!sceneMarkText.empty() || ornament) {
        look.sceneMark = true;
        // The ornament wins over a text mark, and markText is then left empty even if
        // sceneMarkText was given.
        look.markText = ornament ? std::u16string() : std::u16string(sceneMarkText);
        look.markIsOrnament = ornament;
      } else {
        look.blankGap = true;
      }
      look.hasContent = HasLetterOrDigit(t);
      break;
    default:
      // Body, title page and unknown kinds: a block of blanks alone shows as a gap.
      look.hasContent = !t.empty();
      look.blankGap = t.empty();
      break;
  }
  return look;
}

}  // namespace model
