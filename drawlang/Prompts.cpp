/*
 * Puts the drawing text and the writer's request into the text a model receives. The clipboard
 * prompt wraps the user prompt: the system prompt comes first, then a scene line, then the user
 * part. Nothing is kept between calls, and the scene id is passed in ready-made, so the caller has
 * to obtain it first.
 */
#include "drawlang/Prompts.h"

#include "drawlang/CommandTable.h"

namespace drawlang {
namespace {

constexpr std::string_view kFence = "```";

}  // namespace

std::string BuildUserPrompt(std::string_view drawingText, std::string_view requestText, AiDrawPromptVariant variant) {
  std::string result;
  if (drawingText.empty()) {
    result = "New drawing. ";
    result += requestText;
    return result;
  }
  std::string block;
  block.append(kFence).append("draw\n").append(drawingText).append("\n").append(kFence).append("\n\n");
  if (variant == 1) {
    result = "Selected objects (the rest of the drawing is not shown and cannot be changed; give anything new a new "
             "name):\n";
    result += block;
    result += "Change them: ";
  } else {
    // Trimming serves only this test, so that a lone canvas line ending in a line break still
    // counts as one line; the block above keeps the text as given.
    std::string_view trimmed = drawingText;
    while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == '\n')) trimmed.remove_suffix(1);
    if (trimmed.starts_with("canvas ") && trimmed.find('\n') == std::string_view::npos) {
      result = "New drawing on this canvas:\n";
      result += block;
      result += "Draw: ";
    } else {
      result = "Current drawing:\n";
      result += block;
      result += "Change it: ";
    }
  }
  result += requestText;
  return result;
}

std::string SceneId(std::span<const uint8_t> bytes) {
  uint64_t value = 0xcbf29ce484222325ULL;
  for (uint8_t byte : bytes) {
    value ^= byte;
    value *= 0x100000001b3ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  // Filling from the right with the low four bits first keeps leading zeros, so the id has 16
  // digits for any input.
  std::string id(16, '0');
  for (int i = 15; i >= 0; --i) {
    id[static_cast<size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return id;
}

std::string BuildClipboardPrompt(std::string_view drawingText, std::string_view sceneId, std::string_view requestText,
                                 AiDrawPromptVariant variant) {
  const std::string_view request = requestText.empty() ? "<describe your drawing or change here>" : requestText;
  std::string result = BuildSystemPrompt(GetCommandTable());
  result += "\n\n---\nscene=";
  result += sceneId;
  result += "\n";
  result += BuildUserPrompt(drawingText, request, variant);
  return result;
}

}  // namespace drawlang
