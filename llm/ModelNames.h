// The readable cells shown for a model identifier: name, size and tags.
#pragma once

#include <string>
#include <string_view>

namespace llm {

// The text after the first "/", or the whole identifier.
std::u16string StripVendorPrefix(std::u16string_view id);
// Without the vendor prefix and without one of "-it", "-instruct", "-chat",
// "-turbo", "-preview" at its end (any case).
std::u16string PrettyModelName(std::u16string_view id);
// The first parameter size such as "4b", "1.5b" or "350m", or empty.
std::u16string ModelSizeLabel(std::u16string_view id);
// Labels of the variant patterns the identifier holds, joined by ", ".
std::u16string ModelTagLabels(std::u16string_view id);

}  // namespace llm
