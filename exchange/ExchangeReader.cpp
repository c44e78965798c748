// The exchange file reader: a walk over the lines driven by the marker lines.
#include "exchange/ExchangeReader.h"

#include <algorithm>
#include <optional>

#include "exchange/ExchangeMarker.h"
#include "exchange/TextForms.h"

namespace exchange {
namespace {

// Decimal digits only (leading zeros allowed), at most 4294967295.
bool ParseDecimal32(std::u16string_view text, uint32_t& output) {
  if (text.empty()) return false;
  uint64_t value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + static_cast<uint64_t>(c - u'0');
    // Tested after each digit, so `value` stays far below the 64-bit limit however many digits
    // follow.
    if (value > 0xFFFFFFFFull) return false;
  }
  output = static_cast<uint32_t>(value);
  return true;
}

// A fatal error: the message with the line it stands on.
struct ReadError {
  uint32_t line;
  std::u16string message;
};

// A state machine over the lines: Line is called for them in file order, then Finish once, unless
// Line gave an error. Entries and warnings go straight into the caller's result, which must
// outlive the reader.
class Reader {
 public:
  explicit Reader(ParsedExchangeFile& result) : result_(result) {}

  // Handles one line; a fatal fault comes back as the error.
  std::optional<ReadError> Line(uint32_t number, std::u16string_view line);
  // After the last line: the closing checks; sets ok.
  void Finish();

 private:
  std::optional<ReadError> Marker(uint32_t number, const ExchangeMarker& marker);
  std::optional<ReadError> Header(uint32_t number, const ExchangeMarker& marker);
  std::optional<ReadError> BeginEntry(uint32_t number, const ExchangeMarker& marker);
  void FinishEntry();

  ParsedExchangeFile& result_;
  bool headerSeen_ = false;
  bool inInstructions_ = false;
  // Stays set after the section closes, so that a second one is refused; inInstructions_ only
  // tells whether the current line is inside.
  bool instructionsOpened_ = false;
  bool entryOpen_ = false;
  ExchangeEntry entry_;
  // The open block's lines so far, each ended with LF; FinishEntry trims them into the entry's
  // text.
  std::u16string collected_;
  bool endSeen_ = false;
  uint32_t endLine_ = 0;
};

std::optional<ReadError> Reader::Line(uint32_t number, std::u16string_view line) {
  const ExchangeMarker marker = ParseExchangeMarker(line);
  if (marker.isMarker) {
    // Markers inside the instructions are not acted on, not even broken ones. Only a readable
    // instructions-end leaves the section; if that line is damaged, the rest of the file is
    // skipped and Finish reports the section as unclosed.
    if (inInstructions_) {
      if (marker.attributesOk && marker.keyword == u"quillfern:instructions-end") inInstructions_ = false;
      return std::nullopt;
    }
    return Marker(number, marker);
  }
  if (inInstructions_) return std::nullopt;
  if (endSeen_) {
    if (IsBlankLine(line)) return std::nullopt;
    return ReadError{number, u"content appears after the end marker (line " + DecimalString(endLine_) + u")"};
  }
  if (entryOpen_) {
    collected_ += line;
    collected_ += u'\n';
  } else if (headerSeen_ && !IsBlankLine(line)) {
    // Reached only between the header and the first block, since from then on an entry is open
    // until the end marker. Text above the header is dropped without a warning.
    result_.warnings.push_back(u"Line " + DecimalString(number) + u": text above the first block marker was not imported.");
  }
  return std::nullopt;
}

std::optional<ReadError> Reader::Marker(uint32_t number, const ExchangeMarker& marker) {
  // Comes first because the keyword of a marker that could not be read means nothing; it may even
  // be empty.
  if (!marker.attributesOk) {
    return ReadError{number, marker.error.empty() ? u"this line looks like an Quillfern marker but could not be read"
                                                  : marker.error};
  }
  if (endSeen_) return ReadError{number, u"content appears after the end marker (line " + DecimalString(endLine_) + u")"};
  const std::u16string& keyword = marker.keyword;
  // Has to stand before the headerSeen_ test below, which would otherwise refuse the header
  // itself.
  if (keyword == u"quillfern:document") {
    if (headerSeen_) return ReadError{number, u"the document header appears twice"};
    if (entryOpen_ || !result_.entries.empty()) return ReadError{number, u"the document header must come before the first block"};
    headerSeen_ = true;
    return Header(number, marker);
  }
  if (!headerSeen_) return ReadError{number, u"this file is missing its Quillfern document header"};
  if (keyword == u"quillfern:instructions") {
    // entryOpen_ covers the first block, which is not in `entries` until it is finished.
    if (entryOpen_ || !result_.entries.empty()) return ReadError{number, u"the instructions must come before the first block"};
    if (instructionsOpened_) return ReadError{number, u"the instructions section appears twice"};
    instructionsOpened_ = true;
    inInstructions_ = true;
    return std::nullopt;
  }
  // Line consumes the one that closes an open section, so one arriving here has no opener.
  if (keyword == u"quillfern:instructions-end") return ReadError{number, u"the instructions section ends without being opened"};
  if (keyword == u"quillfern:end") {
    // The last block has no marker of its own to close it, so the end marker does.
    FinishEntry();
    endSeen_ = true;
    endLine_ = number;
    return std::nullopt;
  }
  if (keyword == u"quillfern:block") {
    // Blocks have no closing marker: the next block marker stores the one before. This must
    // precede BeginEntry, which overwrites entry_ and collected_.
    FinishEntry();
    return BeginEntry(number, marker);
  }
  return ReadError{number, u"unknown Quillfern marker '" + keyword + u"'"};
}

std::optional<ReadError> Reader::Header(uint32_t number, const ExchangeMarker& marker) {
  uint32_t format = 0;
  if (const auto* attribute = FindAttribute(marker, u"format")) {
    if (!ParseDecimal32(attribute->value, format)) return ReadError{number, u"the format attribute is not a number"};
  }
  result_.format = format;
  // Only format 1 is read. A header without the attribute leaves 0 and is refused as well.
  if (format != 1) return ReadError{number, u"this file was written by a newer version of Quillfern"};
  if (const auto* attribute = FindAttribute(marker, u"doc")) {
    if (!ParseHex64(attribute->value, result_.docId)) return ReadError{number, u"the doc attribute is not valid"};
  }
  if (const auto* attribute = FindAttribute(marker, u"export")) {
    if (!ParseHex64(attribute->value, result_.exportId)) return ReadError{number, u"the export attribute is not valid"};
  }
  if (const auto* attribute = FindAttribute(marker, u"source")) {
    // A damaged source name doesn't stop the import. It is cleared because UnescapeLabel may leave
    // part of the text behind when it fails.
    if (!UnescapeLabel(attribute->value, result_.source)) result_.source.clear();
  }
  // When absent, the count stays 0 and Finish skips its comparison.
  if (const auto* attribute = FindAttribute(marker, u"count")) {
    if (!ParseDecimal32(attribute->value, result_.count)) return ReadError{number, u"the count attribute is not a number"};
  }
  return std::nullopt;
}

std::optional<ReadError> Reader::BeginEntry(uint32_t number, const ExchangeMarker& marker) {
  ExchangeEntry entry;
  entry.line = number;
  const ExchangeAttribute* id = FindAttribute(marker, u"id");
  // An empty id, as in `id=""`, counts as no id, so the marker then needs "new". When a number and
  // "new" are both given, the number wins.
  if (id && !id->value.empty()) {
    if (ParseDecimal32(id->value, entry.id)) {
      // Zero is what a new entry's id holds, so it can't name an existing block.
      if (entry.id == 0) return ReadError{number, u"the id attribute must not be zero"};
    } else if (LowerAscii(id->value) == u"new") {
      entry.isNew = true;
    } else {
      return ReadError{number, u"the id attribute is not a number"};
    }
  } else if (FindAttribute(marker, u"new")) {
    entry.isNew = true;
  } else {
    return ReadError{number, u"this marker has neither an id nor 'new'"};
  }
  const std::u16string prefix = u"Line " + DecimalString(number);
  if (const auto* type = FindAttribute(marker, u"type")) {
    entry.hasType = ParseExchangeType(type->value, entry.type);
    if (!entry.hasType) {
      // With hasType false, 0 means "not given" and not a written "text".
      entry.type = 0;
      result_.warnings.push_back(prefix + u": unknown type '" + type->value + u"' was ignored.");
    }
  }
  if (const auto* style = FindAttribute(marker, u"style")) {
    entry.hasStyle = ParseExchangeStyle(style->value, entry.style);
    if (!entry.hasStyle) {
      entry.style = 0;
      result_.warnings.push_back(prefix + u": unknown style '" + style->value + u"' was ignored, the block keeps its own.");
    }
  }
  if (const auto* label = FindAttribute(marker, u"label")) {
    // Unlike an unknown type or style, a label that can't be decoded is fatal.
    if (!UnescapeLabel(label->value, entry.label)) return ReadError{number, u"the label attribute is not valid"};
    entry.hasLabel = true;
  }
  // An unreadable hash counts as absent, without a warning; the resets below make sure the value
  // is then 0.
  if (const auto* hash = FindAttribute(marker, u"hash")) entry.hasHash = ParseHex64(hash->value, entry.hash);
  if (const auto* xhash = FindAttribute(marker, u"xhash")) entry.hasXhash = ParseHex64(xhash->value, entry.xhash);
  if (!entry.hasHash) entry.hash = 0;
  if (!entry.hasXhash) entry.xhash = 0;

  // Reached only when no fatal check has failed, so a refused marker opens no entry.
  entry_ = std::move(entry);
  entryOpen_ = true;
  collected_.clear();
  if (!marker.trailing.empty()) {
    collected_ = marker.trailing;
    collected_ += u'\n';
  }
  return std::nullopt;
}

// Does nothing when no entry is open, so the callers need not test for one.
void Reader::FinishEntry() {
  if (!entryOpen_) return;
  entryOpen_ = false;
  entry_.text = TrimBlockText(collected_);
  collected_.clear();
  // A picture path is taken only when the reference is the block's whole text; an image line among
  // other lines stays plain text.
  if (entry_.text.find(u'\n') == std::u16string::npos) {
    std::u16string path;
    if (ParseImageReference(entry_.text, path)) entry_.imagePath = std::move(path);
  }
  result_.entries.push_back(std::move(entry_));
  entry_ = ExchangeEntry{};
}

// The order of the checks picks the message. An unclosed instructions section swallows the end
// marker too, so testing for that marker first would hide the real cause.
void Reader::Finish() {
  if (inInstructions_) {
    result_.error = u"The instructions section is opened but never closed.";
    return;
  }
  if (!headerSeen_) {
    result_.error = u"This file is missing its Quillfern document header.";
    return;
  }
  FinishEntry();
  if (!endSeen_) {
    result_.error =
        u"This file ends without its end marker, so it looks cut off. If it really is complete, add a line reading "
        u"the end marker at the end and try again.";
    return;
  }
  uint64_t known = 0;
  for (const auto& entry : result_.entries) known += entry.isNew ? 0 : 1;
  // Only an excess is an error, as blocks may have been deleted, and new ones are not counted.
  // With count 10, 8 ids and 5 new blocks pass, while 11 ids fail.
  if (result_.count != 0 && known > result_.count) {
    result_.error = u"This file holds " + DecimalString(known) + u" blocks but was exported with " +
                    DecimalString(result_.count) + u", so it does not match the document it claims to come from.";
    return;
  }
  result_.ok = true;
}

}  // namespace

ParsedExchangeFile ReadExchangeFile(std::u16string_view text) {
  ParsedExchangeFile result;
  const std::vector<std::u16string_view> lines = SplitLineViews(text);

  // A file wrapped whole in a code fence reads as if the fence were not there.
  size_t first = 0;
  size_t last = lines.size();
  while (first < last && IsBlankLine(lines[first])) ++first;
  while (last > first && IsBlankLine(lines[last - 1])) --last;
  // lines.size() is an index the loop below doesn't reach, so without a fence nothing is skipped.
  size_t skipA = lines.size();
  size_t skipB = lines.size();
  // The opening fence may carry a language word, the closing one must be bare. The size test makes
  // sure they are two different lines.
  if (last > first + 1 && TrimWhitespace(lines[first]).starts_with(u"```") && TrimWhitespace(lines[last - 1]) == u"```") {
    skipA = first;
    skipB = last - 1;
  }

  // About one entry per block marker: the list is allocated once.
  result.entries.reserve(static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](std::u16string_view line) {
    return line.find(u"quillfern:block") != std::u16string_view::npos;
  })));
  Reader reader(result);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Fence lines are passed over, not removed, so the reported numbers still match the file.
    if (i == skipA || i == skipB) continue;
    const auto number = static_cast<uint32_t>(i + 1);
    if (auto error = reader.Line(number, lines[i])) {
      result.error = u"Line " + DecimalString(error->line) + u": " + error->message;
      return result;
    }
  }
  reader.Finish();
  return result;
}

bool ParseImageReference(std::u16string_view line, std::u16string& path) {
  // Views only: every entry of a file is tried.
  const std::u16string_view s = TrimWhitespaceView(line);
  // Five units is the shortest form, "![]()", which the checks below still refuse for its empty
  // path.
  if (s.size() < 5 || !s.starts_with(u"![") || s.back() != u')') return false;
  const size_t close = s.find(u']', 2);
  // The first "]" must be followed directly by "(", so an alt text with a "]" of its own is
  // refused, as in "![a]b](x)".
  if (close == std::u16string_view::npos || close + 1 >= s.size() - 1 || s[close + 1] != u'(') return false;
  std::u16string_view target = TrimWhitespaceView(s.substr(close + 2, s.size() - 1 - (close + 2)));
  if (target.size() > 1 && target.front() == u'<' && target.back() == u'>') target = target.substr(1, target.size() - 2);
  // Drops the title: `p.png "T"` becomes "p.png". Without a blank, find_first_of gives npos and
  // the whole target stays.
  target = target.substr(0, target.find_first_of(u" \t"));
  if (target.empty()) return false;
  path = target;
  return true;
}

}  // namespace exchange
