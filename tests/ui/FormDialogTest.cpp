// The form dialog: its layout arithmetic, selector and drop-down rules, and
// the change callback on a real window.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "platform/ui/WxText.h"
#include "tests/ui/UiTestHelpers.h"
#include "ui/ThemeComboBox.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/ThemedCheckBox.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/ThemedStaticCtrl.h"
#include "ui/UniversalInputDlg.h"

using namespace ui;

namespace {

UXInputField Field(int kind, std::u16string id, std::u16string value = {}, std::vector<std::u16string> options = {}) {
  UXInputField f;
  f.kind = kind;
  f.id = std::move(id);
  f.label = u"Label";
  f.value = std::move(value);
  f.options = std::move(options);
  return f;
}

}  // namespace

TEST(FormLayout, ThreeTextFields) {
  const std::vector<UXInputField> fields = {Field(kFieldText, u"a"), Field(kFieldText, u"b"), Field(kFieldText, u"c")};
  const FormLayout layout = ComputeFormLayout(fields, FormMetrics{});
  EXPECT_EQ(layout.clientHeight, 284);
  EXPECT_EQ(layout.ok, (Rect{340, 240, 420, 272}));
  EXPECT_EQ(layout.cancel, (Rect{428, 240, 508, 272}));
  EXPECT_EQ(layout.rows[1].caption, (Rect{12, 88, 508, 120}));
  EXPECT_EQ(layout.rows[1].control, (Rect{12, 124, 508, 156}));
}

TEST(FormLayout, RowHeights) {
  UXInputField info = Field(kFieldInfo, u"");
  info.label.clear();
  info.rows = 0;
  UXInputField multi = Field(kFieldMultiLine, u"m");
  multi.rows = 1;
  UXInputField tall = Field(kFieldInfo, u"t");
  tall.rows = 3;
  const FormLayout layout = ComputeFormLayout({info, multi, tall, Field(kFieldCheckbox, u"x"), Field(9, u"z")}, {});
  EXPECT_TRUE(layout.rows[0].caption.IsEmpty());
  EXPECT_EQ(layout.rows[0].control, (Rect{12, 12, 508, 44}));  // no caption line, one row high
  EXPECT_EQ(layout.rows[1].control.Height(), 64);               // multi-line: at least two rows
  EXPECT_EQ(layout.rows[2].control.Height(), 96);
  EXPECT_TRUE(layout.rows[3].caption.IsEmpty());                // a check box carries its own label
  EXPECT_TRUE(layout.rows[4].control.IsEmpty());                // unknown kinds take no room
  EXPECT_EQ(layout.clientHeight, layout.rows[3].control.bottom + 8 + 32 + 12);
}

// A form fitted to its screen: notes as tall as their text, the rows the
// caller asked for kept while the form fits; too tall, it drops them, then
// grows wider, and last its rows scroll above OK and Cancel.
TEST(FormLayout, FitsTheScreen) {
  // A note's text: 10 pixels a character, lines 20 pixels high, 8 of frame.
  const NoteHeight note = [](const UXInputField& field, int width) {
    const int perLine = std::max(1, width / 10);
    return int((field.value.size() + perLine - 1) / perLine) * 20 + 8;
  };
  const auto Note = [](size_t characters, int rows) {
    UXInputField f = Field(kFieldInfo, u"");
    f.value.assign(characters, u'x');
    f.rows = rows;
    return f;
  };
  const std::vector<UXInputField> fields = {Note(300, 3), Field(kFieldText, u"a"), Note(120, 4),
                                            Field(kFieldText, u"b")};
  const FormMetrics m{};  // 520 wide: 49 characters a line
  struct Case {
    int maxWidth, maxHeight;
    int width;           // client width chosen
    int firstNote;       // height of the first note's box
    int secondNote;
    bool scrolls;
  };
  const Case cases[] = {
      {0, 0, 520, 7 * 20 + 8, 4 * 32, false},         // no limit: the text (7 lines) and the 4 rows asked for
      {1366, 520, 520, 7 * 20 + 8, 3 * 20 + 8, false},  // too tall with the rows: they go, the width stays
      {1366, 460, 640, 5 * 20 + 8, 2 * 20 + 8, false},  // wider, so the notes take fewer lines
      {600, 300, 600, 6 * 20 + 8, 3 * 20 + 8, true},    // as wide as allowed, and the rows scroll
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.maxWidth << " x " << c.maxHeight);
    const FormLayout layout = FitFormLayout(fields, m, note, c.maxWidth, c.maxHeight, 20);
    EXPECT_EQ(layout.clientWidth, c.width);
    EXPECT_EQ(layout.rows[0].control.Height(), c.firstNote);
    EXPECT_EQ(layout.rows[2].control.Height(), c.secondNote);
    EXPECT_EQ(layout.Scrolls(), c.scrolls);
    if (c.maxHeight > 0) {
      EXPECT_LE(layout.clientHeight, c.maxHeight);
    }
    EXPECT_EQ(layout.cancel.bottom, layout.clientHeight - m.margin);
    EXPECT_LE(layout.rowsBandHeight, layout.ok.top);
    if (c.scrolls) {
      EXPECT_EQ(layout.rows[0].control.right, c.width - 20 - m.margin);  // the bar has its own column
    } else {
      EXPECT_EQ(layout.rowsHeight, layout.ok.top);
    }
  }
}

TEST(FormLayout, SelectorAndDropDownRules) {
  const std::vector<std::u16string> options = {u"A", u"B", u"A", u"C"};
  EXPECT_EQ(SelectorStartIndex(options, u"A"), 0);
  EXPECT_EQ(DropDownStartIndex(options, u"A"), 2);  // the later of two equal options
  EXPECT_EQ(SelectorStartIndex(options, u"Z"), 0);
  EXPECT_EQ(DropDownStartIndex(options, u"Z"), 0);
  EXPECT_EQ(StepSelector(0, -1, 4), 3);
  EXPECT_EQ(StepSelector(3, 1, 4), 0);
  EXPECT_EQ(StepSelector(1, 1, 4), 2);
  EXPECT_EQ(FieldOptions(Field(kFieldSelector, u"s", u"only")), (std::vector<std::u16string>{u"only"}));
}

namespace {

struct DialogFixture {
  uitest::ScopedDpi dpi{96};
  uitest::TestFrame test;
  CUniversalUXInputDlg dlg;
  int calls = 0;
  std::u16string seen;
  explicit DialogFixture(std::vector<UXInputField> fields, std::u16string title = u"Find")
      : dlg(std::move(title), std::move(fields), test.frame) {
    dlg.onChanged = [this](CUniversalUXInputDlg& d) {
      ++calls;
      seen = d.GetValue(u"name");
    };
  }
  ~DialogFixture() { dlg.Destroy(); }
  void Click(wxWindow* w) {
    wxCommandEvent e(wxEVT_BUTTON, w->GetId());
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }
};

}  // namespace

TEST(FormDialog, ChangeCallbackRules) {
  DialogFixture f({Field(kFieldText, u"name", u"Anne"), Field(kFieldMultiLine, u"notes", u"x"),
                   Field(kFieldCheckbox, u"whole"), Field(kFieldSelector, u"size", u"Z", {u"S", u"M", u"L"}),
                   Field(kFieldDropDown, u"lang", u"fr", {u"en", u"fr", u"de"})});
  ASSERT_TRUE(f.dlg.CreateForm());
  EXPECT_EQ(f.calls, 0);  // building never calls back
  EXPECT_EQ(f.dlg.GetTitle(), "Find");
  EXPECT_EQ(f.dlg.FirstFocus(), f.dlg.rows[0]->edit);
  f.dlg.rows[0]->edit->singleLine->SetValue("Jane");
  EXPECT_EQ(f.calls, 1);
  EXPECT_EQ(f.seen, u"Jane");  // the fields already hold the new value
  f.dlg.rows[1]->edit->SetText(u"typed");
  f.dlg.rows[2]->check->checked = true;
  EXPECT_EQ(f.calls, 1);  // multi-line edits and check boxes never call back
  UXInputRow& selector = *f.dlg.rows[3];
  EXPECT_EQ(selector.valueBox->GetLabel(), "S");  // a value outside the options shows the first
  f.Click(selector.prev);
  EXPECT_EQ(selector.valueBox->GetLabel(), "L");
  EXPECT_EQ(f.calls, 2);
  EXPECT_EQ(f.dlg.GetValue(u"size"), u"L");
  EXPECT_EQ(f.dlg.rows[4]->combo->GetSelection(), 1);
  f.dlg.rows[4]->combo->SetSelection(2);
  wxCommandEvent choose(wxEVT_COMBOBOX, f.dlg.rows[4]->combo->GetId());
  choose.SetEventObject(f.dlg.rows[4]->combo);
  f.dlg.rows[4]->combo->GetEventHandler()->ProcessEvent(choose);
  EXPECT_EQ(f.calls, 3);
  EXPECT_EQ(f.dlg.GetValue(u"lang"), u"de");
  // A callback that changes a text does not call itself again.
  f.dlg.onChanged = [&](CUniversalUXInputDlg& d) {
    ++f.calls;
    d.rows[0]->edit->singleLine->SetValue("again");
  };
  f.Click(selector.next);
  EXPECT_EQ(f.calls, 4);
  f.Click(f.dlg.OkButton());
  EXPECT_EQ(f.dlg.GetReturnCode(), wxID_OK);
  EXPECT_EQ(f.dlg.GetValue(u"name"), u"again");
  EXPECT_EQ(f.dlg.GetValue(u"notes"), u"typed");
  EXPECT_TRUE(f.dlg.FindField(u"whole")->checked);
  EXPECT_EQ(f.dlg.GetValue(u"size"), u"S");
  EXPECT_EQ(f.dlg.GetValue(u"missing"), u"");
  EXPECT_EQ(f.dlg.FindField(u"missing"), nullptr);
}

TEST(FormDialog, EmptyTitleAndNoFocusTarget) {
  UXInputField info = Field(kFieldInfo, u"", u"Words: 1,204");
  DialogFixture f({info}, u"");
  ASSERT_TRUE(f.dlg.CreateForm());
  EXPECT_EQ(f.dlg.GetTitle(), "Input");
  EXPECT_EQ(f.dlg.FirstFocus(), nullptr);
  EXPECT_EQ(f.dlg.GetClientSize().y, f.dlg.Layout().clientHeight);
  EXPECT_EQ(f.dlg.OkButton()->GetPosition().x, f.dlg.Layout().ok.left);
  f.Click(f.dlg.CancelButton());
  EXPECT_EQ(f.dlg.GetReturnCode(), wxID_CANCEL);
}

// Keys pressed as a person presses them: OK is the default button, so Enter
// confirms from a one-line and a multi-line text alike, with Shift or Alt
// held too; in a multi-line text Ctrl+Enter alone types the line break,
// elsewhere it confirms too. Escape cancels from either.
TEST(FormDialog, EnterConfirmsAndCtrlEnterBreaksAMultiLineText) {
  struct Case {
    int kind;
    int key;
    int modifiers;
    int returnCode;  // 0: the form stays open
    std::u16string value;  // the field's text at the end (after OK: the value collected)
  };
  const Case cases[] = {
      {kFieldMultiLine, WXK_RETURN, wxMOD_NONE, wxID_OK, u"one"},
      {kFieldMultiLine, WXK_NUMPAD_ENTER, wxMOD_NONE, wxID_OK, u"one"},
      {kFieldMultiLine, WXK_RETURN, wxMOD_CONTROL, 0, u"one\ntwo"},
      {kFieldMultiLine, WXK_NUMPAD_ENTER, wxMOD_CONTROL, 0, u"one\ntwo"},
      {kFieldMultiLine, WXK_RETURN, wxMOD_SHIFT, wxID_OK, u"one"},
      {kFieldMultiLine, WXK_RETURN, wxMOD_ALT, wxID_OK, u"one"},
      {kFieldMultiLine, WXK_ESCAPE, wxMOD_NONE, wxID_CANCEL, u""},
      {kFieldText, WXK_RETURN, wxMOD_NONE, wxID_OK, u"one"},
      {kFieldText, WXK_RETURN, wxMOD_CONTROL, wxID_OK, u"one"},
      {kFieldText, WXK_RETURN, wxMOD_SHIFT, wxID_OK, u"one"},
      {kFieldText, WXK_ESCAPE, wxMOD_NONE, wxID_CANCEL, u""},
  };
  wxUIActionSimulator keys;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " key " + std::to_string(c.key) + " modifiers " + std::to_string(c.modifiers));
    DialogFixture f({Field(c.kind, u"words")});
    ASSERT_TRUE(f.dlg.CreateForm());
    ASSERT_TRUE(testsupport::ShowOnScreen(f.dlg));
    f.dlg.Raise();
    CThemedEditCtrl* edit = f.dlg.rows[0]->edit;
    wxWindow* target = edit->multiLine ? static_cast<wxWindow*>(edit->multiLine) : edit->singleLine;
    // The keys go where a person's would: into the field clicked.
    keys.MouseMove(target->ClientToScreen(wxPoint(target->GetClientSize().x / 2, target->GetClientSize().y / 2)));
    keys.MouseClick();
    target->SetFocus();
    ASSERT_TRUE(testsupport::WaitUntil("the field clicked takes the focus",
                                       [target] { return wxWindow::FindFocus() == target; }));
    keys.Text("one");
    keys.Char(c.key, c.modifiers);
    keys.Text("two");
    EXPECT_TRUE(testsupport::WaitUntil("the keys reach the form",
                                       [&] { return edit->GetText().size() >= 6 || !f.dlg.IsShown(); }));
    // Every key pressed is handled before the next form opens.
    ASSERT_TRUE(testsupport::SyncWithDisplay());
    EXPECT_EQ(f.dlg.IsShown(), c.returnCode == 0);
    EXPECT_EQ(f.dlg.GetReturnCode(), c.returnCode);
    if (c.returnCode == wxID_OK) {
      EXPECT_EQ(f.dlg.GetValue(u"words"), c.value);
    } else if (c.returnCode == 0) {
      EXPECT_EQ(edit->GetText(), c.value);
    }
  }
}
