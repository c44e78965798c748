// Notices for the person running the program: things it refused or skipped
// that are worth knowing but not worth a message box.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Writes one line ("quillfern: <message>") to standard error, or hands it to
// the sink a test installed. Safe on any thread.
void LogNotice(std::string_view message);
// The same for a line whose form is fixed for those who read standard
// error: written as it stands, without the prefix.
void LogLine(std::string_view line);

// Replaces where notices go (null restores standard error) and returns the
// previous sink. For tests.
using LogSink = std::function<void(std::string_view)>;
LogSink SetLogSink(LogSink sink);

}  // namespace platform
