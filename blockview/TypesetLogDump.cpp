// The typesetting log dumps.
#include "blockview/TypesetLogDump.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <variant>

#include "blockview/PageDivisionRequest.h"
#include "platform/Environment.h"
#include "platform/Numbers.h"
#include "platform/TimingTrace.h"
#include "typeset/dropcaps/DropCapPlates.h"

namespace blockview {

namespace {

// Both values shape each checksum, so dumps can be compared only when they were made with the same
// pair.
constexpr uint64_t kChecksumStart = 0x14650FB0739D0383ull;
constexpr uint64_t kChecksumPrime = 0x100000001B3ull;

// Folds in the whole 64-bit value in one step, with wrapping multiplication; the order of the
// calls affects the result.
void Mix(uint64_t& h, uint64_t value) { h = (h ^ value) * kChecksumPrime; }
// Rounds to thousandths first, so tiny floating-point noise mostly disappears: 12.3456 is mixed as
// 12346. The signed step keeps negative coordinates well defined, as converting a negative double
// straight to an unsigned type is not.
void MixCoordinate(uint64_t& h, double value) { Mix(h, uint64_t(int64_t(std::llrint(value * 1000.0)))); }

// The fields of one dump line, written without the user's locale: integers
// in decimal, lengths in points with three decimals, the checksum as 16 hex
// digits.
class DumpLine {
 public:
  // Each field method returns the line itself, so a whole dump line is built as one chain on a
  // temporary and ends with AppendTo.
  DumpLine& Text(std::string_view text) {
    line_ += text;
    return *this;
  }
  DumpLine& Int(int64_t value) {
    line_ += platform::FormatInt(value);
    return *this;
  }
  DumpLine& Points(double value) {
    line_ += platform::FormatFixedDigits(value, 3);
    return *this;
  }
  DumpLine& Hex16(uint64_t value) {
    // Sixteen characters hold any 64-bit value in hex. The buffer has no terminator, hence the
    // explicit length; a two-digit value gets 14 zeros in front.
    char buffer[16];
    const size_t digits = size_t(platform::WriteChars(buffer, buffer + sizeof buffer, value, 16) - buffer);
    line_.append(16 - digits, '0').append(buffer, digits);
    return *this;
  }
  // Appends the line to `out`, cut to `limit` characters.
  void AppendTo(std::string& out, size_t limit) const { out.append(line_, 0, limit); }

 private:
  std::string line_;
};

// The font's PostScript name is mixed in, not its index, so a different order in the writer's font
// list leaves the checksum unchanged. A glyph without a usable face still contributes its numbers.
uint64_t GlyphChecksum(const typeset::BookPdfWriter& writer, const typeset::TextRunOp& run) {
  uint64_t h = kChecksumStart;
  for (const typeset::PlacedGlyph& glyph : run.glyphs) {
    if (glyph.fontIndex < writer.fonts.size() && writer.fonts[glyph.fontIndex].face) {
      // Reading the name as unsigned char keeps bytes above 127 from being sign-extended.
      for (const unsigned char byte : writer.fonts[glyph.fontIndex].face->Metrics().postScriptName) Mix(h, byte);
    }
    Mix(h, glyph.glyph);
    Mix(h, uint64_t(int64_t(glyph.winAnsiCode)));
    MixCoordinate(h, glyph.x);
    MixCoordinate(h, glyph.offsetX);
    MixCoordinate(h, glyph.offsetY);
    MixCoordinate(h, glyph.advance);
  }
  return h;
}

std::string DryRunDumpOrFailed(const DryRunResult& result) {
  return result.failed ? std::string("FAILED\n") : FormatDryRunDump(result.lineLog, result.imageLog);
}

}  // namespace

std::string FormatDryRunDump(const std::vector<typeset::TextSpanRecord>& lineLog,
                             const std::vector<typeset::PicturePlacement>& imageLog) {
  std::string out;
  for (const typeset::TextSpanRecord& line : lineLog) {
    // The limit of 96 covers the fields only; the line's text is appended separately below and is
    // not cut.
    DumpLine().Text("T ").Int(uint32_t(line.blockId)).Text(" ").Int(line.pageNumber).Text(" ").Points(line.baselineY)
        .Text(" ")
        .AppendTo(out, 96);
    out += line.text;
    out += '\n';
  }
  for (const typeset::PicturePlacement& picture : imageLog) {
    DumpLine()
        .Text("I ").Int(uint32_t(picture.blockId)).Text(" ").Int(picture.pageNumber).Text(" ").Points(picture.bottomY)
        .Text(" ").Points(picture.height).Text("\n")
        .AppendTo(out, 96);
  }
  return out;
}

// Writes one line per item in the order the page holds them, with pages numbered from 1. An item
// holding no value ends the whole dump, and the lines gathered so far are returned.
std::string FormatPdfOpsDump(const typeset::BookPdfWriter& writer) {
  std::string out;
  for (size_t index = 0; index < writer.PageCount(); ++index) {
    const int page = int(index + 1);
    for (const typeset::PageOp& op : writer.Page(index).ops) {
      if (const auto* rule = std::get_if<typeset::RuleOp>(&op)) {
        DumpLine().Text("R ").Int(page).Text(" ").Points(rule->x1).Text(" ").Points(rule->y1).Text(" ")
            .Points(rule->x2).Text(" ").Points(rule->y2).Text(" ").Points(rule->lineWidth).Text("\n")
            .AppendTo(out, 160);
      } else if (const auto* picture = std::get_if<typeset::PictureOp>(&op)) {
        DumpLine().Text("I ").Int(page).Text(" ").Points(picture->x).Text(" ").Points(picture->y).Text(" ")
            .Points(picture->width).Text(" ").Points(picture->height).Text("\n")
            .AppendTo(out, 160);
      } else if (std::holds_alternative<typeset::SaveStateOp>(op)) {
        DumpLine().Text("F+ ").Int(page).Text("\n").AppendTo(out, 160);
      } else if (std::holds_alternative<typeset::RestoreStateOp>(op)) {
        DumpLine().Text("F- ").Int(page).Text("\n").AppendTo(out, 160);
      } else if (const auto* run = std::get_if<typeset::TextRunOp>(&op)) {
        // Glyph positions are not listed, so a shift inside a run shows up only as another
        // checksum.
        DumpLine().Text("L ").Int(page).Text(" ").Points(run->x).Text(" ").Points(run->baselineY).Text(" ")
            .Int(int64_t(run->glyphs.size())).Text(" ").Hex16(GlyphChecksum(writer, *run)).Text("\n")
            .AppendTo(out, 160);
      } else {
        return out;  // an item left empty by a failed assignment: nothing after it can be trusted
      }
    }
  }
  return out;
}

void WriteTextFile(const std::filesystem::path& path, std::string_view bytes) {
  // Binary mode keeps the line ends as they are in `bytes`. An existing file is replaced, and
  // empty input leaves an empty file.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

std::optional<std::string> DumpPrefixFromEnvironment() {
  // The variable is read again on each call, so both dump functions look it up for themselves.
  std::optional<std::string> prefix = platform::GetVariable("QUILLFERN_DUMP_PDFLOG");
  if (!prefix) return std::nullopt;
  if (prefix->empty() || prefix->size() >= 260) return std::nullopt;
  return prefix;
}

void DumpExportPdfLog(typeset::BookPdfWriter& writer, const BookData& book, const PicturePool& pool,
                      std::u16string_view title) {
  const std::optional<std::string> prefix = DumpPrefixFromEnvironment();
  if (!prefix) return;
  // Finishing comes before the logs are read, so the export dump holds the finished pages.
  writer.Finish();
  WriteTextFile(*prefix + ".export.txt", FormatDryRunDump(writer.textSpans, writer.picturePlacements));

  // The same dry run as page division's, cold and then with a warm cache.
  typeset::DropCapCache dropCaps;
  // The drop cap cache and the dry-run cache outlive both passes; sharing them is what makes the
  // second pass warm. The inner scopes end each timing at the right point.
  DryRunCache cache;
  PageDivisionRequest request;
  {
    platform::ScopedTiming timing("PageDivision::MakeRequest");
    request = BuildPageDivisionRequest(book, pool, title, 0, dropCaps);
  }
  {
    platform::ScopedTiming timing("PageDivision::DryRun");
    // The result is dropped: this pass serves for its timing and for what it leaves in the cache.
    // Only the warm run's outcome reaches the file.
    RunPageDivisionDryRun(request, nullptr, &cache);
  }
  {
    platform::ScopedTiming timing("PageDivision::MakeRequestWarm");
    request = BuildPageDivisionRequest(book, pool, title, 0, dropCaps);
  }
  DryRunResult warm;
  {
    platform::ScopedTiming timing("PageDivision::DryRunWarm");
    warm = RunPageDivisionDryRun(request, nullptr, &cache);
  }
  WriteTextFile(*prefix + ".dryrun.txt", DryRunDumpOrFailed(warm));
}

// Takes the writer as const and does not finish it, unlike DumpExportPdfLog. The log file has the
// same format as the export's, so the two can be compared directly.
void DumpSavedPdfLog(const typeset::BookPdfWriter& writer) {
  const std::optional<std::string> prefix = DumpPrefixFromEnvironment();
  if (!prefix) return;
  WriteTextFile(*prefix + ".saved.txt", FormatDryRunDump(writer.textSpans, writer.picturePlacements));
  WriteTextFile(*prefix + ".saved.ops.txt", FormatPdfOpsDump(writer));
}

}  // namespace blockview
