// The card views under a finger: which touches raise, lower, play or choose a card, and which
// are ignored, driven through the screen's pointer input with virtual time between touches.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/time.hpp"
#include "layouts/widgets.hpp"
#include "support/match_harness.hpp"

namespace {

using Json = nlohmann::json;

// The user opens with 19, which nobody can beat (seats 1 and 3 open with 20 and 14), and lays S_2.
// Every seat holds two cards of each suit. The user leads S_1, seat 1 takes it with S_8 and leads
// F_8; seats 2 and 3 follow with F_5 and F_2, and the user must follow with F_6 or F_7:
// L_1 L_2 K_1 K_2 are shut out.
const std::vector<std::string> kDeal = {
    "S_1 S_2 F_6 F_7 L_1 L_2 K_1 K_2",
    "S_3 S_8 F_1 F_8 L_3 L_4 K_3 K_4",
    "S_6 S_7 F_4 F_5 L_7 L_8 K_7 K_8",
    "S_4 S_5 F_2 F_3 L_5 L_6 K_5 K_6",
};

constexpr float kLift = 20;
constexpr double kTick = 2e-3;  // the harness steps from event to event, at worst 1 ms apart

std::string HandPath(const std::string& face) { return "Playing/Hands/Hand/" + face; }
// A face names a card of the user's hand; anything else is already a full path.
std::string PathOf(const std::string& target) {
  return target.rfind("Playing/", 0) == 0 ? target : HandPath(target);
}
// The card a touch landed on, by its face: a card played by the touch has already moved to the
// table when the answer names it.
std::string Face(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class CardTouchTest : public testsupport::MatchTest {
 protected:

  // The user's turn with the hand at rest, as a person would wait for it.
  bool UserMayAct() {
    if (!PlayingScript::Inst || !CardDistribution::Inst || !PS().isMyTurn()) return false;
    for (auto& v : CD().UserCards)
      if (v && v->node().HasRunningTweens()) return false;
    return true;
  }

  // Bids 19 through the popup and waits until the four cards lie on the trump panel.
  void ToTrumpChoice() {
    StackDeck(kDeal);
    OpenTable(100, false);
    ASSERT_TRUE(RunUntil(
        [] { return BidSelectPopup::Inst->IsAsking() && !BidSelectPopup::Inst->popupBG->HasRunningTweens(); }, 20));
    ASSERT_EQ(Touch("tap", "Playing/BidPopup/Panel/Bid19"), "Playing/BidPopup/Panel/Bid19");
    ASSERT_TRUE(RunUntil([&] { return PS().isSelectingMode && UserMayAct(); }, 10));
  }
  // Lays S_2 and waits for the user's lead of the first trick.
  void ToFirstLead() {
    ToTrumpChoice();
    ASSERT_EQ(Touch("tap", "S_2"), HandPath("S_2"));
    ASSERT_NE(recorder.First("hidden 0 S_2"), nullptr);
    ASSERT_TRUE(RunUntil([&] { return !PS().isSelectingMode && UserMayAct() && CD().UserCards.size() == 7; }, 15));
  }
  // Leads S_1 and waits until the user, last to play, must follow seat 1's F_8.
  void ToFollowingF8() {
    ToFirstLead();
    Touch("doubletap", "S_1");
    ASSERT_NE(recorder.First("play 0 S_1"), nullptr);
    ASSERT_TRUE(RunUntil([&] { return UserMayAct() && CD().DeckCardlist.size() == 3; }, 15));
    ASSERT_EQ(Plays(), (std::vector<std::string>{"0 S_1", "1 S_8", "2 S_6", "3 S_4", "1 F_8", "2 F_5", "3 F_2"}));
    for (const char* face : {"F_6", "F_7", "L_1", "L_2", "K_1", "K_2"}) {
      CardCell* card = Cell(face);
      ASSERT_NE(card, nullptr) << face;
      ASSERT_EQ(card->Interactable(), face[0] == 'F') << face;
    }
  }

  // "tap", "doubletap" or "drag DX DY" on a target; returns the path the finger landed on.
  std::string Touch(const std::string& gesture, const std::string& target) {
    const std::string path = PathOf(target);
    std::string line = gesture.rfind("drag", 0) == 0 ? "drag " + path + gesture.substr(4) : gesture + " " + path;
    std::string hit = path;
    if (gesture.rfind("drag", 0) == 0) {
      engine::Node* n = engine::Engine::Find(path);
      float x = 0, y = 0;
      if (!n || !automation::NodeCentre(path, x, y)) return "";
      engine::Node* under = engine::Input::Raycast({x, y});
      hit = under ? under->Path() : "";
    }
    Json answer = Json::parse(driver.Execute(line));
    EXPECT_TRUE(answer["ok"].get<bool>()) << line;
    return gesture.rfind("drag", 0) == 0 ? hit : answer.value("hit", "");
  }

  CardCell* Cell(const std::string& target) {
    engine::Node* n = engine::Engine::Find(PathOf(target));
    return n ? n->GetComponent<CardCell>() : nullptr;
  }
  std::vector<std::string> Raised() {
    std::vector<std::string> out;
    for (auto& v : CD().UserCards)
      if (v && v->isUp) out.push_back(v->_card->card_name);
    return out;
  }
  std::vector<std::string> Plays() {
    std::vector<std::string> out;
    for (auto& e : recorder.entries)
      if (e.what.rfind("play ", 0) == 0) out.push_back(e.what.substr(5));
    return out;
  }
  std::vector<std::string> UserPlays() {
    std::vector<std::string> out;
    for (auto& e : recorder.entries)
      if (e.what.rfind("play 0 ", 0) == 0) out.push_back(e.what.substr(7));
    return out;
  }
  static engine::Color Tint(CardCell* card) { return card->card_img->image()->color; }
  static engine::Color Hex(const std::string& hex) { return GameUtility::HexToColor(hex); }

};

TEST_F(CardTouchTest, TapsRaiseLowerAndPlayByEachViewsOwnLastTap) {
  struct Step {
    const char* target;
    double after;  // seconds since the previous touch
  };
  struct Row {
    const char* why;
    std::vector<Step> taps;
    const char* played;  // "" when nothing is played
    std::vector<std::string> raised;
  } rows[] = {
      {"one tap raises", {{"F_6", 0}}, "", {"F_6"}},
      {"a tap on another card moves the raise", {{"F_6", 0}, {"F_7", 0.5}}, "", {"F_7"}},
      {"the same card 0.5 s apart: up and down", {{"F_6", 0}, {"F_6", 0.5}}, "", {}},
      {"the same card 0.45 s apart: up and down", {{"F_7", 0}, {"F_7", 0.45}}, "", {}},
      {"the same card 0.35 s apart plays it", {{"F_7", 0}, {"F_7", 0.35}}, "F_7", {}},
      {"the same card 0.1 s apart plays it", {{"F_6", 0}, {"F_6", 0.1}}, "F_6", {}},
      {"two cards 0.1 s apart play neither", {{"F_6", 0}, {"F_7", 0.1}}, "", {"F_7"}},
      {"two cards 0.3 s apart play neither", {{"F_7", 0}, {"F_6", 0.3}}, "", {"F_6"}},
      {"a card tapped again 0.35 s after its own tap plays, another card between",
       {{"F_6", 0}, {"F_7", 0.2}, {"F_6", 0.15}},
       "F_6",
       {}},
      {"the second tap of a pair after another card's tap does not play",
       {{"F_6", 0}, {"F_7", 0.3}, {"F_6", 0.3}},
       "",
       {"F_6"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    Restart();
    ToFollowingF8();
    if (HasFatalFailure()) return;
    for (const auto& s : r.taps) {
      engine::Engine::FastForward(s.after);
      ASSERT_EQ(Face(Touch("tap", s.target)), s.target);
    }
    engine::Engine::FastForward(0.3);
    std::vector<std::string> expected = {"S_1"};
    if (*r.played) expected.push_back(r.played);
    EXPECT_EQ(UserPlays(), expected);
    EXPECT_EQ(PS().isMyTurn(), !*r.played);
    EXPECT_EQ(Raised(), r.raised);
    if (*r.played) {
      CardCell* played = Cell(std::string("Playing/TableCards/") + r.played);
      ASSERT_NE(played, nullptr) << "on its way to the table";
      EXPECT_TRUE(played->isCardThrown);
      EXPECT_FALSE(played->isUp);
    }
  }
}

TEST_F(CardTouchTest, RaisingAndLoweringLiftTheCardTwentyUnitsInFifteenHundredthsAndTintIt) {
  ToFollowingF8();
  CardCell* f6 = Cell("F_6");
  CardCell* f7 = Cell("F_7");
  const float base6 = f6->node().localPosition.y;
  const float base7 = f7->node().localPosition.y;
  const auto& colors = G().Card_Color;

  ASSERT_EQ(Touch("tap", "F_6"), HandPath("F_6"));
  const double t0 = engine::Time::time;
  EXPECT_TRUE(f6->isUp);
  EXPECT_EQ(Tint(f6), Hex(colors.Selected)) << "tinted at once";
  engine::Engine::FastForward(0.03);
  // easeOutExpo a fifth of the way through: 1 - 2^-2 of the lift.
  EXPECT_NEAR(f6->node().localPosition.y, base6 + 0.75f * kLift, 1.0f);
  engine::Engine::FastForward(t0 + 0.15 + kTick - engine::Time::time);
  EXPECT_FLOAT_EQ(f6->node().localPosition.y, base6 + kLift);
  EXPECT_EQ(Tint(f6), Hex(colors.Selected));

  engine::Engine::FastForward(0.35);
  ASSERT_EQ(Touch("tap", "F_7"), HandPath("F_7"));
  const double t1 = engine::Time::time;
  EXPECT_FALSE(f6->isUp);
  EXPECT_TRUE(f7->isUp);
  EXPECT_EQ(Tint(f7), Hex(colors.Selected));
  engine::Engine::FastForward(0.03);
  EXPECT_NEAR(f6->node().localPosition.y, base6 + 0.25f * kLift, 1.0f);
  EXPECT_NEAR(f7->node().localPosition.y, base7 + 0.75f * kLift, 1.0f);
  engine::Engine::FastForward(t1 + 0.15 + kTick - engine::Time::time);
  EXPECT_FLOAT_EQ(f6->node().localPosition.y, base6);
  EXPECT_FLOAT_EQ(f7->node().localPosition.y, base7 + kLift);
  EXPECT_EQ(Tint(f6), Hex(colors.Normal)) << "its tint back once it is down";
  EXPECT_EQ(Tint(f7), Hex(colors.Selected));

  // The same card again, well after its own tap: it goes down, nothing is played.
  engine::Engine::FastForward(0.5);
  ASSERT_EQ(Touch("tap", "F_7"), HandPath("F_7"));
  const double t2 = engine::Time::time;
  EXPECT_FALSE(f7->isUp);
  engine::Engine::FastForward(t2 + 0.15 + kTick - engine::Time::time);
  EXPECT_FLOAT_EQ(f7->node().localPosition.y, base7);
  EXPECT_EQ(Tint(f7), Hex(colors.Normal));
  EXPECT_EQ(UserPlays(), std::vector<std::string>{"S_1"});
  EXPECT_TRUE(PS().isMyTurn());
}

TEST_F(CardTouchTest, DragBeyondTheThresholdPlaysALegalCardAtReleaseInAnyDirection) {
  struct Row {
    const char* why;
    const char* face;
    double dx, dy;
    bool plays;
  } rows[] = {
      {"up towards the table", "F_6", 0, 200, true},
      {"down, off the screen's edge", "F_7", 0, -60, true},
      {"sideways along the hand", "F_6", -90, 0, true},
      {"diagonally", "F_7", 40, -40, true},
      {"just past ten units", "F_6", 10.5, 0, true},
      {"eight units is a tap: raised, not played", "F_7", 8, 0, false},
      {"a disabled card", "L_1", 0, 200, false},
      {"another disabled card, sideways", "K_2", -60, 0, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    Restart();
    ToFollowingF8();
    if (HasFatalFailure()) return;
    const bool legal = Cell(r.face)->Interactable();
    char gesture[64];
    std::snprintf(gesture, sizeof gesture, "drag %g %g", r.dx, r.dy);
    ASSERT_EQ(Touch(gesture, r.face), HandPath(r.face));
    // Played at release, within the same frame as the lift of the finger.
    std::vector<std::string> expected = {"S_1"};
    if (r.plays) expected.push_back(r.face);
    EXPECT_EQ(UserPlays(), expected);
    if (r.plays) {
      ASSERT_NE(Cell(std::string("Playing/TableCards/") + r.face), nullptr);
      EXPECT_FALSE(PS().isMyTurn());
      EXPECT_TRUE(Raised().empty());
    } else {
      EXPECT_TRUE(PS().isMyTurn());
      EXPECT_EQ(Raised(), legal ? std::vector<std::string>{r.face} : std::vector<std::string>{});
    }
  }
}

TEST_F(CardTouchTest, AHeldDragPlaysOnlyWhenTheFingerLifts) {
  ToFollowingF8();
  float x = 0, y = 0;
  ASSERT_TRUE(automation::NodeCentre(HandPath("F_7"), x, y));
  CardCell* f7 = Cell("F_7");
  const engine::Vec3 rest = f7->node().localPosition;
  engine::Input::QueuePointerDown({x, y}, engine::Time::realtimeSinceStartup);
  engine::Engine::Step(0);
  engine::Engine::FastForward(0.05);
  engine::Input::QueuePointerMove({x - 30, y + 150}, engine::Time::realtimeSinceStartup);
  engine::Engine::Step(0);
  engine::Engine::FastForward(1.0);
  EXPECT_EQ(UserPlays(), std::vector<std::string>{"S_1"}) << "still under the finger";
  EXPECT_TRUE(Raised().empty());
  EXPECT_EQ(f7->node().localPosition, rest) << "the card does not follow the finger";
  engine::Input::QueuePointerUp({x - 30, y + 150}, engine::Time::realtimeSinceStartup);
  engine::Engine::Step(0);
  EXPECT_EQ(UserPlays(), (std::vector<std::string>{"S_1", "F_7"}));
}

TEST_F(CardTouchTest, DuringTheTrumpChoiceDragsDoNothingAndATapLaysTheCard) {
  struct Row {
    const char* face;
    double dx, dy;
  } drags[] = {{"S_1", 0, 220}, {"F_6", 0, -80}, {"F_7", -70, 0}, {"S_2", 30, 30}};
  ToTrumpChoice();
  for (const auto& d : drags) {
    SCOPED_TRACE(d.face);
    CardCell* card = Cell(d.face);
    char gesture[64];
    std::snprintf(gesture, sizeof gesture, "drag %g %g", d.dx, d.dy);
    ASSERT_EQ(Touch(gesture, d.face), HandPath(d.face));
    engine::Engine::FastForward(0.6);
    EXPECT_TRUE(PS().isSelectingMode);
    EXPECT_FALSE(PS().HideHukamCardCell);
    EXPECT_EQ(recorder.Count("hidden"), 0);
    EXPECT_TRUE(UserPlays().empty());
    EXPECT_TRUE(Raised().empty()) << "a drag here does not raise either";
    EXPECT_FALSE(card->isCardThrown);
  }

  ASSERT_EQ(Touch("tap", "F_7"), HandPath("F_7"));
  ASSERT_NE(recorder.First("hidden"), nullptr);
  EXPECT_EQ(recorder.First("hidden")->what, "hidden 0 F_7");
  CardCell* hidden = PS().HideHukamCardCell.get();
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->_card->card_name, "F_7");
  EXPECT_TRUE(hidden->isHideCard);
  EXPECT_FALSE(hidden->isUp) << "chosen, not raised";
  EXPECT_FALSE(hidden->isCardThrown);
  EXPECT_TRUE(UserPlays().empty());
}

TEST_F(CardTouchTest, TouchesOnCardsThatAreNotTheUsersToPlayChangeNothing) {
  struct Row {
    const char* why;
    const char* target;
    const char* gesture;
  } rows[] = {
      {"a disabled card", "L_1", "tap"},
      {"a disabled card, twice", "K_2", "doubletap"},
      {"seat 1's card on the table", "Playing/TableCards/F_8", "tap"},
      {"seat 1's card on the table, twice", "Playing/TableCards/F_8", "doubletap"},
      {"seat 1's card on the table, dragged", "Playing/TableCards/F_8", "drag 0 -250"},
      {"the partner's card on the table", "Playing/TableCards/F_5", "doubletap"},
      {"seat 3's card on the table", "Playing/TableCards/F_2", "tap"},
      {"the user's hidden trump at its rest", "Playing/HiddenRests/Seat0/HiddenTrump", "tap"},
      {"the user's hidden trump at its rest, twice", "Playing/HiddenRests/Seat0/HiddenTrump", "doubletap"},
      {"the user's hidden trump at its rest, dragged", "Playing/HiddenRests/Seat0/HiddenTrump", "drag 0 200"},
  };
  ToFollowingF8();
  // A raised card shows whether an ignored touch still reached the other views.
  ASSERT_EQ(Touch("tap", "F_6"), HandPath("F_6"));
  engine::Engine::FastForward(0.5);
  CardCell* f6 = Cell("F_6");
  const float up = f6->node().localPosition.y;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    CardCell* target = Cell(r.target);
    ASSERT_NE(target, nullptr);
    const float y = target->node().localPosition.y;
    EXPECT_EQ(Touch(r.gesture, r.target), PathOf(r.target)) << "the finger reaches the card";
    engine::Engine::FastForward(0.5);
    EXPECT_EQ(UserPlays(), std::vector<std::string>{"S_1"});
    EXPECT_TRUE(PS().isMyTurn());
    EXPECT_EQ(Raised(), std::vector<std::string>{"F_6"});
    EXPECT_FALSE(f6->isCardThrown);
    EXPECT_FLOAT_EQ(f6->node().localPosition.y, up);
    ASSERT_EQ(Cell(r.target), target) << "still where it was";
    EXPECT_FALSE(target->isUp);
    EXPECT_FLOAT_EQ(target->node().localPosition.y, y);
  }
  EXPECT_EQ(CD().DeckCardlist.size(), 3u);
  // The raised card still answers: the ignored touches left it playable.
  Touch("doubletap", "F_6");
  EXPECT_EQ(UserPlays(), (std::vector<std::string>{"S_1", "F_6"}));
}

TEST_F(CardTouchTest, TouchesOutsideTheUsersTurnAreIgnoredEvenOnEnabledCards) {
  struct Row {
    const char* why;
    const char* target;
    const char* gesture;
  } rows[] = {
      {"tap", "F_6", "tap"},
      {"double tap", "F_7", "doubletap"},
      {"drag", "K_1", "drag 0 200"},
      {"the user's own card on the table", "Playing/TableCards/S_1", "doubletap"},
  };
  // While the second half of the deal lands, its cards are live but the turn is nobody's yet.
  ToTrumpChoice();
  ASSERT_EQ(Touch("tap", "S_2"), HandPath("S_2"));
  ASSERT_TRUE(RunUntil(
      [&] {
        if (CD().UserCards.size() != 7) return false;
        for (auto& v : CD().UserCards)
          if (v->node().HasRunningTweens()) return false;
        return true;
      },
      10));
  ASSERT_FALSE(PS().isMyTurn());
  for (const char* face : {"L_2", "K_1"}) {
    SCOPED_TRACE(face);
    CardCell* card = Cell(face);
    ASSERT_TRUE(card->Interactable()) << "only the turn keeps it still";
    EXPECT_EQ(Touch("doubletap", face), HandPath(face));
    EXPECT_TRUE(Raised().empty());
    EXPECT_FALSE(card->isCardThrown);
  }
  ASSERT_TRUE(RunUntil([&] { return UserMayAct(); }, 10));
  EXPECT_TRUE(UserPlays().empty());

  // After the user's lead every card of the hand is enabled again while the robots play.
  Touch("doubletap", "S_1");
  engine::Engine::FastForward(0.45);
  ASSERT_FALSE(PS().isMyTurn());
  ASSERT_EQ(CD().DeckCardlist.size(), 1u) << "seat 1 has not played yet";
  std::vector<CardCell*> targets;
  for (const auto& r : rows) targets.push_back(Cell(r.target));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& r = rows[i];
    SCOPED_TRACE(r.why);
    CardCell* target = targets[i];
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->Interactable());
    const float y = target->node().localPosition.y;
    EXPECT_EQ(Touch(r.gesture, r.target), PathOf(r.target));
    EXPECT_FALSE(target->isUp);
    if (!target->isCardThrown) {
      EXPECT_FLOAT_EQ(target->node().localPosition.y, y);
    }
    EXPECT_TRUE(Raised().empty());
    EXPECT_EQ(UserPlays(), std::vector<std::string>{"S_1"});
  }
  for (size_t i = 0; i + 1 < std::size(rows); ++i) EXPECT_FALSE(targets[i]->isCardThrown) << rows[i].why;
  // The robots' turns went on untouched, and the user's turn still takes a card.
  ASSERT_TRUE(RunUntil([&] { return UserMayAct(); }, 15));
  EXPECT_EQ(Plays().back(), "3 F_2");
  Touch("doubletap", "F_7");
  EXPECT_EQ(UserPlays(), (std::vector<std::string>{"S_1", "F_7"}));
}

TEST_F(CardTouchTest, AnIgnoredTapIsNoFirstHalfOfADoubleTap) {
  ToFirstLead();
  Touch("doubletap", "S_1");
  ASSERT_TRUE(RunUntil([&] { return Plays().size() == 7; }, 15));
  ASSERT_NE(recorder.First("play 3 F_2"), nullptr);
  // The user's turn begins as seat 3's F_2 lands, half a second after it was played.
  const double landsAt = recorder.First("play 3 F_2")->at + 0.5;
  engine::Engine::FastForward(landsAt - 0.05 - engine::Time::time);
  ASSERT_FALSE(PS().isMyTurn());
  CardCell* f6 = Cell("F_6");
  ASSERT_TRUE(f6->Interactable());
  ASSERT_EQ(Touch("tap", "F_6"), HandPath("F_6"));
  EXPECT_FALSE(f6->isUp);

  engine::Engine::FastForward(landsAt + 0.05 - engine::Time::time);
  ASSERT_TRUE(PS().isMyTurn());
  ASSERT_EQ(Touch("tap", "F_6"), HandPath("F_6"));
  EXPECT_EQ(UserPlays(), std::vector<std::string>{"S_1"}) << "a tenth of a second after an ignored tap";
  EXPECT_EQ(Raised(), std::vector<std::string>{"F_6"});
}

TEST_F(CardTouchTest, ADoubleTapStillPlaysWeeksIntoASession) {
  ToFollowingF8();
  if (HasFatalFailure()) return;
  float x = 0, y = 0;
  ASSERT_TRUE(automation::NodeCentre(HandPath("F_6"), x, y));
  // The platform's click stamps 2^22 s (about 48 days) in, a tenth of a second apart: a 32-bit
  // float there holds only whole half-seconds, and would put these two 0.5 s apart.
  const double first = 4194304.2;
  for (double stamp : {first, first + 0.1}) {
    engine::Input::QueuePointerDown({x, y}, stamp);
    engine::Input::QueuePointerUp({x, y}, stamp);
    engine::Engine::FastForward(0.1);
  }
  EXPECT_EQ(UserPlays(), (std::vector<std::string>{"S_1", "F_6"}));
}

}  // namespace

// With a mouse, a click on the raised card plays it however long after it was raised; a finger
// keeps the 0.4 s double tap, and so does the mouse when one-click play is switched off.
TEST_F(CardTouchTest, AMouseClickOnTheRaisedCardPlaysItWhateverTheDelay) {
  struct Step {
    const char* gesture;  // "click" (mouse) or "tap" (finger)
    const char* target;
    double after;
  };
  struct Row {
    const char* why;
    bool oneClick;
    std::vector<Step> steps;
    const char* played;
    std::vector<std::string> raised;
  } rows[] = {
      {"a click raises", true, {{"click", "F_6", 0}}, "", {"F_6"}},
      {"a second click 1.5 s later plays", true, {{"click", "F_6", 0}, {"click", "F_6", 1.5}}, "F_6", {}},
      {"a second click 20 s later plays", true, {{"click", "F_7", 0}, {"click", "F_7", 20}}, "F_7", {}},
      {"a click on another card only moves the raise", true, {{"click", "F_6", 0}, {"click", "F_7", 1.5}}, "", {"F_7"}},
      {"a finger's second tap 1.5 s later lowers", true, {{"tap", "F_6", 0}, {"tap", "F_6", 1.5}}, "", {}},
      {"raised by finger, clicked by mouse: plays", true, {{"tap", "F_6", 0}, {"click", "F_6", 2}}, "F_6", {}},
      {"switched off: the mouse lowers it", false, {{"click", "F_6", 0}, {"click", "F_6", 1.5}}, "", {}},
      {"switched off: a quick double click still plays", false, {{"click", "F_7", 0}, {"click", "F_7", 0.2}}, "F_7", {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    Restart();
    ToFollowingF8();
    if (HasFatalFailure()) return;
    engine::PlayerPrefs::SetInt("oneClickPlay", r.oneClick ? 1 : 0);
    for (const auto& s : r.steps) {
      engine::Engine::FastForward(s.after);
      ASSERT_EQ(Face(Touch(s.gesture, s.target)), s.target);
    }
    engine::Engine::FastForward(0.3);
    std::vector<std::string> expected = {"S_1"};
    if (*r.played) expected.push_back(r.played);
    EXPECT_EQ(UserPlays(), expected);
    EXPECT_EQ(Raised(), r.raised);
  }
}

// A card answers the mouse with a sheen over its face, leaving the tint beneath its meaning; the
// sheen is made the first time the pointer reaches the card, so cards dealt and played unseen by
// the pointer carry nothing for it.
TEST_F(CardTouchTest, AHoveredCardWearsASheenMadeWhenThePointerFirstReachesIt) {
  ToFollowingF8();
  if (HasFatalFailure()) return;
  for (auto& v : CD().UserCards) {
    ASSERT_TRUE(v);
    EXPECT_EQ(v->node().Find("Hover"), nullptr) << v->_card->card_name << " carries a sheen before any pointer came";
  }
  for (auto& v : CD().DeckCARDCELLlist) {
    if (v && v->_card->card_name != "S_1") {  // the user's own, pressed by the finger that played it
      EXPECT_EQ(v->node().Find("Hover"), nullptr) << v->_card->card_name;
    }
  }

  engine::Node& f6 = Cell("F_6")->node();
  const engine::Color tint = f6.image()->color;
  auto sheen = [](engine::Node& card) -> engine::Node* {
    engine::Node* overlay = card.Find("Hover");
    return overlay && overlay->activeSelf() ? overlay : nullptr;
  };
  ASSERT_EQ(Face(Touch("hover", "F_6")), "F_6");
  engine::Engine::Step(0);
  engine::Node* lit = sheen(f6);
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(lit->image()->color, layouts::kHoverSheen);
  EXPECT_EQ(lit->size.x, f6.size.x);
  EXPECT_EQ(lit->size.y, f6.size.y);
  EXPECT_FALSE(lit->image()->raycastTarget) << "the sheen must not take the card's clicks";
  EXPECT_EQ(lit->GetSiblingIndex(), 0) << "drawn beneath whatever else the card carries";
  EXPECT_EQ(f6.image()->color, tint) << "the card's own tint keeps its meaning";
  EXPECT_EQ(f6.drawScale, 1.0f);

  ASSERT_EQ(Face(Touch("hover", "F_7")), "F_7");
  engine::Engine::Step(0);
  EXPECT_EQ(sheen(f6), nullptr) << "the sheen leaves with the pointer";
  ASSERT_NE(sheen(Cell("F_7")->node()), nullptr);
  EXPECT_EQ(Cell("L_1")->node().Find("Hover"), nullptr) << "a card the pointer never reached";

  ASSERT_TRUE(Json::parse(driver.Execute("press " + HandPath("F_6")))["ok"].get<bool>());
  engine::Engine::Step(0);
  ASSERT_NE(sheen(f6), nullptr);
  EXPECT_EQ(sheen(f6)->image()->color, layouts::kPressShade);
  EXPECT_EQ(sheen(Cell("F_7")->node()), nullptr);
  EXPECT_EQ(f6.image()->color, tint);
}
