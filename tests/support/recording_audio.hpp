#pragma once
// An audio device that remembers what was played and on which player, for a test to read.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/audio.hpp"

namespace engine {

// Remembers the most recent requests.
class RecordingAudioDevice : public AudioDevice {
 public:
  struct Played {
    int player;
    std::string clip;
  };
  static constexpr size_t kKeep = 4096;  // a long run must not grow without end
  void Play(int player, const AudioClipPtr& clip) override {
    if (played.size() >= kKeep) played.erase(played.begin(), played.begin() + kKeep / 2);
    played.push_back({player, clip ? clip->name : std::string()});
  }
  void Stop(int) override {}
  std::vector<Played> played;
};

}  // namespace engine
