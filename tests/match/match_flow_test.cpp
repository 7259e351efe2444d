// A match as its phases hand over to one another: the deal, the bidding, the hidden trump, the
// reveal, the tricks and the result, on stacked deals whose outcome the rules force. The user's
// seat is played through taps on the screen, as a person would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/scenes.hpp"
#include "engine/time.hpp"
#include "platform/ads.hpp"
#include "platform/services.hpp"
#include "effects/rotate_effect.hpp"
#include "support/match_harness.hpp"
#include "support/recording_services.hpp"

namespace {

using Json = nlohmann::json;

// Deals, seat 0 first. Each comment says what the deal forces.
//
// Seats 1 and 3 hold weak openings (their first four sorted values total 8 and 15), so a bid of 19
// by the user stands alone. Seat 1 holds no F, so the user's F lead in the second trick makes it
// ask for the trump.
const std::vector<std::string> kUserBidStands = {
    "S_5 S_7 F_6 L_5 L_8 K_4 K_6 K_7", "S_1 S_2 L_1 L_4 K_2 K_3 K_5 K_8", "S_3 S_8 F_1 F_4 F_5 F_8 L_3 L_7",
    "S_4 S_6 F_2 F_3 F_7 L_2 L_6 K_1"};
// Seat 3 opens with S_6 S_7 F_5 F_8 (26) and outbids the user's 19; seat 1 (16) passes. Every seat
// holds two cards of each suit, and the tricks follow the led suit in lockstep, so nobody ever
// has to ask for the trump: seat 3, one card short, has nothing left when the eighth trick
// reaches it after seats 1 and 2 have played.
const std::vector<std::string> kSeat3Outbids = {
    "S_3 S_8 F_1 F_3 L_3 L_5 K_1 K_6", "S_1 S_2 F_6 F_7 L_2 L_4 K_2 K_7", "S_4 S_5 F_2 F_4 L_6 L_8 K_3 K_4",
    "S_6 S_7 F_5 F_8 L_1 L_7 K_5 K_8"};
// The user holds the two top cards of every suit and S_1; every robot holds two cards of each suit.
// Leading from the left, the user wins the first seven tricks and the robots always follow.
const std::vector<std::string> kUserHoldsTheTops = {
    "S_1 S_8 F_7 F_8 L_7 L_8 K_7 K_8", "S_2 S_7 F_1 F_2 L_1 L_2 K_1 K_2", "S_3 S_6 F_3 F_4 L_3 L_4 K_3 K_4",
    "S_4 S_5 F_5 F_6 L_5 L_6 K_5 K_6"};
// Seats 1 and 3 are weak (15 and 12); seat 2 holds the 8 of F, L and K and, after winning the
// first trick with S_8, leads them: the user's team reaches 19 after four tricks.
const std::vector<std::string> kPartnerRunsAway = {
    "S_3 S_4 S_5 S_7 F_6 L_7 K_2 K_5", "S_6 F_1 F_7 L_1 L_4 L_6 K_1 K_3", "S_2 S_8 F_3 F_8 L_3 L_8 K_6 K_8",
    "S_1 F_2 F_4 F_5 L_2 L_5 K_4 K_7"};

// Seats 1 and 3 are weak again (11 and 13); seat 2 takes the lead with F_8 and runs L_8 and K_8,
// and the points fall so that the user's team ends on exactly 19.
const std::vector<std::string> kPartnerMakesExactly19 = {
    "S_5 S_8 F_4 F_5 F_6 F_7 L_5 K_2", "S_1 S_3 S_6 F_1 L_2 L_3 K_4 K_7", "S_2 S_4 F_8 L_4 L_8 K_3 K_5 K_8",
    "S_7 F_2 F_3 L_1 L_6 L_7 K_1 K_6"};

// The user opens with 23 and stands; it hides S_1 and leads F_1, which seat 3 takes with F_8. Seat 3
// then leads L_8 while the user holds nothing but L: the user's hand calls for the trump on the
// user's turn, and the S_1 that comes back may not be played on the L lead.
const std::vector<std::string> kUserHoldsOnlyTheLedSuit = {
    "S_1 F_1 L_1 L_2 L_3 L_4 L_5 L_6", "S_4 S_5 F_2 F_3 L_7 K_5 K_6 K_7", "S_6 S_7 S_8 F_4 F_5 F_6 F_7 K_8",
    "S_2 S_3 F_8 L_8 K_1 K_2 K_3 K_4"};

constexpr double kEps = 2e-3;  // the harness steps from event to event, at worst 1 ms apart

std::string Text(const engine::Ref<engine::Node>& n) {
  return n && n->text() ? n->text()->text : "<none>";
}

// What a trick looked like the moment it was collected.
struct Collected {
  int winner;
  int firstTurn;
  std::string myTeam, oppTeam;
  std::vector<std::string> handViews;  // the user's hand on screen, left to right
  std::vector<std::string> handData;   // the user's hand as data
  double at;
};

struct TrickProbe : MatchObserver {
  std::vector<Collected> tricks;
  size_t tableAtResult = 0, tableViewsAtResult = 0;
  void OnResult(const model::Match&) override {
    tableAtResult = CardDistribution::Inst->DeckCardlist.size();
    tableViewsAtResult = CardDistribution::Inst->DeckCARDCELLlist.size();
  }
  void OnTrickCollected(int w, int) override {
    auto& cd = *CardDistribution::Inst;
    auto& ps = *PlayingScript::Inst;
    Collected c{w, cd.First_Turn(), Text(ps.ScoreTexts[0]), Text(ps.ScoreTexts[1]), {}, {}, engine::Time::time};
    for (auto& v : cd.UserCards)
      if (v) c.handViews.push_back(v->_card->card_name);
    for (auto& card : ps.PlayersData[0].player_cards) c.handData.push_back(card->card_name);
    tricks.push_back(c);
  }
};

class MatchFlowTest : public testsupport::MatchTest {
 protected:
  enum class Ask { Nothing, Bid, Trump, Card };

  void SetUp() override {
    MatchTest::SetUp();
    observers.Add(&probe);
  }

  // A fresh game for the next row of a table.
  void Restart() {
    if (!fresh_) {
      TearDown();
      observers = ObserverList{};
      recorder = testsupport::Recorder{};
      probe = TrickProbe{};
      bidPrompts.clear();
      SetUp();
    }
    fresh_ = false;
  }
  bool fresh_ = true;

  BidSelectPopup* Popup() { return BidSelectPopup::Inst; }
  CardCell* Cell(const std::string& face) {
    for (auto& v : CD().UserCards)
      if (v && v->_card->card_name == face) return v.get();
    return nullptr;
  }

  // What the user is being asked for, once the screen has settled enough for a finger.
  Ask Asked() {
    if (!PlayingScript::Inst || !CardDistribution::Inst) return Ask::Nothing;
    if (auto* p = Popup(); p && p->IsAsking() && !p->popupBG->HasRunningTweens()) return Ask::Bid;
    auto& ps = PS();
    if (!ps.isMyTurn()) return Ask::Nothing;
    bool settled = true, anyEnabled = false;
    for (auto& v : CD().UserCards)
      if (v) {
        settled &= !v->node().HasRunningTweens();
        anyEnabled |= v->Interactable();
      }
    if (!settled) return Ask::Nothing;
    if (ps.isSelectingMode) return Ask::Trump;
    if (CD().revealAsker != 0 && anyEnabled) return Ask::Card;
    return Ask::Nothing;
  }
  Ask WaitForAsk(double seconds = 60, const std::function<bool()>& stop = nullptr) {
    RunUntil([&] { return Asked() != Ask::Nothing || PS().resultDeclared() || (stop && stop()); }, seconds);
    return Asked();
  }

  static std::string HandPath(const std::string& face) { return "Playing/Hands/Hand/" + face; }
  static std::string BidPath(const std::string& bid) {
    return "Playing/BidPopup/Panel/" + (bid == "pass" ? std::string("Pass") : "Bid" + bid);
  }
  // A tap through the screen's input; returns the path of the node the finger hit.
  std::string TapAt(const std::string& path) {
    Json answer = Json::parse(driver.Execute("tap " + path));
    EXPECT_TRUE(answer["ok"].get<bool>()) << path;
    return answer.value("hit", "");
  }
  void PlayCard(const std::string& face) {
    Json answer = Json::parse(driver.Execute("doubletap " + HandPath(face)));
    ASSERT_TRUE(answer["ok"].get<bool>()) << face;
    // The hit card is on its way to the table by the time the answer names it.
    EXPECT_EQ(answer.value("hit", ""), "Playing/TableCards/" + face);
  }
  // The leftmost card of the hand that may be played now.
  std::string LeftmostPlayable() {
    for (auto& v : CD().UserCards)
      if (v && v->Interactable()) return v->_card->card_name;
    return "";
  }
  std::string Leftmost() {
    for (auto& v : CD().UserCards)
      if (v) return v->_card->card_name;
    return "";
  }

  // Answers the bid popup with `bids` in order, lays `trump` (the leftmost card when empty) as
  // the hidden trump when the user holds the bid, and plays the leftmost playable card at every
  // turn. Stops when the result is declared or as soon as `stop` holds.
  void PlayUser(const std::vector<std::string>& bids, const std::string& trump = "",
                const std::function<bool()>& stop = nullptr) {
    size_t nextBid = 0;
    for (int guard = 0; guard < 200; ++guard) {
      Ask a = WaitForAsk(60, stop);
      if (PS().resultDeclared() || (stop && stop())) return;
      switch (a) {
        case Ask::Bid: {
          ASSERT_LT(nextBid, bids.size()) << "asked for more bids than scripted";
          bidPrompts.push_back(ButtonStates());
          EXPECT_EQ(TapAt(BidPath(bids[nextBid])), BidPath(bids[nextBid]));
          ++nextBid;
          break;
        }
        case Ask::Trump: {
          std::string face = trump.empty() ? Leftmost() : trump;
          EXPECT_EQ(TapAt(HandPath(face)), HandPath(face));
          break;
        }
        case Ask::Card: {
          std::string face = LeftmostPlayable();
          ASSERT_FALSE(face.empty());
          PlayCard(face);
          break;
        }
        case Ask::Nothing:
          ADD_FAILURE() << "the match stalled at " << engine::Time::time;
          return;
      }
    }
    ADD_FAILURE() << "the match never ended";
  }

  // Which of the 13 bid buttons, then the pass button, the popup lets the user press.
  std::vector<bool> ButtonStates() {
    std::vector<bool> out;
    for (auto& b : Popup()->btnList) out.push_back(b->button()->interactable);
    out.push_back(Popup()->btnPass->button()->interactable);
    return out;
  }

  // The game time of the first recorded entry starting with `prefix`; -1 when none.
  double At(const std::string& prefix) const {
    auto* e = recorder.First(prefix);
    return e ? e->at : -1;
  }
  // The game time of the first entry that reads exactly `what`; -1 when none.
  double When(const std::string& what) const {
    for (auto& e : recorder.entries)
      if (e.what == what) return e.at;
    return -1;
  }
  double LastAt(const std::string& prefix) const {
    double at = -1;
    for (auto& e : recorder.entries)
      if (e.what.rfind(prefix, 0) == 0) at = e.at;
    return at;
  }
  std::vector<std::string> Entries(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& e : recorder.entries)
      if (e.what.rfind(prefix, 0) == 0) out.push_back(e.what);
    return out;
  }
  std::vector<std::string> HandNames(int seat) {
    std::vector<std::string> out;
    for (auto& c : PS().PlayersData[static_cast<size_t>(seat)].player_cards) out.push_back(c->card_name);
    return out;
  }
  std::vector<float> HandRowX() {
    std::vector<float> out;
    for (auto& v : CD().UserCards)
      if (v) out.push_back(v->node().localPosition.x);
    return out;
  }
  std::vector<std::string> HandViewNames() {
    std::vector<std::string> out;
    for (auto& v : CD().UserCards)
      if (v) out.push_back(v->_card->card_name);
    return out;
  }
  bool DeckShown() { return CD().deckCardRef->localScale.x == 1.0f; }
  std::vector<std::string> ErrorLines() {
    std::vector<std::string> out;
    for (auto& l : engine::Log::Lines())
      if (l.find("[error]") != std::string::npos) out.push_back(l);
    return out;
  }

  TrickProbe probe;
  std::vector<std::vector<bool>> bidPrompts;
};

// ---- The deal ----

TEST_F(MatchFlowTest, FirstHalfLandsInAFourCardRowAndHandsOverThreeSecondsLater) {
  StackDeck(kSeat3Outbids);
  OpenTable(100, false);
  const double screenStart = engine::Time::time;

  ASSERT_TRUE(RunUntil([&] { return HandNames(0).size() == 8; }, 10));
  const double dealAt = engine::Time::time;
  // collectBootValue after 1 s, the coins' 1 s flight, the last coin leaves 0.4 s later and
  // lands 0.5 s after that, and the banner goes 1 s after the last coin.
  EXPECT_NEAR(dealAt - screenStart, 1.0 + 1.0 + 0.4 + 0.5 + 1.0, kEps);
  for (int seat = 1; seat < 4; ++seat)
    EXPECT_EQ(HandNames(seat).size(), 8u) << "every hand is whole before a card shows";
  EXPECT_TRUE(CD().UserCards.empty());

  ASSERT_TRUE(RunUntil([&] { return CD().bidRound() == 1; }, 10));
  const double bidAt = engine::Time::time;
  EXPECT_NEAR(bidAt - dealAt, 3.0, kEps);
  EXPECT_FALSE(DeckShown());
  EXPECT_TRUE(PS().PlayerRendList[0]->glowObj->activeSelf());  // the user bids first

  const auto hand = HandNames(0);
  EXPECT_EQ(HandViewNames(), std::vector<std::string>(hand.begin(), hand.begin() + 4));
  EXPECT_EQ(HandRowX(), (std::vector<float>{-120, -40, 40, 120}));
  for (auto& v : CD().UserCards) {
    EXPECT_EQ(v->node().parent()->Path(), "Playing/Hands/Hand");
    EXPECT_EQ(v->card_img->image()->sprite, v->_card->card_sprite) << "dealt face up";
  }
  // The user is asked between 1 and 1.5 s after the bidding starts.
  ASSERT_EQ(WaitForAsk(), Ask::Bid);
  EXPECT_GE(At("prompt") - bidAt, 1.0 - kEps);
  EXPECT_LE(At("prompt") - bidAt, 1.5 + kEps);

  PlayUser({"19", "pass"}, "", [&] { return PS().isSelectingMode; });
  ASSERT_TRUE(RunUntil([&] { return DeckShown(); }, 10));
  const double secondAt = engine::Time::time;
  ASSERT_TRUE(RunUntil([&] { return !DeckShown(); }, 10));
  EXPECT_NEAR(engine::Time::time - secondAt, 3.0, kEps);
  EXPECT_EQ(HandViewNames(), HandNames(0));
  EXPECT_EQ(HandRowX(), (std::vector<float>{-280, -200, -120, -40, 40, 120, 200, 280}));
}

// ---- The bidding ----

TEST_F(MatchFlowTest, BiddingEndsByEachOfItsThreeRules) {
  struct Row {
    const char* why;
    std::vector<std::string> deal;
    std::vector<std::string> userBids;
    int bidder;
    std::vector<int> seatsAsked;  // every bid or pass, in order
  } rows[] = {
      // 19, then three passes: the turn is back at the bidder.
      {"back at the bidder", kUserBidStands, {"19"}, 0, {0, 1, 2, 3}},
      // 19, pass, pass, seat 3 outbids, the user passes: seat 1's step sees three passes and
      // ends it although seat 1 does not hold the bid.
      {"three passes", kSeat3Outbids, {"19", "pass"}, 3, {0, 1, 2, 3, 0}},
      // 28 cannot be beaten: seat 1's step ends it without asking anyone.
      {"a bid of 28", kUserHoldsTheTops, {"28"}, 0, {0}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    Restart();
    StackDeck(r.deal);
    OpenTable(100, false);
    PlayUser(r.userBids, "", [&] { return PS().isSelectingMode; });
    ASSERT_TRUE(PS().isSelectingMode);

    struct Said {
      int seat, bid;
    };
    std::vector<Said> said;
    for (auto& e : Entries("bid ")) {
      Said x{};
      ASSERT_EQ(std::sscanf(e.c_str(), "bid %d %d", &x.seat, &x.bid), 2) << e;
      said.push_back(x);
    }
    ASSERT_EQ(said.size(), r.seatsAsked.size());
    int highest = 0;
    for (size_t i = 0; i < said.size(); ++i) {
      EXPECT_EQ(said[i].seat, r.seatsAsked[i]) << i;
      if (said[i].bid > 0) {
        EXPECT_GT(said[i].bid, highest) << "a bid must beat the highest one";
      }
      highest = std::max(highest, said[i].bid);
    }
    EXPECT_EQ(CD().HighestBidderId(), r.bidder);
    EXPECT_EQ(CD().HighestBid(), highest);
    EXPECT_EQ(PS().isMyTurn(), r.bidder == 0);
    // The last word and the trump choice are 0.5 to 1 s apart, with nobody asked between.
    const double lastBidAt = LastAt("bid ");
    EXPECT_EQ(recorder.Count("prompt"), static_cast<int>(r.userBids.size()) + (r.bidder == 0 ? 1 : 0));
    EXPECT_GE(engine::Time::time - lastBidAt, 0.5 - kEps);
    EXPECT_LE(engine::Time::time - lastBidAt, 1.0 + kEps);
    for (auto& seat : PS().PlayerRendList) {
      EXPECT_EQ(seat->BidTagText(), "");
      EXPECT_FALSE(seat->glowObj->activeSelf());
    }
    engine::Engine::FastForward(0.4);
    for (auto& seat : PS().PlayerRendList) EXPECT_FALSE(seat->BidTop->activeSelf());

    // The popup offered exactly what the bids so far allowed.
    ASSERT_EQ(bidPrompts.size(), r.userBids.size());
    int highestBefore = 0;
    size_t prompt = 0;
    for (const auto& x : said) {
      if (x.seat == 0) {
        const auto& states = bidPrompts[prompt++];
        for (int b = 16; b <= 28; ++b)
          EXPECT_EQ(states[static_cast<size_t>(b - 16)], highestBefore == 0 || b > highestBefore)
              << "bid " << b << " after " << highestBefore;
        EXPECT_EQ(states[13], highestBefore != 0) << "pass after " << highestBefore;
      }
      highestBefore = std::max(highestBefore, x.bid);
    }
  }
}

// ---- The hidden trump ----

TEST_F(MatchFlowTest, RobotBidderLaysItsFirstSortedCardFaceDown) {
  StackDeck(kSeat3Outbids);
  OpenTable(100, false);
  PlayUser({"19", "pass"}, "", [&] { return PS().isSelectingMode; });
  ASSERT_EQ(CD().HighestBidderId(), 3);
  const double chosenAt = engine::Time::time;
  const std::string first = HandNames(3).front();
  EXPECT_EQ(first, "S_6");  // the lowest card of the first suit it holds in S, F, L, K order

  ASSERT_TRUE(RunUntil([&] { return recorder.Count("hidden") == 1; }, 5));
  EXPECT_EQ(Entries("hidden"), std::vector<std::string>{"hidden 3 S_6"});
  EXPECT_NEAR(engine::Time::time - chosenAt, 0.5, kEps);  // its flight to the deck pile
  engine::Ref<CardCell> hidden = PS().HideHukamCardCell;
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->_card->card_name, "S_6");
  EXPECT_EQ(hidden->card_img->image()->sprite, G().cardBack) << "its face stays hidden";
  const auto left = HandNames(3);
  EXPECT_EQ(left.size(), 7u);
  EXPECT_EQ(std::count(left.begin(), left.end(), "S_6"), 0);
  EXPECT_FALSE(PS().isSelectingMode);
  EXPECT_EQ(CD().hukamType(), CardType::N);
  EXPECT_EQ(Text(PS().HighBidText), "Highest Bid  : " + std::to_string(CD().HighestBid()));

  const double laidAt = engine::Time::time;
  auto spinning = [&] {
    auto* spin = hidden->node().GetComponent<Rotate>();
    return spin && spin->enabled();
  };
  ASSERT_TRUE(RunUntil(spinning, 5));
  EXPECT_NEAR(engine::Time::time - laidAt, 0.4 + 0.5, kEps);
  engine::Node& rest = *PS().AllUserHideCardRef[3];
  EXPECT_EQ(hidden->node().parent(), &rest);
  EXPECT_NEAR(hidden->node().position().x, rest.position().x, 0.01);
  EXPECT_NEAR(hidden->node().position().y, rest.position().y, 0.01);
  EXPECT_NEAR(hidden->node().localScale.x, 0.55, 1e-4);

  const double restAt = engine::Time::time;
  ASSERT_TRUE(RunUntil([&] { return DeckShown(); }, 5));
  EXPECT_NEAR(engine::Time::time - restAt, 0.5, kEps);
  EXPECT_EQ(CD().hukamType(), CardType::N) << "the trump stays unknown until the reveal";
}

TEST_F(MatchFlowTest, UserLaysTheTappedCardAndADragChoosesNothing) {
  StackDeck(kUserBidStands);
  OpenTable(100, false);
  PlayUser({"19"}, "", [&] { return Asked() == Ask::Trump; });
  ASSERT_EQ(Asked(), Ask::Trump);
  EXPECT_EQ(HandViewNames(), (std::vector<std::string>{"S_5", "S_7", "F_6", "L_5"}));
  EXPECT_TRUE(PS().HukamSectionObj->activeSelf());
  EXPECT_FALSE(DeckShown());
  ASSERT_EQ(CD().UserCards.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(CD().UserCards[i]->node().position().x, PS().HukamCardsRef[i]->position().x, 0.01) << i;
    EXPECT_NEAR(CD().UserCards[i]->node().position().y, PS().HukamCardsRef[i]->position().y, 0.01) << i;
  }

  Json drag = Json::parse(driver.Execute("drag " + HandPath("F_6") + " 0 220"));
  ASSERT_TRUE(drag["ok"].get<bool>());
  engine::Engine::FastForward(1.0);
  EXPECT_TRUE(PS().isSelectingMode);
  EXPECT_FALSE(PS().HideHukamCardCell);
  EXPECT_EQ(recorder.Count("hidden"), 0);
  EXPECT_EQ(recorder.Count("play"), 0);
  EXPECT_EQ(HandViewNames().size(), 4u);

  EXPECT_EQ(TapAt(HandPath("L_5")), HandPath("L_5"));
  ASSERT_EQ(Entries("hidden"), std::vector<std::string>{"hidden 0 L_5"});
  const double laidAt = engine::Time::time;
  engine::Ref<CardCell> hidden = PS().HideHukamCardCell;
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->_card->card_name, "L_5");
  EXPECT_FALSE(PS().isMyTurn());
  EXPECT_EQ(HandViewNames(), (std::vector<std::string>{"S_5", "S_7", "F_6"}));
  EXPECT_EQ(HandNames(0).size(), 7u);
  for (auto& v : CD().UserCards) EXPECT_FALSE(v->Interactable()) << v->_card->card_name;
  // A second tap on a card left in the hand lays nothing more.
  TapAt(HandPath("S_5"));
  EXPECT_EQ(recorder.Count("hidden"), 1);

  auto spinning = [&] {
    auto* spin = hidden->node().GetComponent<Rotate>();
    return spin && spin->enabled();
  };
  ASSERT_TRUE(RunUntil(spinning, 5));
  EXPECT_NEAR(engine::Time::time - laidAt, 0.4 + 0.5, kEps);
  EXPECT_EQ(hidden->card_img->image()->sprite, G().cardBack) << "turned face down";
  EXPECT_EQ(hidden->node().parent(), PS().AllUserHideCardRef[0].get());
  const double restAt = engine::Time::time;
  ASSERT_TRUE(RunUntil([&] { return DeckShown(); }, 5));
  EXPECT_NEAR(engine::Time::time - restAt, 0.5, kEps);
  EXPECT_FALSE(PS().HukamSectionObj->activeSelf());
  EXPECT_EQ(HandRowX(), (std::vector<float>{-80, 0, 80}));

  // The second half brings four more; the three kept cards stay disabled until the first turn.
  ASSERT_TRUE(RunUntil([&] { return HandViewNames().size() == 7; }, 5));
  EXPECT_TRUE(DeckShown());
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(CD().UserCards.at(i)->Interactable()) << i;
  ASSERT_TRUE(RunUntil([&] { return !DeckShown(); }, 5));
  EXPECT_EQ(HandViewNames(), HandNames(0));
  EXPECT_EQ(HandRowX(), (std::vector<float>{-240, -160, -80, 0, 80, 160, 240}));
  ASSERT_EQ(WaitForAsk(), Ask::Card);
  for (auto& v : CD().UserCards) EXPECT_TRUE(v->Interactable()) << v->_card->card_name;
}

// ---- The reveal ----

TEST_F(MatchFlowTest, RobotThatCannotFollowHasTheTrumpRevealedAndPlaysTwoAndAHalfSecondsLater) {
  StackDeck(kUserBidStands);
  OpenTable(100, false);
  PlayUser({"19"}, "S_5", [&] { return recorder.Count("reveal") > 0; });
  ASSERT_EQ(Entries("reveal"), std::vector<std::string>{"reveal 1"});
  const double askedAt = At("reveal 1");
  EXPECT_EQ(When("play 0 F_6"), LastAt("play")) << "seat 1 holds no F";
  EXPECT_TRUE(CD().IsHukamOpen());
  EXPECT_EQ(CD().hukamType(), CardType::N) << "known once the card is face up";
  EXPECT_FALSE(PS().HideHukamCardCell);
  EXPECT_EQ(recorder.Count("play 1"), 1);

  // At the deck pile after its 0.5 s flight: face up, the trump known, back in the owner's hand.
  ASSERT_TRUE(RunUntil([&] { return CD().hukamType() != CardType::N; }, 5));
  EXPECT_NEAR(engine::Time::time - askedAt, 0.5, kEps);
  EXPECT_EQ(CD().hukamType(), CardType::S);
  EXPECT_EQ(HandNames(0).size(), 6u);
  EXPECT_EQ(HandNames(0).back(), "S_5");
  ASSERT_TRUE(PS().HukumIndicator->activeSelf());
  EXPECT_EQ(PS().HukumIndicator->image()->sprite, PS().HukamSprites[3]);
  EXPECT_EQ(PS().HukamSprites[3]->name, "Suit_S");

  // A second later it is home, sorted into place.
  ASSERT_TRUE(RunUntil([&] { return HandViewNames().size() == 6; }, 5));
  EXPECT_NEAR(engine::Time::time - askedAt, 1.5, kEps);
  EXPECT_EQ(HandViewNames().front(), "S_5");
  EXPECT_EQ(recorder.Count("play 1"), 1) << "the asking seat waits for the reveal";

  ASSERT_TRUE(RunUntil([&] { return recorder.Count("play 1") == 2; }, 5));
  EXPECT_NEAR(engine::Time::time - askedAt, 0.5 + 1.0 + 1.0, kEps);
  EXPECT_EQ(Entries("play 1"), (std::vector<std::string>{"play 1 S_2", "play 1 S_1"})) << "its first trump";
  EXPECT_EQ(recorder.Count("play"), 6) << "nobody played during the reveal";
}

TEST_F(MatchFlowTest, TrumpIndicatorShowsTheSymbolOfEachSuit) {
  struct Row {
    CardType suit;
    int index;
    const char* name;
  } rows[] = {{CardType::K, 0, "Suit_K"},
              {CardType::L, 1, "Suit_L"},
              {CardType::F, 2, "Suit_F"},
              {CardType::S, 3, "Suit_S"}};
  OpenTable(100, false);
  for (const auto& r : rows) {
    EXPECT_EQ(PlayingScript::HukamSpriteIndex(r.suit), r.index);
    EXPECT_EQ(PS().HukamSprites[static_cast<size_t>(r.index)]->name, r.name);
  }
  EXPECT_EQ(PlayingScript::HukamSpriteIndex(CardType::N), -1);
}

// ---- Tricks ----

TEST_F(MatchFlowTest, EachTrickGoesToItsWinnerWhoLeadsNextAndScoresForItsTeam) {
  struct Row {
    const char* why;
    std::vector<std::string> cards;  // in play order
    int winner;
    const char* myTeam;
    const char* oppTeam;
  } rows[] = {
      {"the led suit, trump hidden", {"S_7", "S_2", "S_3", "S_4"}, 0, "My Team : 2", "Opp Team : 0"},
      {"a trump beats the higher F_7", {"F_6", "S_1", "F_1", "F_7"}, 1, "My Team : 2", "Opp Team : 3"},
      {"a trump beats the led K_8", {"K_8", "S_8", "K_1", "K_4"}, 2, "My Team : 8", "Opp Team : 3"},
      {"the user's revealed card", {"F_8", "F_3", "S_5", "L_1"}, 0, "My Team : 12", "Opp Team : 3"},
      {"the led suit, no trump falls", {"L_5", "L_4", "L_3", "L_6"}, 3, "My Team : 12", "Opp Team : 5"},
      {"a trump lead", {"S_6", "L_8", "K_2", "F_4"}, 3, "My Team : 12", "Opp Team : 9"},
  };
  StackDeck(kUserBidStands);
  OpenTable(100, false);
  // The first card goes by a drag, the rest by double taps.
  ASSERT_EQ(WaitForAsk(), Ask::Bid);
  TapAt(BidPath("19"));
  ASSERT_EQ(WaitForAsk(), Ask::Trump);
  TapAt(HandPath("S_5"));
  ASSERT_EQ(WaitForAsk(), Ask::Card);
  ASSERT_TRUE(Json::parse(driver.Execute("drag " + HandPath("S_7") + " 0 200"))["ok"].get<bool>());
  EXPECT_EQ(Entries("play"), std::vector<std::string>{"play 0 S_7"});
  PlayUser({});

  auto plays = Entries("play");
  ASSERT_EQ(probe.tricks.size(), std::size(rows));
  ASSERT_EQ(plays.size(), 4 * std::size(rows));
  int leader = 0;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& r = rows[i];
    SCOPED_TRACE(r.why);
    for (size_t k = 0; k < 4; ++k)
      EXPECT_EQ(plays[4 * i + k],
                "play " + std::to_string((leader + static_cast<int>(k)) % 4) + " " + r.cards[k]);
    EXPECT_EQ(probe.tricks[i].winner, r.winner);
    EXPECT_EQ(probe.tricks[i].firstTurn, r.winner);
    EXPECT_EQ(probe.tricks[i].myTeam, r.myTeam);
    EXPECT_EQ(probe.tricks[i].oppTeam, r.oppTeam);
    leader = r.winner;
  }
}

// ---- The result ----

TEST_F(MatchFlowTest, DecidedMatchEndsEarlySettlesResetsAndTheLastTrickWinnerStartsTheNext) {
  struct Row {
    const char* why;
    std::vector<std::string> deal;
    size_t tricks;
    const char* result;
    int lastWinner;
  } rows[] = {
      {"the user's team passes its 19", kPartnerRunsAway, 4, "result won 22 0", 2},
      {"the user's team makes exactly 19", kPartnerMakesExactly19, 4, "result won 19 0", 2},
      {"19 + the opponents' 9 reach 28", kUserBidStands, 6, "result lost 12 9", 3},
  };
  constexpr int64_t kBoot = 500;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    Restart();
    int settledWith = -1;
    PlayingScript::resultSeam = [&](bool won) {
      settledWith = won;
      ApplyMatchSettlement(G(), won);
    };
    StackDeck(r.deal);
    OpenTable(kBoot, false);
    const int64_t chipsBefore = G()._profileInfo.myInfo->chip;
    const UserStatistics statsBefore = G()._profileInfo.userStatistic;
    PlayUser({"19"});
    ASSERT_TRUE(PS().resultDeclared());

    // Declared at the turn step right after the deciding trick, before anyone plays again.
    ASSERT_EQ(probe.tricks.size(), r.tricks);
    EXPECT_EQ(Entries("result"), std::vector<std::string>{r.result});
    EXPECT_NEAR(At("result"), probe.tricks.back().at, 1e-9);
    EXPECT_EQ(recorder.Count("play"), static_cast<int>(4 * r.tricks));
    EXPECT_EQ(probe.tricks.back().winner, r.lastWinner);
    EXPECT_EQ(Text(PS().GameTimerText), "Result declaring ...");

    ASSERT_TRUE(RunUntil([&] { return settledWith >= 0; }, 5));
    const bool won = settledWith == 1;
    EXPECT_EQ(won, std::string(r.result).find("won") != std::string::npos);
    const auto& me = *G()._profileInfo.myInfo;
    const auto& stats = G()._profileInfo.userStatistic;
    EXPECT_EQ(stats.totalGamePlay, statsBefore.totalGamePlay + 1);
    if (won) {
      EXPECT_EQ(me.chip, chipsBefore - kBoot + 2 * kBoot);
      EXPECT_EQ(stats.totalGameWon, statsBefore.totalGameWon + 1);
      EXPECT_EQ(stats.highestHandWon, std::max(statsBefore.highestHandWon, kBoot));
      EXPECT_EQ(stats.highestChipsLevel, std::max(statsBefore.highestChipsLevel, me.chip));
    } else {
      EXPECT_EQ(me.chip, chipsBefore - kBoot);
      EXPECT_EQ(stats.totalGameWon, statsBefore.totalGameWon);
      EXPECT_EQ(stats.highestHandWon, statsBefore.highestHandWon);
      EXPECT_EQ(stats.highestChipsLevel, statsBefore.highestChipsLevel);
    }

    // The reset leaves nothing of the match behind.
    engine::Engine::FastForward(0.5);
    for (int seat = 0; seat < 4; ++seat) EXPECT_TRUE(HandNames(seat).empty()) << seat;
    EXPECT_TRUE(CD().UserCards.empty());
    EXPECT_TRUE(engine::Engine::Find("Playing/Hands/Hand")->children().empty());
    EXPECT_TRUE(CD().DeckCardlist.empty());
    EXPECT_TRUE(CD().DeckCARDCELLlist.empty());
    EXPECT_TRUE(engine::Engine::Find("Playing/TableCards")->children().empty());
    EXPECT_EQ(CD().HighestBid(), 0);
    EXPECT_EQ(CD().HighestBidderId(), -1);
    EXPECT_FALSE(CD().IsHukamOpen());
    EXPECT_EQ(CD().hukamType(), CardType::N);
    EXPECT_EQ(CD().First_Turn(), r.lastWinner);
    for (auto& seat : PS().PlayerRendList) {
      EXPECT_EQ(seat->BidTagText(), "");
      EXPECT_FALSE(seat->BidTop->activeSelf());
    }
    EXPECT_EQ(Text(PS().ScoreTexts[0]), "My Team : 0");
    EXPECT_EQ(Text(PS().ScoreTexts[1]), "Opp Team : 0");
    EXPECT_EQ(Text(PS().HighBidText), "Highest Bid  : 00");
    EXPECT_FALSE(PS().HukumIndicator->activeSelf());
    const size_t entries = recorder.entries.size();
    engine::Engine::FastForward(10);
    EXPECT_EQ(recorder.entries.size(), entries) << "nothing of the old match fires";

    // Play again, as the result popup does: the winner of the last trick collected bids first.
    PS().StartGameTimer();
    ASSERT_TRUE(RunUntil([&] { return recorder.entries.size() > entries; }, 20));
    int seat = -1, bid = -1;
    ASSERT_EQ(std::sscanf(recorder.entries[entries].what.c_str(), "bid %d %d", &seat, &bid), 2)
        << recorder.entries[entries].what;
    EXPECT_EQ(seat, r.lastWinner);
    EXPECT_GT(CD().HighestBid(), 0) << "the first bidder must bid";
    EXPECT_EQ(G()._profileInfo.userStatistic.totalGamePlay, statsBefore.totalGamePlay + 2);
    PlayingScript::resultSeam = nullptr;
  }
}

// Every trick is played seat by seat from its leader, the winner of the trick before.
void ExpectPlaysInTurn(const std::vector<std::string>& plays, const std::vector<Collected>& tricks) {
  int leader = 0;
  for (size_t i = 0; i < plays.size(); ++i) {
    const int seat = plays[i][5] - '0';
    EXPECT_EQ(seat, (leader + static_cast<int>(i % 4)) % 4) << "play " << i << ": " << plays[i];
    if (i % 4 == 3 && i / 4 < tricks.size()) leader = tricks[i / 4].winner;
  }
}

TEST_F(MatchFlowTest, UsersLastCardRevealsTheTrumpWhichIsHomeBeforeTheTrickIsCollected) {
  StackDeck(kUserHoldsTheTops);
  OpenTable(100, false);
  PlayUser({"28"}, "S_1");
  ASSERT_TRUE(PS().resultDeclared());

  // Trump hidden for seven tricks; the reveal comes with the user's seventh play.
  ASSERT_EQ(Entries("reveal"), std::vector<std::string>{"reveal 0"});
  auto plays = Entries("play");
  ASSERT_EQ(plays.size(), 32u);
  EXPECT_EQ(plays[24], "play 0 K_8");
  const double revealAt = At("reveal");
  EXPECT_EQ(revealAt, When("play 0 K_8"));

  ASSERT_EQ(probe.tricks.size(), 8u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(probe.tricks[i].winner, 0) << i;
  EXPECT_GE(probe.tricks[6].at - revealAt, 1.5 - kEps) << "collected only once the card is home";
  EXPECT_EQ(probe.tricks[6].handViews, std::vector<std::string>{"S_1"});
  EXPECT_EQ(probe.tricks[6].handData, std::vector<std::string>{"S_1"});
  EXPECT_EQ(plays[28], "play 0 S_1");
  ExpectPlaysInTurn(plays, probe.tricks);
  // The 26 points of seven tricks, then the last trick's 3 and its extra point to seat 2.
  EXPECT_EQ(probe.tricks[6].myTeam, "My Team : 26");
  EXPECT_EQ(probe.tricks[7].winner, 2);
  EXPECT_EQ(Entries("result"), std::vector<std::string>{"result won 29 0"});
}

TEST_F(MatchFlowTest, MatchEndingAtARobotWithNoCardClearsTheTableForTheNext) {
  StackDeck(kSeat3Outbids);
  OpenTable(100, false);
  PlayUser({"19", "pass"});
  ASSERT_TRUE(PS().resultDeclared());
  ASSERT_EQ(CD().HighestBidderId(), 3);

  EXPECT_EQ(recorder.Count("reveal"), 0);
  ASSERT_EQ(probe.tricks.size(), 7u);
  auto plays = Entries("play");
  ASSERT_EQ(plays.size(), 30u);
  EXPECT_EQ(probe.tricks[6].winner, 1);
  EXPECT_EQ(plays[28].substr(0, 6), "play 1");
  EXPECT_EQ(plays[29].substr(0, 6), "play 2");
  ExpectPlaysInTurn(plays, probe.tricks);
  EXPECT_EQ(probe.tableAtResult, 2u);
  EXPECT_EQ(probe.tableViewsAtResult, 2u);
  // Seat 3's team (20) stayed below its bid.
  EXPECT_EQ(Entries("result"), std::vector<std::string>{"result won 3 20"});
  EXPECT_LT(20, CD().HighestBid());

  engine::Engine::Step(0);
  EXPECT_FALSE(PS().HideHukamCardCell);
  for (auto& rest : PS().AllUserHideCardRef) EXPECT_TRUE(rest->children().empty()) << "hidden card view left";

  ASSERT_TRUE(RunUntil([&] { return CD().HighestBidderId() == -1; }, 5));
  engine::Engine::Step(0);
  EXPECT_TRUE(CD().DeckCardlist.empty());
  EXPECT_TRUE(CD().DeckCARDCELLlist.empty());
  EXPECT_TRUE(engine::Engine::Find("Playing/TableCards")->children().empty());

  PS().StartGameTimer();
  ASSERT_TRUE(RunUntil([&] { return CD().bidRound() == 1 && !PS().PlayersData[1].player_cards.empty(); }, 20));
  EXPECT_TRUE(CD().DeckCardlist.empty());
  EXPECT_TRUE(engine::Engine::Find("Playing/TableCards")->children().empty());
  EXPECT_TRUE(PS().PlayerRendList[1]->glowObj->activeSelf()) << "seat 1 took the last trick and bids first";
}

// ---- Robustness ----

TEST_F(MatchFlowTest, RobotTurnWithAnEmptyHandStartsTheResultOnce) {
  // Seat 3 bids and its trump stays hidden: it holds no card at its turn in the eighth trick.
  StackDeck(kSeat3Outbids);
  OpenTable(100, false);
  PlayUser({"19", "pass"});
  ASSERT_TRUE(PS().resultDeclared());
  ASSERT_TRUE(CD().match().hand(3).empty());
  EXPECT_EQ(recorder.Count("result"), 1);
  CD().RobotThrowCard(3);
  EXPECT_EQ(recorder.Count("result"), 1);

  const size_t entries = recorder.entries.size();
  engine::Engine::FastForward(30);
  EXPECT_EQ(recorder.entries.size(), entries);
  EXPECT_EQ(CD().HighestBidderId(), -1);
  EXPECT_TRUE(CD().UserCards.empty());
  EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
  // The result popup's shine runs on frame time: a glint that began in the last frame leaves an
  // enabling for the next frame to settle, which is no timer. One more frame of no time, then
  // nothing at all may be waiting.
  engine::Engine::Step(0);
  EXPECT_EQ(engine::Engine::NextEventIn(), engine::Engine::kNever) << "a timer is still pending";
}

TEST_F(MatchFlowTest, TheReturnedTrumpCardStaysOutOfPlayUntilTheRevealIsDone) {
  StackDeck(kUserHoldsOnlyTheLedSuit);
  OpenTable(100, false);
  PlayUser({"23"}, "S_1", [&] { return recorder.Count("reveal") > 0; });
  ASSERT_EQ(Entries("reveal"), std::vector<std::string>{"reveal 0"});
  ASSERT_EQ(Entries("play"), (std::vector<std::string>{"play 0 F_1", "play 1 F_3", "play 2 F_4", "play 3 F_8",
                                                        "play 3 L_8"}));
  // The card lands face up, then comes home a second later; play resumes a second after that.
  ASSERT_TRUE(RunUntil([&] { return Cell("S_1") != nullptr; }, 3));
  CardCell* s1 = Cell("S_1");
  EXPECT_FALSE(s1->Interactable()) << "the hand stays closed while the reveal runs";
  for (const std::string& gesture : {"doubletap " + HandPath("S_1"), "drag " + HandPath("S_1") + " 0 200"}) {
    SCOPED_TRACE(gesture);
    driver.Execute(gesture);
    engine::Input::QueueKey(engine::KeyCode::Return);
    engine::Engine::Step(0);
  }
  EXPECT_EQ(recorder.Count("play 0"), 1) << "nothing was played during the reveal";
  // The rules refuse it however it is handed over.
  CD().AwaitUser(true);
  engine::Log::Clear();
  EXPECT_FALSE(CD().UserThrowCard(s1, 0));
  EXPECT_TRUE(engine::Log::Contains("must follow"));
  EXPECT_EQ(recorder.Count("play 0"), 1);

  ASSERT_TRUE(RunUntil([&] { return Asked() == Ask::Card; }, 3));
  EXPECT_FALSE(Cell("S_1")->Interactable()) << "play resumes with the led suit only";
  EXPECT_EQ(Cell("S_1")->card_img->image()->color, GameUtility::HexToColor(G().Card_Color.HukamDisable));
  for (const char* face : {"L_1", "L_2", "L_3", "L_4", "L_5", "L_6"}) EXPECT_TRUE(Cell(face)->Interactable()) << face;
}

TEST_F(MatchFlowTest, TheMatchScreenAsksForTheBannerAsItStarts) {
  auto ads = std::make_shared<platform::RecordingAds>();
  platform::Services services = platform::Current();
  services.ads = ads;
  platform::Install(services);
  OpenTable(100, false);
  EXPECT_EQ(ads->bannersShown, 1);
  EXPECT_TRUE(ads->bannerUp);
}

TEST_F(MatchFlowTest, AskingForTheRevealTwiceWarnsAndChangesNothing) {
  StackDeck(kUserBidStands);
  OpenTable(100, false);
  PlayUser({"19"}, "S_5", [&] { return recorder.Count("reveal") > 0; });
  const double askedAt = At("reveal");
  const int asker = CD().revealAsker;
  engine::Log::Clear();
  CD().OpenHukam(2);
  EXPECT_TRUE(engine::Log::Contains("already been called for"));
  EXPECT_EQ(engine::Log::Lines().size(), 1u);
  EXPECT_NE(engine::Log::Lines().front().find("[warning]"), std::string::npos);
  EXPECT_EQ(CD().revealAsker, asker);
  EXPECT_EQ(recorder.Count("reveal"), 1);

  PlayUser({}, "", [&] { return recorder.Count("play") == 7; });
  EXPECT_EQ(Entries("play 1"), (std::vector<std::string>{"play 1 S_2", "play 1 S_1"}));
  EXPECT_NEAR(When("play 1 S_1") - askedAt, 2.5, kEps) << "the second request added no delay";
  EXPECT_EQ(CD().hukamType(), CardType::S);
  EXPECT_EQ(recorder.Count("play 2"), 2) << "seat 2 plays once in the trick, after seat 1";
  EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(MatchFlowTest, CardViewDestroyedInFlightIsLeftOutOfTheHand) {
  StackDeck(kUserBidStands);
  OpenTable(100, false);
  ASSERT_TRUE(RunUntil([&] { return !HandNames(0).empty(); }, 10));
  const double dealAt = engine::Time::time;
  engine::Node* flying = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        flying = engine::Engine::Find(HandPath("S_5"));
        return flying && flying->HasRunningTweens();
      },
      10));
  engine::Destroy(flying);
  ASSERT_TRUE(RunUntil([&] { return CD().bidRound() == 1; }, 10));
  EXPECT_NEAR(engine::Time::time - dealAt, 3.0, kEps) << "the deal hands over on time regardless";
  EXPECT_EQ(HandViewNames(), (std::vector<std::string>{"S_7", "F_6", "L_5"}));
  EXPECT_EQ(HandRowX(), (std::vector<float>{-40, 40, 120}));
  ASSERT_EQ(WaitForAsk(), Ask::Bid);
  EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(MatchFlowTest, ACardMoveReachesEachEnabledViewOnceHoweverOftenItWasSwitchedOff) {
  StackDeck(kUserBidStands);
  OpenTable(100, false);
  ASSERT_TRUE(RunUntil([&] { return CD().bidRound() == 1; }, 10));
  ASSERT_GE(CD().UserCards.size(), 2u);
  CardCell* toggled = CD().UserCards[0].get();
  CardCell* off = CD().UserCards[1].get();
  // Often enough for the list to be squeezed of the holes the view leaves behind.
  for (int i = 0; i < 40; ++i) {
    toggled->node().SetActive(false);
    toggled->node().SetActive(true);
  }
  off->node().SetActive(false);
  // Twice on the list would raise and lower it again; off the list would leave it down.
  CD().CardMove(toggled->_card);
  EXPECT_TRUE(toggled->isUp);
  CD().CardMove(off->_card);
  EXPECT_FALSE(off->isUp) << "a switched-off view hears nothing";
  EXPECT_FALSE(toggled->isUp) << "another card's move lowers the raised one";
  off->node().SetActive(true);
  CD().CardMove(off->_card);
  EXPECT_TRUE(off->isUp) << "switched on again, it hears the moves once more";
  for (auto& v : CD().UserCards) {
    CD().CardMove(v->_card);
    for (auto& w : CD().UserCards) EXPECT_EQ(w->isUp, w == v) << v->_card->card_name << " moved";
  }
}

TEST_F(MatchFlowTest, LeavingForTheLobbyMidTrickStopsTheMatch) {
  StackDeck(kUserBidStands);
  OpenTable(100, false);
  PlayUser({"19"}, "S_5", [&] { return recorder.Count("play 1") > 0; });
  ASSERT_EQ(When("play 1 S_2"), LastAt("play"));
  ASSERT_EQ(CD().DeckCARDCELLlist.size(), 2u);
  ASSERT_TRUE(CD().DeckCARDCELLlist.back()->node().HasRunningTweens()) << "seat 1's card is in flight";
  G().LoadNextScene("Dashboard");
  ASSERT_TRUE(RunUntil([] { return engine::Scenes::activeScene() == "Dashboard"; }, 1));
  const size_t entries = recorder.entries.size();
  engine::Engine::FastForward(30);
  EXPECT_EQ(engine::Scenes::activeScene(), "Dashboard");
  EXPECT_EQ(engine::Engine::Find("Playing"), nullptr);
  EXPECT_EQ(PlayingScript::Inst, nullptr);
  EXPECT_EQ(CardDistribution::Inst, nullptr);
  EXPECT_EQ(BidSelectPopup::Inst, nullptr);
  EXPECT_EQ(recorder.entries.size(), entries);
  EXPECT_TRUE(ErrorLines().empty());
  // At most the lobby's own timers; none of the match's.
  EXPECT_LE(engine::Engine::PendingEventCount(), 2u);
}

// ---- The boot ----

TEST_F(MatchFlowTest, BootIsTakenFromEverySeatAndCountedIntoThePot) {
  constexpr int64_t kBoot = 500;
  OpenTable(kBoot, false);
  const double screenStart = engine::Time::time;
  G()._profileInfo.myInfo->chip = kBoot;
  std::vector<int64_t> before;
  for (auto& seat : G()._playersUIInfo) before.push_back(seat.info->chip);
  const int played = G()._profileInfo.userStatistic.totalGamePlay;

  ASSERT_TRUE(RunUntil([&] { return G()._profileInfo.userStatistic.totalGamePlay != played; }, 5));
  EXPECT_NEAR(engine::Time::time - screenStart, 1.0, kEps);
  EXPECT_EQ(G()._profileInfo.userStatistic.totalGamePlay, played + 1);
  ASSERT_EQ(G()._playersUIInfo.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(G()._playersUIInfo[i].info->chip, before[i] - kBoot) << i;
  EXPECT_EQ(G()._profileInfo.myInfo, G()._playersUIInfo[0].info);
  const auto& robots = G()._profileInfo.RoboPlayerDetails;
  ASSERT_GE(robots.size(), 3u);
  for (size_t i = 1; i < 4; ++i)
    EXPECT_EQ(robots[robots.size() - 4 + i], G()._playersUIInfo[i].info) << "seat " << i;

  // The coins gather one by one and the pot counts up to four boots.
  auto coins = [&] { return PS().PlayingPrefebParent->children().size(); };
  EXPECT_EQ(coins(), 4u);
  EXPECT_EQ(Text(PS().BootAmountText), "500");
  struct Step {
    double at;  // after the match screen starts
    size_t coinsLeft;
    const char* pot;
  } steps[] = {{2.6, 3, "500"}, {2.7, 2, "1,000"}, {2.8, 1, "1,500"}, {2.9, 0, "2,000"}};
  for (const auto& s : steps) {
    const size_t left = coins();
    ASSERT_TRUE(RunUntil([&] { return coins() < left; }, 5));
    EXPECT_NEAR(engine::Time::time - screenStart, s.at, kEps) << s.pot;
    EXPECT_EQ(coins(), s.coinsLeft);
    EXPECT_EQ(Text(PS().BootAmountText), s.pot);
  }
  ASSERT_TRUE(RunUntil([&] { return !HandNames(0).empty(); }, 5));
  EXPECT_NEAR(engine::Time::time - screenStart, 3.9, kEps);
}

TEST_F(MatchFlowTest, OneChipShortOfTheBootSendsTheUserBackWithAnAlert) {
  constexpr int64_t kBoot = 500;
  struct Alert {
    double at;
    std::string title, message;
  };
  std::vector<Alert> alerts;
  GameUtility::seams.showAlert = [&](engine::Node&, const AlertRequest& r) {
    alerts.push_back({engine::Time::time, r.title, r.message});
  };
  OpenTable(kBoot, false);
  const double screenStart = engine::Time::time;
  G()._profileInfo.myInfo->chip = kBoot - 1;
  std::vector<int64_t> before;
  for (auto& seat : G()._playersUIInfo) before.push_back(seat.info->chip);
  const auto robotsBefore = G()._profileInfo.RoboPlayerDetails;
  const UserStatistics stats = G()._profileInfo.userStatistic;

  ASSERT_TRUE(RunUntil([] { return engine::Scenes::activeScene() == "Dashboard"; }, 5));
  EXPECT_NEAR(engine::Time::time - screenStart, 1.0, kEps);
  EXPECT_TRUE(alerts.empty());
  engine::Engine::FastForward(10);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NEAR(alerts[0].at - screenStart, 1.0 + 4.0, kEps);
  EXPECT_EQ(alerts[0].title, "Alert");
  EXPECT_EQ(alerts[0].message, "You don't have enough chips");

  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(G()._playersUIInfo[i].info->chip, before[i]) << i;
  EXPECT_EQ(G()._profileInfo.RoboPlayerDetails, robotsBefore);
  const auto& now = G()._profileInfo.userStatistic;
  EXPECT_EQ(now.totalGamePlay, stats.totalGamePlay);
  EXPECT_EQ(now.currentLevel.Level, stats.currentLevel.Level);
  EXPECT_EQ(now.currentLevel.ReachedPoint, stats.currentLevel.ReachedPoint);
  EXPECT_EQ(recorder.Count(""), 0) << "no card was dealt";
}

}  // namespace
