// The alignment behind the word diff, with each token's place in its text,
// for the merge engine, which needs exact slices of both texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/Lcs.h"
#include "text/WordDiff.h"

namespace text {

// One pair of equal significant tokens, as significant indexes.
using TokenMatch = LcsMatch;

// True when an n-by-m alignment table is too large to build.
bool ExceedsDiffGuard(size_t n, size_t m);

// The longest common subsequence of two key lists, traced from the start
// with ties advancing the first list. Over the guard only the common
// leading and trailing keys are matched.
std::vector<TokenMatch> MatchKeys(const std::vector<const std::u16string*>& first,
                                  const std::vector<const std::u16string*>& second);

// One token of the interleaved two-sided diff.
struct AlignedToken {
  const WordToken* token = nullptr;  // in the first text, or in the second for added tokens
  const WordToken* partner = nullptr;  // a kept significant token's equal in the second text
  int32_t status = kDiffKept;
  bool fromSecond = false;  // the token belongs to the second text
};

// The two-sided diff of two token lists (the WordLcs order).
std::vector<AlignedToken> AlignTokens(const std::vector<WordToken>& first, const std::vector<WordToken>& second);

}  // namespace text
