// The screen DPI source under the desktop's two scale settings: the device
// scale (GDK_SCALE) must not change it, the text scale (GDK_DPI_SCALE) must.
// GTK reads both once at start, so each case runs this executable again in a
// child process with the variables set.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <array>
#include <string>

#include "platform/Dpi.h"
#include "platform/ui/ScreenDpi.h"

namespace {

// The child's part: prints the DPI the installed source reports.
TEST(ScreenDpiChild, DISABLED_Report) {
  platform::ui::UseScreenDpi();
  printf("DPI=%d\n", platform::CurrentDpi());
  platform::SetDpiSource({});
}

// The DPI a child started with `environment` reports; -1 when it failed.
int ChildDpi(const std::string& environment) {
  const std::string command = "env -u GDK_SCALE -u GDK_DPI_SCALE " + environment +
                              " /proc/" + std::to_string(getpid()) + "/exe"
                              " --gtest_also_run_disabled_tests --gtest_filter=ScreenDpiChild.DISABLED_Report 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  int dpi = -1;
  std::array<char, 512> line{};
  while (fgets(line.data(), line.size(), pipe)) sscanf(line.data(), "DPI=%d", &dpi);
  return pclose(pipe) == 0 ? dpi : -1;
}

TEST(ScreenDpi, FollowsTheTextScaleAndNeverTheDeviceScale) {
  const std::pair<const char*, int> cases[] = {
      {"", 96},
      {"GDK_SCALE=2", 96},
      {"GDK_DPI_SCALE=1.5", 144},
      {"GDK_SCALE=2 GDK_DPI_SCALE=1.5", 144},
  };
  for (const auto& [environment, dpi] : cases) EXPECT_EQ(ChildDpi(environment), dpi) << environment;
}

}  // namespace
