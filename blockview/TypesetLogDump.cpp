// The typesetting log dumps.
#include "blockview/TypesetLogDump.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "blockview/PageDivisionRequest.h"
#include "platform/Environment.h"
#include "typeset/dropcaps/DropCapPlates.h"

namespace blockview {

namespace {

constexpr uint64_t kChecksumStart = 0x14650FB0739D0383ull;
constexpr uint64_t kChecksumPrime = 0x100000001B3ull;

void Mix(uint64_t& h, uint64_t value) { h = (h ^ value) * kChecksumPrime; }
void MixCoordinate(uint64_t& h, double value) { Mix(h, uint64_t(int64_t(std::llrint(value * 1000.0)))); }

// Appends printf output cut to `limit` characters.
template <class... Args>
void AppendFormatted(std::string& out, size_t limit, const char* format, Args... args) {
  std::string buffer(limit + 1, '\0');
  const int written = std::snprintf(buffer.data(), buffer.size(), format, args...);
  if (written <= 0) return;
  out.append(buffer.data(), std::min(size_t(written), limit));
}

uint64_t GlyphChecksum(const typeset::BookPdfWriter& writer, const typeset::TextRunOp& run) {
  uint64_t h = kChecksumStart;
  for (const typeset::PlacedGlyph& glyph : run.glyphs) {
    if (glyph.fontIndex < writer.fonts.size() && writer.fonts[glyph.fontIndex].face) {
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
    AppendFormatted(out, 96, "T %u %d %.3f ", uint32_t(line.blockId), int(line.pageNumber), line.baselineY);
    out += line.text;
    out += '\n';
  }
  for (const typeset::PicturePlacement& picture : imageLog) {
    AppendFormatted(out, 96, "I %u %d %.3f %.3f\n", uint32_t(picture.blockId), int(picture.pageNumber),
                    picture.bottomY, picture.height);
  }
  return out;
}

std::string FormatPdfOpsDump(const typeset::BookPdfWriter& writer) {
  std::string out;
  for (size_t index = 0; index < writer.PageCount(); ++index) {
    const int page = int(index + 1);
    for (const typeset::PageOp& op : writer.Page(index).ops) {
      if (const auto* rule = std::get_if<typeset::RuleOp>(&op)) {
        AppendFormatted(out, 160, "R %d %.3f %.3f %.3f %.3f %.3f\n", page, rule->x1, rule->y1, rule->x2, rule->y2,
                        rule->lineWidth);
      } else if (const auto* picture = std::get_if<typeset::PictureOp>(&op)) {
        AppendFormatted(out, 160, "I %d %.3f %.3f %.3f %.3f\n", page, picture->x, picture->y, picture->width,
                        picture->height);
      } else if (std::holds_alternative<typeset::SaveStateOp>(op)) {
        AppendFormatted(out, 160, "F+ %d\n", page);
      } else if (std::holds_alternative<typeset::RestoreStateOp>(op)) {
        AppendFormatted(out, 160, "F- %d\n", page);
      } else if (const auto* run = std::get_if<typeset::TextRunOp>(&op)) {
        AppendFormatted(out, 160, "L %d %.3f %.3f %zu %016llx\n", page, run->x, run->baselineY, run->glyphs.size(),
                        static_cast<unsigned long long>(GlyphChecksum(writer, *run)));
      } else {
        return out;  // an item left empty by a failed assignment: nothing after it can be trusted
      }
    }
  }
  return out;
}

void WriteTextFile(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

std::optional<std::string> DumpPrefixFromEnvironment() {
  std::optional<std::string> prefix = platform::GetVariable("QUILLFERN_DUMP_PDFLOG");
  if (!prefix) return std::nullopt;
  if (prefix->empty() || prefix->size() >= 260) return std::nullopt;
  return prefix;
}

void DumpExportPdfLog(typeset::BookPdfWriter& writer, const BookData& book, const PicturePool& pool,
                      std::u16string_view documentPath) {
  const std::optional<std::string> prefix = DumpPrefixFromEnvironment();
  if (!prefix) return;
  writer.Finish();
  WriteTextFile(*prefix + ".export.txt", FormatDryRunDump(writer.textSpans, writer.picturePlacements));

  typeset::DropCapCache dropCaps;
  DryRunCache cache;
  const PageDivisionRequest cold = BuildPageDivisionRequest(book, pool, documentPath, 0, dropCaps);
  RunPageDivisionDryRun(cold, nullptr, &cache);
  const PageDivisionRequest warm = BuildPageDivisionRequest(book, pool, documentPath, 0, dropCaps);
  WriteTextFile(*prefix + ".dryrun.txt", DryRunDumpOrFailed(RunPageDivisionDryRun(warm, nullptr, &cache)));
}

void DumpSavedPdfLog(const typeset::BookPdfWriter& writer) {
  const std::optional<std::string> prefix = DumpPrefixFromEnvironment();
  if (!prefix) return;
  WriteTextFile(*prefix + ".saved.txt", FormatDryRunDump(writer.textSpans, writer.picturePlacements));
  WriteTextFile(*prefix + ".saved.ops.txt", FormatPdfOpsDump(writer));
}

}  // namespace blockview
