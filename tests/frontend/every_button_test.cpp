// Every button of every screen, clicked as a mouse clicks it: SDL events through the front end's
// translation into the engine, in windows of three sizes, at the centre and near the edges of
// what is drawn; and reached and pressed by the keyboard alone, Tab and Return or Space. The
// buttons are taken from the live node tree, so a button a screen gains is covered without a
// list to keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/dashboard.hpp"
#include "bonus_wheel/spinner_script.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "frontend/sdl/input_mapper.hpp"
#include "layouts/leaderboard_layout.hpp"
#include "sdl_events.hpp"
#include "support/match_harness.hpp"
#include "table_ui/back_to_lobby.hpp"
#include "table_ui/winner_popup_script.hpp"

namespace {

using engine::Node;
using engine::Vec2;

struct WindowSize {
  int width, height;
};
// The window a 1600 x 900 screen opens with (two thirds of it), the canvas's own size, and a
// large one.
constexpr WindowSize kSizes[] = {{1066, 599}, {1280, 720}, {2560, 1440}};

// Pressable, drawn and on the canvas: a button a user can see and click.
bool Clickable(const Node& n) {
  if (!n.AcceptsPress() || n.WorldOpacity() < 0.05f) return false;
  const Vec2 scale = n.WorldScale();
  if (std::fabs(scale.x * n.size.x) < 4 || std::fabs(scale.y * n.size.y) < 4) return false;
  const Vec2 c = n.WorldCentre();
  return c.x > -640 && c.x < 640 && c.y > -360 && c.y < 360;
}

// The cards in play are not buttons: a fanned hand overlaps by design and a card answers a
// click by itself (the card tests click them).
void CollectButtons(Node& n, std::vector<engine::Ref<Node>>& out) {
  if (!n.activeSelf() || n.IsDestroying() || n.GetComponent<CardCell>()) return;
  if (n.button() && Clickable(n)) out.emplace_back(&n);
  for (auto& c : n.children()) CollectButtons(*c, out);
}

class EveryButton : public testsupport::MatchTest {
 protected:
  // Clicks every button under `root` in every window size and expects each click to reach the
  // button clicked: its own click handler runs (stood in for, so nothing it would open or close
  // gets in the way of the next click).
  void ClickAll(const std::string& screen, Node* root) {
    ASSERT_NE(root, nullptr) << screen;
    std::vector<engine::Ref<Node>> buttons;
    CollectButtons(*root, buttons);
    ASSERT_FALSE(buttons.empty()) << screen;
    for (const WindowSize& size : kSizes) {
      const auto geometry = frontend::ScreenGeometry::ForOutput(size.width, size.height);
      for (auto& ref : buttons) {
        Node* button = ref.get();
        ASSERT_TRUE(button && Clickable(*button)) << screen << ": a click changed the screen";
        for (Vec2 at : Points(*button, geometry)) {
          Node* reached = Click(*button, geometry, at);
          EXPECT_EQ(reached, button) << screen << ": " << button->Path() << " in a " << size.width << "x"
                                     << size.height << " window, clicked at " << at.x << "," << at.y << " reached "
                                     << (reached ? reached->Path() : std::string("nothing"));
        }
      }
    }
  }

  // Window points over the button: its centre, and two window pixels inside the middle of each
  // edge. A button as large as the canvas is a backdrop that dismisses what lies on it: it is
  // clicked beside that, near the canvas's corners.
  static std::vector<Vec2> Points(const Node& n, const frontend::ScreenGeometry& g) {
    const Vec2 c = n.WorldCentre();
    const Vec2 scale = n.WorldScale();
    const float w = std::fabs(n.size.x * scale.x) / 2, h = std::fabs(n.size.y * scale.y) / 2;
    std::vector<Vec2> canvas;
    if (w >= 640 && h >= 360) {
      canvas = {{-600, 320}, {600, 320}, {-600, -320}, {600, -320}};
    } else {
      const float inset = 2.0f / g.letterbox.scale;
      canvas = {c, {c.x - w + inset, c.y}, {c.x + w - inset, c.y}, {c.x, c.y + h - inset}, {c.x, c.y - h + inset}};
    }
    std::vector<Vec2> out;
    for (Vec2 p : canvas) out.push_back(g.letterbox.CanvasToPixel(p));
    return out;
  }

  // The mouse moves onto the point, presses, and lets go a frame later, each in a frame of its
  // own, as a hand is slower than the frames. Returns the button whose click handler ran.
  Node* Click(Node& button, const frontend::ScreenGeometry& g, Vec2 at) {
    Node* reached = nullptr;
    engine::Ref<Node> self(&button);
    auto own = button.button()->onClick;
    button.button()->onClick = [&reached, self] { reached = self.get(); };
    geometry_ = g;
    const int x = static_cast<int>(std::floor(at.x)), y = static_cast<int>(std::floor(at.y));
    Send(fetest::MouseMove(x, y, time_ += 40));
    Send(fetest::MouseButton(SDL_MOUSEBUTTONDOWN, x, y, time_ += 40));
    engine::Engine::Step(1.0 / 60);
    Send(fetest::MouseButton(SDL_MOUSEBUTTONUP, x, y, time_ += 60));
    if (self) self->button()->onClick = own;
    return reached;
  }
  void Send(const SDL_Event& e) {
    mapper_.Handle(e, geometry_);
    engine::Engine::Step(1.0 / 60);
  }

  static Node* Find(const std::string& path) { return engine::Engine::Find(path); }
  void Tap(const std::string& path) { driver.Execute("tap " + path); }

  // Tab goes round every button under `root` and, when the screen covers what lies beneath,
  // nowhere else; then each in turn is reached by Tab alone and pressed by Return or Space (stood
  // in for, as the clicks are). The keys come as a window sends them.
  void KeyAll(const std::string& screen, Node* root) {
    ASSERT_NE(root, nullptr) << screen;
    std::vector<engine::Ref<Node>> buttons;
    CollectButtons(*root, buttons);
    ASSERT_FALSE(buttons.empty()) << screen;
    geometry_ = frontend::ScreenGeometry::ForOutput(1280, 720);
    const size_t bound = 2 * buttons.size() + 8;  // every stop of the screen, the header's too
    std::vector<Node*> round;
    for (size_t i = 0; i < bound; ++i) {
      Send(fetest::Key(SDLK_TAB));
      Node* at = engine::Input::Focused();
      ASSERT_NE(at, nullptr) << screen << ": Tab focused nothing";
      if (!round.empty() && at == round.front()) break;
      round.push_back(at);
      if (root->takesAllInput) {
        EXPECT_EQ(at->Path().rfind(root->Path() + "/", 0), 0u) << screen << ": the focus left the screen for " << at->Path();
      }
    }
    for (size_t b = 0; b < buttons.size(); ++b) {
      Node* button = buttons[b].get();
      ASSERT_TRUE(button) << screen << ": a key changed the screen";
      EXPECT_NE(std::find(round.begin(), round.end(), button), round.end())
          << screen << ": Tab never reaches " << button->Path();
      for (size_t i = 0; i < bound && engine::Input::Focused() != button; ++i) Send(fetest::Key(SDLK_TAB));
      if (engine::Input::Focused() != button) continue;
      Node* reached = nullptr;
      engine::Ref<Node> self(button);
      auto own = button->button()->onClick;
      button->button()->onClick = [&reached, self] { reached = self.get(); };
      Send(fetest::Key(b % 2 ? SDLK_SPACE : SDLK_RETURN));
      if (self) self->button()->onClick = own;
      EXPECT_EQ(reached, button) << screen << ": " << (b % 2 ? "Space" : "Return") << " on " << button->Path();
    }
  }

  // The lobby and every screen over it, each handed to `visit` once it has settled: the next
  // starts from the bare lobby.
  void EveryLobbyScreen(const std::function<void(const std::string&, Node*)>& visit) {
    Boot();
    RunUntilLobby();
    engine::Engine::FastForward(2.0);  // the lobby's buttons have arrived
    visit("lobby", Find("Dashboard"));
    const std::string popups = "Dashboard/ScreenRoot/";
    Node* root = Dashboard::Inst->dashboardPrefebUI.get();
    auto overLobby = [&](const std::string& screen, const std::function<void()>& open, const std::string& path) {
      OverLobby(screen, open, path, visit);
    };
    overLobby("table chooser", [&] { Tap("Dashboard/Modes/playOnTable"); }, popups + "PlayOnTable");
    overLobby("custom stake", [&] { Tap("Dashboard/Modes/private"); }, popups + "BetSelection");
    overLobby("Hi-Lo", [&] { Tap("Dashboard/Modes/hiloGame"); }, popups + "HiLo");
    overLobby("profile", [&] { Tap("Dashboard/Dock/profile"); }, popups + "Profile");
    overLobby("picture source", [&] {
      Tap("Dashboard/Dock/profile");
      engine::Engine::FastForward(1.5);
      Tap(popups + "Profile/Popup/Picture/picEdit");
    }, popups + "Profile/Popup/ProfileSelectPopup");
    overLobby("settings", [&] { Tap("Dashboard/Dock/settings"); }, popups + "Settings");
    overLobby("rules", [&] { Tap("Dashboard/Dock/help"); }, popups + "Rules");
    G()._moreGames = {{"Skat", "https://games.example/skat", ""},
                      {"Hearts", "https://games.example/hearts", ""},
                      {"Whist", "https://games.example/whist", ""}};
    overLobby("more games", [&] { G().moreGameprefeb(*root); }, popups + "MoreGames");
    overLobby("leaderboard", [&] {
      layouts::BuildLeaderboard(*root, {{"Ada", 3'000'000, false}, {"Guest", 150'000, true}});
    }, popups + "Leaderboard");
    overLobby("alert", [&] {
      AlertRequest every{"Alert", "Every button"};
      every.cancel = every.yes = every.freeChips = every.close = true;
      G().ShowAlert(*root, every);
    }, popups + "Alert");
    overLobby("wheel", [&] {
      Dashboard::Inst->dailyBonusObj->SetActive(true);
      SpinnerScript::Inst->SpinnerClick("open");
    }, "Dashboard/DailyBonus");
  }

  // The match at the bid popup, at the user's first lead, with its menu open, and at its result.
  void EveryMatchScreen(const std::function<void(const std::string&, Node*)>& visit) {
    OpenTable(100, false);
    ASSERT_TRUE(RunUntil([] { return BidSelectPopup::Inst->IsAsking(); }, 20));
    engine::Engine::FastForward(0.5);  // the popup has opened
    visit("bid popup", Find("Playing/BidPopup"));
    Tap("Playing/BidPopup/Panel/Bid28");
    ASSERT_TRUE(RunUntil([&] { return PS().isSelectingMode && PS().isMyTurn(); }, 10));
    engine::Engine::FastForward(0.6);  // the four cards reach the trump panel
    engine::Input::QueueKey(engine::KeyCode::Alpha1);
    ASSERT_TRUE(RunUntil([&] { return PS().isMyTurn() && !PS().isSelectingMode; }, 15));
    engine::Engine::FastForward(0.5);
    visit("table", Find("Playing"));
    BackToLobby::Inst->OpenBackToLobby();
    engine::Engine::FastForward(1.0);
    visit("match menu", Find("Playing/Menu"));

    G().ForfeitKeptMatch();  // left as the leave-table alert leaves it: the next start opens the lobby
    Restart();
    OpenTable(100);
    ASSERT_TRUE(RunUntil([] { return WinnerPopupScript::Inst && WinnerPopupScript::Inst->awaitingChoice(); }, 600));
    engine::Engine::FastForward(0.5);
    visit("result popup", Find("Playing/WinnerPopup"));
    EXPECT_FALSE(Find("Playing/WinnerPopup/Popup/Again")->activeInHierarchy()) << "a staked deal dealt again";

    // The practice table: its header with Undo, and its result's "Play this deal again" on the
    // popup and on the review.
    Restart();
    OpenPractice(false);
    ASSERT_TRUE(RunUntil([] { return BidSelectPopup::Inst->IsAsking(); }, 20));
    engine::Engine::FastForward(0.5);
    Tap("Playing/BidPopup/Panel/Bid28");
    ASSERT_TRUE(RunUntil([&] { return PS().isSelectingMode && PS().isMyTurn(); }, 10));
    engine::Engine::FastForward(0.6);
    ASSERT_TRUE(Find("Playing/Header/Undo"));
    visit("practice table", Find("Playing"));
    Restart();
    OpenPractice();
    ASSERT_TRUE(RunUntil([] { return WinnerPopupScript::Inst && WinnerPopupScript::Inst->awaitingChoice(); }, 600));
    engine::Engine::FastForward(0.5);
    ASSERT_TRUE(Find("Playing/WinnerPopup/Popup/Again")->activeInHierarchy());
    visit("practice result popup", Find("Playing/WinnerPopup"));
    WinnerPopupScript::Inst->OnReviewButton("review");
    engine::Engine::FastForward(0.5);
    visit("practice review", Find("Playing/WinnerPopup/ReviewPanel"));
  }

  // Opens a screen over the lobby, lets it settle, visits it, and takes it away: the next
  // screen starts from the bare lobby.
  void OverLobby(const std::string& screen, const std::function<void()>& open, const std::string& path,
                 const std::function<void(const std::string&, Node*)>& visit) {
    open();
    engine::Engine::FastForward(1.5);
    visit(screen, Find(path));
    for (auto& popup : Dashboard::Inst->dashboardPrefebUI->children()) engine::Destroy(popup.get());
    Dashboard::Inst->dailyBonusObj->SetActive(false);
    engine::Engine::FastForward(0.5);
  }

  frontend::InputMapper mapper_;
  frontend::ScreenGeometry geometry_;
  Uint32 time_ = 10'000;
};

TEST_F(EveryButton, OfTheLobbyAndEveryScreenOverIt) {
  EveryLobbyScreen([this](const std::string& screen, Node* root) { ClickAll(screen, root); });
}

TEST_F(EveryButton, OfTheMatchItsMenuAndTheResult) {
  EveryMatchScreen([this](const std::string& screen, Node* root) { ClickAll(screen, root); });
}

TEST_F(EveryButton, OfTheLobbyAndEveryScreenOverItByKeyboard) {
  EveryLobbyScreen([this](const std::string& screen, Node* root) { KeyAll(screen, root); });
}

TEST_F(EveryButton, OfTheMatchItsMenuAndTheResultByKeyboard) {
  EveryMatchScreen([this](const std::string& screen, Node* root) { KeyAll(screen, root); });
}

}  // namespace
