// The writer's list of named, reusable rewrite prompts: the two built-in
// prompts, its JSON file, and its sectioned edit text. Plain values and free
// functions; not thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/JsonFile.h"

namespace llm {

struct PromptLibraryEntry {
  std::u16string name;    // the label in the prompt menu; never empty once loaded or edited
  std::u16string prompt;  // usually holds "{current_variation}" where the text goes

  friend bool operator==(const PromptLibraryEntry&, const PromptLibraryEntry&) = default;
};

// In menu order; names need not be unique.
using PromptLibrary = std::vector<PromptLibraryEntry>;

// Replaces the library's content with the two built-in prompts.
void MakeBuiltInPrompts(PromptLibrary& library);

// Reads the file's "items" array: elements that are objects with a non-empty
// string "name" become entries (a "prompt" that is not a string reads as
// empty). An object without an "items" array gives an empty library; an
// array yielding no entry gives the built-ins. False, library untouched,
// when the file is missing, unreadable, not JSON or not an object.
bool LoadPromptLibrary(PromptLibrary& library, const std::filesystem::path& path);
// LoadPromptLibrary on a file's parsed JSON.
bool ReadPromptLibrary(PromptLibrary& library, const platform::JsonValue& root);
// The file SavePromptLibrary writes.
platform::JsonDocument PromptLibraryDocument(const PromptLibrary& library);
// Writes every entry in order (also those with an empty name), replacing the
// file atomically. False when it cannot be written.
bool SavePromptLibrary(const PromptLibrary& library, const std::filesystem::path& path);

// The library as sectioned text: two comment lines, then one section per
// entry with a name, in order (entries that share a name get a section each).
std::u16string PromptLibraryToSectionText(const PromptLibrary& library);
// Replaces the library with the sections of the edited text, one entry per
// section in order, each with its own body. Always true.
bool PromptLibraryFromSectionText(PromptLibrary& library, std::u16string_view text);

}  // namespace llm
