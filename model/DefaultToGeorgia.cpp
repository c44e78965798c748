// The body family a house style means when it names none.
#include "typeset/DefaultToGeorgia.h"

namespace typeset {

std::u16string DefaultToGeorgia(std::u16string_view family) {
  return family.empty() ? std::u16string(u"Georgia") : std::u16string(family);
}

}  // namespace typeset
