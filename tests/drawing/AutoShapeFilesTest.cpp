// Shape files: name resolution, the library listing, reading, section
// splitting, the load cache and section compilation.
#include "drawing/AutoShapeFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/drawing/AutoShapeTestSupport.h"

namespace {

using namespace autoshapes;
using shapes_test::ShapeFolder;

// Each row gives a whole file text and the exact map expected from it, so a section too many fails
// just as a missing one does. Names keep their case: [Draw] yields the key "Draw".
TEST(AutoShapeFiles, SectionSplitting) {
  struct Case {
    const char* what;
    std::u16string text;
    std::map<std::u16string, std::u16string> expected;
  };
  // In the first row the two blank lines below [init] vanish, while the one between the two let
  // lines stays part of the section.
  const Case cases[] = {
      {"blank lines after a header leave no trace", u"[init]\n\n\nlet a = 1\n\nlet b = 2\n[draw]\nx",
       {{u"init", u"let a = 1\n\nlet b = 2"}, {u"draw", u"x"}}},
      {"CRLF lines give the same texts", u"[init]\r\n\r\nlet a = 1\r\n\r\nlet b = 2\r\n[draw]\r\nx",
       {{u"init", u"let a = 1\n\nlet b = 2"}, {u"draw", u"x"}}},
      {"a repeated header continues its section", u"[draw]\na\n[init]\ni\n[draw]\nb\n  c",
       {{u"draw", u"a\nb\n  c"}, {u"init", u"i"}}},
      {"blanks around a name are dropped", u"  [ draw\t]  \nx", {{u"draw", u"x"}}},
      {"empty brackets are a body line", u"[draw]\n[]\nx", {{u"draw", u"[]\nx"}}},
      {"brackets around a blank hide lines until the next header", u"[draw]\na\n[ ]\nhidden\n[init]\ni",
       {{u"draw", u"a"}, {u"", u""}, {u"init", u"i"}}},
      {"lines before the first header are dropped", u"lost\n[Draw]\nx", {{u"Draw", u"x"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseShapeSections(c.text), c.expected) << c.what;
}

TEST(AutoShapeFiles, LoadingNeedsInitAndDraw) {
  ShapeFolder folder;
  std::map<std::u16string, std::u16string> sections;
  std::u16string error;
  // The required names are matched with their case, so [Draw] does not meet the need for [draw].
  EXPECT_FALSE(LoadShapeSections(sections, folder.Write("caps.shape", "[init]\nx=1\n[Draw]\ny=1\n"), error));
  EXPECT_EQ(error, u"Shape script must contain [init] and [draw] sections.");
  // EF BB BF is the UTF-8 byte order mark, which must be dropped or it would stand before the
  // first bracket. Both sections are empty here and still count as present.
  EXPECT_TRUE(LoadShapeSections(sections, folder.Write("bom.shape", "\xEF\xBB\xBF[init]\r\n[draw]\r\n"), error));
  EXPECT_EQ(sections.size(), 2u);
  EXPECT_FALSE(LoadShapeSections(sections, folder.path / "missing.shape", error));
  EXPECT_EQ(error, u"Cannot open file: " + shapes_test::Wide(folder.path / "missing.shape"));
}

TEST(AutoShapeFiles, SizeLimit) {
  ShapeFolder folder;
  std::u16string text, error;
  // 4,194,304 bytes is 4 * 1024 * 1024, the largest size accepted; one byte more is refused. An
  // empty file reads successfully as an empty text.
  const std::string fits(4'194'304, 'a');
  EXPECT_TRUE(ReadUtf8TextFile(folder.Write("fits.shape", fits), text, error));
  EXPECT_EQ(text.size(), 4'194'304u);
  const auto big = folder.Write("big.shape", fits + "a");
  EXPECT_FALSE(ReadUtf8TextFile(big, text, error));
  EXPECT_EQ(error, u"File is too large: " + shapes_test::Wide(big));
  EXPECT_TRUE(ReadUtf8TextFile(folder.Write("empty.shape", ""), text, error));
  EXPECT_TRUE(text.empty());
}

TEST(AutoShapeFiles, CompileErrorsAreCachedWithTheirTexts) {
  ShapeFolder folder;
  const auto path = folder.Write("errors.shape",
                                 "[init]\n\n  \n[draw]\n\n\nlet = 1\n[comments]\n// only a remark\n// and another\n"
                                 "[late]\nlet a = 1\n\nlet = 2\n");
  std::u16string error;
  auto script = LoadShapeScript(path, error);
  ASSERT_TRUE(script);
  // A section of blank lines gives the same message as one that does not exist. The script itself
  // still loads, because the [init] header is there.
  EXPECT_EQ(CompileShapeSection(*script, u"init", error), nullptr);
  EXPECT_EQ(error, u"Section [init] is empty.");
  EXPECT_EQ(CompileShapeSection(*script, u"draw", error), nullptr);
  EXPECT_TRUE(error.starts_with(u"Parse error in [draw] line 1: ")) << shapes_test::Narrow(error);
  EXPECT_EQ(CompileShapeSection(*script, u"late", error), nullptr);
  EXPECT_TRUE(error.starts_with(u"Parse error in [late] line 3: ")) << shapes_test::Narrow(error);
  // Remarks alone parse without an error but leave nothing to run, which counts as a failure; the
  // message quotes the section's text.
  EXPECT_EQ(CompileShapeSection(*script, u"comments", error), nullptr);
  EXPECT_EQ(error, u"Section [comments] produced an empty program: // only a remark\n// and another");
  EXPECT_EQ(CompileShapeSection(*script, u"absent", error), nullptr);
  EXPECT_EQ(error, u"Section [absent] is empty.");
  // A failed section is never compiled again: the cache answers with the same text.
  script->sections[u"comments"] = u"let a = 1";
  EXPECT_EQ(CompileShapeSection(*script, u"comments", error), nullptr);
  EXPECT_TRUE(error.starts_with(u"Section [comments] produced an empty program"));
}

// LoadShapeScript answers from its cache once a path has loaded, so an edit to the file stays
// unseen, whereas ShapeHasInsertSection reads the file again. After the rewrite the cached script
// therefore has no insert section although the probe reports one.
TEST(AutoShapeFiles, LoadCacheKeepsTheFirstReadWhileTheInsertProbeRereads) {
  ShapeFolder folder;
  const auto path = folder.Write("cached.shape", "[init]\nlet a = 1\n[draw]\nlet b = 2\n");
  std::u16string error;
  auto first = LoadShapeScript(path, error);
  ASSERT_TRUE(first);
  const CompiledSection* compiled = CompileShapeSection(*first, u"draw", error);
  ASSERT_TRUE(compiled);
  // The same pointer comes back, so the section was compiled once and the result kept.
  EXPECT_EQ(CompileShapeSection(*first, u"draw", error), compiled);
  EXPECT_FALSE(ShapeHasInsertSection(u"cached.shape"));
  folder.Write("cached.shape", "[init]\nlet a = 1\n[draw]\nlet b = 2\n[insert]\nlet c = 3\n");
  EXPECT_EQ(LoadShapeScript(path, error), first);
  EXPECT_FALSE(first->sections.contains(u"insert"));
  EXPECT_TRUE(ShapeHasInsertSection(u"cached.shape"));
  EXPECT_FALSE(ShapeHasInsertSection(u""));
  // A failed load is not cached: the file is read again next time.
  const auto late = folder.path / "late.shape";
  EXPECT_EQ(LoadShapeScript(late, error), nullptr);
  folder.Write("late.shape", "[init]\nlet a = 1\n[draw]\nlet b = 2\n");
  EXPECT_NE(LoadShapeScript(late, error), nullptr);
}

TEST(AutoShapeFiles, NamesResolveOnlyInsideTheShapesFolder) {
  ShapeFolder folder;
  EXPECT_EQ(ResolveShapePath(u"star.shape"), folder.path / "star.shape");
  // While no file has that exact name, smart_arrow.shape gives the path of arrow.shape; once such
  // a file is written, the exact name wins.
  EXPECT_EQ(ResolveShapePath(u"smart_arrow.shape"), folder.path / "arrow.shape");
  folder.Write("smart_arrow.shape", "");
  EXPECT_EQ(ResolveShapePath(u"smart_arrow.shape"), folder.path / "smart_arrow.shape");
  // Rooted paths, parent steps, subfolders, drive and network forms, a wrong extension and the
  // empty name give an empty path, which LoadShapeScript below turns into an error.
  for (const char16_t* bad : {u"/etc/passwd.shape", u"../up.shape", u"sub/x.shape", u"C:\\x.shape",
                              u"\\\\server\\share\\x.shape", u"arrow.txt", u""}) {
    EXPECT_TRUE(ResolveShapePath(bad).empty()) << shapes_test::Narrow(bad);
  }
  std::u16string error;
  EXPECT_EQ(LoadShapeScript(ResolveShapePath(u"/etc/passwd.shape"), error), nullptr);
  EXPECT_FALSE(error.empty());
  // With no shapes folder set, even a plain name has nothing to resolve against.
  ShapesFolder().clear();
  EXPECT_TRUE(ResolveShapePath(u"star.shape").empty());
}

TEST(AutoShapeFiles, LibraryListing) {
  ShapeFolder folder;
  // Nine of these twelve files are listed: notes.txt and the two names ending in _test, in either
  // case, are left out. The literals are split after \xA9 and \x89 because a hex escape swallows
  // the hex digits that follow it, and both a and b are such digits.
  for (const char* name : {"cherry.shape", "Banana.shape", "apple.shape", "box_test.shape", "Box_TEST.shape",
                           "Box.SHAPE", "wavy_box-2.shape", "notes.txt", "ab.shape", "AB.shape",
                           "\xC3\xA9" "a.shape", "\xC3\x89" "b\xC3\xA8ne.shape"}) {
    folder.Write(name, "[init]\n[draw]\n");
  }
  std::filesystem::create_directory(folder.path / "folder.shape");
  folder.Write("apple.png", "png");
  std::vector<std::u16string> files, names;
  for (const ShapeLibraryItem& item : ScanShapeLibrary()) {
    files.push_back(item.fileName);
    names.push_back(item.displayName);
    if (item.fileName == u"apple.shape") {
      EXPECT_EQ(item.thumbnailPath, shapes_test::Wide(folder.path / "apple.png"));
    }
    if (item.fileName == u"cherry.shape") {
      EXPECT_EQ(item.thumbnailPath, u"");
    }
  }
  // The order ignores case, so apple precedes Banana; AB comes before ab where case is the only
  // difference. Display names drop the extension, turn underscores and hyphens into blanks and
  // raise the first letter.
  EXPECT_EQ(files, (std::vector<std::u16string>{u"AB.shape", u"ab.shape", u"apple.shape", u"Banana.shape",
                                                u"Box.SHAPE", u"cherry.shape", u"wavy_box-2.shape",
                                                u"\u00E9" u"a.shape", u"\u00C9" u"b\u00E8ne.shape"}));
  // Case is that of every letter, not only of A to Z: "éa" sorts before
  // "Ébène" and shows as "Éa".
  EXPECT_EQ(names, (std::vector<std::u16string>{u"AB", u"Ab", u"Apple", u"Banana", u"Box", u"Cherry", u"Wavy box 2",
                                                u"\u00C9" u"a", u"\u00C9" u"b\u00E8ne"}));
  // cherry.shape has no picture of its own, so default.png serves for it as soon as it exists.
  folder.Write("default.png", "png");
  EXPECT_EQ(ShapeThumbnailPath(folder.path / "cherry.shape"), shapes_test::Wide(folder.path / "default.png"));
}

}  // namespace
