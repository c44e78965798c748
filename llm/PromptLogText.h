// The text of the prompt log window: each entry as lines with the style they
// are shown in, and where the window opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "llm/PromptLog.h"

namespace llm {

// Styles of the prompt log window's lines.
enum PromptLogStyle : int {
  kPromptLogPlain = 32,
  kPromptLogHeader = 40,
  kPromptLogSystemLabel = 41,
  kPromptLogOtherLabel = 42,
  kPromptLogAssistantLabel = 43,
  kPromptLogSystemText = 44,
  kPromptLogOtherText = 45,
  kPromptLogAssistantText = 46,
  kPromptLogReply = 47,
  kPromptLogFailedReply = 48,
};

struct PromptLogLine {
  std::u16string text;  // without its line feed; may hold line feeds of its own
  int style = kPromptLogPlain;
};

// 1234567 as "1,234,567".
std::u16string FormatThousands(std::uint64_t number);

// A request: its header, a label and the content of every message, and an
// empty line. A reply: its status line and an empty line. Times are local.
std::vector<PromptLogLine> FormatPromptLogEntry(const PromptLogEntry& entry);

struct WindowPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Where the window opens: at the stored place, or, when none is stored
// (x or y negative), 40 px inside the work area's top-right corner; a
// stored place that lies off the work area moves to 60 px inside its
// top-left corner. The insets are 96-dpi pixels scaled to `dpi`.
WindowPlacement ComputePromptLogWindowRect(const WindowPlacement& stored, const WindowPlacement& workArea, int dpi);

}  // namespace llm
