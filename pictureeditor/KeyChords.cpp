// The canvas's key chord parser and chord table.
#include "pictureeditor/KeyChords.h"

namespace pictureeditor {

namespace {

// Turns the text of a key chord into a command id. ParseKeyChord peels off the leading modifier
// names and normalises what is left, and FindCanvasCommand scans the table for the first row that
// fits. Table keys must therefore be spelled as ParseCanvasKeyCommand returns them, "plus" and not
// "+", and the order of the rows is part of the rules.
std::string Lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string ParseCanvasKeyCommand(std::string_view token) {
  std::string key = Lowered(token);
  if (key == "+") return "plus";
  if (key == "-") return "minus";
  if (key == "esc") return "escape";
  if (key == "del") return "delete";
  if (key == "pgup") return "pageup";
  if (key == "pgdn") return "pagedown";
  return key;
}

std::string ParseKeyChord(std::string_view chord, PointerModifiers& modifiers) {
  size_t start = 0;
  for (;;) {
    const size_t plus = chord.find('+', start);
    // A "+" at the very end is the key itself.
    if (plus == std::string_view::npos || plus + 1 >= chord.size()) break;
    const std::string part = Lowered(chord.substr(start, plus - start));
    if (part == "ctrl" || part == "control") {
      modifiers.ctrl = true;
    } else if (part == "shift") {
      modifiers.shift = true;
    } else if (part == "alt") {
      modifiers.alt = true;
    } else {
      // An unknown part ends the splitting and stays in the key: "foo+z" comes back whole and
      // matches no row.
      break;
    }
    start = plus + 1;
  }
  return ParseCanvasKeyCommand(chord.substr(start));
}

const std::vector<CanvasKeyBinding>& BuildCanvasKeyBindings() {
  // The values are key, shift, ctrl, alt and command. A row without Shift also matches while Shift
  // is held, so "s" with Shift (18) must stand before plain "s" (19), or 18 could not be reached.
  // Ctrl twins may stand in either order because Ctrl must be equal.
  static const std::vector<CanvasKeyBinding> table = {
      {"z", false, true, false, 0},         {"y", false, true, false, 1},
      {"n", false, false, false, 2},        {"1", false, false, false, 3},
      {"2", false, false, false, 4},        {"x", false, false, false, 5},
      {"g", false, true, false, 6},         {"u", false, true, false, 7},
      {"h", false, false, false, 8},        {"l", false, false, false, 9},
      {"u", false, false, false, 10},       {"i", false, false, false, 11},
      {"b", false, false, false, 12},       {"v", false, false, false, 13},
      {"o", false, false, false, 14},       {"delete", false, false, false, 15},
      {"escape", false, false, false, 16},  {"c", false, true, false, 38},
      {"x", false, true, false, 39},        {"v", false, true, false, 40},
      {"d", false, true, false, 41},        {"c", false, false, false, 17},
      {"s", true, false, false, 18},        {"s", false, false, false, 19},
      {"r", false, false, false, 20},       {"plus", false, false, false, 21},
      {"minus", false, false, false, 22},   {"[", false, false, false, 23},
      {"]", false, false, false, 24},       {"k", true, false, false, 26},
      {"k", false, false, false, 25},       {"f2", false, false, false, 31},
      {"f4", false, false, false, 32},      {"f3", false, false, false, 33},
      {"f5", false, false, false, 34},      {"f8", false, false, false, 35},
      {"e", false, false, false, 36},       {"f9", false, false, false, 27},
      {"tab", false, false, false, 28},     {"pageup", false, false, false, 29},
      {"pagedown", false, false, false, 30},
  };
  return table;
}

std::optional<int32_t> FindCanvasCommand(std::string_view chord, PointerModifiers modifiers) {
  // Modifiers written in the chord join those held. The parameter is a copy, so the caller's value
  // is untouched.
  const std::string key = ParseKeyChord(chord, modifiers);
  for (const CanvasKeyBinding& row : BuildCanvasKeyBindings()) {
    // Extra Shift does no harm: "ctrl+shift+z" finds the "z" row with Ctrl and answers 0.
    if (row.key == key && row.ctrl == modifiers.ctrl && (!row.shift || modifiers.shift)) return row.command;
  }
  return std::nullopt;
}

}  // namespace pictureeditor
