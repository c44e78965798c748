// One AI drawing request across its rounds: the model's reply runs against a
// working copy of the drawing, the result is linted, and a repair prompt is
// built from the failed lines, the run's warnings and the lint findings;
// a repair answer runs once on top of the first round's result. Also the
// summary and the round log the picture editor shows, and the grouping of
// the objects a request added. Runs on the thread that owns the drawings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawlang/Executor.h"

namespace drawlang {

// Replies longer than this are cut at the last line break before it, before
// anything reads them.
constexpr size_t kMaxReplyBytes = size_t{1} << 20;
constexpr size_t kMaxRepairLines = 50;

struct AiDrawRounds {
  pathlib::Document drawing;
  RunReport firstReport;
  RunReport repairReport;
  bool repaired = false;
  std::vector<std::string> lintFindings;
  std::string repairPrompt;
  bool noCommands = false;

  static AiDrawRounds RunFirstRound(const pathlib::Document& sourceDrawing, std::string_view reply,
                                    const AiDrawRunOptions& options);
  void RunRepairRound(std::string_view reply, const AiDrawRunOptions& options);
  void RunLint(const AiDrawRunOptions& options);
  uint32_t AppliedCount() const;
  uint32_t SkippedCount() const;
  const RunReport& LatestReport() const { return repaired ? repairReport : firstReport; }
};

RunReport SelectRepairLines(const RunReport& report, const AiDrawRunOptions& options);
std::string BuildRepairPrompt(const RunReport& report, const std::vector<std::string>& lintFindings);
uint32_t GroupAddedObjects(pathlib::Document& drawing, const pathlib::Document& drawingBefore);
std::string FormatRunSummary(const AiDrawRounds& request);
std::string FormatRoundLog(const AiDrawRounds& request);
void AppendLineReports(std::string& text, const std::vector<LineReport>& lines);
const char* LineStatusName(LineStatus status);

}  // namespace drawlang
