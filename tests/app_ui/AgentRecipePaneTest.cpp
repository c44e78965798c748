// The agent pane in the program's window: a step dragged from the palette,
// fields edited on the cards, a built-in recipe run against a loopback
// server with its log, marquee and status line, Cancel, a failing step,
// and closing the program while a run waits on the server.
#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "agents/StepFieldRows.h"
#include "app/UserFolders.h"
#include "app/ui/AgentRecipeCanvas.h"
#include "app/ui/AgentRecipePane.h"
#include "app/ui/CommandIds.h"
#include "app/ui/MainFrame.h"
#include "app/ui/MainView.h"
#include "assistant/ui/AgentStatusLine.h"
#include "assistant/ui/RightPaneTabStrip.h"
#include "platform/ui/WxText.h"
#include "tests/app_ui/CommandWindow.h"
#include "tests/support/EventLoopWaits.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/WxTestSupport.h"
#include "app/ui/SmallDialogs.h"
#include "platform/ui/ModalDialog.h"
#include "ui/ButtonRendererWnd.h"
#include "ui/DpiScale.h"
#include "ui/MarqueeProgressWnd.h"
#include "ui/ScriptLogWnd.h"
#include "ui/SplitterControl.h"
#include "ui/InplaceEdit.h"
#include "tests/support/DialogGuards.h"

namespace appui {
namespace {

namespace fs = std::filesystem;
using agents::AgentPaneButton;
using agents::AgentStepType;
using agents::BuiltInRecipe;
using agents::StepFieldPart;

testing_http::ScriptedReply HeldReply(const std::shared_ptr<testing_http::Gate>& gate, const std::string& text) {
  const std::string body = nlohmann::json{{"choices", {{{"message", {{"content", text}}}}}}}.dump();
  testing_http::ScriptedReply reply;
  reply.WaitFor(gate, 1);
  reply.Raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body);
  return reply;
}

testing_http::ScriptedReply Stalled() {
  testing_http::ScriptedReply reply;
  reply.Stall();
  return reply;
}

void Mouse(wxWindow* window, wxEventType type, int x, int y) {
  wxMouseEvent event(type);
  event.m_x = x;
  event.m_y = y;
  event.m_leftDown = type != wxEVT_LEFT_UP;
  event.SetEventObject(window);
  window->ProcessWindowEvent(event);
}

void Click(wxWindow* window, int x, int y) {
  Mouse(window, wxEVT_LEFT_DOWN, x, y);
  Mouse(window, wxEVT_LEFT_UP, x, y);
}

void Key(wxWindow* target, int code) {
  wxKeyEvent key(wxEVT_KEY_DOWN);
  key.m_keyCode = code;
  key.SetEventObject(target);
  target->ProcessWindowEvent(key);
}

agents::CanvasRect ControlOf(const AgentRecipeCanvas& canvas, int step, StepFieldPart part) {
  for (const agents::StepFieldRow& row : canvas.Layout().cards.at(step).rows) {
    if (row.part == part) return row.controlRect;
  }
  ADD_FAILURE() << "no row for the part";
  return {};
}

const agents::AgentPaletteItem& Tile(const AgentRecipeCanvas& canvas, AgentStepType type) {
  for (const agents::AgentPaletteItem& item : canvas.Layout().palette) {
    if (item.type == type) return item;
  }
  throw std::runtime_error("no tile");
}

void Picture(wxWindow& window, const std::string& name) {
  EXPECT_TRUE(testsupport::WriteWindowPicture(window, fs::path(QUILLFERN_ARTIFACTS_DIR) / name));
}

class AgentPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.ShowBook();
    window.Run(kCmdTabAgent);
    pane = window.frame->View()->AgentPane();
    canvas = pane->Canvas();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return canvas->Layout().laidOut && pane->IsShown(); },
                                       testsupport::kEventWait))
        << "the recipe canvas was never laid out";
  }
  // Runs go to the loopback server.
  void UseServer(testing_http::LoopbackServer& to) {
    pane->jobSettings = [&to](agents::AgentRunJob& job) {
      job.promptFlow.SetDefaults();
      job.baseUrl = to.BaseUrl();
      job.model = u"test-model";
      job.includeModel = true;
    };
  }
  bool Running(bool running) {
    return testsupport::PumpUntil([&] { return pane->Running() == running; }, testsupport::kEventWait);
  }
  // The button strip's states, Run to Close.
  std::vector<bool> Buttons() {
    std::vector<bool> states;
    for (int id = 1; id <= 9; ++id) states.push_back(pane->ButtonEnabled(static_cast<AgentPaneButton>(id)));
    return states;
  }

  testsupport::CommandWindow window{{u"The apples fell late that year.", u"Nobody picked them up."}, 0,
                                    wxSize(1280, 860)};
  testing_http::LoopbackServer server;
  CAgentRecipePane* pane = nullptr;
  AgentRecipeCanvas* canvas = nullptr;
};

TEST_F(AgentPaneTest, DragAStepFromThePaletteAndEditItsFields) {
  EXPECT_EQ(window.frame->View()->RightMode(), 7);
  EXPECT_TRUE(window.State(kCmdTabAgent).checked);
  pane->UseRecipe(BuiltInRecipe(u"rewrite_pass"));
  ASSERT_EQ(pane->CurrentRecipe()->steps.size(), 1u);

  // Drag the Collapse tile over the upper half of the first card.
  const agents::AgentPaletteItem tile = Tile(*canvas, AgentStepType::Collapse);
  Mouse(canvas, wxEVT_LEFT_DOWN, tile.tile.left + 20, tile.tile.top + 20);
  ASSERT_TRUE(canvas->Dragging());
  const agents::CanvasRect first = canvas->Layout().cards.at(0).card;
  Mouse(canvas, wxEVT_MOTION, first.left + 60, first.top + 8);
  EXPECT_EQ(canvas->DropIndex(), 0);
  Picture(*window.frame, "agent_canvas_drag_light.png");
  Mouse(canvas, wxEVT_LEFT_UP, first.left + 60, first.top + 8);
  EXPECT_FALSE(canvas->Dragging());
  const agents::AgentRecipe& recipe = *pane->CurrentRecipe();
  ASSERT_EQ(recipe.steps.size(), 2u);
  EXPECT_EQ(recipe.steps[0].type, AgentStepType::Collapse);
  EXPECT_EQ(pane->Selection(), 0);
  // Every change is in the recipes file at once.
  agents::AgentRecipeCollection saved;
  ASSERT_TRUE(agents::LoadAgentRecipes(saved, app::GetAgentRecipesPath()));
  EXPECT_EQ(saved.currentRecipeId, u"rewrite_pass");
  ASSERT_EQ(saved.recipes.size(), 1u);  // exactly the current recipe
  ASSERT_EQ(saved.recipes[0].steps.size(), 2u);
  EXPECT_EQ(saved.recipes[0].steps[0].type, AgentStepType::Collapse);

  // A release over the palette adds nothing.
  Mouse(canvas, wxEVT_LEFT_DOWN, tile.tile.left + 20, tile.tile.top + 20);
  Mouse(canvas, wxEVT_LEFT_UP, tile.tile.left + 20, tile.tile.top + 40);
  EXPECT_EQ(recipe.steps.size(), 2u);

  // The Enabled switch greys the card; only the switch reacts then.
  agents::CanvasRect toggle = ControlOf(*canvas, 0, StepFieldPart::Enabled);
  Click(canvas, toggle.left + 5, toggle.top + 5);
  EXPECT_FALSE(recipe.steps[0].collapse.enabled);
  EXPECT_FALSE(canvas->Layout().cards[0].rows[1].enabled);

  // A double-click on a tile adds its step after the selection.
  const agents::AgentPaletteItem points = Tile(*canvas, AgentStepType::AddSummaryPoints);
  Mouse(canvas, wxEVT_LEFT_DCLICK, points.tile.left + 20, points.tile.top + 20);
  ASSERT_EQ(recipe.steps.size(), 3u);
  EXPECT_EQ(recipe.steps[1].type, AgentStepType::AddSummaryPoints);
  EXPECT_EQ(pane->Selection(), 1);
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, true, true, true, true, true, true, true}));

  // The in-place edit starts with the whole field on one line; Escape, and
  // Enter with nothing typed, keep a long multi-line field as it was.
  const std::u16string value = u"Chapter\n" + std::u16string(120, u'x');
  pane->CurrentRecipe()->steps[1].summaryPoints.startsWithText = value;
  pane->ShowCurrentRecipe();
  agents::CanvasRect field = ControlOf(*canvas, 1, StepFieldPart::StartsWith);
  Click(canvas, field.left + 5, field.top + 5);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return canvas->InplaceEdit() != nullptr; }, testsupport::kEventWait))
      << "the field editor never opened";
  ::ui::CInplaceEdit* edit = canvas->InplaceEdit();
  EXPECT_EQ(platform::ui::FromWx(edit->GetValue()), agents::SingleLineText(value));
  Picture(*window.frame, "agent_step_editor_light.png");
  Key(edit, WXK_ESCAPE);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return canvas->InplaceEdit() == nullptr; }, testsupport::kEventWait))
      << "the field editor never closed";
  EXPECT_EQ(recipe.steps[1].summaryPoints.startsWithText, value);
  Click(canvas, field.left + 5, field.top + 5);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return canvas->InplaceEdit() != nullptr; }, testsupport::kEventWait))
      << "the field editor never opened";
  Key(canvas->InplaceEdit(), WXK_RETURN);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return canvas->InplaceEdit() == nullptr; }, testsupport::kEventWait))
      << "the field editor never closed";
  EXPECT_EQ(recipe.steps[1].summaryPoints.startsWithText, value);
  Click(canvas, field.left + 5, field.top + 5);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return canvas->InplaceEdit() != nullptr; }, testsupport::kEventWait))
      << "the field editor never opened";
  canvas->InplaceEdit()->SetValue("Part");
  Key(canvas->InplaceEdit(), WXK_RETURN);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return canvas->InplaceEdit() == nullptr; }, testsupport::kEventWait))
      << "the field editor never closed";
  EXPECT_EQ(recipe.steps[1].summaryPoints.startsWithText, u"Part");

  // A slider pressed at its far right takes its maximum.
  agents::CanvasRect minimum = ControlOf(*canvas, 2, StepFieldPart::MinVersions);
  Click(canvas, minimum.right - 1, minimum.top + 4);
  EXPECT_EQ(recipe.steps[2].aiLoopText.minVersions, 9);

  // The same in a dark theme, with a drag going and an edit open.
  window.frame->View()->SetTheme(::ui::kThemeDarkSteel);
  Mouse(canvas, wxEVT_LEFT_DOWN, tile.tile.left + 20, tile.tile.top + 20);
  const agents::CanvasRect zone = canvas->Layout().dropZone;
  Mouse(canvas, wxEVT_MOTION, zone.left + 40, std::min(zone.top + 10, canvas->GetClientSize().y - 60));
  Picture(*window.frame, "agent_canvas_drag_dark.png");
  Mouse(canvas, wxEVT_LEFT_UP, 5, 5);
  field = ControlOf(*canvas, 1, StepFieldPart::StartsWith);
  Click(canvas, field.left + 5, field.top + 5);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return canvas->InplaceEdit() != nullptr; }, testsupport::kEventWait))
      << "the field editor never opened";
  Picture(*window.frame, "agent_step_editor_dark.png");
  Key(canvas->InplaceEdit(), WXK_ESCAPE);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return canvas->InplaceEdit() == nullptr; }, testsupport::kEventWait))
      << "the field editor never closed";

  // Close returns to the writing pane.
  pane->OnButtonClick(static_cast<int>(AgentPaneButton::Close));
  EXPECT_EQ(window.frame->View()->RightMode(), 0);
}

// A press the windowing system refuses to capture the mouse for (the frame
// is not on the screen, as before a window manager maps it) still drags:
// the tile drops on the card, a slider follows, and the window goes away
// later without wx holding a capture for it.
TEST_F(AgentPaneTest, DragsWorkWhenTheMouseCannotBeCaptured) {
  pane->UseRecipe(BuiltInRecipe(u"rewrite_pass"));
  window.frame->Hide();
  const agents::AgentPaletteItem tile = Tile(*canvas, AgentStepType::Collapse);
  Mouse(canvas, wxEVT_LEFT_DOWN, tile.tile.left + 20, tile.tile.top + 20);
  ASSERT_TRUE(canvas->Dragging());
  EXPECT_FALSE(canvas->HasCapture());
  const agents::CanvasRect first = canvas->Layout().cards.at(0).card;
  Mouse(canvas, wxEVT_MOTION, first.left + 60, first.top + 8);
  Mouse(canvas, wxEVT_LEFT_UP, first.left + 60, first.top + 8);
  ASSERT_EQ(pane->CurrentRecipe()->steps.size(), 2u);
  EXPECT_EQ(pane->CurrentRecipe()->steps[0].type, AgentStepType::Collapse);
  // A second press asks again, and is refused again without complaint.
  Mouse(canvas, wxEVT_LEFT_DOWN, tile.tile.left + 20, tile.tile.top + 20);
  Mouse(canvas, wxEVT_LEFT_UP, tile.tile.left + 20, tile.tile.top + 40);
  EXPECT_EQ(pane->CurrentRecipe()->steps.size(), 2u);
  EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

TEST_F(AgentPaneTest, RunABuiltInRecipeWithItsLogAndStatusLine) {
  UseServer(server);
  auto gate = std::make_shared<testing_http::Gate>();
  server.Enqueue(HeldReply(gate, "The apples fell late."));
  server.Enqueue(HeldReply(gate, "No one picked them up."));
  pane->UseRecipe(BuiltInRecipe(u"rewrite_pass"));
  pane->OnButtonClick(static_cast<int>(AgentPaneButton::Run));
  ASSERT_TRUE(pane->Running());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return server.Requests().size() == 1; }, testsupport::kEventWait))
      << "the run never sent its request";
  // Only Cancel and Close while it runs; the marquee shows.
  EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, false, false, false, false, false, false, true}));
  EXPECT_TRUE(pane->Progress()->IsShown());
  CBrindlecastView* view = window.frame->View();
  // The status line shows only while another pane is shown.
  assistant::ui::CAgentStatusLine* status = view->AgentStatusLine();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return status->StatusText() == u"Agent running: block 1 of 2"; },
                                     testsupport::kEventWait))
      << "the status line never showed the run";
  EXPECT_FALSE(status->IsShown());
  window.Run(kCmdTabWrite);
  EXPECT_TRUE(status->IsShown());
  bool busy = false;
  for (const assistant::RightPaneTab& tab : view->TabStrip()->Tabs()) busy |= tab.tab == righttabs::kAgent && tab.busy;
  EXPECT_TRUE(busy);
  Picture(*window.frame, "agent_status_line.png");
  // Its link brings the agent pane back.
  const ::ui::Rect link = status->LinkRect();
  Mouse(status, wxEVT_LEFT_UP, link.left + 3, link.top + link.Height() / 2);
  EXPECT_EQ(view->RightMode(), 7);
  EXPECT_FALSE(status->IsShown());

  gate->Open(2);
  ASSERT_TRUE(Running(false)) << "the run never ended";
  const std::vector<std::u16string>& log = pane->LogLines();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log.front(), u"Running recipe: Rewrite Pass");
  const std::u16string firstBlock = u"Step 1: block 1/2 (id " + std::u16string(platform::ui::FromWx(
                                        wxString::Format("%u", window.Block(0).id))) + u")";
  EXPECT_NE(std::find(log.begin(), log.end(), firstBlock), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), u"[info] Finished step: AI Loop (Text)."), log.end());
  EXPECT_EQ(log.back(), u"Recipe completed.");
  EXPECT_TRUE(window.responders.boxes.empty());
  EXPECT_FALSE(pane->Progress()->IsShown());
  EXPECT_FALSE(view->AgentStatusLine()->running);
  EXPECT_EQ(window.Block(1).versions.back().text.str(), u"No one picked them up.");
  EXPECT_EQ(Buttons()[0], true);
}

TEST_F(AgentPaneTest, CancelAFailingStepAndPreflight) {
  UseServer(server);
  pane->UseRecipe(BuiltInRecipe(u"rewrite_pass"));
  server.Enqueue(Stalled());
  pane->OnButtonClick(static_cast<int>(AgentPaneButton::Run));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return server.Requests().size() == 1; }, testsupport::kEventWait))
      << "the run never sent its request";
  pane->OnButtonClick(static_cast<int>(AgentPaneButton::Cancel));
  EXPECT_EQ(pane->LogLines().back(), u"Cancellation requested...");
  ASSERT_TRUE(Running(false)) << "the run never ended";
  EXPECT_EQ(pane->LogLines().back(), u"Recipe cancelled.");
  EXPECT_TRUE(window.responders.boxes.empty());

  // The stalled connection holds the first server; the next run asks another.
  testing_http::LoopbackServer failing;
  UseServer(failing);
  failing.Enqueue(testing_http::ScriptedReply::Whole(500, R"({"error":{"message":"the model is asleep"}})"));
  pane->OnButtonClick(static_cast<int>(AgentPaneButton::Run));
  ASSERT_TRUE(Running(false)) << "the run never ended";
  EXPECT_EQ(pane->LogLines().back(), u"Recipe failed.");
  ASSERT_EQ(window.responders.boxes.size(), 1u);
  EXPECT_EQ(window.responders.boxes[0].icon, platform::ui::MessageIcon::kError);
  EXPECT_FALSE(window.responders.boxes[0].text.empty());

  // A failed preflight shows its message and runs nothing.
  pane->jobSettings = [](agents::AgentRunJob& job) { job.baseUrl = u" "; };
  const size_t requests = server.Requests().size();
  EXPECT_FALSE(pane->StartRun());
  ASSERT_EQ(window.responders.boxes.size(), 2u);
  EXPECT_EQ(window.responders.boxes[1].text,
            u"Preflight failed: an enabled AI step requires a Base URL.\n\nOpen LLM Server Settings and set the "
            u"endpoint first.");
  EXPECT_EQ(window.responders.boxes[1].icon, platform::ui::MessageIcon::kWarning);
  EXPECT_EQ(server.Requests().size(), requests);
}

// Closing the program asks about the changed book first; a writer who
// cancels there keeps the program and the run that was going.
TEST_F(AgentPaneTest, ACloseCancelledAtTheSaveQuestionLeavesTheRunGoing) {
  UseServer(server);
  auto gate = std::make_shared<testing_http::Gate>();
  server.Enqueue(HeldReply(gate, "The apples fell late."));
  server.Enqueue(HeldReply(gate, "No one picked them up."));
  pane->UseRecipe(BuiltInRecipe(u"rewrite_pass"));
  pane->OnButtonClick(static_cast<int>(AgentPaneButton::Run));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return server.Requests().size() == 1; }, testsupport::kEventWait))
      << "the run never sent its request";
  window.Doc().SetModifiedFlag(true);
  window.responders.answers = {platform::ui::MessageAnswer::kCancel};
  EXPECT_FALSE(window.frame->Close());
  ASSERT_EQ(window.responders.boxes.size(), 1u);
  EXPECT_TRUE(window.responders.boxes[0].text.starts_with(u"Save changes to ")) << platform::ui::Utf8FromWx(platform::ui::ToWx(window.responders.boxes[0].text));
  EXPECT_TRUE(pane->Running());
  EXPECT_NE(pane->LogLines().back(), u"Recipe cancelled.");

  gate->Open(2);
  ASSERT_TRUE(Running(false)) << "the run never ended";
  EXPECT_EQ(pane->LogLines().back(), u"Recipe completed.");
  EXPECT_EQ(window.Block(1).versions.back().text.str(), u"No one picked them up.");
}

TEST(AgentPaneCloseTest, ClosingTheProgramDuringARunDoesNotHang) {
  testsupport::ScratchHome home;
  testsupport::Responders responders;
  testing_http::LoopbackServer server;
  server.Enqueue(Stalled());
  wxWeakRef<CMainFrame> frame = new CMainFrame(*home.settings);
  frame->SetSize(1100, 760);
  frame->Show();
  CBrindlecastDoc& doc = frame->Doc();
  doc.book.blocks.clear();
  doc.book.blocks.push_back(doc.NewTextBlock(u"A block to rewrite.", u""));
  doc.book.selectedBlockId = doc.book.blocks[0].id;
  doc.UpdateAllViews(HintRebuildAll);
  frame->View()->OnInitialUpdate();
  CAgentRecipePane* pane = frame->View()->AgentPane();
  pane->jobSettings = [&](agents::AgentRunJob& job) {
    job.promptFlow.SetDefaults();
    job.baseUrl = server.BaseUrl();
  };
  pane->UseRecipe(BuiltInRecipe(u"rewrite_pass"));
  ASSERT_TRUE(pane->StartRun());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return server.Requests().size() == 1; }, testsupport::kEventWait))
      << "the run never sent its request";
  // Closing cancels the stalled request and joins the worker; a close that
  // deadlocked would leave the window there.
  frame->Close();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !frame; }, testsupport::kEventWait))
      << "the main window never closed during the run";
  for (const auto& box : responders.boxes) EXPECT_NE(box.icon, platform::ui::MessageIcon::kError) << platform::ui::Utf8FromWx(platform::ui::ToWx(box.text));
}

}  // namespace
}  // namespace appui

namespace appui {
namespace {

TEST_F(AgentPaneTest, LoadAndSaveRecipeFiles) {
  const fs::path folder = window.home.Path() / "recipe-files";
  fs::create_directories(folder);
  // A file of two recipes: the first replaces the current recipe whatever
  // the file names as current.
  agents::AgentRecipeCollection two;
  agents::AgentRecipe first{u"first_one", u"First/One: draft", {}};
  first.steps.resize(2);
  first.steps[0].type = AgentStepType::Note;
  first.steps[1].type = AgentStepType::Collapse;
  const agents::AgentRecipe second{u"second_one", u"Second", {}};
  two.recipes = {first, second};
  two.currentRecipeId = u"second_one";
  ASSERT_TRUE(agents::SaveAgentRecipes(two, folder / "two.json"));
  const auto appFile = [] {
    agents::AgentRecipeCollection file;
    agents::LoadAgentRecipes(file, app::GetAgentRecipesPath());
    return file;
  };
  const std::u16string before = appFile().currentRecipeId;
  window.responders.paths.push_back(folder / "two.json");
  pane->OnButtonClick(static_cast<int>(AgentPaneButton::Load));
  ASSERT_EQ(window.responders.dialogs.size(), 1u);
  EXPECT_FALSE(window.responders.dialogs[0].save);
  EXPECT_EQ(window.responders.dialogs[0].defaultExtension, u"json");
  EXPECT_EQ(pane->CurrentRecipe()->id, u"first_one");
  EXPECT_EQ(pane->CurrentRecipe()->steps.size(), 2u);
  EXPECT_EQ(canvas->Layout().cards.size(), 2u);
  EXPECT_EQ(appFile().currentRecipeId, before);  // the recipes file waits for an edit or the program's end

  // Save proposes the name with the unsafe characters made underscores and
  // writes exactly the current recipe.
  window.responders.paths.push_back(folder / "saved.json");
  pane->OnButtonClick(static_cast<int>(AgentPaneButton::Save));
  ASSERT_EQ(window.responders.dialogs.size(), 2u);
  EXPECT_TRUE(window.responders.dialogs[1].save);
  EXPECT_EQ(window.responders.dialogs[1].suggestedName, u"First_One_ draft.json");
  agents::AgentRecipeCollection saved;
  ASSERT_TRUE(agents::LoadAgentRecipes(saved, folder / "saved.json"));
  EXPECT_EQ(saved.currentRecipeId, u"first_one");
  ASSERT_EQ(saved.recipes.size(), 1u);
  EXPECT_EQ(saved.recipes.front().steps.size(), 2u);

  // A file that is not a recipe file leaves the recipe as it was.
  { std::ofstream(folder / "broken.json") << "not json"; }
  window.responders.paths.push_back(folder / "broken.json");
  pane->OnButtonClick(static_cast<int>(AgentPaneButton::Load));
  ASSERT_FALSE(window.responders.boxes.empty());
  EXPECT_EQ(window.responders.boxes.back().text, u"Could not load recipe file.");
  EXPECT_EQ(pane->CurrentRecipe()->id, u"first_one");

  // The program's end writes the loaded recipe as the one recipe of the file.
  pane->SaveRecipesFile();
  const agents::AgentRecipeCollection file = appFile();
  EXPECT_EQ(file.currentRecipeId, u"first_one");
  EXPECT_EQ(file.recipes.size(), 1u);
}

}  // namespace
}  // namespace appui

namespace appui {
namespace {

// A recipe changed since it was last loaded or saved lives only in the
// program's recipes file, which Load's replacement writes over: Load asks
// first, as File > Open does for a changed book.
TEST_F(AgentPaneTest, LoadAsksBeforeAChangedRecipeIsReplaced) {
  using platform::ui::MessageAnswer;
  const fs::path folder = window.home.Path() / "recipe-files";
  fs::create_directories(folder);
  ASSERT_TRUE(agents::SaveAgentRecipes({u"polish", {{u"polish", u"Polish", {}}}}, folder / "polish.json"));
  const auto load = [&](std::vector<MessageAnswer> answers, std::vector<fs::path> paths) {
    window.responders.answers = std::move(answers);
    for (fs::path& path : paths) window.responders.paths.push_back(std::move(path));
    window.responders.boxes.clear();
    pane->OnButtonClick(static_cast<int>(AgentPaneButton::Load));
    return window.responders.boxes;
  };
  const auto change = [&] {
    pane->UseRecipe(BuiltInRecipe(u"rewrite_pass"));
    EXPECT_FALSE(pane->RecipeChanged());
    pane->AddStep(AgentStepType::Collapse, -1);
    EXPECT_TRUE(pane->RecipeChanged());
  };

  // Unchanged since it was loaded: no question.
  pane->UseRecipe(BuiltInRecipe(u"rewrite_pass"));
  EXPECT_TRUE(load({}, {folder / "polish.json"}).empty());
  EXPECT_EQ(pane->CurrentRecipe()->id, u"polish");

  // Cancel keeps the changed recipe.
  change();
  const std::vector<platform::ui::MessageBoxRequest> asked = load({MessageAnswer::kCancel}, {folder / "polish.json"});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, u"Save changes to the recipe \"Rewrite Pass\"?");
  EXPECT_EQ(asked[0].buttons, platform::ui::MessageButtons::kYesNoCancel);
  EXPECT_EQ(asked[0].icon, platform::ui::MessageIcon::kQuestion);
  EXPECT_EQ(pane->CurrentRecipe()->steps.size(), 2u);
  // Yes with the save dialog cancelled keeps it too.
  EXPECT_EQ(load({MessageAnswer::kYes}, {folder / "polish.json"}).size(), 1u);
  EXPECT_EQ(pane->CurrentRecipe()->id, u"rewrite_pass");
  EXPECT_TRUE(window.responders.dialogs.back().save);
  // Yes saves it where the user says, then loads.
  EXPECT_EQ(load({MessageAnswer::kYes}, {folder / "polish.json", folder / "mine.json"}).size(), 1u);
  EXPECT_EQ(pane->CurrentRecipe()->id, u"polish");
  EXPECT_FALSE(pane->RecipeChanged());
  agents::AgentRecipeCollection saved;
  ASSERT_TRUE(agents::LoadAgentRecipes(saved, folder / "mine.json"));
  EXPECT_EQ(saved.currentRecipeId, u"rewrite_pass");
  EXPECT_EQ(saved.recipes.at(0).steps.size(), 2u);
  // No drops the change.
  change();
  EXPECT_EQ(load({MessageAnswer::kNo}, {folder / "polish.json"}).size(), 1u);
  EXPECT_EQ(pane->CurrentRecipe()->id, u"polish");
  // A file that does not load replaces nothing and asks nothing.
  change();
  { std::ofstream(folder / "broken.json") << "not json"; }
  const std::vector<platform::ui::MessageBoxRequest> broken = load({}, {folder / "broken.json"});
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].text, u"Could not load recipe file.");
  // Saving to a file of the user's is as good as loading one.
  window.responders.paths.push_back(folder / "again.json");
  pane->OnButtonClick(static_cast<int>(AgentPaneButton::Save));
  EXPECT_FALSE(pane->RecipeChanged());

  // The recipe read from the program's file at start: a built-in as shipped
  // is never lost, any other may live only there.
  pane->LoadRecipes(app::GetAgentRecipesPath());
  EXPECT_TRUE(pane->RecipeChanged());  // the changed Rewrite Pass the edits wrote
  ASSERT_TRUE(agents::SaveApplicationRecipe(BuiltInRecipe(u"rewrite_pass"), app::GetAgentRecipesPath()));
  pane->LoadRecipes(app::GetAgentRecipesPath());
  EXPECT_FALSE(pane->RecipeChanged());
}

// The Edit buttons open the text editor over the whole field; Cancel
// changes nothing, OK stores the text as edited.
TEST_F(AgentPaneTest, EditButtonsOpenTheTextEditorOverTheWholeField) {
  pane->UseRecipe(BuiltInRecipe(u"rewrite_pass"));
  agents::AgentRecipeStep& step = pane->CurrentRecipe()->steps.at(0);
  const std::u16string prompt = std::u16string(300, u'p') + u"\n" + std::u16string(199, u'q');
  step.aiLoopText.prompt = prompt;
  pane->ShowCurrentRecipe();
  const fs::path file = app::GetAgentRecipesPath();
  const auto fileBytes = [&file] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = fileBytes();
  std::vector<std::u16string> shown;
  std::u16string title;
  std::u16string typed;
  int answer = wxID_CANCEL;
  std::optional<testing_support::ModalDialogGuard> dialogResponder;
  dialogResponder.emplace([&](wxDialog& dialog) {
    auto& editor = static_cast<CEditorDlg&>(dialog);
    title = editor.title;
    shown.push_back(platform::ui::FromWx(editor.Editor()->GetText()));
    if (!typed.empty()) editor.Editor()->SetText(platform::ui::ToWx(typed));
    return answer;
  });
  agents::CanvasRect button;
  for (const agents::StepFieldRow& row : canvas->Layout().cards.at(0).rows) {
    if (row.part == StepFieldPart::Prompt) button = row.buttonRect;
  }
  ASSERT_FALSE(button.IsEmpty());
  Click(canvas, button.left + 4, button.top + 4);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(title, u"Prompt");
  EXPECT_EQ(shown[0], prompt);
  EXPECT_EQ(step.aiLoopText.prompt, prompt);
  EXPECT_EQ(fileBytes(), before);

  typed = u"Say it plainly:\n{current_variation}";
  answer = wxID_OK;
  Click(canvas, button.left + 4, button.top + 4);
  dialogResponder.reset();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(pane->CurrentRecipe()->steps.at(0).aiLoopText.prompt, typed);
  agents::AgentRecipeCollection saved;
  ASSERT_TRUE(agents::LoadAgentRecipes(saved, file));
  EXPECT_EQ(saved.FindRecipe(u"rewrite_pass")->steps.at(0).aiLoopText.prompt, typed);
}

// Dragging the splitter up as far as it goes leaves the canvas its 120 px.
TEST_F(AgentPaneTest, SplitterKeepsTheCanvasItsMinimum) {
  ::ui::CSplitterControl* splitter = pane->Splitter();
  const int logBefore = pane->Log()->GetSize().y;
  EXPECT_EQ(logBefore, 130);
  Mouse(splitter, wxEVT_LEFT_DOWN, 5, 2);
  Mouse(splitter, wxEVT_MOTION, 5, -2000);
  Mouse(splitter, wxEVT_LEFT_UP, 5, -2000);
  EXPECT_EQ(canvas->GetSize().y, ::ui::ScaleForDpi(120));
  EXPECT_GT(pane->Log()->GetSize().y, logBefore);
  Mouse(splitter, wxEVT_LEFT_DOWN, 5, 2);
  Mouse(splitter, wxEVT_MOTION, 5, 4000);
  Mouse(splitter, wxEVT_LEFT_UP, 5, 4000);
  EXPECT_EQ(pane->Log()->GetSize().y, ::ui::ScaleForDpi(90));
}

}  // namespace
}  // namespace appui

namespace appui {
namespace {

TEST_F(AgentPaneTest, SliderDragsAndDoubleClicksOnCards) {
  pane->UseRecipe(BuiltInRecipe(u"rewrite_pass"));
  agents::AgentRecipe& recipe = *pane->CurrentRecipe();
  // A slider follows a drag along its track and stops following 10 px
  // above it.
  const agents::CanvasRect track = ControlOf(*canvas, 0, StepFieldPart::IncludePreviousBlocks);
  const int middle = (track.top + track.bottom) / 2;
  Mouse(canvas, wxEVT_LEFT_DOWN, track.left + track.Width() / 2, middle);
  EXPECT_EQ(recipe.steps[0].aiLoopText.includePreviousBlocks, 5);
  Mouse(canvas, wxEVT_MOTION, track.right - 1, middle);
  EXPECT_EQ(recipe.steps[0].aiLoopText.includePreviousBlocks, 9);
  Mouse(canvas, wxEVT_MOTION, track.left, track.top - 10);
  EXPECT_EQ(recipe.steps[0].aiLoopText.includePreviousBlocks, 9);
  Mouse(canvas, wxEVT_LEFT_UP, track.left, track.top - 10);

  // A double-click on the header expands or collapses the card once; on
  // the expand toggle, the press and the double-click cancel out.
  const agents::AgentStepCard card = canvas->Layout().cards.at(0);
  const auto doubleClick = [&](int x, int y) {
    Click(canvas, x, y);
    Mouse(canvas, wxEVT_LEFT_DCLICK, x, y);
    Mouse(canvas, wxEVT_LEFT_UP, x, y);
  };
  doubleClick(card.title.left + 4, card.title.top + 4);
  EXPECT_FALSE(recipe.steps[0].expanded);
  EXPECT_EQ(canvas->Layout().cards.at(0).card.Height(), canvas->Metrics().rowUnit);
  doubleClick(card.toggle.left + 3, card.toggle.top + 3);
  EXPECT_FALSE(recipe.steps[0].expanded);
  Click(canvas, card.toggle.left + 3, card.toggle.top + 3);
  EXPECT_TRUE(recipe.steps[0].expanded);
}

}  // namespace
}  // namespace appui
