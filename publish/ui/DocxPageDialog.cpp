// The DOCX page dialog: presets, margins in the page's unit, the summary.
#include "publish/ui/DocxPageDialog.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WxText.h"
#include "publish/DocxPage.h"
#include "typeset/ExportMetadata.h"
#include "ui/DpiScale.h"
#include "ui/FormDialog.h"
#include "ui/ThemedButtonCtrl.h"
#include "ui/ThemedCheckBox.h"
#include "ui/ThemedEditCtrl.h"
#include "ui/ThemedStaticCtrl.h"
#include "ui/WxBridge.h"

namespace publish::ui {

namespace {

using ::ui::BlendColor;
using ::ui::ScaleForDpi;
using platform::ui::ToWx;

// Edits a working copy of a page geometry and hands it back only when OK is accepted and something
// has changed. Buttons, check boxes and menu choices go through Press, which changes page_ or
// pageNumbers_ and has Refresh redraw labels and summary from them. Typing goes through ReadMargin
// instead, and updating_ tells text the code writes from text the user types. BuildLayout has to
// run before FillMarginEdits and Refresh, which use the control pointers it stores.
double& Margin(PageGeometry& page, int index) {
  // The order matches the control ids from kInside on, the arrays edits_ and labels_, and the
  // names in Refresh; change one and the others must follow.
  double* fields[4] = {&page.insideMargin, &page.outsideMargin, &page.topMargin, &page.bottomMargin};
  return *fields[index];
}

}  // namespace

CDocxPageDlg::CDocxPageDlg(wxWindow* parent, const PageGeometry& page, bool pageNumbers, const PageGeometry& pdfPage,
                           const ::ui::ThemePalette& palette)
    : page_(page), pageNumbers_(pageNumbers), pdfPage_(pdfPage), palette_(palette) {
  Create(parent, wxID_ANY, "DOCX Page");
  ::ui::WireFormDialog(*this, palette_, [this] { OnOk(); }, [this](int id) { Press(id); });
  BuildLayout();
  FillMarginEdits();
  Refresh();
  if (parent) CentreOnParent();
}

// Folds every result other than wxID_OK into wxID_CANCEL, so callers have two cases to handle.
int CDocxPageDlg::DoModal() { return platform::ui::ShowModalDialog(*this) == wxID_OK ? wxID_OK : wxID_CANCEL; }

// Depends on page_ as well as the locale, so it is asked afresh each time instead of being stored.
bool CDocxPageDlg::UsesMillimetres() const { return DocxPageUsesMillimetres(page_, typeset::IsMetricLocale()); }

void CDocxPageDlg::BuildLayout() {
  int textHeight = 0;
  {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    textHeight = dc.GetCharHeight();
  }
  const int m = ScaleForDpi(12);
  // A row grows with the font: unscaled, a text height of 15 keeps the minimum of 26, while 20
  // gives 30.
  const int r = std::max(ScaleForDpi(26), ScaleForDpi(10) + textHeight);
  const int step = r + ScaleForDpi(6);
  const int lw = ScaleForDpi(120);
  const int ew = ScaleForDpi(92);
  // Two columns of label and edit with a gap of 14 between them: unscaled 14 + 184 + 240 = 438.
  const int content = ScaleForDpi(14) + 2 * ew + 2 * lw;
  const auto label = [&](const wxString& text, int x, int y, int width, int height, bool secondary) {
    // The parent window owns the control and deletes it, so the plain pointers kept here need no
    // delete.
    auto* made = new ::ui::CThemedStaticCtrl(this, wxID_ANY, text, wxPoint(x, y), wxSize(width, height));
    made->backColor = palette_.WindowBack;
    made->textColor = secondary ? palette_.SecondaryText : palette_.Text;
    made->SetFont(GetFont());
    return made;
  };
  const auto styleButton = [&](::ui::CThemedButtonCtrl* button) {
    button->fillColor = BlendColor(palette_.PanelBack, palette_.WindowBack, 0.5);
    button->textColor = palette_.Text;
    button->borderColor = palette_.Border;
    button->hoverColor = palette_.SelectionBack;
    button->pressedColor = BlendColor(palette_.Text, palette_.SelectionBack, 0.15);
    button->SetFont(GetFont());
  };
  const auto check = [&](int id, const char* text, int x, int y, int width) {
    auto* box = new ::ui::CThemedCheckBox(this, id, text, wxPoint(x, y), wxSize(width, r));
    box->backColor = palette_.WindowBack;
    box->textColor = palette_.Text;
    box->borderColor = palette_.Text;
    box->SetFont(GetFont());
    return box;
  };
  int y = m;
  label("Size", m, y, lw, r, false);
  size_ = new ::ui::CThemedButtonCtrl(this, kSize, "Custom", wxPoint(m + lw, y), wxSize(content - lw, r));
  styleButton(size_);
  y += step;
  facing_ = check(kFacing, "Facing pages", m, y, ScaleForDpi(200));
  numbers_ = check(kPageNumbers, "Page numbers", m + ScaleForDpi(210), y, ScaleForDpi(220));
  for (int row = 0; row < 2; ++row) {
    y += step;
    for (int column = 0; column < 2; ++column) {
      // Row 0 holds indexes 0 and 1 (inside, outside), row 1 holds 2 and 3 (top, bottom).
      const int index = row * 2 + column;
      const int x = m + column * (lw + ew + ScaleForDpi(14));
      labels_[index] = label(wxString(), x, y, lw, r, false);
      auto* edit = new ::ui::CThemedEditCtrl(this, kInside + index, 0, wxPoint(x + lw, y), wxSize(ew, r));
      edit->SetColors(palette_.PanelBack, palette_.Text, palette_.Border);
      edit->singleLine->SetFont(GetFont());
      edit->singleLine->Bind(wxEVT_TEXT, [this, index](wxCommandEvent&) {
        // Without this test a text event raised by FillMarginEdits would parse the formatted text
        // back into page_.
        if (!updating_) ReadMargin(index);
      });
      edit->singleLine->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // Skip lets the native edit control finish its own handling of the lost focus.
        event.Skip();
        if (!updating_) FillMarginEdits();
      });
      edits_[index] = edit;
    }
  }
  y += r + ScaleForDpi(4);
  // Two rows high because Refresh puts a line break into the summary.
  summary_ = label(wxString(), m, y, content, 2 * r, true);
  y += 2 * r + ScaleForDpi(8);
  const int bw = ScaleForDpi(90), bh = ScaleForDpi(32);
  auto* ok = new ::ui::CThemedButtonCtrl(this, wxID_OK, "OK", wxPoint(m + content - 2 * bw - ScaleForDpi(8), y),
                                         wxSize(bw, bh));
  auto* cancel = new ::ui::CThemedButtonCtrl(this, wxID_CANCEL, "Cancel", wxPoint(m + content - bw, y), wxSize(bw, bh));
  styleButton(ok);
  styleButton(cancel);
  SetClientSize(content + 2 * m, y + bh + m);
}

// Rewrites all four edits from page_, so an entry that did not parse is replaced by the last value
// that did.
void CDocxPageDlg::FillMarginEdits() {
  updating_ = true;
  const bool mm = UsesMillimetres();
  for (int i = 0; i < 4; ++i) edits_[i]->SetText(FormatDocxMargin(Margin(page_, i), mm));
  updating_ = false;
}

// Runs on each change of the text. A half-typed entry that does not parse leaves the stored margin
// alone, and the edit itself is not rewritten, which would disturb the typing. A value that parses
// may still leave no room for text; the summary then says so and OnOk refuses it.
void CDocxPageDlg::ReadMargin(int index) {
  const std::optional<double> points = ParseDocxMargin(edits_[index]->GetText(), UsesMillimetres());
  if (!points) return;
  Margin(page_, index) = *points;
  Refresh();
}

void CDocxPageDlg::Refresh() {
  // A negative index means the page matches no preset, and the button then reads "Custom".
  const int preset = DocxPagePresetIndex(page_);
  size_->SetLabel(ToWx(preset >= 0 ? DocxPagePresetText(preset) : std::u16string(u"Custom")));
  facing_->checked = page_.binding == 0;
  numbers_->checked = pageNumbers_;
  const std::u16string unit = UsesMillimetres() ? u"mm" : u"in";
  // Binding 0 stands for facing pages with inside and outside margins; any other value gives a
  // single page, whose first label reads "Left (mm)" or "Left (in)".
  const bool single = page_.binding != 0;
  const std::u16string names[4] = {single ? u"Left (" : u"Inside (", single ? u"Right (" : u"Outside (", u"Top (",
                                   u"Bottom ("};
  for (int i = 0; i < 4; ++i) labels_[i]->SetLabel(ToWx(names[i] + unit + u")"));
  summary_->SetLabel(ToWx(IsUsableDocxPage(page_)
                              ? DocxPageSummary(page_, pageNumbers_, typeset::IsMetricLocale()) +
                                    u"\nWord lays out its own pages; page numbers are centred in the footer."
                              : u"These margins leave no room for text on this page."));
  // The check marks are set by plain assignment, so the children are repainted here to show them.
  for (wxWindow* child : GetChildren()) child->Refresh(false);
}

// Replaces the whole geometry, margins included. page_ must be set before FillMarginEdits, which
// picks the unit from it. An index out of range changes nothing.
void CDocxPageDlg::ApplyPreset(int index) {
  if (index < 0 || index >= kDocxPresetCount) return;
  page_ = MakeDocxPagePreset(index, pdfPage_);
  FillMarginEdits();
  Refresh();
}

void CDocxPageDlg::ShowSizeMenu() {
  wxMenu menu;
  const int current = DocxPagePresetIndex(page_);
  for (int i = 0; i < kDocxPresetCount; ++i) {
    // Index 4 copies the PDF page and is set apart from the four fixed sizes.
    if (i == 4) menu.AppendSeparator();
    menu.AppendCheckItem(kPresetFirst + i, ToWx(DocxPagePresetText(i)))->Check(i == current);
  }
  const wxPoint below = size_->GetPosition() + wxPoint(0, size_->GetSize().y);
  const int chosen = GetPopupMenuSelectionFromUser(menu, below);
  // The menu returns the chosen id, or wxID_NONE when dismissed; passing it to Press gives it the
  // same path as a button.
  if (chosen != wxID_NONE) Press(chosen);
}

// Ids without a branch, such as wxID_CANCEL or the margin edits, do nothing here.
void CDocxPageDlg::Press(int id) {
  if (id == kSize) {
    ShowSizeMenu();
  } else if (id >= kPresetFirst && id < kPresetFirst + kDocxPresetCount) {
    ApplyPreset(id - kPresetFirst);
  } else if (id == kFacing) {
    page_.binding = page_.binding == 0 ? 1 : 0;
    Refresh();
  } else if (id == kPageNumbers) {
    pageNumbers_ = !pageNumbers_;
    Refresh();
  } else if (id == wxID_OK) {
    OnOk();
  }
}

void CDocxPageDlg::OnOk() {
  if (!IsUsableDocxPage(page_)) {
    platform::ui::MessageBoxRequest request;
    request.text =
        u"These margins leave no room for text: the left and right margins together must be narrower than the "
        u"page, and the top and bottom together shorter than it.";
    request.icon = platform::ui::MessageIcon::kWarning;
    platform::ui::ShowMessageBox(this, request);
    // Returning without EndModal keeps the dialog open with the entries as they are.
    return;
  }
  EndModal(wxID_OK);
}

bool ShowDocxPageDialog(wxWindow* parent, PageGeometry& page, bool& pageNumbers, const PageGeometry& pdfPage,
                        const ::ui::ThemePalette& palette) {
  CDocxPageDlg dialog(parent, page, pageNumbers, pdfPage, palette);
  if (dialog.DoModal() != wxID_OK) return false;
  // Switching page numbers off and on again before OK counts as no change, and the caller's values
  // stay untouched.
  if (dialog.Page() == page && dialog.PageNumbers() == pageNumbers) return false;
  page = dialog.Page();
  pageNumbers = dialog.PageNumbers();
  return true;
}

}  // namespace publish::ui
