// Writing an exchange file to disk for the export command: the file built
// from the book's items, written atomically, and the export record that
// remembers it.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "exchange/ExchangeFile.h"
#include "exchange/ExportRecord.h"

namespace platform {
struct AtomicFileOps;
}

namespace exchange {

struct ExchangeExportResult {
  enum class Outcome {
    kWritten,       // the file is in place and `record` describes it
    kRefused,       // a block holds a reserved line; `message` says which
    kCannotCreate,  // no file could be created beside the target
    kCannotWrite,   // writing or renaming failed
  };
  Outcome outcome = Outcome::kWritten;
  std::u16string message;  // the writer's refusal, for kRefused
  std::string detail;      // the system's reason, for the two failures
  ExportRecord record;     // for kWritten: export id, stamp, items, file path
};

// Builds the file and writes it as UTF-8 to a temporary file beside
// `target` that is renamed into place, so a failure leaves the previous file
// (which may hold edits not yet imported) as it was. Nothing is created when
// the writer refuses. `ops` null means the real system calls.
ExchangeExportResult WriteExchangeExport(const std::filesystem::path& target, const std::vector<ExchangeItem>& items,
                                         const ExchangeHeader& header, std::u16string stamp,
                                         const platform::AtomicFileOps* ops = nullptr);

// "YYYY-MM-DD HH:MM".
std::u16string FormatExportStamp(const std::tm& localTime);
// The stamp of the current local time.
std::u16string CurrentExportStamp();

// The file path of the newest record that has one.
std::optional<std::filesystem::path> LastExportPath(const std::vector<ExportRecord>& records);

}  // namespace exchange
