// The desktop's "open" through the toolkit (xdg-open on Linux desktops).
#include "platform/ui/DesktopOpen.h"

#include <wx/mimetype.h>
#include <wx/utils.h>

#include "platform/ui/WxText.h"

namespace platform::ui {
namespace {

DesktopOpener& Opener() {
  static DesktopOpener opener;
  return opener;
}

}  // namespace

bool OpenWithDesktop(const std::filesystem::path& file) {
  if (Opener()) return Opener()(file);
  return wxLaunchDefaultApplication(Utf8ToWx(file.string()));
}

DesktopOpener SetDesktopOpener(DesktopOpener opener) {
  DesktopOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace platform::ui
