// The synonym dictionary file: the program's own binary format of headword
// entries in fourteen sections by headword length, its reader and writer,
// the key and search rules over the entries, and the unpacking of entry texts.
//
// Entry texts and looked-up words are Windows-1252 bytes. Everything here runs
// on the UI thread; the dictionary log is process-wide.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Archive;
}

namespace language {

// Entry kinds: codes of the part-of-speech tag table.
enum SynonymEntryKind : uint8_t {
  kEntryAdjective = 16,
  kEntryNoun = 21,
  kEntryAdverb = 29,
  kEntryVerb = 37,
  kEntrySynonym = 100,
  kEntryAntonym = 101,
  kEntryFirst = 102,
  kEntryNotes = 103,
  kEntryImage = 104,
};

inline constexpr int32_t kDictionaryMagic = 0xD1C1;
inline constexpr int32_t kDictionaryMagicSecondForm = 0xD1C2;
inline constexpr int32_t kSectionMarker = 222222;
inline constexpr int kFirstSection = 2;
inline constexpr int kLastSection = 15;
inline constexpr int kSectionCount = kLastSection - kFirstSection + 1;

struct SynonymEntry {
  uint32_t key = 0;
  int32_t targetLength = 0;  // a redirect's headword length in bytes
  uint32_t targetKey = 0;    // a redirect's headword key (second form, above 5)
  std::string text;          // packed word list, or ">" for a redirect
  int32_t unpackedLength = 0;  // 0: `text` is stored as it is
  uint8_t kind = 0;
  uint8_t spare[4] = {0, 0, 0, 0};

  bool IsRedirectMark() const { return text == ">"; }
};

// MurmurHash3 (x86, 32-bit) of the bytes with seed 0x231411.
uint32_t SynonymKeyHash(std::string_view bytes);

// The section number (2 to 15) of a headword of `length` bytes.
int SectionForLength(int64_t length);

// The entry's text unpacked to its stated length; empty when the packed text
// does not decode to exactly that many bytes.
std::string UnpackEntryText(const SynonymEntry& entry);
// The packed form of `text` that UnpackEntryText turns back into `text`;
// `unpackedLength` gets the length to store beside it (0 when the text is
// kept as it is because packing would not make it shorter).
std::string PackEntryText(std::string_view text, int32_t& unpackedLength);

// One section: the entries of headwords of one length, sorted by key.
class SynonymSection {
 public:
  const std::vector<std::unique_ptr<SynonymEntry>>& Entries() const { return entries_; }
  std::vector<std::unique_ptr<SynonymEntry>>& Entries() { return entries_; }

  // Finds the first entry of the word's run and puts the cursor on it.
  SynonymEntry* FindFirst(std::string_view word);
  // The first entry of the key's run that is not a redirect mark; the cursor
  // stays where it was.
  SynonymEntry* FindByKey(uint32_t key);
  // The entry after the cursor when it belongs to `key`'s run (moving the
  // cursor onto it), else none.
  SynonymEntry* NextOfRun(uint32_t key);

  uint32_t LastSearchedKey() const { return lastKey_; }
  int32_t Cursor() const { return cursor_; }
  void Clear();

  // Returns false when the section marker is wrong (nothing more is read).
  bool Read(platform::Archive& archive);
  void Write(platform::Archive& archive) const;

 private:
  size_t LowerBound(uint32_t key) const;

  std::vector<std::unique_ptr<SynonymEntry>> entries_;
  uint32_t lastKey_ = 0;
  int32_t cursor_ = 0;
};

class SynonymDictionary {
 public:
  SynonymDictionary();

  // Reads or writes the whole file by the archive's direction. Reading
  // reports problems to the dictionary log and throws the archive's
  // exception on damaged or truncated data.
  void Serialize(platform::Archive& archive);

  // Reads the file at `path`; false only when it cannot be opened. Whether
  // its contents were accepted is IsLoaded().
  bool LoadFile(const std::filesystem::path& path);
  // The file's bytes in the format, for `Serialize` with a storing archive.
  std::vector<uint8_t> Save();

  void Reset();

  // The first entry of the word's run in the section of its length.
  SynonymEntry* FindWord(std::string_view word);
  // Follows a second-form redirect to its target; other entries come back as
  // they are, a redirect whose target is missing gives none.
  SynonymEntry* ResolveRedirect(SynonymEntry* entry);

  SynonymSection& Section(int number) { return sections_[SectionIndex(number)]; }
  const SynonymSection& Section(int number) const { return sections_[SectionIndex(number)]; }
  SynonymSection& CursorSection() { return Section(SectionForLength(cursorLength_)); }
  size_t EntryCount() const;

  int32_t CursorLength() const { return cursorLength_; }
  bool IsSecondForm() const { return secondForm_; }
  void SetSecondForm(bool on) { secondForm_ = on; }
  bool IsLoaded() const { return loaded_; }
  int32_t ExtraTableCount() const { return extraCount_; }

  const std::u16string& FileName() const { return fileName_; }
  const std::u16string& Name() const { return name_; }
  const std::u16string& Label() const { return label_; }
  const std::u16string& Version() const { return version_; }
  void SetName(std::u16string name) { name_ = std::move(name); }
  void SetLabel(std::u16string label) { label_ = std::move(label); }
  void SetVersion(std::u16string version) { version_ = std::move(version); }

 private:
  static size_t SectionIndex(int number);
  void Load(platform::Archive& archive);
  void Store(platform::Archive& archive);

  SynonymSection sections_[kSectionCount];
  int32_t cursorLength_ = 0;
  int32_t extraCount_ = 0;
  bool secondForm_ = false;
  bool loaded_ = false;
  std::u16string fileName_;
  std::u16string name_;
  std::u16string label_;
  std::u16string version_ = u"1.0";
  std::u16string readingPath_;  // the path named in load messages
};

// The process-wide dictionary log: ReportDictionaryMessage appends a line
// (and echoes it to standard error with the engine's prefix);
// TakeDictionaryLog returns the text and empties the log.
void ReportDictionaryMessage(std::u16string_view text);
std::u16string TakeDictionaryLog();

}  // namespace language
