// The user's folders and the executable's folder, found the freedesktop.org
// way so that tests can point them at a temporary HOME.
#pragma once

#include <filesystem>
#include <string>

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

// Creates `base` when missing (an ordinary folder), then each part of
// `below` inside it. Folders made here get mode 0700 whatever the umask;
// with `privateFolder` the last one is set to 0700 even when it was there
// already, and no part of `below` may be a symbolic link (such a part is
// neither followed nor changed). Answers an empty string on success, else
// why the folder cannot be used ("\"/a/b\" is a symbolic link").
std::string CreateFolders(const std::filesystem::path& base, const std::filesystem::path& below, bool privateFolder);

}  // namespace platform
