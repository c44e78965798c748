// The document host objects on a real document: reads, writes, gone blocks,
// errors, the run's single undo step and the absence of any way out of the
// document.
#include "script/host/DocumentHostObjects.h"

#include <gtest/gtest.h>

#include "tests/script_host/ScriptHostTestSupport.h"
#include "tests/support/QuoteWriteCases.h"

namespace {

using docsupport::LiveTexts;
using docsupport::TestDoc;
using hosttest::RunOn;

// A book of a summary, two text blocks, a lore block, a picture-free notes
// block and a last text block.
struct MixedBook {
  // The scripts address these blocks by position, 0 to 5, so inserting or reordering texts here
  // changes what they read.
  TestDoc t{{u"s1", u"para one", u"para two", u"lore one", u"notes", u"para three"}};
  MixedBook() {
    t.Block(0).kind = kBlockSummary;
    t.Block(3).kind = kBlockLore;
    t.Block(4).kind = kBlockNotes;
  }
};

// The output is compared whole, and a script error prints its message there too, so a script that
// fails shows up as a mismatch.
struct Case {
  const char16_t* script;
  const char* output;  // the printed lines, each followed by "\n"
};

// Runs each script on a fresh document, so the edits of one case cannot reach the next. The
// optional `prepare` changes that document before the script starts; left out, it is an empty
// function, which must be tested before the call because calling it would throw.
void RunCases(const std::vector<std::u16string>& texts, const std::vector<Case>& cases,
              const std::function<void(TestDoc&)>& prepare = {}) {
  for (const Case& c : cases) {
    TestDoc t(texts);
    if (prepare) prepare(t);
    const auto result = RunOn(t.doc, c.script);
    EXPECT_EQ(result.Output(), c.output) << platform::Utf16ToUtf8(c.script);
  }
}

TEST(DocumentHostObjects, ReadsAndGoneBlocks) {
  // An index out of range reads as null instead of stopping the run. Looping over document.blocks
  // visits nothing, while looping over the document visits the three blocks, hence 0 and then 3. A
  // handle to a deleted block stays usable: its properties read as null, a variations list taken
  // earlier counts 0, and a write to its text has no effect and raises no error.
  RunCases({u"alpha", u"beta", u"gamma"},
           {
               {u"print document.blocks.count == document.blockCount\nprint document.blocks[3]\nprint document.blocks[-1]",
                "true\nnull\nnull\n"},
               {u"let b = document.blocks[1]\nprint b.type & \"|\" & b.text & \"|\" & b.id & \"|\" & b.liveIndex & \"|\" & "
                u"b.role & \"|\" & b.chapter",
                "Text|beta|2|1|body|false\n"},
               {u"let n = 0\nfor b in document.blocks\n  n = n + 1\nnext\nprint n\nfor b in document\n  n = n + 1\nnext\nprint n",
                "0\n3\n"},
               {u"let b = document.blocks[0]\nlet v = b.variations\ndocument.deleteBlock(b)\n"
                u"print b.text\nprint b.id\nprint b.type\nprint b.variations\nprint v.count\nb.text = \"x\"\nprint document.blockCount",
                "null\nnull\nnull\nnull\n0\n2\n"},
               {u"print document.getBlockIndex(document.blocks[2])\nprint document.getBlockIndex(null)", "2\n-1\n"},
           });
}

TEST(DocumentHostObjects, VersionsCountFromOneAndIndexFromZero) {
  // With versions A, B and C and C live, liveIndex is 3. getVariation counts from one and takes 0
  // for the live version, so 0 and 3 both give C and 4 gives null, whereas variations[0] is A.
  // Removing versions stops at the last one, which stays. In the third case document.setLive(0)
  // brings the block back from A to C and returns true; repeated, it changes nothing and returns
  // false.
  RunCases({u"A"},
           {
               {u"let b = document.blocks[0]\nprint b.liveIndex\nprint b.getVariation(0).text\nprint b.getVariation(3).text\n"
                u"print b.getVariation(4)\nprint b.variations[0].text\nb.removeVariation(1)\n"
                u"print b.variationCount & b.variations[1].text\nb.setLive(9)\nprint b.liveIndex",
                "3\nC\nC\nnull\nA\n2C\n2\n"},
               {u"let b = document.blocks[0]\nb.removeVariation(0)\nb.removeVariation(0)\nb.removeVariation(0)\n"
                u"print b.variationCount",
                "1\n"},
               {u"document.blocks[0].setLive(1)\nprint document.setLive(-1)\nprint document.setLive(0)\n"
                u"print document.blocks[0].text & document.setLive(0)",
                "false\ntrue\nCfalse\n"},
               {u"let s = \"\"\nfor v in document.blocks[0].variations\n  s = s & v.text\nnext\nprint s", "ABC\n"},
           },
           [](TestDoc& t) {
             // An appended version becomes the live one, so after the two calls the block holds A,
             // B and C with C live.
             t.doc.AppendVersionFromScript(t.Id(0), u"B");
             t.doc.AppendVersionFromScript(t.Id(0), u"C");
           });
}

TEST(DocumentHostObjects, InsertAndDelete) {
  RunCases({},
           {
               {u"let b = document.insertBlockAfter(null, \"Text\", \"first\")\nprint b.text & document.blockCount",
                "first1\n"},
           });
  // A null anchor means the end of the book for an insertion, but for deleteBlocksAfter it means
  // the whole book, so all 3 blocks go. An anchor that has been deleted makes insertBlockAfter
  // return null. deleteBlocks counts blocks really removed: the list [b, b, null] gives 1. The
  // kind "summary" in lower case yields a Text block. Deleting the selected block moves the
  // selection to the one after it.
  RunCases({u"a", u"b", u"c"},
           {
               {u"let b = document.insertBlockAfter(null, \"summary\", \"end\")\nprint b.type & document.getBlockIndex(b)",
                "Text3\n"},
               {u"let b = document.insertBlockAfter(document.blocks[0], \"Lore\", \"x\")\nprint b.type & document.getBlockIndex(b)",
                "Lore1\n"},
               {u"let b = document.blocks[1]\ndocument.deleteBlock(b)\nprint document.insertBlockAfter(b, \"Text\", \"x\")",
                "null\n"},
               {u"let b = document.blocks[1]\nprint document.deleteBlocks([b, b, null])\nprint document.blockCount",
                "1\n2\n"},
               {u"print document.deleteBlocksAfter(null)\nprint document.blockCount", "3\n0\n"},
               {u"print document.deleteBlocksAfter(document.blocks[0])\nprint document.blocks[0].text", "2\na\n"},
               {u"let b = document.blocks[1]\ndocument.selectedBlock = b\ndocument.deleteBlock(b)\n"
                u"print document.selectedBlock.text",
                "c\n"},
           });
}

TEST(DocumentHostObjects, ErrorsStopTheRunWithTheirText) {
  struct ErrorCase {
    const char16_t* script;
    const char* message;
    int32_t line;
  } cases[] = {
      {u"let b = document.blocks[0]\nprint b.label",
       "Error at line 0: block.label is gone: use block.note for the writer's note, and block.role (or block.chapter) "
       "for what the block is in the book\n",
       0},
      {u"let b = document.blocks[0]\nprint 1\ndocument.deleteBlocks(b)",
       "1\nError at line 3: deleteBlocks: argument must be an array of block objects\n", 3},
      {u"document.deleteBlocks([1])", "Error at line 1: deleteBlocks: argument must be a block object or null\n", 1},
      {u"document.getSummaries(\"x\")", "Error at line 1: getSummaries: argument must be a block object or null\n", 1},
      {u"document.blocks[0].role = \"\"",
       "Error at line 0: block.role: '' is not a role (body, chapter, title page, page break, scene break)\n", 0},
      {u"document.blocks[1].chapter = true",
       "Error at line 0: block.chapter: a Summary, Lore, Outline or Notes block is never part of the book's structure\n",
       0},
  };
  for (const ErrorCase& c : cases) {
    TestDoc t({u"text", u"summary"});
    // The last case needs a block that is not text, since setting chapter to true is refused for
    // that reason.
    t.Block(1).kind = kBlockSummary;
    const auto before = docsupport::Fingerprint(t.doc.book);
    const auto result = RunOn(t.doc, c.script);
    EXPECT_FALSE(result.ok) << platform::Utf16ToUtf8(c.script);
    // What the script printed before it failed stays in the output, ahead of the error: the second
    // case gives "1" and then the message.
    EXPECT_EQ(result.Output(), c.message);
    EXPECT_EQ(result.errorLine, c.line);
    // None of these scripts changes anything before its error, so the book must be exactly as it
    // was.
    EXPECT_EQ(docsupport::Fingerprint(t.doc.book), before);
  }
}

TEST(DocumentHostObjects, RolesSummariesAndPreviousText) {
  MixedBook m;
  m.t.doc.AppendVersionFromScript(m.t.Id(5), u"");  // an empty live text is skipped
  // Role names are matched without regard to case, and with a hyphen or no space between the
  // words. On the summary block, "body" and chapter = false pass, because they ask for no place in
  // the structure. The count for getPreviousBlocksText is cut to a whole number, so 0.5 asks for
  // no blocks and gives an empty text. Lore and notes are passed over when paragraphs are
  // gathered, and the pieces are joined by a blank line.
  const auto result = RunOn(m.t.doc,
                            u"let b = document.blocks[2]\n"
                            u"b.role = \"Scene-Break\"\nprint b.role\n"
                            u"b.role = \"TITLEPAGE\"\nprint b.role\n"
                            u"document.blocks[0].role = \"body\"\ndocument.blocks[0].chapter = false\n"
                            u"print document.getPreviousBlocksText(document.blocks[5], 2.9)\n"
                            u"print document.getPreviousBlocksText(document.blocks[5], 0.5) == \"\"\n"
                            u"print document.getSummaries(null)\nprint document.getLore(document.blocks[5])\n"
                            u"print document.collectSummaryText(document.blocks[0]) == \"\"\n"
                            u"print document.collectSummaryText(null)");
  EXPECT_TRUE(result.ok) << result.Output();
  EXPECT_EQ(result.Output(),
            "scene break\ntitle page\npara one\n\npara two\ntrue\ns1\nlore one\ntrue\npara one\n\npara two\n");
}

TEST(DocumentHostObjects, GetSummariesLimits) {
  TestDoc t({u"S1", u"S2", u"S3", u"S4", u"tail"});
  for (int i = 0; i < 4; ++i) t.Block(i).kind = kBlockSummary;
  // A limit keeps the summaries nearest the given point, still in book order: 2 of the four gives
  // S3 and S4. A negative limit means no limit. The given block itself is not counted, so from
  // blocks[2], which holds S3, a limit of 1 gives S2.
  const auto result = RunOn(t.doc,
                            u"print document.getSummaries(null, 2)\nprint document.getSummaries(null, -5)\n"
                            u"print document.getLastSummary(document.blocks[4])\nprint document.getSummaries(document.blocks[2], 1)");
  EXPECT_EQ(result.Output(), "S3\n\nS4\nS1\n\nS2\n\nS3\n\nS4\nS4\nS2\n");
}

TEST(DocumentHostObjects, AWholeRunIsOneUndoStepAndAReadOnlyRunNone) {
  TestDoc t({u"one", u"two", u"three"});
  const auto before = docsupport::Fingerprint(t.doc.book);
  // The script makes 11 changes: three on each of three blocks, one insertion and one expanded
  // flag. The insertion comes after the loop, so the new block is not turned to capitals.
  auto result = RunOn(t.doc,
                      u"for b in document\n  b.text = upper(b.text)\n  b.note = \"seen\"\n  b.addVariation(b.text & \"!\")\nnext\n"
                      u"document.insertBlockAfter(null, \"Notes\", \"added\")\ndocument.blocks[0].expanded = true");
  ASSERT_TRUE(result.ok) << result.Output();
  EXPECT_EQ(LiveTexts(t.doc.book), (std::vector<std::u16string>{u"ONE!", u"TWO!", u"THREE!", u"added"}));
  // Assigning text rewrites the live version in place; addVariation then appends "ONE!" and makes
  // it live. The first version therefore holds "ONE", not the original "one".
  EXPECT_EQ(t.Block(0).versions[0].text.str(), u"ONE");
  EXPECT_EQ(t.Block(2).note, u"seen");
  EXPECT_TRUE(t.Block(0).expanded);
  EXPECT_TRUE(t.doc.IsModified());
  EXPECT_EQ(t.doc.UndoSteps().size(), 1u);
  const auto after = docsupport::Fingerprint(t.doc.book);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(docsupport::Fingerprint(t.doc.book), before);

  // A run that reads only, or writes what is already there, is a step too,
  // one that gives back the same book.
  ASSERT_TRUE(t.doc.Redo());
  EXPECT_EQ(docsupport::Fingerprint(t.doc.book), after);
  result = RunOn(t.doc, u"for b in document\n  b.text = b.text\nnext\nprint document.blockCount");
  // Redo has put the inserted block back, so this run sees four blocks, not three.
  EXPECT_EQ(result.Output(), "4\n");
  EXPECT_EQ(t.doc.UndoSteps().size(), 2u);
  ASSERT_TRUE(t.doc.Undo());
  EXPECT_EQ(docsupport::Fingerprint(t.doc.book), after);
}

TEST(DocumentHostObjects, WrittenTextIsQuoteFixedBeforeTheNextRead) {
  TestDoc t({u"plain"});
  const auto result = RunOn(t.doc, u"let b = document.blocks[0]\nb.text = \"He said \\\"yes\\\" to it.\"\nprint b.text");
  const std::u16string fixed = t.Block(0).versions[0].text.str();
  // Without this check the comparison below would also pass if the text were stored with its
  // straight quotes untouched.
  EXPECT_NE(fixed, u"He said \"yes\" to it.");
  EXPECT_EQ(result.lines, std::vector<std::u16string>{fixed});
}

// `text` as a script's string literal.
std::u16string ScriptLiteral(std::u16string_view text) {
  // Builds the literal character by character, so that the script reads back exactly the given
  // text: a"b becomes "a\"b" with its outer quotes.
  std::u16string literal = u"\"";
  for (const char16_t c : text) {
    // A line break is written as a backslash and an n, which keeps the literal on one line of the
    // script.
    if (c == u'\n') {
      literal += u"\\n";
      continue;
    }
    // The backslash needs the same treatment as the quote; otherwise it would join with the next
    // character into an escape and change the text.
    if (c == u'"' || c == u'\\') literal += u'\\';
    literal += c;
  }
  return literal + u"\"";
}

// Every way a script writes a text follows the book's quote rule.
TEST(DocumentHostObjects, ScriptWritesFollowTheBooksQuoteRule) {
  for (const auto& c : testing_support::kQuoteWriteCases) {
    SCOPED_TRACE(c.name);
    TestDoc t({u"one", u"two", u"three"});
    // The style and the word list must be set before the run, because the rule is applied as the
    // script writes.
    t.doc.book.quoteStyle = language::kQuoteStyleUs;
    t.doc.book.apostropheWords = testing_support::kQuoteWriteApostropheWords;
    const std::u16string text = ScriptLiteral(c.text);
    // Five writes of the same text: the live version, an added version, the note, a version
    // reached through getVariation, and a new block. Each is checked below in its own place.
    const auto result = RunOn(t.doc, u"let b = document.blocks[0]\nb.text = " + text + u"\nb.addVariation(" + text +
                                         u")\nb.note = " + text + u"\ndocument.blocks[1].getVariation(0).text = " +
                                         text + u"\ndocument.insertBlockAfter(document.blocks[2], \"Text\", " + text +
                                         u")");
    ASSERT_TRUE(result.ok) << result.Output();
    const std::string expected = platform::Utf16ToUtf8(c.expected);
    // These two counts are asserted, not merely expected, because the checks that follow index the
    // fourth block and the second version.
    ASSERT_EQ(t.doc.book.blocks.size(), 4u);
    ASSERT_EQ(t.Block(0).versions.size(), 2u);
    EXPECT_EQ(platform::Utf16ToUtf8(t.Block(0).versions[0].text.str()), expected);
    EXPECT_EQ(platform::Utf16ToUtf8(t.Block(0).versions[1].text.str()), expected);
    EXPECT_EQ(platform::Utf16ToUtf8(t.Block(0).note), expected);
    EXPECT_EQ(platform::Utf16ToUtf8(t.Block(1).versions[0].text.str()), expected);
    EXPECT_EQ(platform::Utf16ToUtf8(t.Block(3).versions[0].text.str()), expected);
  }
}

TEST(DocumentHostObjects, UserEditsAreRefusedDuringARunAndTheRunsOwnPass) {
  TestDoc t({u"one"});
  // Opens a script's editing session by hand, with no script running, so the calls below count as
  // edits by the user.
  t.doc.BeginScriptEdits();
  EXPECT_FALSE(t.doc.SetBlockNote(t.Id(0), u"user"));
  EXPECT_FALSE(t.doc.DeleteBlock(t.Id(0)));
  // The refusal is also told to the user through the status, beside the false that each call
  // returns.
  EXPECT_EQ(t.host.statuses.back(), u"Editing is paused while the script runs");
  // The session opened by hand is closed before RunOn starts a real run on the same document.
  t.doc.EndScriptEdits();
  // The host's own writes pass the gate while the run is open.
  const auto result = RunOn(t.doc, u"document.deleteBlock(document.blocks[0])\nprint document.blockCount");
  EXPECT_EQ(result.Output(), "0\n");
}

// Scripts reach the document, the configured model server and the input
// form, nothing else: no host object offers a way to files, programs or
// other addresses, and a saved copy takes a bare file name only.
TEST(DocumentHostObjects, NoWayToFilesProcessesOrTheNetwork) {
  // Each of the 28 names is tried on eight objects, and then as a plain function. A new host
  // method or builtin under one of these names makes this test fail.
  const char16_t* names[] = {u"open",  u"readFile", u"writeFile", u"loadFile", u"load",    u"save",   u"exec",
                             u"system", u"run",     u"shell",     u"spawn",    u"fetch",   u"http",   u"get",
                             u"post",  u"download", u"connect",   u"url",      u"setUrl",  u"baseUrl", u"apiKey",
                             u"eval",  u"import",   u"include",   u"require",  u"delete",  u"remove", u"path"};
  TestDoc t({u"one"});
  for (const char16_t* object : {u"document", u"llm", u"promptFlow", u"input", u"document.blocks[0]",
                                 u"document.blocks", u"document.blocks[0].variations",
                                 u"document.blocks[0].variations[0]"}) {
    for (const char16_t* name : names) {
      // The call and the property read are tried apart, since an object could offer one without
      // the other.
      const std::u16string call = u"let x = " + std::u16string(object) + u"." + name + u"(\"/etc/passwd\")";
      const auto result = RunOn(t.doc, call);
      EXPECT_FALSE(result.ok) << platform::Utf16ToUtf8(call);
      const std::u16string property = u"print " + std::u16string(object) + u"." + name;
      EXPECT_FALSE(RunOn(t.doc, property).ok) << platform::Utf16ToUtf8(property);
    }
  }
  for (const char16_t* name : names) {
    if (std::u16string_view(name) == u"remove") continue;  // the builtin that removes text from a string
    const std::u16string call = std::u16string(u"let x = ") + name + u"(\"/etc/passwd\")";
    // Here the name stands alone, which looks for a builtin function instead of a member of an
    // object.
    EXPECT_FALSE(RunOn(t.doc, call).ok) << platform::Utf16ToUtf8(call);
  }
  // Only the model server's settings name an address; scripts cannot set it.
  EXPECT_FALSE(RunOn(t.doc, u"llm.baseUrl = \"http://example.com\"\nprint llm.baseUrl").ok);
  // A copy is saved by a bare name inside the saves folder; a path is refused.
  const auto result = RunOn(t.doc, u"print document.saveIncremental(\"v\", \"../../escape.qfk\")");
  EXPECT_FALSE(result.ok);
  // Checks the reason and not just the failure: an unknown method, or a save that failed for some
  // other cause, would also end the run.
  EXPECT_NE(result.Output().find("is not a plain file name"), std::string::npos) << result.Output();
}

}  // namespace
