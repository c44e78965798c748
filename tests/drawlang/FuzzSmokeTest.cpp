// A bounded run of the drawing language's fuzz entry over mutated drawing
// texts, so every test build reads, runs and writes garbled replies.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// Throws 1500 garbled drawing texts at the fuzz entry point and passes if the process survives
// them. Each run copies one seed, applies one to six random edits and hands the bytes over; the
// return value is ignored, so only a crash, an abort or an escaping exception can fail the test.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(DrawLangFuzz, MutatedRepliesNeverCrash) {
  const std::vector<std::string> seeds = {
      "```draw\ncanvas 1000 700 bg=#e3f2fd\nrect ground x=0 y=380 w=800 h=120 fill=#81c784 stroke=none\n"
      "ellipse sun cx=680 cy=100 rx=50 ry=50 fill=#ffd54f stroke=#f9a825 width=3\n"
      "polyline roof points=\"230,230 360,130 490,230\" closed=yes fill=#8d6e63\n"
      "text title \"Home\\n\\\"x\\\"\" x=400 y=30 size=32 align=center color=#1a237e bold=yes\n```\n",
      "gradient g radial cx=50% r=0.4 stops=0:red,0.5 #00ff0080,1:blue\nrect r x=1 y=2 w=3 h=4 fill=url(#g)\n"
      "line l from=(0,0) to=9,9 stroke=url(#g) opacity=0.5\narrow a from=0,0 to=5,5 width=3\n",
      "path p d=\"M 0 0 Q 50 0 50 50 C 1 2 3 4 5 6 Z L 9 9\" fill=gold\nfront p\nback p\nkeep p\n"
      "text t 'it\\'s' align=right x=1e6\nupdate canvas bg=none\ncanvas 1000 700\n",
  };
  const std::string pieces[] = {"1e308", "-", "nan", "\"", "'", "\\", "=", " ", "\n", ",", "url(#", "#", "\xE2\x80\x9C",
                                "\xC3", "999999999", "Z", "M", "rect a x=0 y=0 w=1 h=1\n", "points=\"", "%"};
  // The fixed seed makes a failing run come up again when the same build is run again.
  std::mt19937 rng(20261213);
  for (int run = 0; run < 1500; ++run) {
    std::string text = seeds[rng() % std::size(seeds)];
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the size, which is valid for insert and erase; only the overwrite
      // in case 1 needs its own check.
      const size_t at = rng() % (text.size() + 1);
      switch (rng() % 4) {
        case 0: text.insert(at, pieces[rng() % std::size(pieces)]); break;
        case 1: if (at < text.size()) text[at] = char(rng()); break;
        case 2: text.erase(at, rng() % 8); break;
        case 3: text.insert(at, text.substr(rng() % text.size(), rng() % 40)); break;
      }
      // Case 3 takes a remainder by text.size(), so an edit that erased the whole text must not
      // leave it empty for the next one.
      if (text.empty()) text = "x";
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  SUCCEED();
}

}  // namespace
