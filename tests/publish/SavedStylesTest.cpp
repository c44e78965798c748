// The user's saved house-style files: naming, listing, duplicates, reading
// and safe saving.
#include "publish/SavedStyles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <system_error>

#include "model/HouseStyles.h"
#include "platform/AtomicFile.h"
#include "platform/TextConvert.h"
#include "publish/ExportOptions.h"
#include "typeset/style/StyleFile.h"

namespace fs = std::filesystem;
using namespace publish;

namespace {

class SavedStylesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the six X's in place, so it needs a modifiable string
    // and the result is read back from it.
    std::string pattern = (fs::temp_directory_path() / "savedstyles-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Named but not created, so that saving into a folder that does not exist yet is covered too.
    folder_ = root_ / "styles";
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed clean-up cannot end the test
    // run.
    std::error_code error;
    fs::remove_all(root_, error);
  }

  void Write(const std::string& fileName, const std::string& bytes) {
    fs::create_directories(folder_);
    // Binary mode keeps the bytes exact. The temporary stream closes at the end of the statement,
    // so the file is complete when Write returns.
    std::ofstream(folder_ / fileName, std::ios::binary) << bytes;
  }
  // The file name and the style name inside are given separately, which lets tests build copies
  // and mismatches that SaveStyle would not produce.
  void WriteStyle(const std::string& fileName, std::u16string_view name,
                  const HouseStyle& style = model::FindBuiltInHouseStyle("prose.classic")) {
    Write(fileName, typeset::WriteStyleFile(name, style));
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  fs::path folder_;
};

TEST(SavedStyleNames, FileNamesForStyleNames) {
  struct Case {
    // A string with its own length, so that a name can contain a zero character.
    std::u16string name;
    std::u16string file;
  };
  // Names are trimmed, characters unfit for a file name become underscores, and trailing dots and
  // blanks go; a name left empty by this becomes "_". Device names get an underscore in front in
  // any letter case, judged by the part before the first dot: "lpt9.old" is one, while "COM0" is
  // not, as device numbers start at 1.
  const Case cases[] = {
      {u"My Style", u"My Style.quillfernstyle"},
      {u"  Roman \t", u"Roman.quillfernstyle"},
      {u"Con", u"_Con.quillfernstyle"},
      {u"NUL", u"_NUL.quillfernstyle"},
      {u"lpt9.old", u"_lpt9.old.quillfernstyle"},
      {u"COM0", u"COM0.quillfernstyle"},
      {u"a/b?", u"a_b_.quillfernstyle"},
      {u"x\\y:z*\"<>|", u"x_y_z_____.quillfernstyle"},
      {std::u16string(u"a\0b", 3), u"a_b.quillfernstyle"},
      {u"...", u"_.quillfernstyle"},
      {u".", u"_.quillfernstyle"},
      {u"..", u"_.quillfernstyle"},
      {u"Dots... ", u"Dots.quillfernstyle"},
      {u"\u00c9l\u00e9gant", u"\u00c9l\u00e9gant.quillfernstyle"},
  };
  for (const Case& c : cases) EXPECT_EQ(StyleFileNameFor(c.name), c.file) << platform::Utf16ToUtf8(c.name);

  const std::u16string longName(150, u'x');
  // The limit of 100 applies to the name without its extension.
  EXPECT_EQ(StyleFileNameFor(longName), std::u16string(100, u'x') + u".quillfernstyle");
  // A cut that would split a surrogate pair keeps the pair out whole.
  const std::u16string pairAt100 = std::u16string(99, u'x') + u"\U0001F4D6tail";
  // The pair takes up units 100 and 101, so a cut at 100 would leave half a character. The name
  // ends at 99 instead.
  EXPECT_EQ(StyleFileNameFor(pairAt100), std::u16string(99, u'x') + u".quillfernstyle");

  // A trailing blank or an extension does not hide a device name, but a longer word that merely
  // begins with one is free.
  EXPECT_TRUE(IsReservedDeviceName(u"aux "));
  EXPECT_TRUE(IsReservedDeviceName(u"Com3.txt"));
  EXPECT_FALSE(IsReservedDeviceName(u"console"));
  EXPECT_FALSE(IsReservedDeviceName(u"lpt0"));
  // Trimming covers the no-break space and the em space as well as ASCII blanks.
  EXPECT_EQ(TrimStyleName(u"\u00a0 Name\u2003\n"), u"Name");
}

TEST_F(SavedStylesTest, ListsSortsAndMarksDamagedFiles) {
  WriteStyle("Zeta.quillfernstyle", u"Zeta");
  // The extension matches in any letter case, and the list shows the name stored inside the file,
  // "alpha", and not the file's own.
  WriteStyle("Notes.QUILLFERNSTYLE", u"alpha");
  WriteStyle("notes.quillfernstyle.bak", u"Ignored");
  Write("Broken.quillfernstyle", "quillfern-style 9\n");
  // One byte over the limit of 65536.
  Write("Huge.quillfernstyle", std::string(65537, 'x'));
  // A folder with the right extension is passed over without an entry.
  fs::create_directories(folder_ / "Sub.quillfernstyle");

  const std::vector<model::SavedHouseStyle> list = ListSavedStyles(folder_);
  ASSERT_EQ(list.size(), 4u);
  // The order ignores letter case; by character code "alpha" would come after "Zeta".
  EXPECT_EQ(list[0].displayName, u"alpha");
  EXPECT_TRUE(list[0].loaded);
  EXPECT_EQ(list[0].style.id, "user:alpha");
  // A file that cannot be read has no name inside to show, so its file name without the extension
  // stands in.
  EXPECT_EQ(list[1].displayName, u"Broken");
  EXPECT_FALSE(list[1].loaded);
  EXPECT_EQ(list[1].error, "line 1: unsupported style file version \"9\"");
  EXPECT_EQ(list[2].displayName, u"Huge");
  EXPECT_EQ(list[2].error, "the file is too large to be a saved style");
  // A refused file leaves the default style, with no values half read.
  EXPECT_TRUE(list[2].style.Equals(HouseStyle{}));
  EXPECT_EQ(list[3].displayName, u"Zeta");
  EXPECT_EQ(LoadedSavedStyles(list).size(), 2u);

  // A missing folder, or a path that is a file, gives an empty list and not an exception.
  EXPECT_TRUE(ListSavedStyles(root_ / "missing").empty());
  EXPECT_TRUE(ListSavedStyles(folder_ / "Zeta.quillfernstyle").empty());
}

TEST_F(SavedStylesTest, ReadsUpToTheSizeLimit) {
  // Exactly at the limit, which is still allowed. The content is no valid style, but this function
  // reads without parsing.
  Write("exact.quillfernstyle", std::string(65536, 'x'));
  std::string text, error;
  ASSERT_TRUE(ReadStyleFileText(folder_ / "exact.quillfernstyle", text, error));
  EXPECT_EQ(text.size(), 65536u);
  // A size that cannot be had names the system's reason and nothing else.
  EXPECT_FALSE(ReadStyleFileText(folder_ / "none.quillfernstyle", text, error));
  EXPECT_EQ(error, "cannot read the file: " + std::make_error_code(std::errc::no_such_file_or_directory).message());
}

TEST_F(SavedStylesTest, CanonicalFileWinsAmongDuplicates) {
  WriteStyle("Roman.quillfernstyle", u"Roman");
  WriteStyle("Roman (copy).quillfernstyle", u"Roman");
  std::vector<model::SavedHouseStyle> list = ListSavedStyles(folder_);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].filePath.filename(), "Roman (copy).quillfernstyle");  // a blank sorts before a dot
  // "Roman.quillfernstyle" is the name SaveStyle would give this style, so that file keeps the
  // name although it is second in the list.
  EXPECT_FALSE(list[0].loaded);
  EXPECT_EQ(list[0].error, "duplicate name");
  EXPECT_TRUE(list[1].loaded);

  fs::remove(folder_ / "Roman.quillfernstyle");
  list = ListSavedStyles(folder_);
  ASSERT_EQ(list.size(), 1u);
  // Duplicates are worked out on each listing, so the copy becomes usable once its rival is gone.
  EXPECT_TRUE(list[0].loaded);

  // Neither canonical: the first in the list stays. Names differing in case are no duplicates.
  WriteStyle("b.quillfernstyle", u"Roman");
  WriteStyle("r2.quillfernstyle", u"roman");
  list = ListSavedStyles(folder_);
  ASSERT_EQ(list.size(), 3u);
  // The three names are equal when case is ignored, so the file names decide the order, also
  // without regard to case: b, r2, Roman (copy).
  EXPECT_EQ(list[0].filePath.filename(), "b.quillfernstyle");
  EXPECT_TRUE(list[0].loaded);
  EXPECT_EQ(list[1].filePath.filename(), "r2.quillfernstyle");
  EXPECT_TRUE(list[1].loaded);
  EXPECT_EQ(list[2].filePath.filename(), "Roman (copy).quillfernstyle");
  // "b" comes first and takes the name Roman; "roman" differs in case and does not compete.
  EXPECT_FALSE(list[2].loaded);
}

TEST_F(SavedStylesTest, SavesAndRefusesToOverwriteAnotherStyle) {
  HouseStyle style = model::FindBuiltInHouseStyle("prose.ornate");
  // The nearest double below 0.8 tests that the file keeps full precision; a writer with few
  // digits would round it to 0.8 and the comparison below would fail.
  style.h2Scale = 0.7999999999999999;
  std::string error;
  ASSERT_TRUE(SaveStyle(folder_, u"  Roman ", style, error, false)) << error;
  EXPECT_EQ(Files(), std::vector<std::string>{"Roman.quillfernstyle"});
  model::SavedHouseStyle entry = LoadSavedStyle(folder_ / "Roman.quillfernstyle");
  ASSERT_TRUE(entry.loaded) << entry.error;
  EXPECT_EQ(entry.displayName, u"Roman");
  EXPECT_EQ(entry.style.id, "user:Roman");
  // Equality leaves the id out: the saved style now has "user:Roman" and the original still has
  // its built-in id.
  EXPECT_TRUE(entry.style == style);

  style.sink = model::kSinkHalf;  // the same name overwrites without replace
  ASSERT_TRUE(SaveStyle(folder_, u"Roman", style, error, false)) << error;
  EXPECT_EQ(LoadSavedStyle(folder_ / "Roman.quillfernstyle").style.sink, model::kSinkHalf);

  WriteStyle("Other.quillfernstyle", u"Someone else's");
  // The file name would be right for "Other", but the style inside has a different name, so a save
  // without the replace flag must stop.
  EXPECT_TRUE(SavedStyleFileConflicts(folder_, u"Other"));
  EXPECT_FALSE(SaveStyle(folder_, u"Other", style, error, false));
  EXPECT_EQ(error, "A different saved style already uses that file name.");
  // A damaged file does not show whose it is, so it counts as a conflict and is replaced only on
  // request.
  Write("Damaged.quillfernstyle", "junk");
  EXPECT_FALSE(SaveStyle(folder_, u"Damaged", style, error, false));
  ASSERT_TRUE(SaveStyle(folder_, u"Damaged", style, error, true)) << error;
  EXPECT_TRUE(LoadSavedStyle(folder_ / "Damaged.quillfernstyle").loaded);
  EXPECT_FALSE(SavedStyleFileConflicts(folder_, u"Nobody"));
  // An empty folder path conflicts with nothing, just like a file that does not exist.
  EXPECT_FALSE(SavedStyleFileConflicts({}, u"Roman"));

  ASSERT_TRUE(SaveStyle(folder_, u"NUL", style, error, false)) << error;
  // Slashes become underscores, so a name cannot lead out of the styles folder.
  ASSERT_TRUE(SaveStyle(folder_, u"../a/b", style, error, false)) << error;
  ASSERT_TRUE(SaveStyle(folder_, std::u16string(150, u'n'), style, error, false)) << error;
  EXPECT_TRUE(fs::exists(folder_ / "_NUL.quillfernstyle"));
  EXPECT_TRUE(fs::exists(folder_ / ".._a_b.quillfernstyle"));
  EXPECT_TRUE(fs::exists(folder_ / (std::string(100, 'n') + ".quillfernstyle")));

  EXPECT_FALSE(SaveStyle(folder_, u" \t", style, error, false));
  EXPECT_EQ(error, "A saved style needs a name.");
  EXPECT_FALSE(SaveStyle({}, u"Roman", style, error, false));
  // An empty folder path stands for a Documents folder that was not found, and the message says
  // so.
  EXPECT_EQ(error, "The Documents folder could not be found.");
  // A plain file in the middle of the path makes creating the folder fail.
  Write("plain-file", "x");
  EXPECT_FALSE(SaveStyle(folder_ / "plain-file" / "styles", u"Roman", style, error, false));
  EXPECT_TRUE(error.starts_with("Cannot create the styles folder: ")) << error;
}

// A forced style can carry a scale the file's reader refuses: such a style
// is not saved, so no saved style turns damaged after a save that succeeded.
TEST_F(SavedStylesTest, AStyleTheReaderWouldRefuseIsNotSaved) {
  std::string error;
  HouseStyle style = model::FindBuiltInHouseStyle("prose.classic");
  style.titleScale = 100;  // the largest scale a file holds
  ASSERT_TRUE(SaveStyle(folder_, u"Large", style, error, false)) << error;
  EXPECT_TRUE(LoadSavedStyle(folder_ / "Large.quillfernstyle").style == style);

  style.titleScale = 150;
  // The refusal comes before anything is written, so the earlier "Large" file with scale 100
  // survives, as the end of the test confirms.
  EXPECT_FALSE(SaveStyle(folder_, u"Large", style, error, false));
  EXPECT_EQ(error, "A saved style cannot hold this style's values (bad value for \"titleScale\").");
  style.titleScale = 1;
  style.sceneScale = 100.5;
  // The replace flag settles name conflicts only and does not force values through.
  EXPECT_FALSE(SaveStyle(folder_, u"Huge", style, error, true));
  EXPECT_EQ(error, "A saved style cannot hold this style's values (bad value for \"sceneScale\").");
  EXPECT_EQ(Files(), std::vector<std::string>{"Large.quillfernstyle"});
  const model::SavedHouseStyle kept = LoadSavedStyle(folder_ / "Large.quillfernstyle");
  ASSERT_TRUE(kept.loaded) << kept.error;
  EXPECT_EQ(kept.style.titleScale, 100);
}

TEST_F(SavedStylesTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const HouseStyle old = model::FindBuiltInHouseStyle("prose.classic");
  std::string error;
  ASSERT_TRUE(SaveStyle(folder_, u"Roman", old, error, false)) << error;
  const std::vector<std::string> before = Files();

  // A copy of the real operations with a single one replaced, so creating and removing the
  // temporary file still work on the disk.
  platform::AtomicFileOps failingWrite = platform::SystemFileOps();
  failingWrite.write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  platform::AtomicFileOps failingRename = platform::SystemFileOps();
  // Fails one step later than the write, when the temporary file is complete, so its removal on
  // this path is tested too.
  failingRename.rename = [](const char*, const char*) {
    errno = EXDEV;
    return -1;
  };
  const HouseStyle changed = model::FindBuiltInHouseStyle("prose.modern");
  EXPECT_FALSE(SaveStyle(folder_, u"Roman", changed, error, false, &failingWrite));
  EXPECT_EQ(error, "Cannot write the style file.");
  EXPECT_FALSE(SaveStyle(folder_, u"Roman", changed, error, false, &failingRename));
  EXPECT_TRUE(error.starts_with("Cannot save the style file: ")) << error;

  // The same file list shows that neither failure left a temporary file behind.
  EXPECT_EQ(Files(), before);
  EXPECT_TRUE(LoadSavedStyle(folder_ / "Roman.quillfernstyle").style == old);
}

// Points the Documents folder into the test's folder for one test.
class ScopedHome {
 public:
  // Both old values are saved before either variable is changed. The configuration folder is
  // redirected too, since a user's own settings there could place Documents elsewhere.
  explicit ScopedHome(const fs::path& home) {
    Save("HOME", home_);
    Save("XDG_CONFIG_HOME", config_);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  }
  // Restoring in the destructor also covers an assertion that leaves the test early.
  ~ScopedHome() {
    Restore("HOME", home_);
    Restore("XDG_CONFIG_HOME", config_);
  }

 private:
  // An unset variable leaves the slot empty, which is different from one set to an empty string.
  static void Save(const char* name, std::optional<std::string>& slot) {
    if (const char* value = std::getenv(name)) slot = value;
  }
  // Removes a variable that was not set before instead of leaving it empty.
  static void Restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) ::setenv(name, slot->c_str(), 1);
    else ::unsetenv(name);
  }
  std::optional<std::string> home_, config_;
};

TEST_F(SavedStylesTest, FolderIsInTheUserDataSettings) {
  ScopedHome home(root_);
  const fs::path folder = SavedStylesFolder();
  EXPECT_EQ(folder, root_ / "Documents" / "Quillfern" / "settings" / "styles");
  // Asking for the path creates the settings folder but not the styles folder, which appears with
  // the first save.
  EXPECT_TRUE(fs::is_directory(folder.parent_path()));
  EXPECT_FALSE(fs::exists(folder));

  // The export options list that folder afresh.
  HouseStyle mine = model::FindBuiltInHouseStyle("prose.modern");
  mine.sink = model::kSinkHalf;
  std::string error;
  // This overload takes no folder and uses the one under the redirected home.
  ASSERT_TRUE(SaveStyle(u"Mine", mine, error, false)) << error;
  ASSERT_EQ(ListSavedStyles().size(), 1u);
  BookData book;
  book.printStyle = ListSavedStyles()[0].style;
  // The book's style equals the saved one its id names, so there is nothing to put in the Custom
  // slot. Changing the sink below makes it differ.
  EXPECT_FALSE(ExportOptionsFromDocument(book, u"Doc", kExportPdf, true).customStyle.has_value());
  book.printStyle.sink = model::kSinkThird;
  EXPECT_TRUE(ExportOptionsFromDocument(book, u"Doc", kExportPdf, true).customStyle.has_value());
}

TEST_F(SavedStylesTest, ExportOptionsCompareAgainstListedSavedStyles) {
  HouseStyle mine = model::FindBuiltInHouseStyle("prose.classic");
  mine.sink = model::kSinkHalf;
  std::string error;
  ASSERT_TRUE(SaveStyle(folder_, u"Mine", mine, error, false)) << error;
  // Its default values differ from the real style, so if the copy were used as the base, the
  // comparison below would report an edited style.
  WriteStyle("Mine (copy).quillfernstyle", u"Mine", HouseStyle{});  // a duplicate never counts as a base
  const std::vector<HouseStyle> saved = LoadedSavedStyles(ListSavedStyles(folder_));
  ASSERT_EQ(saved.size(), 1u);

  BookData book;
  book.printStyle = saved[0];  // id "user:Mine"
  ExportOptions options = ExportOptionsFromDocument(book, u"Doc", kExportPdf, saved, true);
  EXPECT_FALSE(options.customStyle.has_value());
  EXPECT_EQ(HouseStyleMenuText(book), u"Mine");

  book.printStyle.titleScale = 1.5;  // edited away from the saved style
  // The edited style keeps the id "user:Mine". The id finds the saved style to compare with, and
  // the difference goes into customStyle.
  options = ExportOptionsFromDocument(book, u"Doc", kExportPdf, saved, true);
  ASSERT_TRUE(options.customStyle.has_value());
  EXPECT_TRUE(options.customStyle->Equals(book.printStyle));
  EXPECT_EQ(HouseStyleMenuText(book), u"Mine");
  // While the alternative style differed, the menu took its text from the id. Once it equals the
  // edited style, the menu names the family and "Custom".
  book.printAltStyle = book.printStyle;
  EXPECT_EQ(HouseStyleMenuText(book), u"Prose Custom");
  // Without the saved file the id names nothing, so the style is a variant.
  EXPECT_TRUE(ExportOptionsFromDocument(book, u"Doc", kExportPdf, {}, true).customStyle.has_value());
}

TEST(HouseStyleMenuText, NamesBuiltInAndEditedStyles) {
  BookData book;
  book.printStyle = model::FindBuiltInHouseStyle("prose.standard");
  EXPECT_EQ(HouseStyleMenuText(book), u"Prose Standard");
  book.printStyle = model::FindBuiltInHouseStyle("technical.clean");
  EXPECT_EQ(HouseStyleMenuText(book), u"Technical Clean");
  book.printStyle.bodyFont = u"Spectral";  // fonts count
  EXPECT_EQ(HouseStyleMenuText(book), u"Technical Custom");
  // With an id that names nothing the text still says Technical, so the family comes from the
  // style itself and not from its id.
  book.printStyle.id = "something.else";
  EXPECT_EQ(HouseStyleMenuText(book), u"Technical Custom");
}

}  // namespace
