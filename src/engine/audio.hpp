#pragma once
// Sound clips and the players that play them. The host supplies the device; headless runs
// play on a silent one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<int16_t> samples;  // mono PCM
  double Duration() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Starts `clip` on player `player`, cutting off whatever that player was playing.
  virtual void Play(int player, const AudioClipPtr& clip) = 0;
  virtual void Stop(int player) = 0;
};

// Plays nothing and keeps nothing: the device when no front end is attached.
class SilentAudioDevice : public AudioDevice {
 public:
  void Play(int, const AudioClipPtr&) override {}
  void Stop(int) override {}
};

// A player of its own: one clip at a time, cut off by the next.
class AudioSource {
 public:
  AudioSource();
  AudioClipPtr clip;
  void Play();  // plays `clip`
  void Stop();
  int player() const { return player_; }

 private:
  int player_;
};

namespace Audio {
AudioDevice& Device();
void SetDevice(std::shared_ptr<AudioDevice> device);  // null restores a silent device
}  // namespace Audio

}  // namespace engine
