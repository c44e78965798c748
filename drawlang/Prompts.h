// The texts an AI drawing request sends besides the system prompt: the user
// prompt over the drawing text and the writer's request, the scene id that
// identifies the drawing a prompt was made for, and the whole prompt that
// Copy Prompt hands to a chat outside the program. UTF-8 throughout.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace drawlang {

// 1 when the drawing text holds only the selected objects, 0 otherwise.
using AiDrawPromptVariant = int;

std::string BuildUserPrompt(std::string_view drawingText, std::string_view requestText, AiDrawPromptVariant variant);
// 64-bit FNV-1a over the bytes as 16 lower-case hex digits.
std::string SceneId(std::span<const uint8_t> bytes);
std::string BuildClipboardPrompt(std::string_view drawingText, std::string_view sceneId, std::string_view requestText,
                                 AiDrawPromptVariant variant);

}  // namespace drawlang
