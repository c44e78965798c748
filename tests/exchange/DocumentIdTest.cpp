// Tests: Document and export ids.
#include "exchange/DocumentId.h"

#include <gtest/gtest.h>

#include <set>

// Draws a thousand ids and relies on the set dropping repeats, so one duplicate shortens its size.
TEST(DocumentId, IdsAreNonZeroAndDistinct) {
  std::set<uint64_t> ids;
  for (int i = 0; i < 1000; ++i) {
    const uint64_t id = exchange::NewDocumentId();
    EXPECT_NE(id, 0u);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 1000u);
}
