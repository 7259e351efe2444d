#pragma once
// A match on the real match screen, headless: the app boots in a throwaway folder, the lobby
// launches a table, and a test can stack the deck, sit the autoplayer in the user's seat or
// act for the user itself.
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/play_on_table_script.hpp"
#include "app/preloader.hpp"
#include "automation/autoplayer.hpp"
#include "automation/match_log.hpp"
#include "match/bid_select_popup.hpp"
#include "match/card_distribution.hpp"
#include "match/playing_script.hpp"
#include "app/settlement.hpp"
#include "support/app_fixture.hpp"
#include "table_ui/card_cell.hpp"
#include "table_ui/player_rend.hpp"

namespace testsupport {

// Timeline of what the match reported, with the game time of each report.
struct Recorder : MatchObserver {
  struct Entry {
    std::string what;
    double at;
  };
  std::vector<Entry> entries;
  void Note(const std::string& w) { entries.push_back({w, engine::Time::time}); }
  void OnBid(int s, int b) override { Note("bid " + std::to_string(s) + " " + std::to_string(b)); }
  void OnHiddenTrump(const model::Match& m) override {
    Note("hidden " + std::to_string(m.bidder()) + " " + model::NameOf(m.hiddenCard()));
  }
  void OnTrickStart(int l) override { Note("trick " + std::to_string(l)); }
  void OnCardPlayed(int s, model::Card c) override { Note("play " + std::to_string(s) + " " + model::NameOf(c)); }
  void OnRevealAsked(int s, const model::Trick&) override { Note("reveal " + std::to_string(s)); }
  void OnTrickCollected(int w, int p) override { Note("won " + std::to_string(w) + " " + std::to_string(p)); }
  void OnResult(const model::Match& m) override {
    Note(std::string("result ") + (m.UserTeamWon() ? "won " : "lost ") + std::to_string(m.score(0)) + " " +
         std::to_string(m.score(1)));
  }
  void OnUserPrompt() override { Note("prompt"); }
  // The first entry starting with `prefix`, or nullptr.
  const Entry* First(const std::string& prefix) const {
    for (auto& e : entries)
      if (e.what.rfind(prefix, 0) == 0) return &e;
    return nullptr;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (auto& e : entries) n += e.what.rfind(prefix, 0) == 0;
    return n;
  }
};

class MatchTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    observers.Add(&recorder);
  }
  void TearDown() override {
    if (GameUtility::Inst) GameUtility::Inst->matchEvents.Remove(&observers);
    CardDistribution::stackDeck = nullptr;
    PlayingScript::resultSeam = nullptr;
    AppTest::TearDown();
  }

  // Deals exactly these hands: four strings of eight faces, seat 0 first.
  void StackDeck(const std::vector<std::string>& hands) {
    std::vector<std::string> order;
    for (auto& h : hands) {
      std::istringstream in(h);
      for (std::string f; in >> f;) order.push_back(f);
    }
    CardDistribution::stackDeck = [order](std::vector<engine::SpritePtr>& deck) {
      std::map<std::string, engine::SpritePtr> byName;
      for (auto& s : deck) byName[s->name] = s;
      for (size_t i = 0; i < order.size() && i < deck.size(); ++i) deck[i] = byName.at(order[i]);
    };
  }
  // Boots, opens the lobby and launches a table at `boot`; returns once "Playing" is up.
  void OpenTable(int64_t boot = 100, bool autoplay = true) {
    Open([&] {
      G()._tableInfo.boot_amount = boot;
      return G().LoadGameWithTableInfo();
    }, autoplay);
  }
  // The same at the practice table, launched as the table chooser launches it.
  void OpenPractice(bool autoplay = true) {
    Open([] { return stake_choice::LaunchPractice(); }, autoplay);
  }
  void Open(const std::function<bool()>& launch, bool autoplay) {
    Boot();
    RunUntilLobby();
    G().matchEvents.Add(&observers);
    if (autoplay) {
      engine::Node* n = engine::Engine::PersistentRoot().AddChild("Autoplayer");
      autoplayer = n->AddComponent<automation::Autoplayer>();
      observers.Add(autoplayer);
    }
    ASSERT_TRUE(launch());
    // Stops at the frame that loads the screen, so that its Start runs in the step below.
    RunUntil([] { return engine::Scenes::activeScene() == "Playing"; }, 0.71);
    ASSERT_EQ(engine::Scenes::activeScene(), "Playing");
    engine::Engine::Step(0);  // the match screen's Start: the match begins now
  }
  // Runs until `done` or `seconds` of game time pass.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    double end = engine::Time::time + seconds;
    while (!done()) {
      double left = end - engine::Time::time;
      if (left < 1e-6) return false;  // less than one engine tick would never advance the clock
      engine::Engine::FastForward(std::min(left, std::max(engine::Engine::NextEventIn(), 1e-3)));
    }
    return true;
  }
  // A fresh game for the next row of a table of cases; the first row uses the one SetUp made.
  void Restart() {
    if (!fresh_) {
      TearDown();
      observers = ObserverList{};
      recorder = Recorder{};
      SetUp();
    }
    fresh_ = false;
  }
  // A fresh game at a table, run until the bid popup asks the user for the opening bid, when
  // every bid may be made; false if it never does (the deal gave another seat the first word).
  bool AtTheUsersOpeningBid() {
    Restart();
    OpenTable(100, false);
    return RunUntil([] { return BidSelectPopup::Inst && BidSelectPopup::Inst->IsAsking(); }, 60) &&
           CD().HighestBidderId() == -1;
  }
  CardDistribution& CD() { return *CardDistribution::Inst; }
  PlayingScript& PS() { return *PlayingScript::Inst; }

  ObserverList observers;
  Recorder recorder;
  automation::Autoplayer* autoplayer = nullptr;

 private:
  bool fresh_ = true;
};

}  // namespace testsupport
