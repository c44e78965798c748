// The rounds of an AI drawing request, its repair prompt, summary and log.
#include "drawlang/Rounds.h"

#include <algorithm>

#include "drawlang/Diagrams.h"
#include "drawlang/Lint.h"

namespace drawlang {

namespace {

constexpr const char* kFence = "```";

// The reply as far as it is read: whole, or cut at the last line break
// within the size limit (at the limit when there is none).
std::string_view CapReply(std::string_view reply, bool& capped) {
  // A reply of exactly the limit is kept whole. A cut goes after a line feed where there is one,
  // so that a command sliced in the middle does not run with half its values. The result is a view
  // into the reply and lives no longer than it.
  capped = reply.size() > kMaxReplyBytes;
  if (!capped) return reply;
  const std::string_view head = reply.substr(0, kMaxReplyBytes);
  const size_t lineEnd = head.rfind('\n');
  return lineEnd == std::string_view::npos ? head : head.substr(0, lineEnd + 1);
}

// Goes in front so that it leads this report's warnings in the log and the repair prompt. The text
// spells out kMaxReplyBytes and has to change with it.
void NoteCappedReply(RunReport& report) {
  report.messages.insert(report.messages.begin(), "reply too long; only its first 1 MiB was read");
}

// A canvas line that only restates the picture's colour asks for no change.
void ClearRestatedCanvas(RunReport& report, const AiDrawRunOptions& options) {
  if (!report.canvasGiven || !report.backgroundGiven) return;
  // With no known background the comparison is against white. The top byte is masked off, so
  // 0x80FFFFFF also counts as restating white.
  const uint32_t reference = options.backgroundKnown ? options.background : 0xFFFFFFFFu;
  if ((report.background & 0x00FFFFFFu) == (reference & 0x00FFFFFFu)) report.canvasGiven = false;
}

uint32_t CountApplied(const RunReport& report) {
  return uint32_t(std::count_if(report.lines.begin(), report.lines.end(),
                                [](const LineReport& line) { return line.status != LineStatus::Skipped; }));
}

}  // namespace

AiDrawRounds AiDrawRounds::RunFirstRound(const pathlib::Document& sourceDrawing, std::string_view reply,
                                         const AiDrawRunOptions& options) {
  AiDrawRounds request;
  request.drawing = sourceDrawing;
  bool capped = false;
  const std::string_view text = CapReply(reply, capped);
  const std::vector<Line> lines = ParseLines(ExtractDrawBlock(text));
  // Returns before Execute and the linter, so the reports and repairPrompt stay empty and drawing
  // is still an unchanged copy of the source.
  if (!HasDrawCommands(text, lines)) {
    request.noCommands = true;
    return request;
  }
  request.firstReport = Execute(request.drawing, lines, options);
  if (capped) NoteCappedReply(request.firstReport);
  ClearRestatedCanvas(request.firstReport, options);
  request.RunLint(options);
  return request;
}

void AiDrawRounds::RunRepairRound(std::string_view reply, const AiDrawRunOptions& options) {
  if (repaired) return;
  bool capped = false;
  const std::string_view text = CapReply(reply, capped);
  const std::vector<Line> lines = ParseLines(ExtractDrawBlock(text));
  // Only the fields copied here reach Execute and the rest keep their defaults, while
  // ClearRestatedCanvas below still compares with the caller's background.
  AiDrawRunOptions runOptions;
  runOptions.canvasWidth = options.canvasWidth;
  runOptions.canvasHeight = options.canvasHeight;
  runOptions.measureText = options.measureText;
  runOptions.lineCap = options.lineCap;
  runOptions.selectedIds = options.selectedIds;
  runOptions.protectExisting = options.protectExisting;
  runOptions.gradients = options.gradients;
  if (HasDrawCommands(text, lines)) {
    repairReport = Execute(drawing, lines, runOptions);
    if (capped) NoteCappedReply(repairReport);
    ClearRestatedCanvas(repairReport, options);
  } else {
    // An answer without commands fixes nothing, so the first round's failures stand as the result.
    // Only skipped lines are copied: after 3 applied and 2 skipped lines, AppliedCount gives 3 + 0
    // and SkippedCount still 2. The touched ids come along so that the linter looks at the same
    // objects again.
    repairReport = RunReport{};
    for (const LineReport& line : firstReport.lines) {
      if (line.status == LineStatus::Skipped) repairReport.lines.push_back(line);
    }
    repairReport.messages = firstReport.messages;
    repairReport.touchedIds = firstReport.touchedIds;
  }
  // Has to precede RunLint, which takes its report through LatestReport and would otherwise read
  // the first round's.
  repaired = true;
  RunLint(options);
}

void AiDrawRounds::RunLint(const AiDrawRunOptions& options) {
  const RunReport& latest = LatestReport();
  Linter linter{drawing, options.canvasWidth, options.canvasHeight, options.measureText, {}, true,
                std::set<uint32_t>(latest.touchedIds.begin(), latest.touchedIds.end())};
  lintFindings = linter.Run();
  repairPrompt = BuildRepairPrompt(SelectRepairLines(latest, options), lintFindings);
}

// Both rounds changed the same drawing, so their counts add up. SkippedCount looks at the latest
// round alone, as the repair answer takes the place of the failed lines: 8 applied and 2 skipped,
// then 2 repaired, gives 10 applied and 0 skipped.
uint32_t AiDrawRounds::AppliedCount() const {
  return CountApplied(firstReport) + (repaired ? CountApplied(repairReport) : 0);
}

uint32_t AiDrawRounds::SkippedCount() const {
  const RunReport& latest = LatestReport();
  return uint32_t(latest.lines.size()) - CountApplied(latest);
}

RunReport SelectRepairLines(const RunReport& report, const AiDrawRunOptions&) {
  RunReport selected = report;
  // Failed canvas lines are dropped from this copy only; the stored report keeps them, so the
  // counts and the log still show them.
  std::erase_if(selected.lines, [](const LineReport& line) {
    return line.status == LineStatus::Skipped && IsCanvasLine(line.text);
  });
  return selected;
}

std::string BuildRepairPrompt(const RunReport& report, const std::vector<std::string>& lintFindings) {
  std::string body;
  size_t skipped = 0;
  for (const LineReport& line : report.lines) {
    if (line.status != LineStatus::Skipped) continue;
    // Counting goes on past the limit: with 53 skipped lines, 50 are listed and the line below
    // says 3 more.
    if (++skipped <= kMaxRepairLines)
      body += "L" + std::to_string(line.number) + ": " + line.message + " | " + line.text + "\n";
  }
  if (skipped > kMaxRepairLines)
    body += "and " + std::to_string(skipped - kMaxRepairLines) + " more lines were skipped\n";
  for (const std::string& message : report.messages) body += "warning: " + message + "\n";
  for (const std::string& finding : lintFindings) body += "lint: " + finding + "\n";
  // An empty result means there is nothing to ask the model to repair.
  if (body.empty()) return {};
  const std::string heading = skipped > 0 ? "The application ran your drawing. These lines failed and were skipped:\n"
                                          : "The application ran your drawing. The drawing has these problems:\n";
  return heading + body + "\nReply with a " + kFence +
         "draw block containing ONLY corrected versions of the failed lines (same names). Comments must start with #.";
}

uint32_t GroupAddedObjects(pathlib::Document& drawing, const pathlib::Document& drawingBefore) {
  // Ids are gathered before Group is called, so the child list is not changed while it is being
  // walked. Diagram groups stay out, and with fewer than two objects no group is made and 0 is
  // returned.
  std::vector<uint32_t> added;
  for (uint32_t id : drawing.GetNode(drawing.rootId).children) {
    if (drawingBefore.Contains(id) || GroupRole(drawing, id) == "diagram") continue;
    added.push_back(id);
  }
  return added.size() >= 2 ? drawing.Group(added) : 0;
}

std::string FormatRunSummary(const AiDrawRounds& request) {
  return std::to_string(request.AppliedCount()) + " applied, " + std::to_string(request.SkippedCount()) + " skipped";
}

const char* LineStatusName(LineStatus status) {
  switch (status) {
    case LineStatus::Applied: return "applied";
    case LineStatus::Warned: return "warned";
    default: return "skipped";
  }
}

void AppendLineReports(std::string& text, const std::vector<LineReport>& lines) {
  for (const LineReport& line : lines) {
    text += "L" + std::to_string(line.number) + " " + LineStatusName(line.status);
    if (!line.message.empty()) text += ": " + line.message;
    text += " | " + line.text + "\n";
  }
}

std::string FormatRoundLog(const AiDrawRounds& request) {
  std::string text = "Round 1\n";
  AppendLineReports(text, request.firstReport.lines);
  if (request.repaired) {
    text += "Repair\n";
    AppendLineReports(text, request.repairReport.lines);
  }
  for (const std::string& message : request.firstReport.messages) text += "warning: " + message + "\n";
  if (request.repaired) {
    for (const std::string& message : request.repairReport.messages) text += "warning: " + message + "\n";
  }
  // RunLint replaces the findings each time, so after a repair these describe the repaired drawing
  // alone.
  for (const std::string& finding : request.lintFindings) text += "lint: " + finding + "\n";
  return text;
}

}  // namespace drawlang
