// The desktop's default programs for a MIME type, through GIO.
#include "platform/DefaultApplications.h"

#include <gio/gio.h>

#include <mutex>

namespace platform {
namespace {

std::mutex& SourceMutex() {
  static std::mutex mutex;
  return mutex;
}

DefaultApplicationSource& Source() {
  static DefaultApplicationSource source;
  return source;
}

DefaultApplicationLauncher& Launcher() {
  static DefaultApplicationLauncher launcher;
  return launcher;
}

// The program a file is opened with need not take URIs: the file is handed
// over by its path.
GAppInfo* DesktopDefaultInfo(std::string_view mimeType) {
  return g_app_info_get_default_for_type(std::string(mimeType).c_str(), FALSE);
}

std::string DesktopDefault(std::string_view mimeType) {
  GAppInfo* info = DesktopDefaultInfo(mimeType);
  if (!info) return {};
  // A program found outside the desktop's folders has no id, only a name;
  // it is set up all the same.
  const char* id = g_app_info_get_id(info);
  const char* name = id ? id : g_app_info_get_name(info);
  std::string found = name ? name : "";
  g_object_unref(info);
  return found;
}

}  // namespace

std::string DefaultApplicationFor(std::string_view mimeType) {
  DefaultApplicationSource source;
  {
    std::lock_guard lock(SourceMutex());
    source = Source();
  }
  return source ? source(mimeType) : DesktopDefault(mimeType);
}

bool LaunchDefaultApplication(const std::filesystem::path& file, std::string_view mimeType) {
  DefaultApplicationLauncher launcher;
  {
    std::lock_guard lock(SourceMutex());
    launcher = Launcher();
  }
  if (launcher) return launcher(file, mimeType);
  GAppInfo* info = DesktopDefaultInfo(mimeType);
  if (!info) return false;
  GFile* handed = g_file_new_for_path(file.c_str());
  GList* files = g_list_append(nullptr, handed);
  GError* error = nullptr;
  const bool launched = g_app_info_launch(info, files, nullptr, &error);
  if (error) g_error_free(error);
  g_list_free(files);
  g_object_unref(handed);
  g_object_unref(info);
  return launched;
}

void SetDefaultApplicationSource(DefaultApplicationSource source) {
  std::lock_guard lock(SourceMutex());
  Source() = std::move(source);
}

void SetDefaultApplicationLauncher(DefaultApplicationLauncher launcher) {
  std::lock_guard lock(SourceMutex());
  Launcher() = std::move(launcher);
}

}  // namespace platform
