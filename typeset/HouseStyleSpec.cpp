// Reading a one-line house-style spec over a built-in style.
#include "typeset/HouseStyleSpec.h"

#include "model/HouseStyles.h"
#include "typeset/detail/StyleSettings.h"

namespace typeset {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  // Without this test a blank-only item would reach substr with npos as its start, which throws.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool ApplyItem(std::string_view item, HouseStyle& style) {
  const size_t equals = item.find('=');
  if (equals == std::string_view::npos) return false;
  // The split is at the first '=', so any later one stays in the value: "a=b=c" gives key "a" and
  // value "b=c".
  return detail::ApplyStyleSetting(TrimBlanks(item.substr(0, equals)), TrimBlanks(item.substr(equals + 1)), style) ==
         detail::SettingResult::kApplied;
}

}  // namespace

bool ParseHouseStyleSpec(std::string_view spec, HouseStyle& style) {
  size_t end = spec.find(';');
  const std::string_view id = TrimBlanks(spec.substr(0, end));
  if (!id.empty() && !model::IsBuiltInHouseStyle(id)) return false;
  HouseStyle working = model::FindBuiltInHouseStyle(id.empty() ? "prose.standard" : id);
  while (end != std::string_view::npos) {
    // `end` counts from the start of what is left, so each item is cut off with its ';' before the
    // next search. A trailing ';' leaves an empty item, which is skipped.
    spec.remove_prefix(end + 1);
    end = spec.find(';');
    const std::string_view item = TrimBlanks(spec.substr(0, end));
    if (!item.empty() && !ApplyItem(item, working)) return false;
  }
  style = std::move(working);
  return true;
}

}  // namespace typeset
