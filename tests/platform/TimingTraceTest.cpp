// The timing trace's switch, line format, nesting and sequence numbers.
#include "platform/TimingTrace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Sets (or, with null, unsets) one variable of the process environment
// itself and restores it, for a death test's child, which inherits the
// environment; only in a test program without the toolkit, whose threads
// read the environment.
class ScopedEnv {
 public:
  // The old value is copied before Set runs, since changing the environment may invalidate the
  // pointer getenv returned. If the variable was not set, saved_ stays empty and the destructor
  // unsets it again.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(saved_ ? saved_->c_str() : nullptr); }
  // A copy would restore the variable a second time, at the end of its own life.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const char* value) {
    if (value != nullptr) {
      ::setenv(name_.c_str(), value, 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  std::string name_;
  std::optional<std::string> saved_;
};

// The fields of a trace line that a test can predict; start and duration vary from run to run, so
// ReadTrace checks only their format.
struct TraceLine {
  uint64_t sequence;
  int depth;
  std::string name;
};

// True when `text` is digits, and when `decimals` >= 0 a point and exactly
// that many more digits.
bool IsNumber(std::string_view text, int decimals) {
  // Without a point, whole is the entire text. "12.5000" with four decimals splits into "12" and
  // "5000"; "1.2.3" fails because the second point lands in the fraction, and a minus sign fails
  // as a non-digit.
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const bool digits = !whole.empty() && whole.find_first_not_of("0123456789") == std::string_view::npos;
  if (decimals < 0) return digits && point == std::string_view::npos;
  if (point == std::string_view::npos) return false;
  const std::string_view fraction = text.substr(point + 1);
  return digits && fraction.size() == static_cast<size_t>(decimals) &&
         fraction.find_first_not_of("0123456789") == std::string_view::npos;
}

// Parses the trace file, failing the test on any line not in the format
// "sequence<TAB>depth<TAB>start.3<TAB>duration.4<TAB>name<LF>".
std::vector<TraceLine> ReadTrace(const fs::path& path) {
  std::vector<TraceLine> lines;
  const std::string text = testing_support::TempFolder::Read(path);
  EXPECT_TRUE(text.empty() || text.back() == '\n');
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    std::vector<std::string> fields;
    // Splits at each tab and keeps empty fields, so a missing or extra column changes the count of
    // five. For the last field tab is npos, and substr cuts the oversized length to the rest of
    // the line.
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    // The check also guards the conversions below, which throw on text without a number. A
    // malformed line is reported and left out, so the caller's line count fails too.
    const bool good = fields.size() == 5 && IsNumber(fields[0], -1) && IsNumber(fields[1], -1) &&
                      IsNumber(fields[2], 3) && IsNumber(fields[3], 4) &&
                      fields[4].find('\r') == std::string::npos;
    EXPECT_TRUE(good) << line;
    if (good) lines.push_back({std::stoull(fields[0]), std::stoi(fields[1]), fields[4]});
  }
  return lines;
}

TEST(TimingTraceTest, StaysOffForUnusableFileNames) {
  testing_support::TempFolder folder;
  // Appending an empty path adds the trailing separator, so that names can be joined to base
  // directly and base.size() counts it. With a base of 20 characters, the 259-unit case adds 239
  // letters.
  const std::string base = (folder.Path() / "").string();
  struct Case {
    const char* name;
    std::string fileName;
    bool on;
  };
  // Names of 259 and 260 UTF-16 units in an existing folder.
  const Case cases[] = {
      {"empty", "", false},
      {"missing folder", base + "no/such/trace.txt", false},
      {"259 units", base + std::string(259 - base.size(), 'a'), true},
      {"260 units", base + std::string(260 - base.size(), 'b'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TimingTrace trace(c.fileName);
    EXPECT_EQ(trace.IsOn(), c.on);
    { platform::ScopedTiming section("Test::Section", trace); }
    if (!c.fileName.empty()) {
      // Checked while the trace still exists: a trace that is on has its file by now, and one that
      // is off must not have created any.
      EXPECT_EQ(fs::exists(c.fileName), c.on);
    }
  }
}

TEST(TimingTraceTest, NestedSectionsWriteInnerLineFirstWithDepth) {
  testing_support::TempFolder folder;
  const fs::path file = folder.Path() / "trace.txt";
  {
    platform::TimingTrace trace(file.string());
    {
      platform::ScopedTiming outer("View::OnUpdate", trace);
      { platform::ScopedTiming inner("BlockRenderer::Reflow", trace); }
      { platform::ScopedTiming second("BlockPane::OnPaint", trace); }
    }
    { platform::ScopedTiming after("App::OnIdle", trace); }
  }
  // Read only after the block above has destroyed the trace and every section in it.
  const std::vector<TraceLine> lines = ReadTrace(file);
  ASSERT_EQ(lines.size(), 4u);
  // A section takes its number when it opens but writes its line when it closes. The outer section
  // therefore has number 1 yet comes third, after the two inside it, and the depth is back at 0
  // for the last.
  const TraceLine expected[] = {
      {2, 1, "BlockRenderer::Reflow"}, {3, 1, "BlockPane::OnPaint"}, {1, 0, "View::OnUpdate"}, {4, 0, "App::OnIdle"}};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].sequence, expected[i].sequence) << i;
    EXPECT_EQ(lines[i].depth, expected[i].depth) << i;
    EXPECT_EQ(lines[i].name, expected[i].name) << i;
  }
}

TEST(TimingTraceTest, SectionTimedElsewhereEndsNowAtDepthZero) {
  testing_support::TempFolder folder;
  const fs::path file = folder.Path() / "trace.txt";
  {
    platform::TimingTrace trace(file.string());
    // Gives the trace some age, so that the 12.5 section, which ends now, can start after the
    // trace did and needs no clamping.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Stays open during both calls below: it holds sequence number 1, yet the finished sections
    // must still be written at depth 0.
    platform::ScopedTiming open("PageDivision::OnResult", trace);
    trace.WriteFinished("PageDivision::DryRun", 12.5);
    trace.WriteFinished("PageDivision::Longer", 1e9);  // never starts before the trace did
  }
  const std::vector<TraceLine> lines = ReadTrace(file);
  ASSERT_EQ(lines.size(), 3u);
  // The finished sections are written at once; the open one comes last, when its scope ends.
  EXPECT_EQ(lines[0].name, "PageDivision::DryRun");
  EXPECT_EQ(lines[0].depth, 0);
  EXPECT_EQ(lines[0].sequence, 2u);
  const std::string text = testing_support::TempFolder::Read(file);
  EXPECT_NE(text.find("\t12.5000\tPageDivision::DryRun\n"), std::string::npos) << text;
  // Durations have four decimals, so this three-decimal zero can only match the start column.
  EXPECT_NE(text.find("\t0.000\t"), std::string::npos) << text;  // the clamped start
}

TEST(TimingTraceTest, SecondRunAppendsAndNumbersFromOne) {
  testing_support::TempFolder folder;
  const fs::path file = folder.Path() / "trace.txt";
  for (const char* run : {"First::Run", "Second::Run"}) {
    platform::TimingTrace trace(file.string());
    // Locals are destroyed in reverse order, so b writes its line, number 2, before a writes
    // number 1. Two runs give the sequence 2, 1, 2, 1: the second numbers from one again and
    // leaves the first run's lines in place.
    platform::ScopedTiming a(run, trace);
    platform::ScopedTiming b(run, trace);
  }
  const std::vector<TraceLine> lines = ReadTrace(file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].name, "First::Run");
  EXPECT_EQ(lines[2].name, "Second::Run");
  EXPECT_EQ(lines[2].sequence, 2u);
  EXPECT_EQ(lines[3].sequence, 1u);
}

TEST(TimingTraceTest, ThreadsGetUniqueSequencesAndTheirOwnDepth) {
  testing_support::TempFolder folder;
  const fs::path file = folder.Path() / "trace.txt";
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  {
    platform::TimingTrace trace(file.string());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&trace] {
        for (int i = 0; i < kRounds; ++i) {
          platform::ScopedTiming outer("Worker::Outer", trace);
          platform::ScopedTiming inner("Worker::Inner", trace);
        }
      });
    }
    // The threads hold a reference to the trace, so they must end before it is destroyed.
    for (std::thread& thread : threads) thread.join();
  }
  // Lines of different threads running into each other would fail the format check here.
  const std::vector<TraceLine> lines = ReadTrace(file);
  ASSERT_EQ(lines.size(), size_t{kThreads * kRounds * 2});
  std::set<uint64_t> sequences;
  for (const TraceLine& line : lines) {
    sequences.insert(line.sequence);
    // Each thread nests its own two sections, so depths of 2 or more would mean that the threads
    // share one counter.
    EXPECT_EQ(line.depth, line.name == "Worker::Outer" ? 0 : 1) << line.name;
  }
  EXPECT_EQ(sequences.size(), lines.size());
  // The set is sorted, so rbegin is the largest number. With 4 x 200 x 2 = 1,600 different numbers
  // counted from one, a largest of 1,600 leaves no gaps.
  EXPECT_EQ(*sequences.rbegin(), lines.size());
}

// The process's trace reads QUILLFERN_TIMING once; each case runs in a fresh
// child process so the variable is read anew.
TEST(TimingTraceDeathTest, ProcessTraceFollowsTheEnvironment) {
  // In this style the child starts the test program afresh instead of only forking, so no trace
  // already opened by the parent is carried over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A child runs this test again from the top and must write to the
  // parent's file, whose name it finds in the environment.
  constexpr const char* kFileVariable = "QUILLFERN_TEST_TRACE_FILE";
  // Only the parent fills these two; a child leaves them empty and so neither makes a folder nor
  // removes the parent's. The variable is declared last and thus restored before the folder goes.
  std::optional<testing_support::TempFolder> folder;
  std::optional<ScopedEnv> fileVariable;
  fs::path file;
  if (const char* given = std::getenv(kFileVariable)) {
    file = given;
  } else {
    folder.emplace();
    file = folder->Path() / "process.txt";
    fileVariable.emplace(kFileVariable, file.c_str());
  }
  EXPECT_EXIT(
      {
        ::setenv("QUILLFERN_TIMING", file.c_str(), 1);
        { platform::ScopedTiming section("App::OnIdle"); }
        ::setenv("QUILLFERN_TIMING", "", 1);  // later changes have no effect
        { platform::ScopedTiming section("App::OnIdle"); }
        std::exit(platform::TimingTrace::Get().IsOn() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The second death test's child passes through here as well, skipping the first one. It finds
  // these two lines only because it reads the parent's file; otherwise the assertion would end the
  // test before the child reached its own statement.
  const std::vector<TraceLine> lines = ReadTrace(file);
  ASSERT_EQ(lines.size(), 2u);
  // The second section ran after the variable was emptied, so its line shows that the trace stayed
  // open and kept counting.
  EXPECT_EQ(lines[1].sequence, 2u);
  EXPECT_EQ(lines[1].name, "App::OnIdle");

  // The exit codes are the other way round here: 0 means that the trace is off.
  EXPECT_EXIT(
      {
        ::unsetenv("QUILLFERN_TIMING");
        { platform::ScopedTiming section("App::OnIdle"); }
        std::exit(platform::TimingTrace::Get().IsOn() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
