// The canvas's chord parser and chord table.
#include "pictureeditor/KeyChords.h"

#include <gtest/gtest.h>

namespace {

using pictureeditor::FindCanvasCommand;
using pictureeditor::ParseKeyChord;
using pictureeditor::PointerModifiers;

// Runs tables of chord strings through the parser and the command lookup. The first test checks
// the key name and the three modifier flags a chord splits into; the second checks which command
// number comes out when modifiers may also be held separately from the chord.
struct ChordCase {
  const char* chord;
  const char* key;
  bool shift, ctrl, alt;
};

TEST(KeyChords, ParsesChordsIntoKeyAndModifiers) {
  // A plus both separates and can be the key itself: "ctrl++" gives "plus" with ctrl. Only a
  // leading modifier name is split off, so "a+b" stays whole, and "shift+", with no key after it,
  // stays as text with shift unset.
  const ChordCase cases[] = {
      {"ctrl++", "plus", false, true, false},        {"Ctrl+Shift+Z", "z", true, true, false},
      {"shift+s", "s", true, false, false},          {"+", "plus", false, false, false},
      {"-", "minus", false, false, false},           {"control+-", "minus", false, true, false},
      {"alt+Esc", "escape", false, false, true},     {"DEL", "delete", false, false, false},
      {"PgUp", "pageup", false, false, false},       {"pgdn", "pagedown", false, false, false},
      {"F9", "f9", false, false, false},             {"a+b", "a+b", false, false, false},
      {"ctrl+a+b", "a+b", false, true, false},       {"shift+", "shift+", false, false, false},
  };
  for (const ChordCase& c : cases) {
    PointerModifiers m;
    EXPECT_EQ(ParseKeyChord(c.chord, m), c.key) << c.chord;
    EXPECT_EQ(m.shift, c.shift) << c.chord;
    EXPECT_EQ(m.ctrl, c.ctrl) << c.chord;
    EXPECT_EQ(m.alt, c.alt) << c.chord;
  }
}

TEST(KeyChords, FirstMatchingRowGivesTheCommand) {
  struct Row {
    const char* chord;
    PointerModifiers held;
    int command;  // -1: none
  } rows[] = {
      {"shift+s", {}, 18},          {"s", {}, 19},
      {"s", {true, false, false}, 18}, {"shift+k", {}, 26},
      {"k", {}, 25},                {"ctrl+z", {}, 0},
      {"z", {false, true, false}, 0}, {"ctrl+shift+z", {}, 0},
      {"z", {}, -1},                {"ctrl++", {}, -1},
      {"+", {}, 21},                {"shift+plus", {}, 21},
      {"ctrl+c", {}, 38},           {"c", {}, 17},
      {"ctrl+u", {}, 7},            {"u", {}, 10},
      {"esc", {}, 16},              {"del", {}, 15},
      {"pgup", {}, 29},             {"tab", {}, 28},
      {"alt+1", {}, 3},             {"ctrl+1", {}, -1},
      {"f5", {}, 34},               {"ctrl+d", {}, 41},
  };
  for (const Row& r : rows) {
    const auto got = FindCanvasCommand(r.chord, r.held);
    // Command 0 is a real result, so -1 has to stand for nullopt.
    EXPECT_EQ(got.value_or(-1), r.command) << r.chord;
  }
}

}  // namespace
