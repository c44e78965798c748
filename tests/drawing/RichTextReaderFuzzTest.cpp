// A bounded run of the rich-text reader's fuzz entry over mutated encodings
// of random fragments, so every test build exercises it.
#include <gtest/gtest.h>

#include <random>

#include "drawing/RichTextBinary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(RichTextReaderFuzz, MutatedEncodingsNeverCrash) {
  std::mt19937 rng(424242);
  std::vector<std::vector<uint8_t>> seeds;
  for (int i = 0; i < 8; ++i) {
    textlib::RichTextFragment f;
    f.font_scale = 1 + i;
    for (int k = 0; k < i; ++k) {
      textlib::TextElement e;
      e.codepoint = U'a' + k;
      e.kind = textlib::TextElementKind(k % 4);
      f.elements.push_back(e);
    }
    textlib::ParagraphStyle s;
    s.tab_stops.resize(i % 3);
    if (i % 2) s.list_marker.emplace();
    f.paragraph_ranges.push_back({0, uint64_t(i / 2), s});
    seeds.push_back(textlib::WriteTlrtbin(f));
  }
  int read = 0;
  for (int run = 0; run < 20000; ++run) {
    std::vector<uint8_t> b = seeds[rng() % seeds.size()];
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = rng() % b.size();
      switch (rng() % 5) {
        case 0: b[at] = uint8_t(rng()); break;                       // overwrite a byte
        case 1: b[at] ^= uint8_t(1u << (rng() % 8)); break;           // flip a bit
        case 2: b.resize(at); break;                                  // truncate
        case 3: b.insert(b.begin() + at, uint8_t(rng())); break;      // insert a byte
        case 4: for (int k = 0; k < 4 && at + k < b.size(); ++k) b[at + k] = 0xFF; break;  // a huge count
      }
      if (b.empty()) b.push_back(0);
    }
    LLVMFuzzerTestOneInput(b.data(), b.size());
    read += textlib::ReadTlrtbinNoThrow(b.data(), b.size()).has_value();
  }
  // Some mutations (a changed double or colour) still read: both paths ran.
  EXPECT_GT(read, 0);
  EXPECT_LT(read, 20000);
}

}  // namespace
