// The right editing pane's window tests share this: a pane in a frame over a
// real document whose updates reach the pane as the main view passes them
// on, and strip presses sent as the mouse sends them.
#pragma once

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <filesystem>

#include "assistant/ui/RightPane.h"
#include "document/BrindlecastDoc.h"
#include "platform/SettingsStore.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WxTestSupport.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/ProseEditor.h"
#include "ui/ThemedScintillaCtrl.h"

namespace assistant::ui {

inline void SendMouse(wxWindow* window, wxEventType type, wxPoint at) {
  wxMouseEvent event(type);
  event.SetEventObject(window);
  event.SetId(window->GetId());
  event.SetPosition(at);
  window->GetEventHandler()->ProcessEvent(event);
}

// Presses a strip button as the mouse does.
inline void PressStripButton(::ui::ButtonRendererWnd* strip, int id) {
  // The strip lays its buttons out when it paints.
  ASSERT_TRUE(testsupport::RepaintAndWait(*strip, "the button strip"));
  const ::ui::StripButton* button = strip->renderer.Find(id);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->spec.visible && button->spec.enabled) << id;
  ASSERT_FALSE(button->rect.IsEmpty()) << id;
  const wxPoint at((button->rect.left + button->rect.right) / 2, (button->rect.top + button->rect.bottom) / 2);
  SendMouse(strip, wxEVT_MOTION, at);
  SendMouse(strip, wxEVT_LEFT_DOWN, at);
  SendMouse(strip, wxEVT_LEFT_UP, at);
}

// The program around the document: the settings' AutoSelectVariation, and
// every update reaches the pane as the main view passes it on.
class PaneHost : public document::IDocumentHost, public document::IDocumentView {
 public:
  PaneHost(platform::ISettingsStore& settings) : settings_(settings) {}
  CRightPane* pane = nullptr;
  CBrindlecastDoc* doc = nullptr;
  bool AutoSelectVariation() const override { return settings_.GetInt(u"View", u"AutoSelectVariation", 1) != 0; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void ShowStatus(std::u16string_view) override {}
  bool AskYesNoWarning(std::u16string_view) override { return true; }
  void OnDocumentUpdate(DocumentUpdateHint, uint32_t, const BlockStructureUpdateHint*) override {
    if (pane) pane->SetDocument(doc);
  }

 private:
  platform::ISettingsStore& settings_;
};

class RightPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = std::make_unique<platform::SettingsStore>(scratch / "right-pane-unused.ini");
    settings->WriteInt(u"View", u"AutoSelectVariation", 0);
    settings->WriteInt(u"View", u"RightPaneLayout", 0);
    BookBlock first = doc.NewTextBlock(u"The live words.", {});
    firstId = first.id;
    doc.book.blocks.push_back(std::move(first));
    BookBlock second = doc.NewTextBlock(u"Another block.", {});
    secondId = second.id;
    doc.book.blocks.push_back(std::move(second));
    doc.book.selectedBlockId = firstId;
    frame = new wxFrame(nullptr, wxID_ANY, "right pane", wxDefaultPosition, wxSize(760, 720));
    pane = new CRightPane(frame, *settings);
    testsupport::ShowOnScreen(*frame);
    testsupport::WaitUntil("the right pane is sized", [this] { return pane->GetClientSize().x > 0; });
    host = std::make_unique<PaneHost>(*settings);
    host->pane = pane;
    host->doc = &doc;
    doc.SetHost(host.get());
    doc.AddView(host.get());
    pane->SetDocument(&doc);
  }
  void TearDown() override {
    doc.RemoveView(host.get());
    doc.SetHost(nullptr);
    testsupport::DestroyAndWait(frame);
  }

  const BookBlock& First() { return *doc.book.FindBlock(firstId); }
  std::u16string ProseText() { return ::ui::GetEditorText(pane->Prose()); }
  const ::ui::StripButton& Button(int strip, int id) { return *pane->Strip(strip)->renderer.Find(id); }
  // Types `text` at the end of the prose editor, as keystrokes do.
  void Type(const char* text) {
    wxStyledTextCtrl* editor = pane->Prose()->editor;
    editor->GotoPos(editor->GetLength());
    editor->AddText(text);
  }

  testing_support::TempFolder scratch{"quillfern-settings"};
  std::unique_ptr<platform::SettingsStore> settings;
  std::unique_ptr<PaneHost> host;
  CBrindlecastDoc doc;
  uint32_t firstId = 0;
  uint32_t secondId = 0;
  wxFrame* frame = nullptr;
  CRightPane* pane = nullptr;
};

}  // namespace assistant::ui
