// Opening a file with the desktop's application for its type, as a double
// click in the file manager would. Tests install an opener that records the
// file instead of starting an application.
#pragma once

#include <filesystem>
#include <functional>

namespace platform::ui {

// Asks the desktop to open `file` through xdg-open, found on the PATH in
// force; false when it could not be started. UI thread only.
bool OpenWithDesktop(const std::filesystem::path& file);

// A stand-in for the desktop: answers whether an application was started.
using DesktopOpener = std::function<bool(const std::filesystem::path&)>;
// Replaces the desktop until reset with an empty function; returns the
// opener it replaces.
DesktopOpener SetDesktopOpener(DesktopOpener opener);

}  // namespace platform::ui
