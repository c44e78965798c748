// Environment switches and the diagnostic log of the upscaler.
#pragma once

#include <string>
#include <string_view>

namespace upscale {

// The variable's value when it is set and holds 1 to 1023 bytes; otherwise
// empty (a longer value counts as unset).
std::string ReadEnvironmentString(const char* name);

// Appends `line` and "\n" to the file named by QUILLFERN_DUMP_UPSCALE when
// that is set; otherwise does nothing. Failures are ignored: the log is a
// diagnostic and never stops the work it describes.
void AppendUpscaleLog(std::string_view line);

}  // namespace upscale
