// Builds small synonym dictionaries for the tests: entries by headword, kind
// and text, written through the dictionary's own writer into a temporary
// folder that the fixture removes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "language/SynonymDictionary.h"

namespace language::testing {

struct EntrySpec {
  std::string headword;  // Windows-1252
  uint8_t kind;
  std::string text;
};

inline std::unique_ptr<SynonymEntry> MakeEntry(const std::string& headword, uint8_t kind, const std::string& text) {
  auto entry = std::make_unique<SynonymEntry>();
  entry->key = SynonymKeyHash(headword);
  entry->kind = kind;
  entry->text = text;
  return entry;
}

// Adds the entries to their sections, keeping each section sorted by key and
// entries of one key in the order given.
inline void AddEntries(SynonymDictionary& dictionary, const std::vector<EntrySpec>& specs) {
  for (const auto& spec : specs) {
    dictionary.Section(SectionForLength(static_cast<int64_t>(spec.headword.size())))
        .Entries()
        .push_back(MakeEntry(spec.headword, spec.kind, spec.text));
  }
  for (int number = kFirstSection; number <= kLastSection; ++number) {
    auto& entries = dictionary.Section(number).Entries();
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a->key < b->key; });
  }
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

using TempFolder = testing_support::TempFolder;

// Writes a dictionary of the entries to `path`.
inline void WriteDictionary(const std::filesystem::path& path, const std::vector<EntrySpec>& specs, bool secondForm = false) {
  SynonymDictionary dictionary;
  dictionary.SetSecondForm(secondForm);
  dictionary.SetName(u"Test");
  dictionary.SetLabel(u"General");
  AddEntries(dictionary, specs);
  WriteBytes(path, dictionary.Save());
}

}  // namespace language::testing
