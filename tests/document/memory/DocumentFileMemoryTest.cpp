// Opening and saving a book of pictures with every allocation counted: an
// open holds the file's bytes once and little beside them (no picture is
// decoded), an open over the same book takes no second copy of the
// pictures it holds, and a save or autosave holds nothing of the file's
// size. A program of its own, so that no other test pays for the counting.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "document/BrindlecastDoc.h"
#include "platform/ImageCodec.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/SilentLifecycleHost.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kSlack = size_t{1} << 20;

// A picture of noise, which no PNG compresses: about 4 MB.
std::vector<uint8_t> NoisePng(uint32_t seed) {
  platform::RasterImage image{1000, 1000, std::vector<uint8_t>(size_t{1000} * 1000 * 4)};
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    image.pixels[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(seed >> 24);
  }
  return platform::EncodePng(image).bytes;
}

TEST(DocumentFileMemory, OpeningAndSavingHoldTheBookOnce) {
  const testing_support::TempFolder folder("quillfern-file-memory");
  testsupport::SilentLifecycleHost host(folder / "Quillfern.ini");
  const fs::path book = folder / "Photos.qfk";
  {
    CBrindlecastDoc doc;
    doc.SetLifecycleHost(&host);
    for (uint32_t i = 1; i <= 4; ++i) {
      doc.book.blocks.push_back(doc.NewTextBlock(u"A photograph.", {}));
      doc.book.blocks.push_back(doc.NewPictureBlock(NoisePng(i), 1000, 1000));
    }
    const size_t before = test::StartHeapPeak();
    ASSERT_TRUE(doc.OnSaveDocument(book));
    EXPECT_LT(test::HeapPeak() - before, kSlack) << "saving";
    const size_t beforeAutosave = test::StartHeapPeak();
    ASSERT_TRUE(doc.WriteAutosave(folder / "Photos.qfk.autosave"));
    EXPECT_LT(test::HeapPeak() - beforeAutosave, kSlack) << "autosaving";
    fs::remove(folder / "Photos.qfk.autosave");
  }
  const size_t fileBytes = fs::file_size(book);
  ASSERT_GT(fileBytes, 4 * kSlack);

  CBrindlecastDoc doc;
  doc.SetLifecycleHost(&host);
  const size_t before = test::StartHeapPeak();
  ASSERT_TRUE(doc.OnOpenDocument(book));
  EXPECT_LT(test::HeapPeak() - before, fileBytes + kSlack) << "opening";
  const size_t beforeAgain = test::StartHeapPeak();
  ASSERT_TRUE(doc.OnOpenDocument(book));
  EXPECT_LT(test::HeapPeak() - beforeAgain, kSlack) << "opening again";
}

}  // namespace
