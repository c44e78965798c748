// A block pane in a frame over a document, for the window tests: the sample
// book (the first chapters of Pride and Prejudice from the test data), a
// view that passes the document's updates on as the main view does, and
// synthetic mouse and key events.
#pragma once

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "blockview/ui/BlockPane.h"
#include "document/BrindlecastDoc.h"
#include "platform/Dpi.h"
#include "platform/SettingsStore.h"
#include "platform/TextConvert.h"
#include "tests/support/WxTestSupport.h"
#include "typeset/ShippedFonts.h"
#include "tests/support/TempFolder.h"

namespace panetest {

// Paragraphs of the test data's novel from its first chapter heading up to
// chapter `chapters` + 1, as blocks: "# Chapter N" chapter blocks and one
// text block per paragraph (wrapped lines joined).
inline void LoadSampleBook(CBrindlecastDoc& doc, int chapters = 5) {
  std::ifstream in(std::string(QUILLFERN_TEST_DATA_DIR) + "/pride-and-prejudice.txt");
  std::string line, paragraph;
  int chapter = 0;
  auto flush = [&] {
    if (!paragraph.empty() && chapter > 0) doc.book.blocks.push_back(doc.NewTextBlock(platform::Utf8ToUtf16(paragraph), {}));
    paragraph.clear();
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Chapter ", 0) == 0) {
      flush();
      if (++chapter > chapters) break;
      BookBlock heading = doc.NewTextBlock(u"# " + platform::Utf8ToUtf16(line), {});
      heading.structure = kStructureChapter;
      doc.book.blocks.push_back(std::move(heading));
      continue;
    }
    if (line.empty()) {
      flush();
    } else {
      if (!paragraph.empty()) paragraph += ' ';
      paragraph += line;
    }
  }
  flush();
  doc.book.printStyle.bodyFont = u"Liberation Serif";
  doc.book.selectedBlockId = doc.book.blocks.front().id;
}

// Passes every update on as the main view does.
class PaneView : public document::IDocumentView {
 public:
  blockview::ui::CBlockPane* pane = nullptr;
  void OnDocumentUpdate(DocumentUpdateHint hint, uint32_t blockId, const BlockStructureUpdateHint* structure) override {
    if (pane) pane->RouteViewUpdate(hint, blockId, structure);
  }
};

class PaneFixture : public testing::Test {
 protected:
  void SetUp() override {
    typeset::SetShippedFontsFolder(std::string(QUILLFERN_SOURCE_DIR) + "/resources/fonts");
    platform::SetDpiSource({});
    settings_ = std::make_unique<platform::SettingsStore>(settingsFolder_ / "pane.ini");
    frame_ = new wxFrame(nullptr, wxID_ANY, "Block pane", wxDefaultPosition, wxSize(900, 700));
    pane_ = new blockview::ui::CBlockPane(*settings_);
    ASSERT_TRUE(pane_->Create(frame_));
    testsupport::ShowOnScreen(*frame_);
    doc_.AddView(&view_);
    view_.pane = pane_;
  }
  void TearDown() override {
    doc_.RemoveView(&view_);
    pane_->SetDocument(nullptr);
    delete frame_;  // at once: the document goes with the fixture
  }

  // Places the pane at `width` × `height` and attaches the document.
  void Open(int width = 880, int height = 640) {
    pane_->SetSize(0, 0, width, height);
    pane_->SetDocument(&doc_);
    pane_->ReflowAll();
    Settle();
  }
  // Runs pending events and paints what is invalid.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxYield();
    }
    pane_->Update();
  }

  wxMouseEvent Mouse(wxEventType type, wxPoint at, bool control = false, bool shift = false) {
    wxMouseEvent event(type);
    event.SetEventObject(pane_);
    event.SetPosition(at);
    event.m_controlDown = control;
    event.m_shiftDown = shift;
    event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
    return event;
  }
  void Send(wxEvent& event) { pane_->GetEventHandler()->ProcessEvent(event); }
  void Press(wxPoint at, bool control = false, bool shift = false) {
    auto e = Mouse(wxEVT_LEFT_DOWN, at, control, shift);
    Send(e);
  }
  void Release(wxPoint at, bool control = false) {
    auto e = Mouse(wxEVT_LEFT_UP, at, control);
    Send(e);
  }
  void MoveTo(wxPoint at, bool control = false) {
    auto e = Mouse(wxEVT_MOTION, at, control);
    Send(e);
  }
  void Click(wxPoint at, bool control = false, bool shift = false) {
    Press(at, control, shift);
    Release(at, control);
  }
  void Wheel(int rotation, bool control = false) {
    wxMouseEvent e(wxEVT_MOUSEWHEEL);
    e.SetEventObject(pane_);
    e.m_wheelRotation = rotation;
    e.m_wheelDelta = 120;
    e.m_linesPerAction = 3;
    e.m_controlDown = control;
    Send(e);
  }
  void Key(int code) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.SetEventObject(pane_);
    e.m_keyCode = code;
    Send(e);
  }
  // The centre of a rectangle of a laid-out block, in client pixels.
  wxPoint Centre(const blockview::Rect& r) const {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2 - pane_->ScrollY()};
  }
  const blockview::BlockLayout& Layout(uint32_t id) const {
    const blockview::BlockLayout* layout = pane_->renderer.FindLayout(id);
    EXPECT_NE(layout, nullptr) << "block " << id << " is not laid out";
    static const blockview::BlockLayout none;
    return layout ? *layout : none;
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const auto& b : doc_.book.blocks) ids.push_back(b.id);
    return ids;
  }

  testing_support::TempFolder settingsFolder_{"quillfern-pane"};

  std::unique_ptr<platform::SettingsStore> settings_;
  wxFrame* frame_ = nullptr;
  blockview::ui::CBlockPane* pane_ = nullptr;
  CBrindlecastDoc doc_;
  PaneView view_;
};

}  // namespace panetest
