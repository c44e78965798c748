// Reading and writing synonym dictionary files, searching their sections, and
// the packed form of entry texts.
#include "language/SynonymDictionary.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

#include "language/detail/EntryPacking.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/TextConvert.h"

namespace language {
namespace {

using platform::Archive;
using platform::ArchiveException;

// Key, target length, target key, the shortest string prefix, unpacked
// length, kind and the spare bytes: the least one entry can take.
constexpr size_t kMinEntryBytes = 4 + 4 + 4 + 1 + 4 + 1 + 4;
// No dictionary file comes near this; a larger one is refused before reading.
constexpr uintmax_t kMaxFileBytes = 1u << 30;

// The archive's string length prefix; `wide` tells the wide form.
uint64_t ReadStringLength(Archive& archive, bool& wide) {
  // The prefix grows in steps: a byte, then 16, 32 and 64 bits, where an all-ones value means
  // "read the next size". The 16-bit value 0xFFFE is no length but the wide mark, after which the
  // length starts over from its byte form. So 0xFF, 0xFFFE, 5 gives length 5 with `wide` set, and
  // 0xFF, 300 gives a narrow 300. A second wide mark is refused, which also keeps the loop to two
  // rounds.
  wide = false;
  for (;;) {
    const uint8_t byteLength = archive.ReadU8();
    if (byteLength < 0xFF) return byteLength;
    const uint16_t wordLength = archive.ReadU16();
    if (wordLength == 0xFFFE) {
      if (wide) throw ArchiveException(ArchiveException::kBadSchema, "Damaged string length.");
      wide = true;
      continue;
    }
    if (wordLength < 0xFFFF) return wordLength;
    const uint32_t dwordLength = archive.ReadU32();
    if (dwordLength < 0xFFFFFFFFu) return dwordLength;
    return archive.ReadU64();
  }
}

// An entry text: narrow bytes as they are, a wide string converted to
// Windows-1252. The length is checked against the bytes left before the
// text is allocated.
std::string ReadNarrowString(Archive& archive) {
  bool wide = false;
  const uint64_t length = ReadStringLength(archive, wide);
  const uint64_t unit = wide ? 2 : 1;
  // Dividing the bytes left, rather than multiplying the length, keeps a huge 64-bit length from
  // wrapping round and passing the test.
  if (length > archive.BytesLeft() / unit) {
    throw ArchiveException(ArchiveException::kEndOfFile, "String longer than the file at byte " + std::to_string(archive.Position()) + ".");
  }
  if (wide) {
    std::u16string text(static_cast<size_t>(length), u'\0');
    for (auto& unitValue : text) unitValue = archive.ReadU16();
    return platform::Utf16ToCp1252(text);
  }
  const auto bytes = archive.ReadBytes(static_cast<size_t>(length));
  return std::string(bytes.begin(), bytes.end());
}

// The counterpart of ReadStringLength for narrow text; no wide mark is ever written. The 16-bit
// form ends below 0xFFFE because that value would be read back as the mark, so a text of 65534
// bytes already takes the 32-bit form.
void WriteNarrowString(Archive& archive, std::string_view text) {
  const uint64_t length = text.size();
  if (length < 0xFF) {
    archive.WriteU8(static_cast<uint8_t>(length));
  } else if (length < 0xFFFE) {
    archive.WriteU8(0xFF);
    archive.WriteU16(static_cast<uint16_t>(length));
  } else if (length < 0xFFFFFFFFu) {
    archive.WriteU8(0xFF);
    archive.WriteU16(0xFFFF);
    archive.WriteU32(static_cast<uint32_t>(length));
  } else {
    archive.WriteU8(0xFF);
    archive.WriteU16(0xFFFF);
    archive.WriteU32(0xFFFFFFFFu);
    archive.WriteU64(length);
  }
  archive.WriteBytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// `r` must lie between 1 and 31: with 0, the right shift would be by 32, which is undefined for a
// 32-bit value.
uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// Guards the string that Log() returns, so hold it for as long as that reference is in use. As a
// function-local static it is built on first use, whatever the order in which other statics are
// initialised.
std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

std::u16string& Log() {
  static std::u16string log;
  return log;
}

// Which class packs the most characters at `text[i]`, and how.
struct PackChoice {
  // -1 means that no class fits here and the byte has to be written on its own.
  int codeClass = -1;  // index into kPackedCodeClasses
  uint32_t value = 0;  // the group read big-endian, header bits included
};

// The position in the table of characters that may open a group, or -1. That position is what the
// group stores for its first character.
int FirstCharIndex(char c) {
  const auto* end = std::end(detail::kPackedFirstChars);
  const auto* at = std::find(std::begin(detail::kPackedFirstChars), end, c);
  return at == end ? -1 : static_cast<int>(at - std::begin(detail::kPackedFirstChars));
}

// The rank of `c` among the sixteen characters listed as followers of `previous`, or -1 when it is
// not among them. Should the list name a character twice, the lower rank is returned.
int SuccessorIndex(char previous, char c) {
  for (unsigned index = 0; index < 16; ++index) {
    if (detail::PackedSuccessor(static_cast<uint8_t>(previous), index) == c) return static_cast<int>(index);
  }
  return -1;
}

// Tries all eight classes at `i` and builds the complete group for each candidate, so
// PackEntryText only has to write the bytes out. The choice is greedy: it looks at this position
// alone, not at what it leaves for the text after it.
PackChoice ChoosePacking(std::string_view text, size_t i) {
  PackChoice best;
  const int first = FirstCharIndex(text[i]);
  if (first < 0) return best;
  for (int k = 0; k < 8; ++k) {
    const auto& code = detail::kPackedCodeClasses[k];
    // A class is passed over when the text ends before its last character or when the first
    // character's index is too large for its field.
    if (i + code.chars > text.size() || static_cast<unsigned>(first) > code.mask[0]) continue;
    // The header: k + 1 leading ones, then a zero (none for the last class).
    const int bits = code.length * 8;
    uint32_t value = 0;
    for (int one = 0; one <= k; ++one) value |= 1u << (bits - 1 - one);
    value |= static_cast<uint32_t>(first) << code.shift[0];
    bool fits = true;
    for (int c = 1; c < code.chars && fits; ++c) {
      // Each later character is coded relative to the one before it, so one pair missing from the
      // table rules out the whole class.
      const int index = SuccessorIndex(text[i + c - 1], text[i + c]);
      fits = index >= 0;
      if (fits) value |= static_cast<uint32_t>(index) << code.shift[c];
    }
    if (!fits) continue;
    if (best.codeClass < 0) {
      best = {k, value};
      continue;
    }
    // Ratios are compared by cross-multiplying, which avoids fractions. With 2 characters in 1
    // byte held, a class of 3 in 2 bytes gives 3 * 1 against 2 * 2 and loses; 4 in 2 bytes ties at
    // 4 and loses for being longer. On a full tie the earlier class stays.
    const auto& held = detail::kPackedCodeClasses[best.codeClass];
    // More characters per byte wins; among equals the shorter group.
    if (code.chars * held.length > held.chars * code.length ||
        (code.chars * held.length == held.chars * code.length && code.length < held.length)) {
      best = {k, value};
    }
  }
  return best;
}

}  // namespace

// Stored keys were made with this hash, so changing a constant, the seed or the byte order makes
// every existing file unsearchable.
uint32_t SynonymKeyHash(std::string_view bytes) {
  // The key stops at a zero byte, as the word's C string would.
  const size_t zero = bytes.find('\0');
  if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
  constexpr uint32_t c1 = 0xcc9e2d51;
  constexpr uint32_t c2 = 0x1b873593;
  uint32_t h = 0x231411;
  const size_t blocks = bytes.size() / 4;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t b = 0; b < blocks; ++b) {
    // Putting the block together byte by byte, lowest first, gives the same key on any processor
    // and needs no aligned data.
    uint32_t k = static_cast<uint32_t>(data[b * 4]) | static_cast<uint32_t>(data[b * 4 + 1]) << 8 |
                 static_cast<uint32_t>(data[b * 4 + 2]) << 16 | static_cast<uint32_t>(data[b * 4 + 3]) << 24;
    k *= c1;
    k = Rotl(k, 15);
    k *= c2;
    h ^= k;
    h = Rotl(h, 13);
    h = h * 5 + 0xe6546b64;
  }
  const uint8_t* tail = data + blocks * 4;
  uint32_t k = 0;
  // The one to three bytes left over. The cases fall through on purpose: seven bytes leave three,
  // which gather in `k` from tail[2] down to tail[0] and are mixed once, in case 1. With nothing
  // left over `h` stays as it is.
  switch (bytes.size() & 3) {
    case 3: k ^= static_cast<uint32_t>(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= static_cast<uint32_t>(tail[1]) << 8; [[fallthrough]];
    case 1:
      k ^= tail[0];
      k *= c1;
      k = Rotl(k, 15);
      k *= c2;
      h ^= k;
  }
  // The length mixed in is the one after the cut at a zero byte.
  h ^= static_cast<uint32_t>(bytes.size());
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

// Both end sections take in the lengths beyond them: 1 goes to section 2, and 40 goes to section
// 15 together with 15.
int SectionForLength(int64_t length) { return static_cast<int>(std::clamp<int64_t>(length, kFirstSection, kLastSection)); }

std::string UnpackEntryText(const SynonymEntry& entry) {
  const std::string& packed = entry.text;
  if (packed.empty()) return {};
  // Zero marks text that PackEntryText kept unpacked, so its bytes must not be read as groups.
  if (entry.unpackedLength == 0) return packed;
  if (entry.unpackedLength < 0) return {};
  const size_t wanted = static_cast<size_t>(entry.unpackedLength);
  // No group yields more than seven bytes per byte read, so a stated length
  // beyond that cannot be right and is refused before reserving it.
  if (wanted > packed.size() * 7) return {};
  std::string out;
  out.reserve(wanted);
  const auto* bytes = reinterpret_cast<const uint8_t*>(packed.data());
  size_t i = 0;
  while (i < packed.size()) {
    const uint8_t lead = bytes[i];
    // The lead byte tells the three forms apart: 0x01 to 0x7F is the character itself, 0 says the
    // next byte is to be taken literally, and 0x80 or above opens a packed group.
    if (lead >= 0x01 && lead <= 0x7F) {
      out.push_back(static_cast<char>(lead));
      ++i;
    } else if (lead == 0) {
      if (i + 1 >= packed.size()) return {};
      out.push_back(static_cast<char>(bytes[i + 1]));
      i += 2;
    } else {
      // The lead has its top bit set, so this is 1 to 8 and the class index 0 to 7. A lead of 0xC5
      // (11000101) has two leading ones and selects class 1.
      const int ones = std::countl_one(lead);
      const auto& code = detail::kPackedCodeClasses[ones - 1];
      if (i + code.length > packed.size()) return {};
      uint32_t value = 0;
      for (int b = 0; b < code.length; ++b) value = value << 8 | bytes[i + b];
      char previous = detail::kPackedFirstChars[(value >> code.shift[0]) & code.mask[0]];
      out.push_back(previous);
      for (int c = 1; c < code.chars; ++c) {
        // `previous` has to move along with every character, since the next rank is looked up in
        // the list of the character just decoded.
        previous = detail::PackedSuccessor(static_cast<uint8_t>(previous), (value >> code.shift[c]) & code.mask[c]);
        out.push_back(previous);
      }
      i += code.length;
    }
    // Checked after each step, so output that runs past the stated length stops at once instead of
    // growing to the end of the input.
    if (out.size() > wanted) return {};
  }
  if (out.size() != wanted) return {};
  return out;
}

std::string PackEntryText(std::string_view text, int32_t& unpackedLength) {
  std::string packed;
  for (size_t i = 0; i < text.size();) {
    const PackChoice choice = ChoosePacking(text, i);
    if (choice.codeClass >= 0) {
      const auto& code = detail::kPackedCodeClasses[choice.codeClass];
      for (int b = code.length - 1; b >= 0; --b) packed.push_back(static_cast<char>(choice.value >> (b * 8)));
      i += code.chars;
      continue;
    }
    const auto byte = static_cast<uint8_t>(text[i]);
    // A zero byte or one from 0x80 up would be taken for an escape or a group when read back, so a
    // zero goes before it. Such a character costs two bytes.
    if (byte == 0 || byte >= 0x80) packed.push_back('\0');
    packed.push_back(text[i]);
    ++i;
  }
  // A tie also keeps the plain text. A single character cannot get shorter than one byte, so the
  // redirect mark ">" comes through unchanged and IsRedirectMark still recognises it.
  if (packed.size() >= text.size() || text.empty()) {
    unpackedLength = 0;
    return std::string(text);
  }
  unpackedLength = static_cast<int32_t>(text.size());
  return packed;
}

// --- SynonymSection ---

size_t SynonymSection::LowerBound(uint32_t key) const {
  // Relies on `entries_` being in ascending key order. Read keeps the order of the file and
  // nothing here sorts, so whoever inserts through Entries() must put the entry in its place.
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const std::unique_ptr<SynonymEntry>& entry, uint32_t k) { return entry->key < k; });
  return static_cast<size_t>(at - entries_.begin());
}

SynonymEntry* SynonymSection::FindFirst(std::string_view word) {
  const uint32_t key = SynonymKeyHash(word);
  // Remembered even when the search fails, while the cursor moves only on a hit.
  lastKey_ = key;
  const size_t at = LowerBound(key);
  if (at >= entries_.size() || entries_[at]->key != key) return nullptr;
  cursor_ = static_cast<int32_t>(at);
  return entries_[at].get();
}

SynonymEntry* SynonymSection::FindByKey(uint32_t key) {
  lastKey_ = key;
  for (size_t at = LowerBound(key); at < entries_.size() && entries_[at]->key == key; ++at) {
    // Redirect marks in the run are passed over, so following a redirect ends after one step and
    // cannot go round in a circle.
    if (!entries_[at]->IsRedirectMark()) return entries_[at].get();
  }
  return nullptr;
}

SynonymEntry* SynonymSection::NextOfRun(uint32_t key) {
  // A negative cursor is converted before it is tested: -1 wraps and becomes 0 after the addition,
  // and the `cursor_ < 0` test then rejects it. The entry under the cursor is not compared with
  // `key`, so call this after a FindFirst that succeeded for the same key.
  const size_t next = static_cast<size_t>(cursor_) + 1;
  if (cursor_ < 0 || next >= entries_.size() || entries_[next]->key != key) return nullptr;
  cursor_ = static_cast<int32_t>(next);
  return entries_[next].get();
}

// Destroys the entries, so pointers handed out by the find methods are invalid afterwards.
void SynonymSection::Clear() {
  entries_.clear();
  lastKey_ = 0;
  cursor_ = 0;
}

bool SynonymSection::Read(Archive& archive) {
  Clear();
  if (archive.ReadI32() != kSectionMarker) return false;
  // The minimum passed here is 22 bytes: the fixed fields read below plus a one-byte string
  // prefix. Change kMinEntryBytes whenever the entry layout changes.
  const size_t count = archive.ReadCount(kMinEntryBytes);
  entries_.reserve(count);
  for (size_t n = 0; n < count; ++n) {
    auto entry = std::make_unique<SynonymEntry>();
    entry->key = archive.ReadU32();
    entry->targetLength = archive.ReadI32();
    entry->targetKey = archive.ReadU32();
    entry->text = ReadNarrowString(archive);
    entry->unpackedLength = archive.ReadI32();
    entry->kind = archive.ReadU8();
    for (auto& spare : entry->spare) spare = archive.ReadU8();
    entries_.push_back(std::move(entry));
  }
  // Read only to reach the next section; its value is not kept, and Write stores 0 in its place.
  archive.ReadI32();  // trailer
  return true;
}

// The fields must go out in exactly the order in which Read takes them, as nothing in the format
// names them.
void SynonymSection::Write(Archive& archive) const {
  archive.WriteI32(kSectionMarker);
  archive.WriteI32(static_cast<int32_t>(entries_.size()));
  for (const auto& entry : entries_) {
    archive.WriteU32(entry->key);
    archive.WriteI32(entry->targetLength);
    archive.WriteU32(entry->targetKey);
    WriteNarrowString(archive, entry->text);
    archive.WriteI32(entry->unpackedLength);
    archive.WriteU8(entry->kind);
    for (uint8_t spare : entry->spare) archive.WriteU8(spare);
  }
  archive.WriteI32(0);
}

// --- SynonymDictionary ---

SynonymDictionary::SynonymDictionary() = default;

// Because the number is clamped first, the index stays within the array: 0 gives index 0 and 99
// gives index 13.
size_t SynonymDictionary::SectionIndex(int number) { return static_cast<size_t>(SectionForLength(number) - kFirstSection); }

size_t SynonymDictionary::EntryCount() const {
  size_t count = 0;
  for (const auto& section : sections_) count += section.Entries().size();
  return count;
}

void SynonymDictionary::Serialize(Archive& archive) {
  if (archive.IsStoring()) {
    Store(archive);
  } else {
    Load(archive);
  }
}

void SynonymDictionary::Load(Archive& archive) {
  for (auto& section : sections_) section.Clear();
  extraCount_ = 0;
  secondForm_ = false;
  const int32_t magic = archive.ReadI32();
  if (magic == kDictionaryMagicSecondForm) {
    secondForm_ = true;
  } else if (magic != kDictionaryMagic) {
    ReportDictionaryMessage(u"Not the correct Dictionary File");
    return;
  }
  for (auto& section : sections_) {
    if (!section.Read(archive)) {
      // The fields after a broken section cannot be found, and a dictionary
      // missing its later sections is not the file: nothing is loaded.
      ReportDictionaryMessage(u"Bad file: old File Type: " + readingPath_);
      return;
    }
  }
  name_ = archive.ReadString();
  const std::u16string label = archive.ReadString();
  // The file holds label and version as one string, split at the first bar: "Main|2.1" becomes
  // "Main" and "2.1".
  const size_t bar = label.find(u'|');
  if (bar == std::u16string::npos) {
    label_ = label;
  } else {
    label_ = label.substr(0, bar);
    version_ = label.substr(bar + 1);
  }
  // A non-zero byte announces a closing block: a count, one more byte if that count is zero, then
  // a last byte. What Store writes (100, 0, 0, 0) is used up exactly this way. A negative count is
  // taken as zero.
  if (archive.ReadU8() != 0) {
    extraCount_ = std::max<int32_t>(archive.ReadI32(), 0);
    if (extraCount_ == 0) archive.ReadU8();
    archive.ReadU8();
  }
  // Set last, so an exception from any read above skips it.
  loaded_ = true;
}

void SynonymDictionary::Store(Archive& archive) {
  archive.WriteI32(secondForm_ ? kDictionaryMagicSecondForm : kDictionaryMagic);
  for (const auto& section : sections_) section.Write(archive);
  archive.WriteString(name_);
  // Fills in the member itself, which is why storing is not const.
  if (version_.empty()) version_ = u"1.0";
  archive.WriteString(label_ + u"|" + version_);
  archive.WriteU8(100);
  archive.WriteI32(0);
  archive.WriteU8(0);
  archive.WriteU8(0);
}

std::vector<uint8_t> SynonymDictionary::Save() {
  Archive archive = Archive::ForStoring();
  Store(archive);
  return archive.TakeBuffer();
}

bool SynonymDictionary::LoadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  readingPath_ = platform::Utf8ToUtf16(path.string());
  fileName_ = platform::Utf8ToUtf16(path.filename().string());
  try {
    std::error_code error;
    // The size is checked before the buffer is allocated, and the error_code form reports failure
    // through `error` instead of throwing.
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxFileBytes) {
      throw ArchiveException(ArchiveException::kGeneric, "The file is too large or its size unknown.");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!bytes.empty() && !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
      throw ArchiveException(ArchiveException::kEndOfFile, "The file could not be read.");
    }
    Archive archive = Archive::ForLoading(bytes);
    Load(archive);
  } catch (const std::exception&) {
    loaded_ = false;
    ReportDictionaryMessage(u"Dictionary file corrupted: \r\n" + readingPath_);
  }
  readingPath_.clear();
  return true;
}

void SynonymDictionary::Reset() {
  fileName_.clear();
  for (auto& section : sections_) section.Clear();
  extraCount_ = 0;
  loaded_ = false;
}

SynonymEntry* SynonymDictionary::FindWord(std::string_view word) {
  if (word.empty()) return nullptr;
  // Stored even if the word is then not found, so CursorSection() follows the last non-empty word
  // looked up.
  cursorLength_ = static_cast<int32_t>(std::min<size_t>(word.size(), INT32_MAX));
  return Section(SectionForLength(cursorLength_)).FindFirst(word);
}

SynonymEntry* SynonymDictionary::ResolveRedirect(SynonymEntry* entry) {
  // Target keys up to 5 are not treated as keys, so such an entry comes back as it is, as does
  // everything in a first-form file.
  if (entry == nullptr || !secondForm_ || entry->targetKey <= 5 || !entry->IsRedirectMark()) return entry;
  return Section(SectionForLength(entry->targetLength)).FindByKey(entry->targetKey);
}

void ReportDictionaryMessage(std::u16string_view text) {
  std::lock_guard lock(LogMutex());
  std::u16string& log = Log();
  // The line feed goes before each later message, so the log never ends in one of its own.
  if (!log.empty()) log += u'\n';
  log += text;
  // Still under the lock, which is not recursive: logging from here must not lead back into
  // ReportDictionaryMessage or TakeDictionaryLog.
  platform::LogNotice("[dictionary engine] " + platform::Utf16ToUtf8(text));
}

std::u16string TakeDictionaryLog() {
  std::lock_guard lock(LogMutex());
  // Taking and emptying under one lock means no message can slip in between and be lost.
  return std::exchange(Log(), std::u16string());
}

}  // namespace language
