// The built program started in a child process on a screen of its own: what
// it prints while starting, and how its first window looks at a device scale
// of 2 and at a text scale of 1.5 (screenshots in the artifacts folder).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <gdk/gdk.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/app_ui/ShellFixtures.h"
#include "tests/support/ChildProcess.h"
// Last: its macros (None, Status, True) would rename what follows it.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchHome;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void Stop(pid_t child) {
  if (child <= 0) return;
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
}

// An X server of the given size, started with -displayfd so that it names
// its display once it accepts clients.
class PrivateScreen {
 public:
  PrivateScreen(int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    server_ = ::fork();
    if (server_ == 0) {
      ::close(fds[0]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-br", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~PrivateScreen() {
    if (display_) gdk_display_close(display_);
    Stop(windowManager_);
    Stop(server_);
  }

  // Starts openbox on the screen; false when it is not installed. A window
  // manager re-sizes the window once it knows its decorations, which is when
  // a control asking for a negative size shows.
  bool StartWindowManager() {
    windowManager_ = testing_support::StartChildProcess("openbox", {}, {{"DISPLAY", name_}}, {}, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    int status = 0;
    return windowManager_ > 0 && ::waitpid(windowManager_, &status, WNOHANG) == 0;
  }
  PrivateScreen(const PrivateScreen&) = delete;
  PrivateScreen& operator=(const PrivateScreen&) = delete;

  const std::string& Name() const { return name_; }

  // The whole screen as a PNG file.
  bool Grab(const fs::path& file) {
    if (!display_) display_ = gdk_display_open(name_.c_str());
    if (!display_) return false;
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display_));
    GdkPixbuf* pixbuf =
        gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    if (!pixbuf) return false;
    fs::create_directories(file.parent_path());
    const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved;
  }

 private:
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  std::string name_;
  GdkDisplay* display_ = nullptr;
};

// The window below `window` whose title ends with `suffix`; 0 when none.
Window FindWindowNamed(Display* display, Window window, std::string_view suffix) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    const bool named = std::string_view(name).ends_with(suffix);
    XFree(name);
    if (named) return window;
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = FindWindowNamed(display, children[i], suffix);
  if (children) XFree(children);
  return found;
}

// Asks the window on `screen` whose title ends with `suffix` to close, as a
// window manager's close button does; false when there is no such window.
bool AskWindowToClose(const std::string& screen, std::string_view suffix) {
  Display* display = XOpenDisplay(screen.c_str());
  if (!display) return false;
  const Window window = FindWindowNamed(display, DefaultRootWindow(display), suffix);
  if (window) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
  }
  XCloseDisplay(display);
  return window != 0;
}

// The program on `screen` with `environment` added to the test's own, its
// standard error in a file, until it has painted its first frame.
class ProgramRun {
 public:
  ProgramRun(const ScratchHome& home, const PrivateScreen& screen,
             const std::vector<std::pair<std::string, std::string>>& environment)
      : trace_(home.Path() / "timing.txt"), errors_(home.Path() / "stderr.txt") {
    testing_support::Variables variables = {{"DISPLAY", screen.Name()}, {"QUILLFERN_TIMING", trace_.string()}};
    variables.insert(variables.end(), environment.begin(), environment.end());
    child_ = testing_support::StartChildProcess(QUILLFERN_PROGRAM, {}, variables, errors_);
    painted_ = WaitFor([&] { return ReadAll(trace_).find("MainFrame::FirstPaint") != std::string::npos; },
                       std::chrono::seconds(60));
    // What is queued behind the first frame (the toolbar's icons, the
    // block view's pictures) paints within moments.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
  ~ProgramRun() { Stop(child_); }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool Painted() const { return painted_; }
  std::string Errors() const { return ReadAll(errors_); }
  // The program's exit status once it has ended within `limit`; -1 when it
  // did not end normally.
  int WaitForExit(std::chrono::seconds limit) {
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(child_, &status, WNOHANG) == child_; }, limit)) return -1;
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  fs::path trace_;
  fs::path errors_;
  pid_t child_ = -1;
  bool painted_ = false;
};

// The width and height of what is not the screen's black background,
// measured from the top-left corner where the window opens without a window
// manager.
std::pair<int, int> WindowExtent(const fs::path& png) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
  if (!pixbuf) return {0, 0};
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  auto black = [&](int x, int y) {
    const guchar* p = pixels + y * stride + x * channels;
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
  };
  int right = 0, bottom = 0;
  const int midY = std::min(height - 1, 100), midX = std::min(width - 1, 100);
  while (right < width && !black(right, midY)) ++right;
  while (bottom < height && !black(midX, bottom)) ++bottom;
  g_object_unref(pixbuf);
  return {right, bottom};
}

// The program starts without a word from GTK or GLib while its window is
// made and placed by a window manager: no control asks for a negative size,
// and no box is given less room than its children need.
TEST(ProgramStartTest, StartsWithoutGtkWarnings) {
  ScratchHome home;
  PrivateScreen screen(1600, 1000);
  ASSERT_FALSE(screen.Name().empty()) << "Xvfb did not start";
  if (!screen.StartWindowManager()) GTEST_SKIP() << "openbox is not installed";
  ProgramRun run(home, screen, {});
  ASSERT_TRUE(run.Painted()) << run.Errors();
  const std::string errors = run.Errors();
  for (const char* domain : {"Gtk-", "Gdk-", "GLib-"}) EXPECT_EQ(errors.find(domain), std::string::npos) << errors;
}

// The first window is sized in logical pixels: at a text scale of 1.5 it is
// half as large again in device pixels, and at a device scale of 2 GTK
// doubles it. Both pictures are for a person to check that no toolbar
// label is cut.
TEST(ProgramStartTest, FirstWindowAtDeviceScaleTwoAndTextScaleOneAndAHalf) {
  const struct {
    const char* name;
    const char* variable;
    const char* value;
    int minWidth;  // device pixels
  } cases[] = {
      {"main-window-gdk-scale-2.png", "GDK_SCALE", "2", 2000},
      {"main-window-gdk-dpi-scale-1.5.png", "GDK_DPI_SCALE", "1.5", 1700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    PrivateScreen screen(2560, 1700);
    ASSERT_FALSE(screen.Name().empty()) << "Xvfb did not start";
    ProgramRun run(home, screen, {{c.variable, c.value}});
    ASSERT_TRUE(run.Painted()) << run.Errors();
    const fs::path picture = fs::path(QUILLFERN_ARTIFACTS_DIR) / c.name;
    ASSERT_TRUE(screen.Grab(picture));
    const auto [width, height] = WindowExtent(picture);
    EXPECT_GE(width, c.minWidth);
    EXPECT_LE(width, 2560);
    EXPECT_GT(height, width / 2);
  }
}

// A settings value the program cannot read is kept at start, with the file
// as the user left it, before the program writes to the file; the end of the
// program, asked for as by a close button, writes the value over it without
// keeping the file again, and takes the program's autosave lock along.
TEST(ProgramStartTest, AnUnreadableSettingIsKeptAtStartAndTheEndWritesOverItAndTakesTheAutosaveLock) {
  ScratchHome home;
  const fs::path folder = home.Path() / ".config/Corvantique";
  const std::string seeded = "; mine\n[OpenAI]\nIncludeModel=yes\n[Chunking]\nMaxBlockLength=1200.5\n";
  fs::create_directories(folder);
  std::ofstream(folder / "Quillfern.ini", std::ios::binary) << seeded;
  PrivateScreen screen(1280, 1000);
  ASSERT_FALSE(screen.Name().empty()) << "Xvfb did not start";
  // The close comes as from a window manager's close button; the end goes
  // the same without one.
  screen.StartWindowManager();
  // What the desktop's libraries (D-Bus, GLib) hold to the end is not this
  // test's to judge: the program's exit status must say how the end went.
  ProgramRun run(home, screen, {{"ASAN_OPTIONS", "detect_leaks=0"}});
  ASSERT_TRUE(run.Painted()) << run.Errors();
  EXPECT_EQ(ReadAll(folder / "Quillfern.unreadable.ini"), seeded);
  EXPECT_NE(ReadAll(folder / "Quillfern.ini").find("[Onboarding]"), std::string::npos) << "written since";
  const fs::path lock = home.Path() / ".local/share/Quillfern/autosave/Untitled.qfk.autosave.lock";
  EXPECT_TRUE(fs::exists(lock)) << "held while the program runs";

  ASSERT_TRUE(AskWindowToClose(screen.Name(), " - Quillfern"));
  EXPECT_EQ(run.WaitForExit(std::chrono::seconds(60)), 0) << run.Errors();
  const std::string saved = ReadAll(folder / "Quillfern.ini");
  EXPECT_NE(saved.find("IncludeModel=0\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("MaxBlockLength=1200\n"), std::string::npos) << saved;
  EXPECT_EQ(ReadAll(folder / "Quillfern.unreadable.ini"), seeded);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  EXPECT_FALSE(fs::exists(lock));
}

}  // namespace
