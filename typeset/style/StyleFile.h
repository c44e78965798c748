// The ".quillfernstyle" text file that holds one saved house style: a version
// line, then one "key=value" line per setting. Text in memory only; finding
// and writing the files on disk is the saved-style list's business.
#pragma once

#include <string>
#include <string_view>

#include "model/BookData.h"

namespace typeset {

// The file's text (UTF-8, LF line ends, a final LF, version 3): the display
// name and every setting of `style` but its id. Control characters in the
// name or the fonts are written as spaces, unpaired surrogates as U+FFFD;
// enum values outside their tables as the table's first word. Never fails.
std::string WriteStyleFile(std::u16string_view displayName, const HouseStyle& style);

// Reads a file of version 1, 2 or 3. On success fills `displayName` and
// `style` (id "user:" + the name in UTF-8) and returns true. On failure
// returns false, leaves both untouched and, when `error` is given, stores one
// message ("line 4: bad value for \"sink\"", or without a line for a key the
// file lacks).
bool ParseStyleFile(std::string_view text, std::u16string& displayName, HouseStyle& style,
                    std::string* error = nullptr);

}  // namespace typeset
