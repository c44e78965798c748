// The recent-file list: newest first, four entries, duplicates moved up,
// written to the settings at every change.
#include "app/RecentFileList.h"

#include <gtest/gtest.h>

#include "platform/SettingsStore.h"

TEST(RecentFileListTest, KeepsFourNewestFirstAndWritesThem) {
  platform::SettingsStore store("/nonexistent/never-written.ini");
  app::RecentFileList list(store);
  // After /e.qfk the list is e, d, c, b, with /a.qfk pushed out; adding /c.qfk again moves it to
  // the front and drops nothing.
  for (const char* name : {"/a.qfk", "/b.qfk", "/c.qfk", "/d.qfk", "/e.qfk", "/c.qfk"}) list.Add(name);
  const std::vector<std::filesystem::path> expected = {"/c.qfk", "/e.qfk", "/d.qfk", "/b.qfk"};
  EXPECT_EQ(list.Paths(), expected);
  EXPECT_EQ(store.GetString(u"Recent File List", u"File1", u""), u"/c.qfk");
  EXPECT_EQ(store.GetString(u"Recent File List", u"File4", u""), u"/b.qfk");

  app::RecentFileList again(store);
  again.Load();
  EXPECT_EQ(again.Paths(), expected);
  again.Remove("/e.qfk");
  // Three entries remain, so File4 must be gone from the store: the fallback comes back instead of
  // the /b.qfk written there before.
  EXPECT_EQ(store.GetString(u"Recent File List", u"File4", u"gone"), u"gone");
  EXPECT_EQ(again.Paths().size(), 3u);
}
