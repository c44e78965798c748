// Key chords of the annotation canvas: key names, the chord parser
// ("ctrl+shift+z", "ctrl++") and the table that turns a chord into a
// command id of the canvas controller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pictureeditor/CanvasTypes.h"

namespace pictureeditor {

// One row of the chord table; Alt is never compared.
struct CanvasKeyBinding {
  std::string key;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  int32_t command = 0;
};

// A key token lowered (ASCII), with "+" "plus", "-" "minus", "esc"
// "escape", "del" "delete", "pgup" "pageup" and "pgdn" "pagedown".
std::string ParseCanvasKeyCommand(std::string_view token);

// Splits leading "ctrl+", "control+", "shift+" and "alt+" parts off the
// chord into `modifiers` (added to what it holds); the rest is the key. A
// "+" that ends the chord belongs to the key, so "ctrl++" is Ctrl with
// "plus".
std::string ParseKeyChord(std::string_view chord, PointerModifiers& modifiers);

// The canvas's chord table, in lookup order (a Shift row before its plain
// twin).
const std::vector<CanvasKeyBinding>& BuildCanvasKeyBindings();

// The command of the first row matching the chord with the modifiers held:
// the key equal, Ctrl equal, Shift held when the row needs it.
std::optional<int32_t> FindCanvasCommand(std::string_view chord, PointerModifiers modifiers);

}  // namespace pictureeditor
