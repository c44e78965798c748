#include "platform/Archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <system_error>

#include "tests/support/TempFolder.h"

using platform::Archive;
using platform::ArchiveException;

namespace {

std::vector<uint8_t> StoreString(std::u16string_view text) {
  auto archive = Archive::ForStoring();
  archive.WriteString(text);
  return archive.TakeBuffer();
}

ArchiveException::Cause CauseOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const ArchiveException& e) {
    return e.cause();
  }
  ADD_FAILURE() << "no archive exception";
  return ArchiveException::kGeneric;
}

}  // namespace

TEST(Archive, ThreeHundredUnitStringUsesSixteenBitLength) {
  const std::u16string text(300, u'x');
  const auto bytes = StoreString(text);
  ASSERT_EQ(bytes.size(), 6u + 600u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6),
            (std::vector<uint8_t>{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}));
  EXPECT_EQ(bytes[6], 'x');
  EXPECT_EQ(bytes[7], 0);
}

TEST(Archive, EveryLengthTierRoundTrips) {
  struct Case {
    size_t length;
    std::vector<uint8_t> prefix;
  };
  const Case cases[] = {
      {0, {0xFF, 0xFE, 0xFF, 0x00}},
      {254, {0xFF, 0xFE, 0xFF, 0xFE}},
      {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    std::u16string text(c.length, u'a');
    for (size_t i = 0; i < text.size(); i += 7) text[i] = u'\u201C';
    const auto bytes = StoreString(text);
    ASSERT_GE(bytes.size(), c.prefix.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix) << c.length;
    auto reader = Archive::ForLoading(bytes);
    EXPECT_EQ(reader.ReadString(), text) << c.length;
    EXPECT_EQ(reader.BytesLeft(), 0u);
  }
}

TEST(Archive, SixtyFourBitLengthFormIsRead) {
  // 0xFF 0xFFFE, then 0xFF 0xFFFF 0xFFFFFFFF and a 64-bit length of 2.
  const std::vector<uint8_t> bytes = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      2, 0, 0, 0, 0, 0, 0, 0, 'h', 0, 'i', 0};
  auto reader = Archive::ForLoading(bytes);
  EXPECT_EQ(reader.ReadString(), u"hi");
}

TEST(Archive, NarrowStringsAreWindows1252) {
  const std::vector<uint8_t> shortForm = {3, 0x93, 'a', 0x94};
  auto reader = Archive::ForLoading(shortForm);
  EXPECT_EQ(reader.ReadString(), u"\u201Ca\u201D");

  std::vector<uint8_t> longForm = {0xFF, 0x2C, 0x01};
  longForm.insert(longForm.end(), 300, 0xE9);
  auto longReader = Archive::ForLoading(longForm);
  EXPECT_EQ(longReader.ReadString(), std::u16string(300, u'\u00E9'));
}

TEST(Archive, ScalarsAreLittleEndianAndSwitchesReadAnyNonZeroAsOn) {
  auto archive = Archive::ForStoring();
  archive.WriteI32(-2);
  archive.WriteU32(0x01020304);
  archive.WriteU64(0x0102030405060708ull);
  archive.WriteF64(2.5);
  archive.WriteBool(true);
  archive.WriteU8(7);
  const auto bytes = archive.TakeBuffer();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
            (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01}));
  auto reader = Archive::ForLoading(bytes);
  EXPECT_EQ(reader.ReadI32(), -2);
  EXPECT_EQ(reader.ReadU32(), 0x01020304u);
  EXPECT_EQ(reader.ReadU64(), 0x0102030405060708ull);
  EXPECT_EQ(reader.ReadF64(), 2.5);
  EXPECT_TRUE(reader.ReadBool());
  EXPECT_TRUE(reader.ReadBool());
}

TEST(Archive, TruncatedDataIsEndOfFile) {
  auto bytes = StoreString(u"truncated text");
  bytes.pop_back();
  EXPECT_EQ(CauseOf([&] { Archive::ForLoading(bytes).ReadString(); }), ArchiveException::kEndOfFile);
  const std::vector<uint8_t> three = {1, 2, 3};
  EXPECT_EQ(CauseOf([&] { Archive::ForLoading(three).ReadI32(); }), ArchiveException::kEndOfFile);
  EXPECT_EQ(CauseOf([&] { Archive::ForLoading(three).ReadBytes(4); }), ArchiveException::kEndOfFile);
}

TEST(Archive, HugeDeclaredLengthsFailBeforeAllocating) {
  // A 64-bit length of 2^62 units and a 32-bit count of two billion. Under
  // AddressSanitizer an attempt to allocate either would abort the test.
  const std::vector<uint8_t> hugeString = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0, 0, 0, 0, 0, 0, 0, 0x40, 'a', 0};
  EXPECT_EQ(CauseOf([&] { Archive::ForLoading(hugeString).ReadString(); }), ArchiveException::kEndOfFile);

  const std::vector<uint8_t> hugeNarrow = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'};
  EXPECT_EQ(CauseOf([&] { Archive::ForLoading(hugeNarrow).ReadString(); }), ArchiveException::kEndOfFile);

  const std::vector<uint8_t> hugeCount = {0x00, 0x94, 0x35, 0x77, 1, 2, 3};
  EXPECT_EQ(CauseOf([&] { Archive::ForLoading(hugeCount).ReadCount(4); }), ArchiveException::kEndOfFile);

  const std::vector<uint8_t> negativeCount = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(CauseOf([&] { Archive::ForLoading(negativeCount).ReadCount(1); }), ArchiveException::kBadSchema);
}

// Lengths and counts that the bytes left could hold but that pass the
// archive's limits are refused as damage, naming where; at their limits they
// read. The bytes-left check comes first, so a file cut short still reads as
// cut short. The large cases stand in a sparse file, as a damaged document
// of 2 GiB would.
TEST(Archive, LengthsAndCountsPastTheirLimitsAreRefusedBeforeAnyRead) {
  const testing_support::TempFolder folder("quillfern-archive");
  const auto messageOf = [](const std::function<void()>& read) -> std::string {
    try {
      read();
    } catch (const ArchiveException& e) {
      return std::to_string(e.cause()) + " " + e.what();
    }
    return "read";
  };
  const auto fileWith = [&](const std::vector<uint8_t>& start, uint64_t size) {
    const auto path = folder / "values.bin";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(start.data()), static_cast<std::streamsize>(start.size()));
    std::filesystem::resize_file(path, size);
    return Archive::ForLoadingFile(path, size);
  };
  const auto lengthPrefix = [](bool wide, uint32_t length) {
    auto store = Archive::ForStoring();
    if (wide) {
      store.WriteU8(0xFF);
      store.WriteU16(0xFFFE);
    }
    store.WriteU8(0xFF);
    store.WriteU16(0xFFFF);
    store.WriteU32(length);
    return store.TakeBuffer();
  };
  const auto countOf = [](int32_t count) {
    auto store = Archive::ForStoring();
    store.WriteI32(count);
    return store.TakeBuffer();
  };
  constexpr uint64_t kFile = uint64_t{2} << 30;
  constexpr auto kUnits = static_cast<uint32_t>(Archive::kMaxStringUnits);
  const struct {
    const char* what;
    std::vector<uint8_t> start;
    std::function<void(Archive&)> read;
    std::string says;
  } cases[] = {
      {"a narrow string of the whole file", lengthPrefix(false, static_cast<uint32_t>(kFile - 7)),
       [](Archive& a) { a.ReadString(); }, "7 String length 2147483641 at byte 7 is over the limit of 16777216."},
      {"a wide string of the whole file", lengthPrefix(true, static_cast<uint32_t>((kFile - 10) / 2)),
       [](Archive& a) { a.ReadString(); }, "7 String length 1073741819 at byte 10 is over the limit of 16777216."},
      {"a wide string one past the limit", lengthPrefix(true, kUnits + 1), [](Archive& a) { a.ReadString(); },
       "7 String length 16777217 at byte 10 is over the limit of 16777216."},
      {"a byte run of the whole file", countOf(static_cast<int32_t>(kFile - 5)),
       [](Archive& a) { a.ReadBytes(a.ReadCount(1)); },
       "7 Byte count 2147483643 at byte 4 is over the limit of 536870912."},
      {"a count past its limit", countOf(1001), [](Archive& a) { a.ReadCount(1, 1000); },
       "7 Count 1001 at byte 4 is over the limit of 1000."},
      {"a count past its limit and the bytes left", countOf(INT32_MAX), [](Archive& a) { a.ReadCount(1, 1000); },
       "3 Unexpected end of file at byte 4."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto archive = fileWith(c.start, kFile);
    EXPECT_EQ(messageOf([&] { c.read(archive); }), c.says);
  }

  // At their limits they read.
  auto wide = fileWith(lengthPrefix(true, kUnits), 10 + uint64_t{kUnits} * 2);
  EXPECT_EQ(wide.ReadString().size(), kUnits);
  auto counted = fileWith(countOf(1000), 4 + 1000);
  EXPECT_EQ(counted.ReadCount(1, 1000), 1000u);
}

TEST(Archive, DirectionIsEnforced) {
  auto storing = Archive::ForStoring();
  EXPECT_EQ(CauseOf([&] { storing.ReadU8(); }), ArchiveException::kWriteOnly);
  const std::vector<uint8_t> bytes = {1};
  auto loading = Archive::ForLoading(bytes);
  EXPECT_EQ(CauseOf([&] { loading.WriteU8(1); }), ArchiveException::kReadOnly);
}

// A file archive gives the values a memory archive gives, whether they sit
// inside one window of the file, straddle two or are larger than a window,
// and refuses what is no file, a file over the limit and one cut short.
TEST(Archive, LoadsFromAFileAsFarAsTheValuesReach) {
  const testing_support::TempFolder folder("quillfern-archive");
  auto store = Archive::ForStoring();
  const std::u16string large(300 * 1024, u'q');  // past a window
  std::vector<uint8_t> blob(200 * 1024);
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>(i * 7);
  for (int32_t i = 0; i < 70000; ++i) store.WriteI32(i);  // the last ones straddle the first window's end
  store.WriteString(large);
  store.WriteBytes(blob);
  store.WriteF64(2.5);
  store.WriteString(u"end");
  const std::vector<uint8_t> bytes = store.TakeBuffer();
  const auto path = folder / "values.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  auto load = Archive::ForLoadingFile(path, bytes.size());
  EXPECT_EQ(load.BytesLeft(), bytes.size());
  for (int32_t i = 0; i < 70000; ++i) ASSERT_EQ(load.ReadI32(), i);
  EXPECT_EQ(load.ReadString(), large);
  EXPECT_EQ(load.ReadBytes(blob.size()), blob);
  EXPECT_EQ(load.ReadF64(), 2.5);
  EXPECT_EQ(load.ReadString(), u"end");
  EXPECT_EQ(load.BytesLeft(), 0u);
  EXPECT_EQ(CauseOf([&] { load.ReadU8(); }), ArchiveException::kEndOfFile);

  const auto errorOf = [](const std::function<void()>& open) {
    try {
      open();
    } catch (const std::system_error& e) {
      return e.code().value();
    }
    return 0;
  };
  EXPECT_EQ(errorOf([&] { Archive::ForLoadingFile(path, bytes.size() - 1); }), EFBIG);
  EXPECT_EQ(errorOf([&] { Archive::ForLoadingFile(folder / "missing.bin", 100); }), ENOENT);
  const auto pipe = folder / "pipe.bin";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(errorOf([&] { Archive::ForLoadingFile(pipe, 100); }), EINVAL);

  // A file that shrinks after it was opened ends where it ends.
  auto shrinking = Archive::ForLoadingFile(path, bytes.size());
  std::filesystem::resize_file(path, 1000);
  EXPECT_EQ(CauseOf([&] {
              for (;;) shrinking.ReadI32();
            }),
            ArchiveException::kEndOfFile);
}

namespace {

// Values of every kind around the sizes a storing archive treats apart: a
// string and byte runs above and below what it gathers.
void StoreMixedValues(Archive& store, const std::vector<uint8_t>& largeRun) {
  for (int32_t i = 0; i < 30000; ++i) store.WriteI32(i);
  store.WriteString(std::u16string(Archive::kStagedBytes, u'w'));
  store.WriteBytes(largeRun);
  store.WriteString(u"between");
  store.WriteBytes(std::vector<uint8_t>(Archive::kStagedBytes - 1, 9));
  store.WriteF64(2.5);
}

std::vector<uint8_t> NumberedBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

}  // namespace

// Storing to a sink gives the bytes storing into memory gives, in order and
// only once Flush has handed over the rest; a large byte run reaches the sink
// as the caller's own memory, never copied.
TEST(Archive, StoresToASinkWhatItStoresInMemory) {
  const std::vector<uint8_t> largeRun = NumberedBytes(300 * 1024, 5);
  auto memory = Archive::ForStoring();
  StoreMixedValues(memory, largeRun);

  std::vector<uint8_t> sunk;
  bool runPassedAsItIs = false;
  auto sinking = Archive::ForStoringTo([&](std::span<const uint8_t> bytes) {
    runPassedAsItIs = runPassedAsItIs || bytes.data() == largeRun.data();
    sunk.insert(sunk.end(), bytes.begin(), bytes.end());
  });
  StoreMixedValues(sinking, largeRun);
  EXPECT_LT(sunk.size(), memory.Buffer().size());
  EXPECT_EQ(sinking.Position(), memory.Buffer().size());
  sinking.Flush();
  EXPECT_EQ(sunk, memory.Buffer());
  EXPECT_TRUE(runPassedAsItIs);
}

// A file archive tells its observer every byte it reads, in order, whichever
// way the value is read; an exception from the observer ends the read.
TEST(Archive, AFileArchiveShowsItsObserverEveryByteItReads) {
  const testing_support::TempFolder folder("quillfern-archive");
  const std::vector<uint8_t> largeRun = NumberedBytes(300 * 1024, 6);
  auto store = Archive::ForStoring();
  StoreMixedValues(store, largeRun);
  const std::vector<uint8_t> bytes = store.TakeBuffer();
  const auto path = folder / "values.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  auto load = Archive::ForLoadingFile(path, bytes.size());
  std::vector<uint8_t> seen;
  load.SetReadObserver([&](std::span<const uint8_t> run) { seen.insert(seen.end(), run.begin(), run.end()); });
  for (int32_t i = 0; i < 30000; ++i) ASSERT_EQ(load.ReadI32(), i);
  EXPECT_EQ(load.ReadString().size(), Archive::kStagedBytes);
  EXPECT_EQ(load.ReadBytes(largeRun.size()), largeRun);
  EXPECT_EQ(load.ReadString(), u"between");
  EXPECT_EQ(load.ReadBytes(Archive::kStagedBytes - 1), std::vector<uint8_t>(Archive::kStagedBytes - 1, 9));
  EXPECT_EQ(load.ReadF64(), 2.5);
  EXPECT_EQ(seen, bytes);

  auto stopped = Archive::ForLoadingFile(path, bytes.size());
  stopped.SetReadObserver([](std::span<const uint8_t>) { throw std::runtime_error("stop"); });
  EXPECT_THROW(stopped.ReadI32(), std::runtime_error);
}

// A byte run read against bytes already held: the same run allocates
// nothing; a run that differs anywhere, or has another length, comes back
// whole as the file holds it; the archive goes on after the run either way.
TEST(Archive, AByteRunReadAgainstHeldBytesIsEitherTheSameOrItsOwn) {
  const testing_support::TempFolder folder("quillfern-archive");
  const std::vector<uint8_t> held = NumberedBytes(200 * 1024, 7);  // three windows of a file
  const auto differing = [&](size_t at) {
    std::vector<uint8_t> run = held;
    run[at] ^= 0x55;
    return run;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> stored;
  } cases[] = {
      {"the same", held},
      {"differs first", differing(0)},
      {"differs past a window", differing(100 * 1024)},
      {"differs last", differing(held.size() - 1)},
      {"shorter", std::vector<uint8_t>(held.begin(), held.end() - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto store = Archive::ForStoring();
    store.WriteBytes(c.stored);
    store.WriteI32(77);
    const std::vector<uint8_t> bytes = store.TakeBuffer();
    const auto path = folder / "run.bin";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    for (bool fromFile : {false, true}) {
      auto load = fromFile ? Archive::ForLoadingFile(path, bytes.size()) : Archive::ForLoading(bytes);
      bool same = false;
      const std::vector<uint8_t> read = load.ReadBytesExpecting(c.stored.size(), held, same);
      EXPECT_EQ(same, c.stored == held);
      EXPECT_EQ(read, same ? std::vector<uint8_t>{} : c.stored);
      EXPECT_EQ(load.ReadI32(), 77);
    }
  }
  // Checked as any byte run: a length past the bytes left reads nothing.
  const std::vector<uint8_t> three = {1, 2, 3};
  bool same = false;
  EXPECT_EQ(CauseOf([&] { Archive::ForLoading(three).ReadBytesExpecting(4, std::vector<uint8_t>{1, 2, 3, 4}, same); }),
            ArchiveException::kEndOfFile);
}
