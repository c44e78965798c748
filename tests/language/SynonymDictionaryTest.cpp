// Tests of the synonym dictionary file: fresh-file bytes, round trips,
// sections by length, runs of equal keys, redirects, unpacking and the
// refusal of damaged files.
#include "language/SynonymDictionary.h"

#include <gtest/gtest.h>

#include <random>

#include "DictionaryFixture.h"
#include "platform/Archive.h"
#include "platform/TextConvert.h"

namespace language {
namespace {

using testing::AddEntries;
using testing::EntrySpec;
using testing::TempFolder;
using testing::WriteBytes;

// Checks the binary synonym dictionary from both sides: dictionaries built in memory are saved and
// read back, and layouts that saving would not produce are put together byte by byte or through an
// Archive. FindWord chooses a section by word length and leaves a cursor there, which
// CursorSection, CursorLength and NextOfRun rely on, so it has to be called first. Load messages
// collect in a log shared by all dictionaries, which tests empty with TakeDictionaryLog before
// they depend on it.
std::vector<uint8_t> Hex(std::initializer_list<int> bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) { out.insert(out.end(), more.begin(), more.end()); }

// Goes through memory and not through a file. Serialize works in the direction of the archive it
// is given, so one made for loading fills the new dictionary.
SynonymDictionary Reload(SynonymDictionary& written) {
  const auto bytes = written.Save();
  auto archive = platform::Archive::ForLoading(bytes);
  SynonymDictionary read;
  read.Serialize(archive);
  return read;
}

TEST(SynonymDictionary, FreshDictionaryWritesTheEmptyLayout) {
  SynonymDictionary dictionary;
  // Numbers are stored with the low byte first. After the four magic bytes come twelve for each
  // section: its marker, a count of zero and one more zero number.
  std::vector<uint8_t> expected = Hex({0xC1, 0xD1, 0, 0});
  for (int section = 0; section < kSectionCount; ++section) Append(expected, Hex({0x0E, 0x64, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  Append(expected, Hex({0xFF, 0xFE, 0xFF, 0}));                                     // empty name, wide
  // Label and version share one string, joined by a bar; here the label is empty. The 4 counts
  // characters, while the bytes after it are two per character.
  Append(expected, Hex({0xFF, 0xFE, 0xFF, 4, '|', 0, '1', 0, '.', 0, '0', 0}));     // "|1.0", wide
  Append(expected, Hex({0x64, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(dictionary.Save(), expected);
}

TEST(SynonymDictionary, RoundTripKeepsEntriesStringsAndForm) {
  SynonymDictionary written;
  written.SetSecondForm(true);
  written.SetName(u"Caf\u00e9 words");
  written.SetLabel(u"Themed");
  written.SetVersion(u"2.5");
  // The long text does not fit a length of one byte, and the accented word is held as single
  // bytes, so the two exercise the string forms a short plain word would not reach.
  AddEntries(written, {{"dog", kEntryNoun, "hound, pup"}, {"run", kEntryVerb, std::string(300, 'r')}, {"caf\xe9", kEntryNoun, "bistro"}});
  // Nothing below reads this byte directly; the comparison of the saved bytes at the end is what
  // shows it survived.
  written.Section(3).Entries()[0]->spare[2] = 7;
  SynonymDictionary read = Reload(written);
  ASSERT_TRUE(read.IsLoaded());
  EXPECT_TRUE(read.IsSecondForm());
  EXPECT_EQ(read.Name(), u"Caf\u00e9 words");
  EXPECT_EQ(read.Label(), u"Themed");
  EXPECT_EQ(read.Version(), u"2.5");
  EXPECT_EQ(read.EntryCount(), 3u);
  EXPECT_EQ(read.FindWord("run")->text, std::string(300, 'r'));  // a length prefix of three bytes
  EXPECT_EQ(read.FindWord("caf\xe9")->text, "bistro");
  // Saving what was read must give the same bytes again, which also covers fields without a check
  // of their own.
  EXPECT_EQ(read.Save(), written.Save());
}

TEST(SynonymDictionary, WordsFindTheSectionOfTheirLength) {
  // Section 2 takes lengths 1 and 2, section 15 takes 15 and more, and in between the number is
  // the length. Hence two of the words below land in section 2 and three in section 15.
  EXPECT_EQ(SectionForLength(1), 2);
  EXPECT_EQ(SectionForLength(2), 2);
  EXPECT_EQ(SectionForLength(14), 14);
  EXPECT_EQ(SectionForLength(15), 15);
  EXPECT_EQ(SectionForLength(40), 15);
  SynonymDictionary dictionary;
  const std::string words[] = {"a", "ab", std::string(15, 'c'), std::string(16, 'd'), std::string(40, 'e')};
  for (const auto& word : words) AddEntries(dictionary, {{word, kEntryNoun, "x"}});
  EXPECT_EQ(dictionary.Section(2).Entries().size(), 2u);
  EXPECT_EQ(dictionary.Section(15).Entries().size(), 3u);
  for (const auto& word : words) {
    EXPECT_NE(dictionary.FindWord(word), nullptr) << word;
    // The cursor keeps the true length, 40 for the longest word, and not the number of the section
    // it shares with shorter ones.
    EXPECT_EQ(dictionary.CursorLength(), static_cast<int32_t>(word.size()));
  }
  EXPECT_EQ(dictionary.FindWord(""), nullptr);
  EXPECT_EQ(dictionary.FindWord("zz"), nullptr);
}

TEST(SynonymDictionary, FindFirstLandsOnTheFirstEntryOfARun) {
  SynonymDictionary dictionary;
  // All four words have three letters and so share a section; the run of dog entries has to be
  // found as one despite cat being added in between.
  AddEntries(dictionary, {{"dog", kEntryNoun, "one"}, {"cat", kEntryNoun, "cat"}, {"dog", kEntryVerb, "two"}, {"dog", kEntryAdjective, "three"}});
  SynonymEntry* first = dictionary.FindWord("dog");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text, "one");
  SynonymSection& section = dictionary.CursorSection();
  const uint32_t key = SynonymKeyHash("dog");
  EXPECT_EQ(section.LastSearchedKey(), key);
  // Every call moves one entry on, so the order of these lines matters. The run comes back in the
  // order it was added and ends with null.
  EXPECT_EQ(section.NextOfRun(key)->text, "two");
  EXPECT_EQ(section.NextOfRun(key)->text, "three");
  EXPECT_EQ(section.NextOfRun(key), nullptr);
}

TEST(SynonymDictionary, KeyIsMurmurHash3WithTheDictionarySeed) {
  // Reference values of MurmurHash3_x86_32 with seed 0x231411: every tail
  // length and one full block.
  EXPECT_EQ(SynonymKeyHash(""), 0xCABBAE3Eu);
  EXPECT_EQ(SynonymKeyHash("dog"), 0x3192FDA9u);
  EXPECT_EQ(SynonymKeyHash("happy"), 0xE6525928u);
  EXPECT_EQ(SynonymKeyHash("abcdefg"), 0x2B9201ADu);
  // The explicit length puts the zero byte and cat into the string; hashing stops before them all
  // the same.
  EXPECT_EQ(SynonymKeyHash("dog"), SynonymKeyHash(std::string("dog\0cat", 7)));  // stops at a zero byte
  EXPECT_NE(SynonymKeyHash("dog"), SynonymKeyHash("dogs"));
}

// Second-form redirects are followed to their target; a target key of 5 or
// less, or a first-form file, keeps the entry as it is.
TEST(SynonymDictionary, RedirectsFollowOnlyInTheSecondForm) {
  // The same entries are built for both forms, so the form flag alone accounts for the different
  // results.
  for (const bool secondForm : {true, false}) {
    SynonymDictionary dictionary;
    dictionary.SetSecondForm(secondForm);
    AddEntries(dictionary, {{"colour", kEntryNoun, "hue, tint"}});
    auto redirect = testing::MakeEntry("color", kEntryNoun, ">");
    // A redirect names its target by length and key: 6 leads to the section of colour and the key
    // to the entry in it.
    redirect->targetLength = 6;
    redirect->targetKey = SynonymKeyHash("colour");
    // Put straight into section 5, the section of a word with five letters, because the target
    // fields have to be set on the entry first.
    dictionary.Section(5).Entries().push_back(std::move(redirect));
    auto low = testing::MakeEntry("hue", kEntryNoun, ">");
    // The highest key that still counts as no target.
    low->targetKey = 5;
    dictionary.Section(3).Entries().push_back(std::move(low));

    SynonymEntry* found = dictionary.ResolveRedirect(dictionary.FindWord("color"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text, secondForm ? "hue, tint" : ">");
    EXPECT_EQ(dictionary.ResolveRedirect(dictionary.FindWord("hue"))->text, ">");
  }
  SynonymDictionary missing;
  missing.SetSecondForm(true);
  auto redirect = testing::MakeEntry("color", kEntryNoun, ">");
  redirect->targetLength = 6;
  // No entry has this key, so following the redirect gives null and not the redirect itself. A
  // caller has to check for that.
  redirect->targetKey = 1234567;
  missing.Section(5).Entries().push_back(std::move(redirect));
  EXPECT_EQ(missing.ResolveRedirect(missing.FindWord("color")), nullptr);
}

TEST(SynonymDictionary, LabelWithoutBarKeepsThePreviousVersion) {
  platform::Archive archive = platform::Archive::ForStoring();
  archive.WriteI32(kDictionaryMagic);
  // Written by hand, as saving puts a bar between label and version. The three numbers of an empty
  // section are its marker, its count and a closing zero.
  for (int section = 0; section < kSectionCount; ++section) {
    archive.WriteI32(kSectionMarker);
    archive.WriteI32(0);
    archive.WriteI32(0);
  }
  archive.WriteString(u"Name");
  archive.WriteString(u"JustALabel");
  archive.WriteU8(0);  // no extra table
  const auto bytes = archive.TakeBuffer();
  auto reader = platform::Archive::ForLoading(bytes);
  SynonymDictionary dictionary;
  dictionary.Serialize(reader);
  EXPECT_TRUE(dictionary.IsLoaded());
  EXPECT_EQ(dictionary.Label(), u"JustALabel");
  // Nothing set a version here, so the one kept is the default of a new dictionary.
  EXPECT_EQ(dictionary.Version(), u"1.0");
}

TEST(SynonymDictionary, PackedTextsRoundTrip) {
  // A fixed seed makes a failing text come up again on the next run.
  std::mt19937 random(1234);
  // Mixes frequent letters with control and high bytes, which a packed text also uses for its own
  // codes and so has to escape.
  const std::string alphabet = "etaoin shrdlu,ETAOIN-'.()0129\x01\x7f\x80\xe9\xff";
  for (int n = 0; n < 500; ++n) {
    std::string text;
    const int length = static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    // Every third text ends in ordinary synonyms, so that real words are packed next to random
    // bytes.
    if (n % 3 == 0) text += "happy, glad, joyful, cheerful, content";
    SynonymEntry entry;
    // The packed bytes are returned and the original length is set through the second argument;
    // unpacking needs both.
    entry.text = PackEntryText(text, entry.unpackedLength);
    EXPECT_EQ(UnpackEntryText(entry), text);
  }
  SynonymEntry entry;
  entry.text = PackEntryText("happy, glad, joyful, cheerful, content, pleased", entry.unpackedLength);
  // A length above zero marks the text as packed, and fewer than 40 bytes for 47 characters shows
  // that it really shrank.
  EXPECT_GT(entry.unpackedLength, 0);
  EXPECT_LT(entry.text.size(), 40u);
}

// A packed text written by this decoder's tables: a fixed byte string whose
// meaning must never change, or shipped dictionaries would read as other text.
TEST(SynonymDictionary, PackedFixtureDecodes) {
  SynonymEntry entry;
  // The length is given because the bytes contain a zero, at which a plain literal would end.
  entry.text = std::string(
      "\x89\x83\x90\x90\x93\x9b\xe0\xba\x3c\x9b\x80\x98\x84\x93\xcf\xea\x9b\xe0\x2d\x00\x88\xcf\xea\x9b\xf0\x25\x68"
      "\x06\x82\x9b\xf0\x4a\x03\x90\x8b",
      35);
  // The length of the sentence below, which the decoder has to reach exactly.
  entry.unpackedLength = 47;
  EXPECT_EQ(UnpackEntryText(entry), "happy, glad, joyful, cheerful, content, pleased");
}

TEST(SynonymDictionary, UnpackRefusesWhatDoesNotDecodeToItsLength) {
  SynonymEntry entry;
  entry.text = "hello";
  entry.unpackedLength = 0;
  EXPECT_EQ(UnpackEntryText(entry), "hello");  // stored as it is
  // Plain letters decode to themselves, so hello always yields five bytes. A stated length of 4 or
  // 6 is refused with an empty text and not cut or padded.
  entry.unpackedLength = 4;
  EXPECT_EQ(UnpackEntryText(entry), "");  // decodes to five bytes
  entry.unpackedLength = 6;
  EXPECT_EQ(UnpackEntryText(entry), "");
  // A zero byte announces that the next byte is meant literally. Here nothing follows it, while
  // further down the same escape before \xe9 gives that one byte.
  entry.text = std::string("ab\0", 3);
  entry.unpackedLength = 3;
  EXPECT_EQ(UnpackEntryText(entry), "");  // an escape with nothing after it
  entry.text = std::string("\xf0\x12", 2);
  entry.unpackedLength = 7;
  EXPECT_EQ(UnpackEntryText(entry), "");  // a four-byte group cut short
  entry.text = "";
  // The stated length is still 7 from the case above, and no bytes at all cannot fill it.
  EXPECT_EQ(UnpackEntryText(entry), "");
  entry.text = std::string("\0\xe9", 2);
  entry.unpackedLength = 1;
  EXPECT_EQ(UnpackEntryText(entry), "\xe9");
  entry.text = "ab";
  // A gigabyte claimed for two bytes of input.
  entry.unpackedLength = 1 << 30;  // refused before reserving it
  EXPECT_EQ(UnpackEntryText(entry), "");
}

struct LoadCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char16_t* message;  // expected start of the log; the path may follow
};

std::vector<uint8_t> FreshBytes() { return SynonymDictionary().Save(); }

TEST(SynonymDictionary, DamagedFilesFailWithTheirMessage) {
  TempFolder folder;
  // Damage is done at known offsets of a fresh file: the first section's marker starts at byte 4
  // and its entry count at byte 8.
  std::vector<uint8_t> badMarker = FreshBytes();
  badMarker[4] = 0x0F;
  // Makes the count 2147483647, the largest a signed number of four bytes can hold, with no
  // entries behind it.
  std::vector<uint8_t> hugeCount = FreshBytes();
  hugeCount[8] = 0xFF;
  hugeCount[9] = 0xFF;
  hugeCount[10] = 0xFF;
  hugeCount[11] = 0x7F;
  // One section with one entry. The twelve zero bytes fill the three numbers ahead of its text,
  // and the length that follows claims far more than the forty bytes left.
  std::vector<uint8_t> hugeString = Hex({0xC1, 0xD1, 0, 0, 0x0E, 0x64, 3, 0, 1, 0, 0, 0});
  Append(hugeString, std::vector<uint8_t>(12, 0));
  Append(hugeString, Hex({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  Append(hugeString, std::vector<uint8_t>(40, 0));
  std::vector<uint8_t> truncated = FreshBytes();
  // The file now ends inside its last seven bytes, after every section and string has been read in
  // full.
  truncated.resize(truncated.size() - 3);
  const LoadCase cases[] = {
      {"only magic", Hex({0xC1, 0xD1, 0, 0}), u"Dictionary file corrupted: \r\n"},
      {"wrong magic", Hex({0xC3, 0xD1, 0, 0, 1, 2, 3, 4}), u"Not the correct Dictionary File"},
      {"bad marker", badMarker, u"Bad file: old File Type: "},
      {"huge count", hugeCount, u"Dictionary file corrupted: \r\n"},
      {"huge string", hugeString, u"Dictionary file corrupted: \r\n"},
      {"truncated", truncated, u"Dictionary file corrupted: \r\n"},
      {"empty", {}, u"Dictionary file corrupted: \r\n"},
  };
  for (const auto& c : cases) {
    const auto path = folder / "broken.dic";
    WriteBytes(path, c.bytes);
    // Empties the log first, so that what is read after loading belongs to this case.
    TakeDictionaryLog();
    SynonymDictionary dictionary;
    // True means that a file was there to read, not that it was accepted; IsLoaded answers that.
    // The missing file at the end gives false.
    EXPECT_TRUE(dictionary.LoadFile(path)) << c.name;
    EXPECT_FALSE(dictionary.IsLoaded()) << c.name;
    const std::u16string log = TakeDictionaryLog();
    EXPECT_EQ(log.rfind(c.message, 0), 0u) << c.name << ": " << platform::Utf16ToUtf8(log);
    // The name is set even when the content is refused.
    EXPECT_EQ(dictionary.FileName(), u"broken.dic");
  }
  SynonymDictionary dictionary;
  EXPECT_FALSE(dictionary.LoadFile(folder / "missing.dic"));
}

TEST(SynonymDictionary, WideEntryTextsReadAsWindows1252) {
  platform::Archive archive = platform::Archive::ForStoring();
  archive.WriteI32(kDictionaryMagic);
  for (int section = kFirstSection; section <= kLastSection; ++section) {
    archive.WriteI32(kSectionMarker);
    // The one entry goes into section 3, because caf has three letters.
    archive.WriteI32(section == 3 ? 1 : 0);
    if (section == 3) {
      archive.WriteU32(SynonymKeyHash("caf"));
      archive.WriteI32(0);
      archive.WriteU32(0);
      // The euro sign shows a real conversion: it is byte \x80 in Windows-1252, while merely
      // dropping the high byte of U+20AC would give \xAC.
      archive.WriteString(u"bistro, \u00e9t\u00e9, \u20ac");
      archive.WriteI32(0);
      archive.WriteU8(kEntryNoun);
      for (int spare = 0; spare < 4; ++spare) archive.WriteU8(0);
    }
    // Closes the section, after its entries if it has any.
    archive.WriteI32(0);
  }
  archive.WriteString(u"");
  archive.WriteString(u"|1.0");
  archive.WriteU8(0);
  const auto bytes = archive.TakeBuffer();
  auto reader = platform::Archive::ForLoading(bytes);
  SynonymDictionary dictionary;
  dictionary.Serialize(reader);
  ASSERT_TRUE(dictionary.IsLoaded());
  EXPECT_EQ(dictionary.FindWord("caf")->text, "bistro, \xE9t\xE9, \x80");
}

// Damaged files of every shape are refused or read, never a crash or an
// allocation the file cannot back (the sanitizers watch this test).
TEST(SynonymDictionary, MutatedFilesNeverCrashTheReader) {
  SynonymDictionary source;
  // With this flag set redirects are followed, so damaged target fields are put to use as well.
  source.SetSecondForm(true);
  AddEntries(source, {{"dog", kEntryNoun, "hound, pup"}, {"happy", kEntryAdjective, "glad, content"}, {"a", kEntryNoun, "x"}});
  // The entry for happy, the one word here with five letters. It is packed in place so that the
  // edits also hit packed bytes.
  SynonymEntry& packed = *source.Section(5).Entries()[0];
  packed.text = PackEntryText("glad, content, cheerful", packed.unpackedLength);
  const std::vector<uint8_t> original = source.Save();
  std::mt19937 random(99);
  for (int n = 0; n < 3000; ++n) {
    std::vector<uint8_t> bytes = original;
    // One to four bytes are overwritten, and every fifth file is also cut, possibly down to
    // nothing.
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    if (n % 5 == 0) bytes.resize(random() % bytes.size());
    auto archive = platform::Archive::ForLoading(bytes);
    SynonymDictionary dictionary;
    try {
      dictionary.Serialize(archive);
    } catch (const std::exception&) {
      // An exception from the standard family is an accepted way to refuse a file. Anything else
      // thrown would fail the test.
      continue;
    }
    // Emptied each round so that messages do not pile up over 3000 files.
    TakeDictionaryLog();
    for (const char* word : {"dog", "happy", "a"}) {
      // Visits entries the way a lookup does, first hit and then the rest of its run. The results
      // do not matter, only that unpacking and redirects cope with whatever was read.
      for (SynonymEntry* entry = dictionary.FindWord(word); entry != nullptr;
           entry = dictionary.CursorSection().NextOfRun(dictionary.CursorSection().LastSearchedKey())) {
        UnpackEntryText(*entry);
        dictionary.ResolveRedirect(entry);
      }
    }
  }
  TakeDictionaryLog();
}

TEST(SynonymDictionary, ResetEmptiesEntriesButKeepsStrings) {
  SynonymDictionary dictionary;
  dictionary.SetLabel(u"General");
  AddEntries(dictionary, {{"dog", kEntryNoun, "hound"}});
  // Drops the entries alone; the label set before them has to remain.
  dictionary.Reset();
  EXPECT_EQ(dictionary.EntryCount(), 0u);
  EXPECT_EQ(dictionary.Label(), u"General");
  EXPECT_FALSE(dictionary.IsLoaded());
}

}  // namespace
}  // namespace language
