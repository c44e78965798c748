// The memory the system has free: the kernel's estimate is read, and a
// source of a test's own takes its place until it is taken away.
#include "platform/SystemMemory.h"

#include <gtest/gtest.h>
#include <sys/sysinfo.h>

namespace {

TEST(SystemMemoryTest, TheKernelsEstimateOrASourceInItsPlace) {
  struct sysinfo info {};
  ASSERT_EQ(::sysinfo(&info), 0);
  const uint64_t total = uint64_t{info.totalram} * info.mem_unit;
  const uint64_t available = platform::AvailableMemoryBytes();
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, total);
  platform::SetAvailableMemorySource([] { return uint64_t{12345}; });
  EXPECT_EQ(platform::AvailableMemoryBytes(), 12345u);
  platform::SetAvailableMemorySource({});
  EXPECT_LE(platform::AvailableMemoryBytes(), total);
}

}  // namespace
