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

std::string DesktopDefault(std::string_view mimeType) {
  const std::string type(mimeType);
  // The program a file is opened with need not take URIs: the file is
  // handed over by its path.
  GAppInfo* info = g_app_info_get_default_for_type(type.c_str(), FALSE);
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

void SetDefaultApplicationSource(DefaultApplicationSource source) {
  std::lock_guard lock(SourceMutex());
  Source() = std::move(source);
}

}  // namespace platform
