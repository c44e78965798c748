// The body family a house style means when it names none.
#pragma once

#include <string>
#include <string_view>

namespace model {

// The family unchanged, or "Georgia" when it is empty.
std::u16string DefaultToGeorgia(std::u16string_view family);

}  // namespace model
