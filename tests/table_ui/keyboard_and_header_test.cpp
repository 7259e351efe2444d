// Keyboard play, the last-trick view and the match header's commands, driven as a person drives
// them: keys, taps and the screen's own buttons.
#include <gtest/gtest.h>

#include "platform/url_opener.hpp"
#include "assets/card_art.hpp"
#include "engine/input.hpp"
#include "screens/alert_ui.hpp"
#include "support/match_harness.hpp"

using testsupport::MatchTest;

namespace {
// The user (seat 0) leads and may open; every seat holds two suits so nobody reveals early.
const std::vector<std::string> kDeal = {
    "S_1 S_2 S_7 S_8 F_1 F_2 F_7 F_8",
    "S_3 S_4 F_3 F_4 L_1 L_2 L_3 L_4",
    "S_5 S_6 F_5 F_6 L_5 L_6 L_7 L_8",
    "K_1 K_2 K_3 K_4 K_5 K_6 K_7 K_8",
};

using testsupport::Key;
}  // namespace

// Shared steps for the table tests: input goes in through Key and Tap, and results are read from
// the recorder's event lines, the node tree and the match state. Event lines are matched by their
// beginning, so "bid 0" stands for a bid of seat 0 at whatever value, while "bid 0 28" names one
// bid.
class KeyboardAndHeaderTest : public MatchTest {
 protected:
  // Inst is tested first so that this can be polled before the popup exists.
  bool Asking() { return BidSelectPopup::Inst && BidSelectPopup::Inst->IsAsking(); }
  std::string Tap(const std::string& path) { return driver.Execute("tap " + path); }
  engine::Node* Node(const std::string& path) { return engine::Engine::Find(path); }
  // Bid 28 by keys, lay the first card as the hidden trump, and wait for the user's first lead.
  void BidAndHide() {
    // Must be called while the opening bid is still ahead. The helper returns void because the
    // ASSERT macros leave the function with a plain return.
    ASSERT_TRUE(RunUntil([&] { return Asking(); }, 20));
    Key(engine::KeyCode::Alpha2);
    Key(engine::KeyCode::Alpha8);
    // Looked up straight after the second digit, with no time run in between: the pair itself
    // makes the bid, without Enter.
    ASSERT_NE(recorder.First("bid 0 28"), nullptr);
    ASSERT_TRUE(RunUntil([&] { return PS().isSelectingMode && PS().isMyTurn(); }, 10));
    engine::Engine::FastForward(0.6);  // the four cards reach the trump panel
    Key(engine::KeyCode::Alpha1);
    ASSERT_NE(recorder.First("hidden 0 S_1"), nullptr);
    // isMyTurn also holds while the trump is being chosen, so it can't mark the lead alone. Seven
    // cards are the eight dealt less the hidden S_1.
    ASSERT_TRUE(RunUntil([&] { return PS().isMyTurn() && !PS().isSelectingMode && CD().UserCards.size() == 7; }, 15));
    engine::Engine::FastForward(0.5);
  }
};

TEST_F(KeyboardAndHeaderTest, DigitsBidPassWaitsUntilAllowed) {
  StackDeck(kDeal);
  OpenTable(100, false);
  ASSERT_TRUE(RunUntil([&] { return Asking(); }, 20));
  Key(engine::KeyCode::P);  // the first to speak cannot pass
  Key(engine::KeyCode::Alpha3);
  Key(engine::KeyCode::Alpha5);  // 35 is no bid
  EXPECT_EQ(recorder.Count("bid 0"), 0);
  // The count above rules out a bid; the popup still asking shows that P was not taken as a pass
  // either.
  EXPECT_TRUE(Asking());
  // A refused pair must leave nothing behind: were the 5 of 35 kept, this 1 would complete 51 and
  // the 9 would stand alone instead of making 19.
  Key(engine::KeyCode::Alpha1);
  Key(engine::KeyCode::Alpha9);
  EXPECT_NE(recorder.First("bid 0 19"), nullptr);
  EXPECT_FALSE(Asking());
}

TEST_F(KeyboardAndHeaderTest, ArrowsRaiseAndEnterPlaysThroughTheCardViews) {
  StackDeck(kDeal);
  OpenTable(100, false);
  BidAndHide();
  // Joins the names of all raised cards, so comparing with a single name also proves that no other
  // card is up: two would read "S_2 S_7".
  auto up = [&] {
    std::string s;
    for (auto& r : CD().UserCards)
      if (r && r->isUp) s += (s.empty() ? "" : " ") + r->_card->card_name;
    return s;
  };
  // S_1 lies hidden, so the hand runs S_2 S_7 S_8 F_1 F_2 F_7 F_8, and with nothing raised Right
  // starts at S_2.
  Key(engine::KeyCode::Right);
  EXPECT_EQ(up(), "S_2");
  Key(engine::KeyCode::Right);
  EXPECT_EQ(up(), "S_7");  // the first is lowered as the next is raised
  // From S_7 the first Left goes back to S_2, and the second passes the start of the hand.
  Key(engine::KeyCode::Left);
  Key(engine::KeyCode::Left);
  EXPECT_EQ(up(), "F_8");  // wraps to the last playable card
  Key(engine::KeyCode::Return);
  EXPECT_NE(recorder.First("play 0 F_8"), nullptr);
  EXPECT_FALSE(PS().isMyTurn());
}

TEST_F(KeyboardAndHeaderTest, LastTrickShowsTheCollectedCardsUntilTapped) {
  StackDeck(kDeal);
  OpenTable(100, true);
  // The test enters no bid, trump or card itself; the match has to reach its first won trick
  // without that.
  ASSERT_TRUE(RunUntil([&] { return recorder.Count("won") >= 1; }, 60));
  engine::Engine::FastForward(0.1);
  Tap("Playing/Header/Last");
  engine::Node* view = Node("Playing/LastTrick");
  ASSERT_TRUE(view && view->activeInHierarchy());
  int shown = 0;
  for (int i = 0; i < 4; ++i) {
    engine::Node* card = Node("Playing/LastTrick/Panel/Card" + std::to_string(i));
    // A slot counts when it is both active and has a picture, so a blank card can't make up the
    // four.
    if (card->activeSelf() && card->image()->sprite) ++shown;
  }
  EXPECT_EQ(shown, 4);
  // rfind with position 0 can match only at the start, which makes this a "begins with" test; the
  // winner's name after it is left open.
  EXPECT_EQ(Node("Playing/LastTrick/Panel/Caption")->text()->text.rfind("Taken by ", 0), 0u);
  Tap("Playing/LastTrick/Panel");
  // The pointer taken before the tap is read again here, so this relies on closing to hide the
  // view and keep its node.
  EXPECT_FALSE(view->activeSelf());
}

TEST_F(KeyboardAndHeaderTest, ShareCopiesTheInvitationAndRateOpensTheStorePage) {
  OpenTable(100, false);
  Tap("Playing/Header/Share");
  engine::Engine::Step(0);
  // Stops the test here if nothing was shared, since the next lines index the first entry.
  ASSERT_EQ(share->shared.size(), 1u);
  EXPECT_EQ(share->shared[0].filePath, G().GameIconPath);
  EXPECT_EQ(share->shared[0].subject, std::string("Tarnwick") + TARNWICK_VERSION);
  EXPECT_EQ(share->shared[0].text, G().ShareContent().text);
  Tap("Playing/Header/Rate");
  // Comparing the whole list checks the address and also that sharing opened no page.
  EXPECT_EQ(urls->opened, std::vector<std::string>{platform::kStorePage});
  // The address is replaced after one good opening, so the count staying at 1 shows that the tap
  // opens neither this address nor the store page in its place.
  G()._androidUrl = "javascript:alert(1)";
  Tap("Playing/Header/Rate");
  EXPECT_EQ(urls->opened.size(), 1u);  // only web addresses and the store page leave the game
}

TEST_F(KeyboardAndHeaderTest, KeysDoNotReachTheTableUnderADialog) {
  StackDeck(kDeal);
  OpenTable(100, false);
  BidAndHide();
  std::string answer = Tap("Playing/Header/Exit");
  ASSERT_TRUE(AlertUI::AnyOpen()) << answer;
  // Enter would answer the dialog's Yes; Space plays a raised card at the table.
  Key(engine::KeyCode::Right);
  Key(engine::KeyCode::Space);
  EXPECT_EQ(recorder.Count("play 0"), 0) << "the dialog took the keys";
  EXPECT_TRUE(AlertUI::AnyOpen());
  engine::Engine::FastForward(0.6);  // the dialog has opened
  Tap("Playing/ScreenRoot/Alert/Panel/Cancel");
  engine::Engine::FastForward(0.5);
  ASSERT_FALSE(AlertUI::AnyOpen());
  // The same kind of input now plays a card, which shows that the dialog, and not a missing turn,
  // held the keys back before.
  Key(engine::KeyCode::Right);
  Key(engine::KeyCode::Return);
  EXPECT_EQ(recorder.Count("play 0"), 1);
}

TEST_F(KeyboardAndHeaderTest, ExitAsksAndOnlyYesLeavesTheTable) {
  OpenTable(100, false);
  Tap("Playing/Header/Exit");
  engine::Engine::FastForward(0.6);
  engine::Node* alert = Node("Playing/ScreenRoot/Alert");
  ASSERT_TRUE(alert);
  EXPECT_EQ(Node("Playing/ScreenRoot/Alert/Panel/Title")->text()->text, "Exit Table");
  EXPECT_EQ(Node("Playing/ScreenRoot/Alert/Panel/Message")->text()->text, "Do you want to leave this table !!");
  EXPECT_TRUE(Node("Playing/ScreenRoot/Alert/Panel/Yes")->activeSelf());
  EXPECT_TRUE(Node("Playing/ScreenRoot/Alert/Panel/Cancel")->activeSelf());
  EXPECT_FALSE(Node("Playing/ScreenRoot/Alert/Panel/Ok")->activeSelf());
  Tap("Playing/ScreenRoot/Alert/Panel/Cancel");
  engine::Engine::FastForward(0.4);
  // A closed alert is gone from the tree, not just inactive, so it is looked up afresh instead of
  // through the earlier pointer.
  EXPECT_EQ(Node("Playing/ScreenRoot/Alert"), nullptr);
  EXPECT_EQ(engine::Scenes::activeScene(), "Playing");

  Tap("Playing/Header/Exit");
  engine::Engine::FastForward(0.6);
  Tap("Playing/ScreenRoot/Alert/Panel/Yes");
  // The loss is marked as soon as Yes is tapped, before the scene changes.
  EXPECT_TRUE(G().isGameLoss);
  // Brackets the delay before leaving: still at the table after 0.49, in the lobby by 0.49 + 0.22
  // = 0.71.
  engine::Engine::FastForward(0.49);
  EXPECT_EQ(engine::Scenes::activeScene(), "Playing");
  engine::Engine::FastForward(0.22);
  EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard");
}

TEST(WebAddress, OnlyHttpAndHttpsWithoutSpaces) {
  struct Row {
    const char* url;
    bool ok;
  } rows[] = {
      {"https://games.example/play", true},    {"http://example.com", true}, {"HTTPS://EXAMPLE.COM/x", true},
      {"javascript:alert(1)", false},          {"file:///etc/passwd", false}, {"ftp://example.com", false},
      {"https://", false},                     {"https:///x", false},         {"https://a b", false},
      {"https://a\nb", false},                 {"-https://x", false},         {"", false},
  };
  for (const auto& r : rows) EXPECT_EQ(platform::IsWebAddress(r.url), r.ok) << r.url;
}

// Starts from the lobby with no table opened; the empty class gives the test its own suite name.
class PlayNowTest : public testsupport::AppTest {};

TEST_F(PlayNowTest, PlayNowStakesByBalanceOrSaysThereAreNotEnoughChips) {
  Boot();
  RunUntilLobby();
  // Too little for a table, so the tap must end in the alert with the lobby still showing.
  G()._profileInfo.myInfo->chip = 50;
  driver.Execute("tap Dashboard/PlayNow");
  engine::Engine::FastForward(0.6);
  ASSERT_NE(engine::Engine::Find("Dashboard/ScreenRoot/Alert"), nullptr);
  EXPECT_EQ(engine::Engine::Find("Dashboard/ScreenRoot/Alert/Panel/Message")->text()->text,
            "You don't have enough chips");
  EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard");
  driver.Execute("tap Dashboard/ScreenRoot/Alert/Panel/Ok");
  engine::Engine::FastForward(0.4);
  EXPECT_EQ(engine::Engine::Find("Dashboard/ScreenRoot/Alert"), nullptr);

  G()._profileInfo.myInfo->chip = 150000;
  driver.Execute("tap Dashboard/PlayNow");
  engine::Engine::FastForward(1.0);
  ASSERT_EQ(engine::Scenes::activeScene(), "Playing");
  EXPECT_EQ(G()._tableInfo.boot_amount, 10000);
  engine::Engine::FastForward(2.5);
  // The boot has been taken from the balance by now: 150000 - 10000 = 140000.
  EXPECT_EQ(G()._profileInfo.myInfo->chip, 140000);
}

// A hint at each of the user's decisions: the Strong engine's choice from the user's own view,
// said with its chance of winning, the card raised in the hand; nothing when it is not the
// user's decision; every hint counted in the statistics and stored.
TEST_F(KeyboardAndHeaderTest, AHintAtEachDecisionSaysTheEnginesChoiceAndIsCounted) {
  StackDeck(kDeal);
  OpenTable(100, false);
  // A reference, so the later checks read the live counters; a copy would stay at its first
  // values.
  auto& stats = G()._profileInfo.userStatistic;
  // Gives an empty string while the note is hidden, so text left over from an earlier hint can't
  // pass for a new one.
  const auto note = [&]() -> std::string {
    engine::Node* text = Node("Playing/HintNote/Text");
    return Node("Playing/HintNote")->activeSelf() && text->text() ? text->text()->text : "";
  };
  const auto saysAChance = [](const std::string& s) {
    // The ending " % to win" is 9 characters long. Asking for more than 9 demands something before
    // it and keeps size() - 9 from wrapping round on an empty note.
    return s.size() > 9 && s.compare(s.size() - 9, 9, " % to win") == 0;
  };
  ASSERT_FALSE(CD().ShowHint()) << "no decision of the user's while the cards are dealt";
  EXPECT_EQ(stats.hintsUsed, 0);

  ASSERT_TRUE(RunUntil([&] { return Asking(); }, 20));
  Tap("Playing/Header/Hint");
  EXPECT_EQ(note().rfind("Hint: bid ", 0), 0u) << note();  // the first to speak must bid
  EXPECT_TRUE(saysAChance(note())) << note();
  EXPECT_EQ(stats.hintsUsed, 1);
  EXPECT_EQ(StoredProfile()["userStatistic"]["hintsUsed"], 1) << "counted and saved at once";
  EXPECT_TRUE(Asking()) << "a hint decides nothing";

  Key(engine::KeyCode::Alpha2);
  Key(engine::KeyCode::Alpha8);
  EXPECT_FALSE(Node("Playing/HintNote")->activeSelf()) << "gone with the decision it was for";
  ASSERT_TRUE(RunUntil([&] { return PS().isSelectingMode && PS().isMyTurn(); }, 10));
  engine::Engine::FastForward(0.6);
  Key(engine::KeyCode::H);
  EXPECT_EQ(note().rfind("Hint: lay ", 0), 0u) << note();
  EXPECT_EQ(stats.hintsUsed, 2);
  // Lays the first card whatever the hint advised; the steps after this need only that a trump is
  // hidden.
  Key(engine::KeyCode::Alpha1);
  ASSERT_TRUE(RunUntil([&] { return PS().isMyTurn() && !PS().isSelectingMode && CD().UserCards.size() == 7; }, 15));
  engine::Engine::FastForward(0.5);

  Key(engine::KeyCode::H);
  EXPECT_EQ(note().rfind("Hint: play ", 0), 0u) << note();
  EXPECT_TRUE(saysAChance(note())) << note();
  EXPECT_EQ(stats.hintsUsed, 3);
  // Counted because the checks inside the loop would pass unnoticed if no card were raised.
  int raised = 0;
  for (auto& r : CD().UserCards)
    if (r && r->isUp) {
      ++raised;
      EXPECT_EQ(CD().match().CanPlay(0, r->_card->RulesCard()), model::Refusal::None) << "the hint is a legal card";
      EXPECT_NE(note().find(assets::CardIndexLabel(r->_card->card_value)), std::string::npos) << note();
    }
  EXPECT_EQ(raised, 1) << "the advised card is raised, the others down";
  Key(engine::KeyCode::Return);  // a raised card plays as the user's own choice
  // No card is named, since which one is played depends on the engine's advice.
  EXPECT_NE(recorder.First("play 0"), nullptr);
  EXPECT_FALSE(CD().ShowHint()) << "not the user's turn now";
  // The refused request just above must not be counted: the total stays at the three hints given
  // for bid, trump and lead.
  EXPECT_EQ(stats.hintsUsed, 3);
}
