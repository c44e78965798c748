// The prompt library's built-ins, file and edit text.
#include "llm/PromptLibrary.h"

#include "llm/SectionedText.h"
#include "platform/JsonFile.h"
#include "platform/TextConvert.h"

namespace llm {
namespace {

// Converts the prompt library, a plain vector of named prompts, to and from a JSON document and
// sectioned edit text. Loading parses the file and hands its root to ReadPromptLibrary; saving
// builds a document from the entries and writes it out. A name or prompt member that is missing or
// not a string reads as empty, and an empty name then drops the entry. The JSON reader refills the
// caller's vector in place, while the edit reader builds a new list and moves it over the old one.
std::u16string StringMember(const platform::JsonValue& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return platform::Utf8ToUtf16(it->get_ref<const std::string&>());
}

}  // namespace

void MakeBuiltInPrompts(PromptLibrary& library) {
  library.clear();
  library.push_back({u"Rewrite more clearly",
                     u"Rewrite the text below for clarity.\n\nPreserve:\n- original meaning\n- tone\n- important "
                     u"details\n\nDo not wrap output in code blocks or backticks.\nOutput only the rewritten text.\n\n"
                     u"Text:\n{current_variation}"});
  library.push_back({u"Fix grammar and punctuation",
                     u"Correct the text below for:\n- grammar\n- punctuation\n- spelling\n- awkward wording\n\n"
                     u"Preserve:\n- original meaning\n- voice\n- tone\n- paragraph structure\n\nDo not wrap output in "
                     u"code blocks or backticks.\nOutput only the corrected text.\n\nText:\n{current_variation}"});
}

bool ReadPromptLibrary(PromptLibrary& library, const platform::JsonValue& root) {
  // Tested before the clear below, so a false return leaves the caller's library as it was.
  if (!root.is_object()) return false;
  library.clear();
  const auto items = root.find("items");
  // Leaves the library empty without falling through to the built-ins: an object with no "items"
  // array gives no entries, while an empty "items" array gives the two built-in prompts.
  if (items == root.end() || !items->is_array()) return true;
  for (const platform::JsonValue& element : *items) {
    if (!element.is_object()) continue;
    PromptLibraryEntry entry{StringMember(element, "name"), StringMember(element, "prompt")};
    if (!entry.name.empty()) library.push_back(std::move(entry));
  }
  if (library.empty()) MakeBuiltInPrompts(library);
  return true;
}

bool LoadPromptLibrary(PromptLibrary& library, const std::filesystem::path& path) {
  const platform::JsonNodeRef document = platform::LoadJsonDocument(path);
  // The order of the operands matters: the node is dereferenced only once the document is known
  // not to be empty.
  return !document.IsEmpty() && ReadPromptLibrary(library, *document.node);
}

platform::JsonDocument PromptLibraryDocument(const PromptLibrary& library) {
  const platform::JsonDocument document = platform::NewJsonObjectDocument();
  const platform::JsonDocument items = document.EnsureArrayMember("items");
  for (const PromptLibraryEntry& entry : library) {
    // Each entry gets a fresh reference to its new element and is done with it before the next
    // element is appended. Entries are array elements, not keyed members, so equal names do not
    // overwrite each other.
    platform::JsonValue& element = *items.AppendArrayElement().Root();
    element["name"] = platform::Utf16ToUtf8(entry.name);
    element["prompt"] = platform::Utf16ToUtf8(entry.prompt);
  }
  return document;
}

bool SavePromptLibrary(const PromptLibrary& library, const std::filesystem::path& path) {
  return PromptLibraryDocument(library).SaveToFile(path);
}

std::u16string PromptLibraryToSectionText(const PromptLibrary& library) {
  std::vector<SectionedTextItem> items;
  AddCommentItem(items, u"Prompt library. Each [section name] becomes the combo label.");
  AddCommentItem(items, u"The section body is the full prompt text.");
  AddBlankItem(items);
  for (const PromptLibraryEntry& entry : library) {
    // An entry without a name has no section heading to stand under. It is still written to JSON,
    // but applying the edit text replaces the whole library and so drops it.
    if (entry.name.empty()) continue;
    AddSection(items, entry.name, entry.prompt);
    AddBlankItem(items);
  }
  return WriteSectionedText(items);
}

bool PromptLibraryFromSectionText(PromptLibrary& library, std::u16string_view text) {
  PromptLibrary edited;
  // The parsed list is a temporary that lives for the whole loop and is not used again, so its
  // strings can be moved out.
  for (SectionedTextItem& section : ParseSectionedText(text)) {
    edited.push_back({std::move(section.name), std::move(section.text)});
  }
  library = std::move(edited);
  return true;
}

}  // namespace llm
