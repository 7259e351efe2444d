// The Hi-Lo screen played through taps as a person plays it, with the draws scripted by face:
// the stake taken and stored at once, five right guesses paying five times the stake, a wrong
// guess losing it, the turn that carries a right card to the left, closing, and bad stakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/dashboard.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "engine/time.hpp"
#include "hilo/hilo_game_script.hpp"
#include "screens/alert_ui.hpp"
#include "support/app_fixture.hpp"

namespace {

using Json = nlohmann::json;
using engine::Node;
namespace Engine = engine::Engine;

// Taps, typing and the back key go to the driver as text lines answered in JSON, and the tests
// then move time on with Engine::FastForward, which lets them look at a state between two moments
// of an animation. Balance checks compare with chipsBefore, so they hold for whatever sum a new
// profile starts with. The path in hilo is empty until Open() has run, so At, Tap, Stake and Text
// need it first.
class HiLoTest : public testsupport::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Boot();
    RunUntilLobby();
    chipsBefore = Chips();
  }

  // Opens the screen from the lobby's tile, and lets its opening run.
  void Open() {
    // The answer's hit path shows that the tap landed on the tile itself and not on something
    // lying over it.
    Json answer = Ask("tap Dashboard/Modes/hiloGame");
    ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    ASSERT_EQ(answer["hit"], "Dashboard/Modes/hiloGame");
    hilo = "Dashboard/ScreenRoot/HiLo";
    ASSERT_NE(Engine::Find(hilo), nullptr);
    Engine::FastForward(1.0);
    ASSERT_NE(HiLoGameScript::Inst, nullptr);
    // Each call uses up one scripted index, a draw that the game throws away included, so a test
    // must script those too. With the queue empty the hook records a failure and returns 0,
    // because front() on an empty deque is undefined. The hook holds this fixture by pointer.
    S().drawIndex = [this](size_t bound) {
      EXPECT_EQ(bound, G().OneDeckCard.size()) << "every draw is from the whole deck";
      EXPECT_FALSE(picks.empty()) << "a draw nobody scripted";
      if (picks.empty()) return size_t{0};
      size_t at = picks.front();
      picks.pop_front();
      return at;
    };
  }
  // Inst is null before the screen opens and after it has closed, so S() may be used only in
  // between.
  HiLoGameScript& S() { return *HiLoGameScript::Inst; }
  int64_t Chips() { return G()._profileInfo.myInfo->chip; }

  // The next draws, by face name ("S_8"), in the deck as it lies now.
  void Draws(std::initializer_list<const char*> faces) {
    // A face is turned into an index here, at the time of the call, so the deck must keep its
    // order until the card is drawn. Further calls add to the end of the queue. A failed ASSERT
    // leaves only this helper, and the test goes on with a shorter queue.
    for (const char* face : faces) {
      const auto& deck = G().OneDeckCard;
      auto it =
          std::find_if(deck.begin(), deck.end(), [face](const auto& s) { return s && s->name == face; });
      ASSERT_NE(it, deck.end()) << face;
      picks.push_back(static_cast<size_t>(it - deck.begin()));
    }
  }

  Json Ask(const std::string& line) { return Json::parse(driver.Execute(line)); }
  void Tap(const std::string& relative) {
    Json answer = Ask("tap " + hilo + "/" + relative);
    ASSERT_TRUE(answer["ok"].get<bool>()) << relative << ": " << answer.dump();
    // rfind with position 0 is a prefix test: a hit on a child such as playnow/Text still counts
    // as a tap on playnow, while a dialog on top has another path and fails.
    ASSERT_EQ(answer["hit"].get<std::string>().rfind(hilo + "/" + relative, 0), 0u)
        << relative << " was covered by " << answer["hit"];
  }
  void Stake(const std::string& typed) {
    Json answer = Ask("type " + hilo + "/Popup/BetSelection/BetInputText " + typed);
    ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
  }
  // At("") asks for the screen's own path with a slash at its end; the closing tests use it to see
  // whether the screen is still there.
  Node* At(const std::string& relative) { return Engine::Find(hilo + "/" + relative); }
  // False covers three cases: no such node, a node switched off, and a node switched on under a
  // parent that is off.
  bool Shown(const std::string& relative) {
    Node* n = At(relative);
    return n && n->activeInHierarchy();
  }
  std::string Text(const std::string& relative) {
    Node* n = At(relative);
    return n && n->text() ? n->text()->text : "<none>";
  }
  std::string Left() { return Text("Popup/GameInfoObj/AvailableCountTextPlate/AvailableCountText"); }
  // True needs both buttons, so a false result proves only that at least one is shut. It reads
  // interactable alone, so it also answers while the panel is hidden.
  bool GuessesOpen() {
    return At("Popup/GameInfoObj/high")->button()->interactable &&
           At("Popup/GameInfoObj/low")->button()->interactable;
  }
  // The count covers all plays recorded so far, so a test notes it before an action and compares
  // the difference.
  int TapSounds() {
    const std::string tap = G()._Clips.at(0)->name;
    return static_cast<int>(std::count_if(audio->played.begin(), audio->played.end(),
                                          [&](const auto& p) { return p.clip == tap; }));
  }
  // With no stored profile the result is -1, which cannot be taken for the real balance of 0 that
  // a stake of everything leaves.
  int64_t StoredChips() {
    Json p = StoredProfile();
    return p.is_object() ? p["myInfo"]["chip"].get<int64_t>() : -1;
  }
  // The faces of the card views on the screen, oldest first.
  std::vector<std::string> Faces() {
    std::vector<std::string> out;
    for (auto& cell : S().CardList)
      if (cell) out.push_back(cell->_card.card_name);
    return out;
  }
  // The balance the lobby's header shows.
  std::string LobbyChips() {
    Dashboard* d = Dashboard::Inst;
    return d && d->ChipsText && d->ChipsText->text() ? d->ChipsText->text()->text : "<none>";
  }
  AlertUI* Alert() { return AlertUI::Inst; }
  std::string AlertText() {
    AlertUI* a = Alert();
    return a ? a->title->text()->text + " / " + a->msg->text()->text : "<no alert>";
  }

  std::string hilo;
  // The front is the next draw; an index leaves the queue when the game asks for it.
  std::deque<size_t> picks;
  int64_t chipsBefore = 0;
};

TEST_F(HiLoTest, OpensAtTheStakeEntryWithTheGuessesShut) {
  Open();
  EXPECT_EQ(Text("Popup/Ribbon/winXText"), "5X Chips");
  EXPECT_EQ(Text("Popup/GameInfoObj/lossText"), "");
  EXPECT_TRUE(Shown("Popup/BetSelection"));
  EXPECT_FALSE(Shown("Popup/GameInfoObj"));
  EXPECT_FALSE(Shown("Popup/GameInfoObj/reset"));
  EXPECT_FALSE(GuessesOpen());
  EXPECT_EQ(S().cardCount, 0);
  EXPECT_TRUE(S().CardList.empty());
  EXPECT_EQ(S().btnList.size(), 2u);
  EXPECT_EQ(At("Popup/CloseAnchor/close")->localPosition.y, 190.0f);
}

// The balance goes from chipsBefore to chipsBefore - 1000 at the start and, with 5000 paid, ends
// at chipsBefore + 4000. It must stay at the lower sum through all five guesses.
TEST_F(HiLoTest, FiveRightGuessesPayFiveTimesTheStakeAfterTheStakeWasTaken) {
  Open();
  const int64_t stake = 1000;
  // An 8 first; the 8 drawn next is drawn again, never shown.
  Draws({"S_8", "F_8", "K_3", "L_7", "S_2", "F_5", "K_4"});
  // Each face is judged against the one before it: 8 over 3 is high, 3 under 7 low, 7 over 2 high,
  // 2 under 5 low, 5 over 4 high. Seven draws are scripted for these five and the first card, the
  // extra one being the repeated 8.
  const struct {
    const char* button;
    const char* face;
  } guesses[] = {{"high", "K_3"}, {"low", "L_7"}, {"high", "S_2"}, {"low", "F_5"}, {"high", "K_4"}};

  Stake("1000");
  const int soundsBefore = TapSounds();
  Tap("Popup/BetSelection/playnow");
  EXPECT_EQ(TapSounds(), soundsBefore + 1);
  // No time has passed since the tap, so the stake must be gone and stored before any animation
  // runs.
  EXPECT_EQ(Chips(), chipsBefore - stake);
  EXPECT_EQ(StoredChips(), chipsBefore - stake) << "the stake reaches the store at once";
  EXPECT_EQ(LobbyChips(), GameUtility::FormatNumber(chipsBefore - stake));
  EXPECT_EQ(S().betAmount, stake);
  EXPECT_EQ(Text("Popup/GameInfoObj/BetAmountTextPlate/BetAmountText"), "1,000");
  EXPECT_EQ(Text("Popup/GameInfoObj/WinAmountTextPlate/WinAmountText"), "5,000");
  EXPECT_EQ(Left(), "5X");
  EXPECT_TRUE(Shown("Popup/GameInfoObj"));
  EXPECT_FALSE(Shown("Popup/BetSelection"));
  EXPECT_TRUE(GuessesOpen());
  EXPECT_EQ(Faces(), std::vector<std::string>{"S_8"});
  EXPECT_EQ(S().lastCard.card_value, 8);
  // The first card lies on the left and fades in over half a second.
  Node* first = &S().CurrentCardCell->node();
  EXPECT_EQ(first->position(), S().westCardRef->position());
  Engine::FastForward(0.25);
  // Half of the fade is 0.25 of 0.5 seconds, and an exponential ease-out gives 1 - 2^(-10 * 0.5) =
  // 0.96875 there.
  EXPECT_NEAR(first->opacity, 1 - std::pow(2.0f, -5.0f), 1e-4);
  Engine::FastForward(0.25);
  EXPECT_EQ(first->opacity, 1.0f);

  std::vector<std::string> shown{"S_8"};
  for (size_t i = 0; i < std::size(guesses); ++i) {
    SCOPED_TRACE(guesses[i].button);
    Tap(std::string("Popup/GameInfoObj/") + guesses[i].button);
    EXPECT_FALSE(GuessesOpen());
    EXPECT_EQ(S().cardCount, static_cast<int>(i + 1));
    // The count falls at the tap, before the card is judged: 4X after the first guess, 0X after
    // the fifth. As i stops at 4, the unsigned subtraction cannot wrap.
    EXPECT_EQ(Left(), std::to_string(4 - i) + "X");
    shown.push_back(guesses[i].face);
    EXPECT_EQ(Faces(), shown);
    // Fetched anew in each round, since every guess makes a new card the current one.
    Node& card = S().CurrentCardCell->node();
    EXPECT_EQ(card.position(), S().stockCardRef->position());
    EXPECT_EQ(card.opacity, 0.0f);
    // Judged when the fade is full; then half-way with a half turn at 1.3, then left, whole.
    Engine::FastForward(0.5);
    EXPECT_EQ(card.opacity, 1.0f);
    // lastCard moves on to the new face only with the judgement, so it is the reference for the
    // next guess.
    EXPECT_EQ(S().lastCard.card_name, guesses[i].face);
    Engine::FastForward(0.5);
    const engine::Vec3 half = (S().stockCardRef->position() + S().westCardRef->position()) * 0.5f;
    EXPECT_NEAR(card.position().x, half.x, 1e-3);
    EXPECT_NEAR(card.localEulerAngles.z, 180.0f, 1e-3);
    EXPECT_NEAR(card.localScale.x, 1.3f, 1e-5);
    EXPECT_NEAR(card.localScale.y, 1.3f, 1e-5);
    // The fifth card is left out because its landing, 1.5 seconds after the tap, is also the
    // moment of the payout, which clears the table. The checks after the loop take over one second
    // after that tap.
    if (i + 1 < std::size(guesses)) {
      Engine::FastForward(0.5);
      EXPECT_EQ(card.position(), S().westCardRef->position());
      // Two half turns add up to 360, and the angle is not folded back to 0.
      EXPECT_EQ(card.localEulerAngles.z, 360.0f);
      EXPECT_EQ(card.localScale.x, 1.0f);
      EXPECT_TRUE(GuessesOpen());
      EXPECT_EQ(Chips(), chipsBefore - stake);
    }
  }
  // Just before the payout: no guess left, the stake still out.
  EXPECT_EQ(Left(), "0X");
  EXPECT_EQ(Chips(), chipsBefore - stake);
  EXPECT_EQ(Alert(), nullptr);
  Engine::FastForward(0.5);
  EXPECT_EQ(Chips(), chipsBefore + 4 * stake) << "five times the stake, after the stake was taken";
  EXPECT_EQ(StoredChips(), chipsBefore + 4 * stake) << "the prize reaches the store at once";
  EXPECT_EQ(LobbyChips(), GameUtility::FormatNumber(chipsBefore + 4 * stake));
  EXPECT_EQ(AlertText(), "Congratulations / You won 5000 chips in Hi-Lo game");
  // Back at the stake entry with the table cleared and the guesses shut.
  EXPECT_TRUE(Shown("Popup/BetSelection"));
  EXPECT_FALSE(Shown("Popup/GameInfoObj"));
  EXPECT_FALSE(GuessesOpen());
  EXPECT_EQ(S().cardCount, 0);
  EXPECT_TRUE(S().lastCard.IsPlaceholder());
  EXPECT_EQ(Left(), "5X");
  // The card nodes get a further tenth of a second to leave the container, so they need not vanish
  // in the same step as the payout.
  Engine::FastForward(0.1);
  EXPECT_EQ(At("Popup/CardContainer")->children().size(), 0u);
  // An empty queue proves that the second 8 was really drawn and dropped.
  EXPECT_TRUE(picks.empty());
}

TEST_F(HiLoTest, AWrongGuessLosesTheStakeAndOffersAFreshStart) {
  Open();
  Draws({"L_6", "S_7"});
  Stake("2500");
  Tap("Popup/BetSelection/playnow");
  Engine::FastForward(0.5);
  Tap("Popup/GameInfoObj/high");  // a 6 shown, a 7 next: the shown card is not the higher
  // While the card shows, nothing else is taken: a second guess, a reset, a new game, nonsense.
  const int sounds = TapSounds();
  // The commands are called directly because a tap would depend on the buttons being open and in
  // sight; this way the handler itself has to refuse them.
  for (const char* command : {"low", "high", "reset", "playnow", "bogus", ""}) S().HiLoButtons(command);
  EXPECT_EQ(TapSounds(), sounds + 6) << "every command clicks";
  EXPECT_EQ(Faces(), (std::vector<std::string>{"L_6", "S_7"}));
  EXPECT_EQ(S().cardCount, 1);
  EXPECT_EQ(Chips(), chipsBefore - 2500);
  // 0.49 and then 0.01 seconds close in on the half second: no verdict may show before the fade is
  // full, and it must be there once it is.
  Engine::FastForward(0.49);
  EXPECT_EQ(Text("Popup/GameInfoObj/lossText"), "");
  EXPECT_FALSE(Shown("Popup/GameInfoObj/reset"));
  Engine::FastForward(0.01);
  EXPECT_EQ(Text("Popup/GameInfoObj/lossText"), "Opps You have loss the chips");
  EXPECT_TRUE(Shown("Popup/GameInfoObj/reset"));
  EXPECT_FALSE(GuessesOpen());
  // A right card would have turned and opened the guesses again within one second, so two seconds
  // show that no such turn is running.
  Engine::FastForward(2.0);
  EXPECT_FALSE(GuessesOpen());
  EXPECT_EQ(Chips(), chipsBefore - 2500);
  EXPECT_EQ(StoredChips(), chipsBefore - 2500);
  EXPECT_EQ(Alert(), nullptr);
  // The lost card stays where it showed, over the one it lost to.
  EXPECT_EQ(Faces(), (std::vector<std::string>{"L_6", "S_7"}));
  EXPECT_EQ(S().CurrentCardCell->node().position(), S().stockCardRef->position());

  // Reset clears the table but gives nothing back, as the unchanged balance below confirms.
  Tap("Popup/GameInfoObj/reset");
  EXPECT_TRUE(Shown("Popup/BetSelection"));
  EXPECT_FALSE(Shown("Popup/GameInfoObj"));
  EXPECT_EQ(Text("Popup/GameInfoObj/lossText"), "");
  EXPECT_TRUE(S().CardList.empty());
  EXPECT_EQ(Chips(), chipsBefore - 2500);
}

TEST_F(HiLoTest, ClosingDuringAGameLosesTheStakeAndTheBackKeyDoesNotClose) {
  Open();
  Draws({"K_5"});
  Stake("700");
  Tap("Popup/BetSelection/playnow");
  // The wait outlasts the half-second fade, so the back key arrives with the first card at rest
  // and a guess due.
  Engine::FastForward(0.6);
  ASSERT_TRUE(Ask("back")["ok"].get<bool>());
  Engine::FastForward(2.0);
  ASSERT_NE(At(""), nullptr) << "the back key does not close this screen";
  EXPECT_TRUE(GuessesOpen());

  Tap("Popup/CloseAnchor/close");
  // 0.99 and 0.02 seconds lie on either side of the one second that closing takes. The guesses are
  // shut during that time, so no bet can be decided on a screen that is going away.
  Engine::FastForward(0.99);
  EXPECT_NE(At(""), nullptr) << "it shows for a second as it closes";
  EXPECT_FALSE(GuessesOpen());
  Engine::FastForward(0.02);
  EXPECT_EQ(At(""), nullptr);
  EXPECT_EQ(HiLoGameScript::Inst, nullptr);
  EXPECT_EQ(Chips(), chipsBefore - 700);
  EXPECT_EQ(StoredChips(), chipsBefore - 700);
}

TEST_F(HiLoTest, AGameWonWhileItsLastCardTurnsIsPaidEvenIfTheScreenCloses) {
  Open();
  // The values climb by one from 1 to 6, so "low" is right all five times.
  Draws({"S_1", "F_2", "L_3", "K_4", "S_5", "F_6"});
  Stake("100");
  Tap("Popup/BetSelection/playnow");
  for (int i = 0; i < 5; ++i) {
    // The first wait covers only the fade of the opening card; the later ones cover 0.5 seconds of
    // fade and 1.0 of turning.
    Engine::FastForward(i == 0 ? 0.5 : 1.5);
    ASSERT_TRUE(GuessesOpen()) << i;
    Tap("Popup/GameInfoObj/low");
  }
  Engine::FastForward(0.7);  // judged right, still turning
  EXPECT_EQ(Chips(), chipsBefore - 100);
  Tap("Popup/CloseAnchor/close");
  // The close tap itself pays, with no time passing: -100 for the stake and +500 for the prize
  // make +400.
  EXPECT_EQ(Chips(), chipsBefore + 400);
  EXPECT_EQ(StoredChips(), chipsBefore + 400);
  // This runs past the end of the turn, 0.8 seconds away, and past the closing second, so a second
  // payout from either would show in the balance.
  Engine::FastForward(1.5);
  EXPECT_EQ(At(""), nullptr);
  EXPECT_EQ(Chips(), chipsBefore + 400) << "paid once";
  EXPECT_EQ(AlertText(), "Congratulations / You won 500 chips in Hi-Lo game");
}

TEST_F(HiLoTest, BadStakesDoNothing) {
  Open();
  const int64_t stored = StoredChips();
  // What could reach the field some other way than its keyboard filter.
  for (const char* typed :
       {"", "   ", "abc", "0", "-5", "+5", " 5", "5 ", "1e3", "0x10", "12.5", "99999999999999999999"}) {
    SCOPED_TRACE(typed);
    At("Popup/BetSelection/BetInputText")->inputField()->text = typed;
    const int sounds = TapSounds();
    Tap("Popup/BetSelection/playnow");
    EXPECT_EQ(TapSounds(), sounds + 1) << "the button still clicks";
    EXPECT_EQ(Chips(), chipsBefore);
    EXPECT_TRUE(Shown("Popup/BetSelection"));
    EXPECT_FALSE(Shown("Popup/GameInfoObj"));
    EXPECT_TRUE(S().CardList.empty());
    EXPECT_EQ(Alert(), nullptr);
  }
  EXPECT_EQ(StoredChips(), stored);
}

// A stake as it reaches the field in one piece (a paste, a typed line) and then Play Now: the
// field takes the entry whole or not at all, never a part of it, and only a stake of plain
// digits is taken.
TEST_F(HiLoTest, AStakeEntryIsTakenWholeOrRefusedAndOnlyDigitsPlay) {
  Open();
  Node* field = At("Popup/BetSelection/BetInputText");
  struct Case {
    std::string entry;
    bool taken;     // the field holds the entry
    int64_t stake;  // 0: nothing is taken
  };
  const Case cases[] = {
      {"12", true, 12},
      {"007", true, 7},
      {"-5", false, 0},
      {"1e3", false, 0},
      {"+5", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"0", true, 0},
      {"00", true, 0},
      {"", false, 0},
      {"99999999999999999999", false, 0},  // past the field's eighteen digits, and past 64 bits
      {"12 34", false, 0},
      {"0x10", false, 0},
      {"1,000", false, 0},
      {"\xd9\xa1\xd9\xa2", false, 0},  // ARABIC-INDIC DIGITS ONE TWO
      {"\xef\xbc\x95", false, 0},       // FULLWIDTH DIGIT FIVE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.entry));
    ASSERT_EQ(Ask("type " + hilo + "/Popup/BetSelection/BetInputText")["text"], "");
    Tap("Popup/BetSelection/BetInputText");
    ASSERT_TRUE(field->inputField()->focused);
    engine::Input::QueueText(c.entry);
    Engine::Step(0);
    EXPECT_EQ(field->inputField()->text, c.taken ? c.entry : "") << "the entry is taken whole or not at all";
    if (c.stake) Draws({"S_1"});
    Tap("Popup/BetSelection/playnow");
    EXPECT_EQ(Chips(), chipsBefore - c.stake);
    EXPECT_EQ(StoredChips(), chipsBefore - c.stake);
    EXPECT_EQ(Shown("Popup/GameInfoObj"), c.stake != 0);
    EXPECT_EQ(Alert(), nullptr);
    if (!c.stake) continue;
    EXPECT_EQ(Text("Popup/GameInfoObj/BetAmountTextPlate/BetAmountText"), std::to_string(c.stake));
    // A 7 is never the higher card: the game is lost, and the next case starts from the same chips.
    Draws({"F_5"});
    Tap("Popup/GameInfoObj/high");
    Engine::FastForward(1.0);
    Tap("Popup/GameInfoObj/reset");
    chipsBefore = Chips();
  }
}

// Key by key, a key that is not a digit is refused as it is pressed: the field shows only the
// digits it took, and Play Now stakes what it shows.
TEST_F(HiLoTest, KeysThatAreNotDigitsAreRefusedAsTheyArePressed) {
  Open();
  Node* field = At("Popup/BetSelection/BetInputText");
  Tap("Popup/BetSelection/BetInputText");
  for (const char* key : {"-", "1", "e", "3", " ", "+", "\xd9\xa5", "0"}) {
    engine::Input::QueueText(key);
    Engine::Step(0);
    const std::string& shown = field->inputField()->text;
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        << "after " << testing::PrintToString(std::string(key)) << " the field shows " << shown;
  }
  EXPECT_EQ(field->inputField()->text, "130");
  Draws({"S_1"});
  Tap("Popup/BetSelection/playnow");
  EXPECT_EQ(Chips(), chipsBefore - 130);
}

TEST_F(HiLoTest, AStakeAboveTheBalanceAlertsAndMovesNothingButTheWholeBalancePlays) {
  Open();
  // One chip above the balance is the smallest stake that must be refused; the second half plays
  // the exact balance, the largest that must pass.
  Stake(std::to_string(chipsBefore + 1));
  Tap("Popup/BetSelection/playnow");
  EXPECT_EQ(AlertText(), "Alert / You don't have enough chips");
  EXPECT_EQ(Chips(), chipsBefore);
  EXPECT_TRUE(Shown("Popup/BetSelection"));
  EXPECT_FALSE(Shown("Popup/GameInfoObj"));
  EXPECT_TRUE(S().CardList.empty());
  // The refused text stays in the field. The next Stake still works because typing empties the
  // field first.
  EXPECT_EQ(At("Popup/BetSelection/BetInputText")->inputField()->text, std::to_string(chipsBefore + 1));
  // The dialog goes, the screen stays.
  ASSERT_TRUE(Ask("back")["ok"].get<bool>());
  Engine::FastForward(1.0);
  EXPECT_EQ(Alert(), nullptr);
  ASSERT_NE(At(""), nullptr);

  Draws({"F_3"});
  Stake(std::to_string(chipsBefore));
  Tap("Popup/BetSelection/playnow");
  EXPECT_EQ(Alert(), nullptr);
  EXPECT_EQ(Chips(), 0);
  EXPECT_EQ(StoredChips(), 0);
  EXPECT_TRUE(Shown("Popup/GameInfoObj"));
}

TEST_F(HiLoTest, TheShownCardsNeverRepeatAValueOverManyGames) {
  Open();
  // Without the hook the draws are no longer scripted, so the checks below must hold for any order
  // of cards.
  S().drawIndex = nullptr;  // the game's own draws
  // Set in memory so that one-chip stakes cannot run out within 400 games.
  G()._profileInfo.myInfo->chip = 1000000;
  int compared = 0;
  // A game that starts gives one to five comparisons, so 300 such games are enough; the limit of
  // 400 ends the loop if games do not start.
  for (int game = 0; compared < 300 && game < 400; ++game) {
    Stake("1");
    Tap("Popup/BetSelection/playnow");
    Engine::FastForward(0.5);
    // A wrong guess and a fifth right one both leave the guesses shut, which ends the game's loop.
    while (GuessesOpen()) {
      // Copied before the tap, because a right guess replaces lastCard. On a 5, "high" wins
      // against 1 to 4, four of the seven other values; on a 4, "low" wins against 5 to 8.
      const int32_t reference = S().lastCard.card_value;
      // The likelier guess: "high" on the top half, "low" on the bottom half.
      Tap(reference >= 5 ? "Popup/GameInfoObj/high" : "Popup/GameInfoObj/low");
      Engine::FastForward(0.5);
      ASSERT_NE(S().CurrentCardCell->_card.card_value, reference) << "game " << game;
      ++compared;
      Engine::FastForward(1.0);
    }
    // A won game leaves an alert over the screen, which has to go before the next game's taps.
    if (AlertUI* a = Alert()) {
      a->OnAlertButtonClick("ok");
      Engine::FastForward(0.5);
    }
    if (Shown("Popup/GameInfoObj/reset")) Tap("Popup/GameInfoObj/reset");
    ASSERT_TRUE(Shown("Popup/BetSelection")) << "game " << game;
  }
  EXPECT_GE(compared, 300);
}

TEST_F(HiLoTest, TheDriverFillsAFieldByItsPath) {
  Open();
  const std::string field = hilo + "/Popup/BetSelection/BetInputText";
  struct Case {
    std::string line;
    bool ok;
    std::string text;  // what the field holds after the line
  };
  const Case cases[] = {
      {"type " + field + " 1200", true, "1200"},
      {"type " + field + " 7", true, "7"},  // the field is emptied first
      {"type " + field + " 12 34", true, ""},  // refused whole, not read as 1234
      {"type " + field + " 123456789012345678", true, "123456789012345678"},  // eighteen digits at most
      {"type " + field + " 1234567890123456789012", true, ""},            // refused whole, not cut
      {"type " + field + " 42", true, "42"},
      {"type " + hilo + "/Popup/BetSelection/playnow 5", false, "42"},
      {"type " + field, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Json answer = Ask(c.line);
    EXPECT_EQ(answer["ok"].get<bool>(), c.ok) << answer.dump();
    EXPECT_EQ(At("Popup/BetSelection/BetInputText")->inputField()->text, c.text);
    if (c.ok) {
      EXPECT_EQ(answer["text"], c.text);
    }
  }
  // A field out of sight takes nothing.
  Stake("300");
  Draws({"S_4"});
  Tap("Popup/BetSelection/playnow");
  Json answer = Ask("type " + field + " 5");
  EXPECT_FALSE(answer["ok"].get<bool>());
  EXPECT_EQ(At("Popup/BetSelection/BetInputText")->inputField()->text, "300");
}

TEST_F(HiLoTest, ADeckThatCannotGiveACardTakesNoStake) {
  Open();
  // A copy, since a reference would be emptied by clear() as well. No draw is scripted either, so
  // asking the hook for a card from the empty deck would also fail the test.
  const auto deck = G().OneDeckCard;
  G().OneDeckCard.clear();
  Stake("500");
  Tap("Popup/BetSelection/playnow");
  EXPECT_EQ(Chips(), chipsBefore);
  EXPECT_TRUE(Shown("Popup/BetSelection"));
  G().OneDeckCard = deck;
}

}  // namespace
