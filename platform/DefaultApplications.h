// Which program the desktop opens a type of file with, from its MIME
// defaults (the mimeapps.list files and the programs' desktop entries, read
// by GIO as xdg-open reads them); tests put an answer and a launch of their
// own in its place.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

using DefaultApplicationSource = std::function<std::string(std::string_view mimeType)>;
using DefaultApplicationLauncher = std::function<bool(const std::filesystem::path& file, std::string_view mimeType)>;

// The desktop entry of the program set up to open files of `mimeType`
// ("application/pdf"), such as "org.gnome.Evince.desktop"; empty when no
// program is. Safe on any thread.
std::string DefaultApplicationFor(std::string_view mimeType);
// Opens `file` with the program the desktop's defaults name for `mimeType`,
// started through GIO as that lookup finds it (not through the test's
// source), or handed to the test's launcher. False when no program is set
// up or it could not be started; a program that starts and then fails is
// not seen.
bool LaunchDefaultApplication(const std::filesystem::path& file, std::string_view mimeType);
// Replaces where DefaultApplicationFor looks; an empty function puts the
// desktop's defaults back.
void SetDefaultApplicationSource(DefaultApplicationSource source);
// Replaces what LaunchDefaultApplication starts; an empty function puts
// GIO back.
void SetDefaultApplicationLauncher(DefaultApplicationLauncher launcher);

}  // namespace platform
