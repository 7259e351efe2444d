// The keyboard away from the cards: Enter plays now in the lobby and takes the next match in
// the result popup, Enter and Escape answer a dialog, and typed bid digits show in the popup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.hpp"
#include "app/dashboard.hpp"
#include "screens/alert_ui.hpp"
#include "support/match_harness.hpp"
#include "table_ui/winner_popup_script.hpp"

namespace {
using testsupport::MatchTest;

using testsupport::Key;
std::string TextOf(const engine::Node* n) { return n && n->text() ? n->text()->text : std::string(); }

class KeysTest : public MatchTest {
 protected:
  void ToLobby() {
    Boot();
    RunUntilLobby();
  }
  std::string Tap(const std::string& path) { return driver.Execute("tap " + path); }
};

TEST_F(KeysTest, EnterInTheLobbyPlaysNowUnlessSomethingIsOpenOverIt) {
  ToLobby();
  engine::Engine::FastForward(1.0);
  // A popup over the lobby owns the key.
  Tap("Dashboard/PlayNow");
  ASSERT_EQ(engine::Scenes::activeScene(), "Dashboard");
  engine::Engine::FastForward(3.0);
  ASSERT_EQ(engine::Scenes::activeScene(), "Playing") << "the button itself plays";
  G().ForfeitKeptMatch();  // as the leave-table alert does: the next start opens the lobby
  Relaunch();
  RunUntilLobby();
  engine::Engine::FastForward(1.0);
  AlertRequest r{"Alert", "Something"};
  G().ShowAlert(*Dashboard::Inst->dashboardPrefebUI, r);
  engine::Engine::Step(0);
  ASSERT_TRUE(AlertUI::AnyOpen());
  Key(engine::KeyCode::Return);  // answers the dialog's OK, and nothing else
  engine::Engine::FastForward(1.0);
  EXPECT_FALSE(AlertUI::AnyOpen());
  EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard");
  const int64_t chips = G()._profileInfo.myInfo->chip;
  Key(engine::KeyCode::Return);
  engine::Engine::FastForward(3.0);
  EXPECT_EQ(engine::Scenes::activeScene(), "Playing");
  EXPECT_LT(G()._profileInfo.myInfo->chip, chips) << "the boot of the match Enter started";
}

TEST_F(KeysTest, DialogsAnswerEnterWithTheirDefaultAndEscapeWithCancel) {
  struct Case {
    AlertRequest request;
    engine::KeyCode key;
    bool leaves;  // "yes": back to the lobby
    // Compared only when `leaves` is false; in the row that goes back to the lobby its value is
    // not looked at.
    bool closes;
  };
  // The arguments are in the order ok, cancel, yes: ask(false, true, true) is the Yes and Cancel
  // question, while ask(false, true, false) offers Cancel alone.
  auto ask = [](bool ok, bool cancel, bool yes) {
    AlertRequest r{"Exit Table", "Do you want to leave this table !!"};
    r.ok = ok;
    r.cancel = cancel;
    r.yes = yes;
    return r;
  };
  const Case cases[] = {
      {ask(false, true, true), engine::KeyCode::Return, true, false},
      {ask(false, true, true), engine::KeyCode::Escape, false, true},
      {ask(true, false, false), engine::KeyCode::Return, false, true},
      {ask(true, false, false), engine::KeyCode::Escape, false, true},
      {ask(false, true, false), engine::KeyCode::Return, false, false},  // no default: Enter does nothing
  };
  for (const Case& c : cases) {
    // Each case needs a fresh start, since the one before may have ended in the lobby or with its
    // dialog still open.
    Restart();
    OpenTable(100);
    engine::Engine::FastForward(1.0);
    G().ShowAlert(*PS().PlayingPrefebParent, c.request);
    engine::Engine::Step(0);
    ASSERT_TRUE(AlertUI::AnyOpen());
    Key(c.key);
    engine::Engine::FastForward(1.0);
    EXPECT_EQ(engine::Scenes::activeScene(), c.leaves ? "Dashboard" : "Playing") << engine::KeyName(c.key);
    // The dialog is examined only if the match goes on. A row with `closes` false then expects it
    // to be still up.
    if (!c.leaves) {
      EXPECT_EQ(AlertUI::AnyOpen(), !c.closes) << engine::KeyName(c.key);
    }
  }
}

TEST_F(KeysTest, EnterInTheResultPopupTakesTheNextMatch) {
  OpenTable(100);
  ASSERT_TRUE(RunUntil([] { return WinnerPopupScript::Inst && WinnerPopupScript::Inst->awaitingChoice(); }, 600));
  // Read before the key is pressed, because the next match raises this count when it takes its
  // boot.
  const int matches = G()._profileInfo.userStatistic.totalGamePlay;
  Key(engine::KeyCode::Return);
  EXPECT_FALSE(WinnerPopupScript::Inst->awaitingChoice());
  Key(engine::KeyCode::Return);  // one choice per result
  // Just over the second the popup takes to fade. The further 1.5 s below goes past the start of
  // the next match, so a second one started by the repeated Enter would have time to show in the
  // count.
  engine::Engine::FastForward(1.05);
  EXPECT_FALSE(WinnerPopupScript::Inst->node().activeSelf());
  engine::Engine::FastForward(1.5);
  EXPECT_EQ(engine::Scenes::activeScene(), "Playing");
  EXPECT_EQ(G()._profileInfo.userStatistic.totalGamePlay, matches + 1) << "exactly one next match";
}

TEST_F(KeysTest, TypedBidDigitsShowInThePopup) {
  OpenTable(100, false);
  ASSERT_TRUE(RunUntil([] { return BidSelectPopup::Inst->IsAsking(); }, 60));
  engine::Node* echo = BidSelectPopup::Inst->typedEcho.get();
  ASSERT_NE(echo, nullptr);
  EXPECT_FALSE(echo->activeSelf());
  // The echo has three forms here: "1_" waits for a second digit, "12?" shows a refused pair, and
  // the next digit replaces that pair, giving "2_" and not a longer string.
  Key(engine::KeyCode::Alpha1);
  EXPECT_TRUE(echo->activeSelf());
  EXPECT_EQ(TextOf(echo->Find("Text")), "1_");
  Key(engine::KeyCode::Alpha2);  // 12 is no bid: it shows what went in, and bids nothing
  EXPECT_EQ(TextOf(echo->Find("Text")), "12?");
  EXPECT_EQ(recorder.Count("bid 0"), 0);
  Key(engine::KeyCode::Alpha2);
  EXPECT_EQ(TextOf(echo->Find("Text")), "2_");
  engine::Engine::FastForward(1.6);  // a digit left alone starts over
  EXPECT_FALSE(echo->activeSelf());
  // Proves that the lone 2 was really dropped: had it been kept, this 2 would have completed 22
  // before the 0 arrived, and no bid of 20 would be recorded.
  Key(engine::KeyCode::Alpha2);
  Key(engine::KeyCode::Alpha0);
  EXPECT_NE(recorder.First("bid 0 20"), nullptr);
  EXPECT_FALSE(echo->activeSelf()) << "gone with the bid";
}

// Two digits make a bid when the second comes within a second of the first, however quickly:
// typed in one frame as two keys or arriving as one word of text. After a longer pause the
// digit starts a new bid.
TEST_F(KeysTest, DigitsTypedWithinASecondMakeOneBid) {
  struct Typing {
    double after;      // seconds since the previous typing
    const char* keys;  // digit keys pressed together in one frame
    const char* text;  // or one text event
  };
  struct Case {
    const char* name;
    std::vector<Typing> typing;
    const char* bid;   // the bid made, or null for none
    const char* echo;  // what the popup shows at the end
  };
  const Case cases[] = {
      {"1, then 6 within the second", {{0, "1", ""}, {0.9, "6", ""}}, "bid 0 16", ""},
      {"2 and 0 in one frame", {{0, "20", ""}}, "bid 0 20", ""},
      {"one word of text", {{0, "", "16"}}, "bid 0 16", ""},
      {"a digit, then a word", {{0, "2", ""}, {0.4, "", "3"}}, "bid 0 23", ""},
      {"the second digit a second later still counts", {{0, "2", ""}, {1.0, "5", ""}}, "bid 0 25", ""},
      {"after a longer pause a digit starts anew", {{0, "1", ""}, {1.1, "6", ""}}, nullptr, "6_"},
      {"and the next one finishes that bid", {{0, "1", ""}, {1.1, "2", ""}, {0.5, "2", ""}}, "bid 0 22", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(AtTheUsersOpeningBid());
    for (const Typing& t : c.typing) {
      engine::Engine::FastForward(t.after);
      for (const char* k = t.keys; *k; ++k) engine::Input::QueueKey(engine::KeyFromName(std::string(1, *k)));
      if (*t.text) engine::Input::QueueText(t.text);
      engine::Engine::Step(0);
    }
    if (c.bid) {
      EXPECT_NE(recorder.First(c.bid), nullptr);
      EXPECT_EQ(recorder.Count("bid 0"), 1);
    } else {
      EXPECT_EQ(recorder.Count("bid 0"), 0);
      EXPECT_EQ(TextOf(BidSelectPopup::Inst->typedEcho->Find("Text")), c.echo);
    }
  }
}

}  // namespace
