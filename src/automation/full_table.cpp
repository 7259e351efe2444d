#include "automation/full_table.hpp"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <utility>

#include "app/game_utility.hpp"
#include "app/preloader.hpp"
#include "app/profile.hpp"
#include "automation/autoplayer.hpp"
#include "automation/careless_user.hpp"
#include "automation/match_log.hpp"
#include "automation/match_streams.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/node.hpp"
#include "engine/prefs.hpp"
#include "engine/random.hpp"
#include "engine/scenes.hpp"
#include "engine/time.hpp"
#include "game/app.hpp"
#include "match/card_distribution.hpp"
#include "match/playing_script.hpp"

namespace automation {

namespace {

// Game time is stepped `step` seconds at most between two looks at `done`.
bool RunUntil(const std::function<bool()>& done, double maxSeconds, double step = 5.0) {
  double end = engine::Time::realtimeSinceStartup + maxSeconds;
  while (!done()) {
    double left = end - engine::Time::realtimeSinceStartup;
    if (left <= 0) return false;
    engine::Engine::FastForward(std::min(left, step));
  }
  return true;
}

}  // namespace

// The user's seat and the match's own streams: what each match is played from, and what is
// kept of it.
struct FullTable::Seat : MatchObserver {
  explicit Seat(FullTable& t) : table(t), log(t.setup_.seed) {}
  FullTable& table;
  MatchLog log;
  std::string line;
  engine::Node* node = nullptr;
  Autoplayer* autoplayer = nullptr;
  CarelessUser* careless = nullptr;
  int64_t number = 1;  // the match under way, or the next one
  int64_t started = 0, settled = 0;
  PlayedMatch played;
  int gesturesBefore = 0;
  bool inMatch = false;
  std::optional<Order> pending;  // the match to take next
  const std::function<std::optional<Order>()>* next = nullptr;
  const std::function<void(PlayedMatch&&)>* took = nullptr;

  GameUtility& G() { return *GameUtility::Inst; }

  // Before the match is taken: its number, who opens it, and the boot paid if need be.
  bool Apply(const Order& o) {
    number = o.number;
    log.NumberNext(o.number);
    if (table.setup_.neverShort && !economy::Covers(G()._profileInfo.myInfo->chip, table.setup_.boot))
      G().wallet().Restore(profile_limits::kMaxChips, economy::ChipReason::StartingChips);
    auto* cd = CardDistribution::Inst;
    if (!cd) return false;
    // Between matches the rules hold nothing but who opens the next one.
    model::Match& m = cd->context().match;
    if (m.firstTurn() != (o.firstTurn & 3)) {
      m.Deal(model::StandardDeck(), o.firstTurn);
      m.Clear();
    }
    return true;
  }

  void OnMatchStart(int64_t, int64_t, int firstTurn) override {
    ++started;
    inMatch = true;
    engine::Random::GameStream() = engine::Random::GameStreamFor(StreamKey(table.setup_.seed, number, Stream::Game));
    engine::Random::Generator().Seed(StreamKey(table.setup_.seed, number, Stream::Cosmetic));
    if (careless) careless->Restart(StreamKey(table.setup_.seed, number, Stream::Careless));
    played = PlayedMatch{};
    played.firstTurn = firstTurn;
    gesturesBefore = careless ? careless->gestures() : 0;
  }
  void OnRefused(int, model::Refusal) override {
    if (inMatch) ++played.refused;
  }
  void OnResult(const model::Match& m) override {
    played.userTeamWon = m.UserTeamWon();
    played.points = {m.score(0), m.score(1)};
    played.highestBid = m.highestBid();
  }
  void OnSettled(int64_t) override {
    inMatch = false;
    played.nextFirstTurn = CardDistribution::Inst ? CardDistribution::Inst->First_Turn() : 0;
    if (careless) played.gestures = careless->gestures() - gesturesBefore;
    if (table.setup_.records) played.record = WithoutChips(line);
    ++settled;
    (*took)(std::move(played));
    pending = (*next)();
  }
};

FullTable::FullTable(FullTableSetup setup) : setup_(std::move(setup)) {}

FullTable::~FullTable() { Close(); }

FullTable::Opened FullTable::Open(std::ostream& err) {
  app::BootOptions boot;
  boot.dataDir = setup_.dataDir;
  boot.seed = setup_.seed;
  boot.installServices = setup_.installServices;
  // Nothing here is ever drawn: the pictures are left out, the sounds and robots kept.
  boot.unseen = true;
  engine::Audio::SetDevice(std::make_shared<engine::SilentAudioDevice>());
  std::string why;
  if (!app::Boot(boot, &why)) {
    err << "simulate: " << why << "\n";
    engine::Audio::SetDevice(nullptr);
    return Opened::FolderInUse;
  }
  booted_ = true;
  if (!RunUntil([] { return engine::Scenes::activeScene() == "Dashboard"; }, 10)) {
    err << "simulate: the lobby never opened\n";
    stalled_ = true;
    return Opened::Stalled;
  }
  GameUtility& g = *GameUtility::Inst;
  if (setup_.chips) g.wallet().Restore(*setup_.chips, economy::ChipReason::StartingChips);
  seat_ = std::make_unique<Seat>(*this);
  return Opened::Ok;
}

int64_t FullTable::chips() const { return GameUtility::Inst ? GameUtility::Inst->_profileInfo.myInfo->chip : 0; }

bool FullTable::Play(const std::function<std::optional<Order>()>& next,
                     const std::function<void(PlayedMatch&&)>& took, const std::function<bool()>& stop,
                     std::ostream& err) {
  if (!seat_) return false;
  Seat& s = *seat_;
  s.next = &next;
  s.took = &took;
  s.pending = next();
  if (!s.pending) return true;
  GameUtility& g = *GameUtility::Inst;
  if (setup_.records) {
    // The log's records cost more than the matches: they are made only when kept.
    s.log.onMatch = [&s](const nlohmann::ordered_json& m) { s.line = m.dump(); };
    g.matchEvents.Add(&s.log);
  }
  g.matchEvents.Add(&s);
  s.node = engine::Engine::PersistentRoot().AddChild("Autoplayer");
  s.node->size = {0, 0};
  s.autoplayer = s.node->AddComponent<Autoplayer>();
  g.matchEvents.Add(s.autoplayer);
  if (setup_.user == "careless") {
    s.autoplayer->playsTheSeat = false;  // it only takes the next match
    s.careless = s.node->AddComponent<CarelessUser>();
    s.careless->Seed(setup_.seed);
  }
  const auto stopping = [&] { return stop && stop(); };
  // The next match is taken when one is named; the table is cleared for it by then.
  s.autoplayer->playAgain = [&s] { return s.pending.has_value(); };
  s.autoplayer->beforeNextMatch = [&s] {
    if (s.pending) s.Apply(*s.pending);
  };

  // Matches come thousands to the second here: the profile is saved on the wall clock, every
  // couple of seconds and at the end, instead of at each of them.
  g.saveOnEveryChange = false;
  auto lastSave = std::chrono::steady_clock::now();
  g._tableInfo = TableInfo{setup_.boot, false};
  if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
  if (setup_.neverShort) s.Apply(*s.pending);  // the chips, before the launch looks at them
  if (!g.LoadGameWithTableInfo()) {
    err << "simulate: no table could be seated\n";
    return false;
  }
  // A new table is opened by seat 0; another opener is set once the table stands, before its
  // boot is taken a second after.
  if (!RunUntil([] { return CardDistribution::Inst != nullptr; }, 10, 0.05) || !s.Apply(*s.pending)) {
    err << "simulate: the table never opened\n";
    stalled_ = true;
    return false;
  }
  int64_t lastSeen = 0;
  while (s.pending) {
    bool progressed = RunUntil([&] { return s.settled > lastSeen; }, 600);
    if (!progressed) {
      err << "simulate: match " << s.number << " made no progress in ten minutes of game time\n";
      if (getenv("TARNWICK_DEBUG")) {
        for (auto& l : engine::Log::Lines()) err << l << "\n";
        if (auto* ps = PlayingScript::Inst) err << "myturn " << ps->isMyTurn() << " selecting " << ps->isSelectingMode << "\n";
        if (auto* cd = CardDistribution::Inst) err << "bidder " << cd->HighestBidderId() << " table " << cd->DeckCardlist.size() << " users " << cd->UserCards.size() << "\n";
        err << "scene " << engine::Scenes::activeScene() << " time " << engine::Time::time << "\n";
      }
      stalled_ = true;
      return false;
    }
    lastSeen = s.settled;
    if (auto now = std::chrono::steady_clock::now(); now - lastSave >= std::chrono::seconds(2)) {
      g.SaveData();
      lastSave = now;
    }
    // A stop ends the run between matches; a match whose boot is already taken is played out.
    if (stopping() && s.started == lastSeen) break;
  }
  return true;
}

void FullTable::Close() {
  if (!booted_) return;
  booted_ = false;
  if (seat_ && GameUtility::Inst) {
    GameUtility& g = *GameUtility::Inst;
    g.matchEvents.Remove(&seat_->log);
    g.matchEvents.Remove(seat_.get());
    if (seat_->autoplayer) g.matchEvents.Remove(seat_->autoplayer);
  }
  // Whatever was still under way when the last match was counted - a careless tap can start
  // another - goes down with the game, not with the process.
  if (seat_)
    app::Shutdown();
  else {
    engine::Engine::Reset();
    engine::PlayerPrefs::Close();
  }
  seat_.reset();
  engine::Audio::SetDevice(nullptr);
}

}  // namespace automation
