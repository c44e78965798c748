// The exchange export's file on disk and its record.
#include "exchange/ExchangeExport.h"

#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Numbers.h"
#include "platform/TextConvert.h"

namespace exchange {
namespace {

// Builds the whole export text in memory through ExchangeFileWriter, converts it to UTF-8 and
// hands it to one atomic write. A filled record comes back only when both steps succeed; a refusal
// or a system error returns a blank one together with its reason. The file path stored on success
// is what LastExportPath later looks for, and the stamp formatter pads its fields with zeros so
// that stamps keep a fixed layout.
void AppendNumber(std::u16string& out, int value, int width) {
  const std::string digits = platform::FormatInt(value < 0 ? 0 : value);
  for (auto length = static_cast<int>(digits.size()); length < width; ++length) out.push_back(u'0');
  out.append(digits.begin(), digits.end());
}

}  // namespace

ExchangeExportResult WriteExchangeExport(const std::filesystem::path& target, const std::vector<ExchangeItem>& items,
                                         const ExchangeHeader& header, std::u16string stamp,
                                         const platform::AtomicFileOps* ops) {
  ExchangeExportResult result;
  std::u16string text;
  if (!ExchangeFileWriter(items, header, text, result.record, result.message)) {
    result.outcome = ExchangeExportResult::Outcome::kRefused;
    // The writer sets the export id before it checks the blocks, so a refused record is not blank
    // by itself.
    result.record = ExportRecord{};
    return result;
  }
  try {
    platform::AtomicWriteOptions options;
    options.ops = ops;
    platform::WriteFileAtomically(target, platform::Utf16ToUtf8(text), options);
  } catch (const std::system_error& error) {
    // The atomic write names its failing step; only the first one means
    // that no file could be made in the target's folder at all.
    const std::string what = error.what();
    // The outcome hangs on the wording of the exception text: rewording that step in the atomic
    // write would turn kCannotCreate into kCannotWrite.
    result.outcome = what.find("creating the temporary file") != std::string::npos
                         ? ExchangeExportResult::Outcome::kCannotCreate
                         : ExchangeExportResult::Outcome::kCannotWrite;
    result.detail = what;
    result.record = ExportRecord{};
    return result;
  }
  result.record.stamp = std::move(stamp);
  result.record.filePath = target.u16string();
  result.record.imported = false;
  return result;
}

std::u16string FormatExportStamp(const std::tm& localTime) {
  std::u16string out;
  // std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 begins the
  // stamp with "2024-01".
  AppendNumber(out, localTime.tm_year + 1900, 4);
  out.push_back(u'-');
  AppendNumber(out, localTime.tm_mon + 1, 2);
  out.push_back(u'-');
  AppendNumber(out, localTime.tm_mday, 2);
  out.push_back(u' ');
  AppendNumber(out, localTime.tm_hour, 2);
  out.push_back(u':');
  AppendNumber(out, localTime.tm_min, 2);
  return out;
}

std::u16string CurrentExportStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return FormatExportStamp(local);
}

std::optional<std::filesystem::path> LastExportPath(const std::vector<ExportRecord>& records) {
  // The newest record is taken to be the last one, hence the walk from the back; records with an
  // empty path are passed over.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (!it->filePath.empty()) return std::filesystem::path(it->filePath);
  }
  return std::nullopt;
}

}  // namespace exchange
