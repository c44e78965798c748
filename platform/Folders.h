// The user's folders and the executable's folder, found the freedesktop.org
// way so that tests can point them at a temporary HOME.
#pragma once

#include <filesystem>

namespace platform {

// Every function here only computes a path: none creates a folder or checks
// that it exists. XDG variables that are unset, empty or relative are ignored,
// as the XDG base directory rules require.

// $HOME when set and not empty, else the home folder of the password
// database. Throws std::runtime_error when neither gives one.
std::filesystem::path HomeFolder();

// The folder of the running executable (/proc/self/exe). Throws
// std::filesystem::filesystem_error when that link cannot be read.
std::filesystem::path ExecutableFolder();

// XDG_DOCUMENTS_DIR from user-dirs.dirs in the configuration folder (the last
// valid assignment; "$HOME/..." and absolute values), else ~/Documents. The
// file is parsed here; no helper program is run.
std::filesystem::path DocumentsFolder();

// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path LocalAppDataFolder();

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path RoamingAppDataFolder();

// $TMPDIR when absolute, else /tmp.
std::filesystem::path TempFolder();

}  // namespace platform
