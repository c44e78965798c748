// The body family a house style means when it names none.
#include "model/DefaultToGeorgia.h"

namespace model {

std::u16string DefaultToGeorgia(std::u16string_view family) {
  return family.empty() ? std::u16string(u"Georgia") : std::u16string(family);
}

}  // namespace model
