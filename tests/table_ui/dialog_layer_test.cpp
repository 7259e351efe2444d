// Dialogs on the real match screen: their layer draws above everything the screen shows or adds
// later, and a dialog that is up takes every touch until it is answered.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/preloader.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "layouts/widgets.hpp"
#include "support/match_harness.hpp"
#include "table_ui/back_to_lobby.hpp"
#include "match/last_trick_view.hpp"
#include "table_ui/winner_popup_script.hpp"

namespace {

using Json = nlohmann::json;

// Added to waits so that an event landing a little late has still happened: 0.3 + kEps advances
// 0.302 s, enough for a step due at 0.3 s that comes 1 ms after it.
constexpr double kEps = 2e-3;  // the harness steps from event to event, at worst 1 ms apart
constexpr char kAlert[] = "Playing/ScreenRoot/Alert";

// Passing 0 as the start position lets rfind match only at the front, which makes this a
// starts-with test. It compares characters, not path segments, so "Playing/Menu" also covers
// "Playing/MenuButton".
bool Under(const std::string& path, const std::string& prefix) { return path.rfind(prefix, 0) == 0; }

// Walks the tree depth first. An inactive node ends its branch, children included, because nothing
// under it can be touched. The dialog's own branch is left out so that the list holds just the
// buttons that lie beneath it. The pointers are borrowed from the tree and must be used before it
// changes.
void CollectButtons(const engine::Node& n, std::vector<const engine::Node*>& out) {
  if (!n.activeSelf() || Under(n.Path(), kAlert)) return;
  if (n.button()) out.push_back(&n);
  for (auto& c : n.children()) CollectButtons(*c, out);
}

class DialogLayerTest : public testsupport::MatchTest {
 protected:
  engine::Node& Screen() { return *engine::Engine::Find("Playing"); }
  // Returns the path of the node that really took the tap, which differs from `path` when
  // something covers the target. "ok" is expected even then, so callers have to compare the
  // returned path themselves.
  std::string TapAt(const std::string& path) {
    Json answer = Json::parse(driver.Execute("tap " + path));
    EXPECT_TRUE(answer["ok"].get<bool>()) << path;
    return answer.value("hit", "");
  }
  void ExpectLayerDrawnLast() {
    EXPECT_EQ(Screen().children().back().get(), PS().PlayingPrefebParent.get())
        << "drawn last: " << Screen().children().back()->name;
  }
  // The leave-the-table question, as the menu's Lobby asks it, grown to full size.
  void AskToLeave() {
    BackToLobby::Inst->OpenAlert();
    // The dialog needs half a second to grow. Raycasting earlier would test it at a smaller size.
    engine::Engine::FastForward(0.5 + kEps);
    ASSERT_NE(engine::Engine::Find(kAlert), nullptr);
  }
  // A finger anywhere on the canvas, and on every button of the screen, lands on the dialog.
  void ExpectDialogTakesEveryTouch() {
    std::vector<engine::Vec2> points;
    // Nine columns by seven rows, 63 points with the canvas edges included. The steps are whole
    // numbers that a float holds exactly, so the loops do reach 640 and 360.
    for (float x = -640; x <= 640; x += 160)
      for (float y = -360; y <= 360; y += 120) points.push_back({x, y});
    std::vector<const engine::Node*> buttons;
    CollectButtons(Screen(), buttons);
    // With no buttons found, the loop below would add no points and the check would quietly shrink
    // to the grid.
    ASSERT_FALSE(buttons.empty());
    for (const engine::Node* b : buttons) {
      const engine::Vec2 c = b->WorldCentre();
      if (c.x >= -640 && c.x <= 640 && c.y >= -360 && c.y <= 360) points.push_back(c);  // a finger can reach it
    }
    for (engine::Vec2 p : points) {
      // A touch that hits nothing fails too: the dialog must catch it, not merely keep it from the
      // buttons.
      engine::Node* hit = engine::Input::Raycast(p);
      EXPECT_TRUE(hit && Under(hit->Path(), kAlert))
          << "(" << p.x << ", " << p.y << ") reaches " << (hit ? hit->Path() : "nothing");
    }
  }
  void Cancel() {
    // The hit may be a child of the button, such as its label, so the path is compared by prefix.
    EXPECT_TRUE(Under(TapAt(std::string(kAlert) + "/Panel/Cancel"), std::string(kAlert) + "/Panel/Cancel"));
    engine::Engine::FastForward(0.3 + kEps);
    ASSERT_EQ(engine::Engine::Find(kAlert), nullptr);
  }
};

TEST_F(DialogLayerTest, LeavingFromTheMenuOverTheResultAsksAboveThePopupAndHoldsItUntilAnswered) {
  OpenTable(100, true);
  bool shown = false;
  // The seam ignores the outcome it is handed and passes false to SetWinner, so the test runs the
  // same way whoever wins. It captures `shown` by reference, which the wait below polls.
  PlayingScript::resultSeam = [&](bool) {
    WinnerPopupScript::Inst->SetWinner(false);
    shown = true;
  };
  ASSERT_TRUE(RunUntil([&] { return shown; }, 400)) << "the match never reached its result";
  engine::Engine::FastForward(0.5);
  const auto& popup = *WinnerPopupScript::Inst;
  ASSERT_TRUE(popup.awaitingChoice());

  EXPECT_TRUE(Under(TapAt("Playing/MenuButton"), "Playing/MenuButton"));
  engine::Engine::FastForward(0.4 + kEps);
  EXPECT_TRUE(Under(TapAt("Playing/Menu/Panel/Lobby"), "Playing/Menu/Panel/Lobby"));
  // The last 0.5 s is the same growth AskToLeave waits for; the 0.3 s before it is for the menu to
  // hand over to the question.
  engine::Engine::FastForward(0.3 + 0.5 + kEps);
  ASSERT_NE(engine::Engine::Find(kAlert), nullptr);
  ExpectLayerDrawnLast();
  ExpectDialogTakesEveryTouch();

  // The popup's options wait under the question.
  EXPECT_TRUE(Under(TapAt("Playing/WinnerPopup/Popup/Next"), kAlert));
  // A full second passes before looking again, so that a choice taken late by the covered button
  // would show up as well.
  engine::Engine::FastForward(1.0);
  EXPECT_TRUE(popup.awaitingChoice());
  EXPECT_TRUE(popup.node().activeSelf());

  Cancel();
  // The same tap that landed on the dialog before now reaches the button, which shows that the
  // dialog alone was holding the popup back.
  EXPECT_TRUE(Under(TapAt("Playing/WinnerPopup/Popup/Next"), "Playing/WinnerPopup/Popup/Next"));
  EXPECT_FALSE(popup.awaitingChoice());
  engine::Engine::FastForward(3.0);
  EXPECT_EQ(engine::Engine::Find(kAlert), nullptr) << "the next deal comes without the question";
}

TEST_F(DialogLayerTest, LayerStaysAboveWhateverTheScreenRaisesOrAddsLater) {
  OpenTable(100, false);
  // The first check is made with the user's bid being asked, so the layer has to stay last with
  // that popup up too.
  ASSERT_TRUE(RunUntil([] { return BidSelectPopup::Inst && BidSelectPopup::Inst->IsAsking(); }, 30));
  ExpectLayerDrawnLast();
  // Each row changes the screen in one way and puts it back, so the next row starts from the plain
  // table.
  struct Row {
    const char* why;
    std::function<void()> raise, undo;
  } rows[] = {
      {"the menu open", [&] { TapAt("Playing/MenuButton"); }, [&] { TapAt("Playing/Menu/Panel/Close"); }},
      {"the last trick shown", [&] { TapAt("Playing/Header/Last"); },
       [&] { Screen().GetComponentInChildren<LastTrickView>()->Hide(); }},
      {"a button added to the screen",
       [&] { layouts::CommandButton(&Screen(), "Later", "Later", "later", {0, -262, 0}, {1280, 200}, nullptr); },
       [&] { engine::Destroy(Screen().Find("Later")); }},
      {"the busy indicator on", [] { Preloader::Inst->PreloaderOnOff(true); },
       [] { Preloader::Inst->PreloaderOnOff(false); }},
  };
  // The order matters: the layer is checked after the change and again with the dialog up, and
  // Cancel comes before undo because some rows undo by tapping, and the open dialog would take
  // that tap.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    r.raise();
    engine::Engine::FastForward(0.4 + kEps);
    ExpectLayerDrawnLast();
    AskToLeave();
    ExpectLayerDrawnLast();
    ExpectDialogTakesEveryTouch();
    Cancel();
    r.undo();
    engine::Engine::FastForward(0.4 + kEps);
  }
}

}  // namespace
