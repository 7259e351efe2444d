#pragma once
// One table of the full game, played match after match in fast-forward by three robots and the
// autoplayer, with nothing else listening: the benchmark times it, and the probe runs it under a
// profiler, so both measure the same work.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/app.hpp"
#include "app/game_utility.hpp"
#include "automation/autoplayer.hpp"
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "model/match_events.hpp"

namespace bench {

class MatchRig {
 public:
  MatchRig() {
    engine::Log::SetEchoEnabled(false);
    // Sounds go nowhere, as in `tarnwick simulate`.
    engine::Audio::SetDevice(std::make_shared<engine::SilentAudioDevice>());
    char tmpl[] = "/tmp/tarnwick-bench-XXXXXX";
    dir_ = mkdtemp(tmpl);
    app::BootOptions boot;
    boot.dataDir = dir_;
    boot.seed = 7;
    app::Boot(boot);
    engine::Engine::FastForward(2);
    auto& g = *GameUtility::Inst;
    g.saveOnEveryChange = false;  // the runtime's cost is measured here, not the disk's
    // Enough chips that no run of matches ends for want of the boot.
    g._profileInfo.myInfo->chip = 1'000'000'000'000LL;
    for (auto& r : g._profileInfo.RoboPlayerDetails) r->chip = 1'000'000'000'000LL;
    observers_.Add(&counter_);
    auto* seat = engine::Engine::PersistentRoot().AddChild("Autoplayer");
    auto* player = seat->AddComponent<automation::Autoplayer>();
    observers_.Add(player);
    g.matchEvents.Add(&observers_);
    player->playAgain = [] { return true; };
    g._tableInfo.boot_amount = 100;
    g.LoadGameWithTableInfo();
  }
  ~MatchRig() {
    engine::Engine::Reset();
    engine::PlayerPrefs::Close();
    engine::Audio::SetDevice(nullptr);
    std::filesystem::remove_all(dir_);
  }
  MatchRig(const MatchRig&) = delete;
  MatchRig& operator=(const MatchRig&) = delete;

  // Plays until the next match is settled.
  void PlayOne() {
    int target = counter_.settled + 1;
    while (counter_.settled < target) engine::Engine::FastForward(10);
  }

 private:
  struct Counter : MatchObserver {
    int settled = 0;
    void OnSettled(int64_t) override { ++settled; }
  };
  std::string dir_;
  Counter counter_;
  ObserverList observers_;
};

}  // namespace bench
