// Tests: picture paths of an exchange file name files as written, relative
// ones from its folder; each is loaded once, and a missing one says why.
#include "exchange/ExchangePictures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using namespace exchange;

namespace {

// Builds a small tree with a book folder, pictures in and beside it, and links that lead out of
// it, then resolves and collects the paths a parsed file would name. ResolveExchangePicturePath
// only forms a path, while CollectExchangePictures decides what exists, passes those files to a
// loader and sorts the results into found and missing. The loader here is a stub that notes its
// calls in loaded_, so the tests can count what was really loaded.
class ExchangePicturesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing_support::MakeTempFolder("exchange-pictures");
    fs::remove_all(root_);
    // The book folder lies one level below the root, so that "../secret.png" has a real file to
    // reach and TearDown still removes everything.
    folder_ = root_ / "book";
    fs::create_directories(folder_ / "pics");
    Write(folder_ / "pics" / "a.png", "AAAA");
    Write(folder_ / "b.png", "BBBBBBBB");
    Write(folder_ / "empty.png", "");
    Write(root_ / "secret.png", "SECRET");
    // One link names a file and the other a folder; both lead outside the book folder.
    fs::create_symlink(root_ / "secret.png", folder_ / "link.png");
    fs::create_directory_symlink(root_, folder_ / "up");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The stream lives for this one statement, so the bytes are on disk when it returns.
  static void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // Fills in just what collecting pictures needs: one new entry per path, in the given order,
  // repeats included.
  static ParsedExchangeFile FileNaming(const std::vector<std::u16string>& paths) {
    ParsedExchangeFile parsed;
    for (const auto& path : paths) {
      ExchangeEntry entry;
      entry.isNew = true;
      entry.imagePath = path;
      parsed.entries.push_back(entry);
    }
    return parsed;
  }

  std::vector<fs::path> loaded_;
  // Loads every file as a picture of its bytes, but for those named "bad".
  PictureLoader Loader() {
    // The callback holds a pointer to the fixture, so it must not be kept beyond the test.
    return [this](const std::vector<fs::path>& files) {
      std::vector<PictureLoad> loads;
      for (const auto& path : files) {
        loaded_.push_back(path);
        PictureLoad load;
        if (path.stem() == "bad") {
          load.reason = u"damaged";
        } else {
          std::ifstream in(path, std::ios::binary);
          load.picture = LoadedPicture{{std::istreambuf_iterator<char>(in), {}}, 1, 1};
        }
        // Adds one result for each file in the same order, whether it loaded or not, so results
        // can be matched to files by position.
        loads.push_back(std::move(load));
      }
      return loads;
    };
  }

  fs::path root_;
  fs::path folder_;
};

}  // namespace

TEST_F(ExchangePicturesFolder, AbsolutePathsStandAndRelativeOnesStartAtTheFolder) {
  const fs::path secret = root_ / "secret.png";
  // The expected paths keep ".." and the link name as written, and a file that does not exist
  // still gets a path: resolving does not look at the disk for it.
  const struct {
    std::u16string written;
    fs::path named;
  } cases[] = {
      {u"pics/a.png", folder_ / "pics" / "a.png"},
      {u"../secret.png", folder_ / ".." / "secret.png"},
      {u"up/secret.png", folder_ / "up" / "secret.png"},
      {secret.u16string(), secret},
      {u"missing.png", folder_ / "missing.png"},
  };
  for (const auto& c : cases) {
    const auto named = ResolveExchangePicturePath(folder_, c.written);
    ASSERT_TRUE(named) << c.named;
    EXPECT_EQ(*named, c.named);
  }
  EXPECT_TRUE(ResolveExchangePicturePath(folder_, u"odd\xD800name.png"));  // a lone surrogate does not throw
  // The length 7 is needed: without it the string would end at the null character and be just "a".
  for (const auto& refused : {std::u16string(), std::u16string(u"a\0b.png", 7)}) {
    EXPECT_FALSE(ResolveExchangePicturePath(folder_, refused)) << refused.size();
  }
}

TEST_F(ExchangePicturesFolder, CollectsOncePerPathAndReportsTheRest) {
  Write(folder_ / "bad.png", "BAD");
  const std::u16string secret = (root_ / "secret.png").u16string();
  // Eleven paths with one repeat make ten different ones, of which five are found and five
  // missing.
  const auto parsed = FileNaming({u"pics/a.png", u"b.png", u"pics/a.png", u"/abs/c.png", u"../secret.png", secret,
                                  u"empty.png", u"nothing.png", u"link.png", u"bad.png", u"pics"});
  const auto pictures = CollectExchangePictures(parsed, folder_, Loader());
  ASSERT_EQ(pictures.found.size(), 5u);
  EXPECT_EQ(pictures.found.at(u"pics/a.png").bytes.size(), 4u);
  // Three spellings lead to the same six bytes, and each is kept under its own spelling.
  for (const std::u16string& outside : {std::u16string(u"../secret.png"), secret, std::u16string(u"link.png")}) {
    EXPECT_EQ(pictures.found.at(outside).bytes.size(), 6u) << "the picture the file names, wherever it is";
  }
  // The missing paths keep the order in which the file names them.
  EXPECT_EQ(pictures.missing, (std::vector<std::u16string>{u"/abs/c.png", u"empty.png", u"nothing.png", u"bad.png",
                                                           u"pics"}));
  EXPECT_EQ(pictures.reasons.at(u"nothing.png"), u"not found next to the file");
  EXPECT_EQ(pictures.reasons.at(u"/abs/c.png"), u"not found next to the file");
  EXPECT_EQ(pictures.reasons.at(u"pics"), u"not found next to the file");  // a folder is no picture file
  EXPECT_EQ(pictures.reasons.at(u"bad.png"), u"damaged");
  // This file did reach the loader, which returned a picture without bytes; that counts as a
  // failed read.
  EXPECT_EQ(pictures.reasons.at(u"empty.png"), u"could not be read");  // no bytes
  // Seven are the five found plus empty.png and bad.png. The two absent files and the folder are
  // turned away before the loader, and the second "pics/a.png" adds no call.
  EXPECT_EQ(loaded_.size(), 7u);  // each path once
}
