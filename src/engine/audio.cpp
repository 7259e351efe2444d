/*
 * Hands each AudioSource its own player number and forwards its calls to the device installed at
 * that moment, so a source keeps its number when the device is swapped.
 */
#include "engine/audio.hpp"

#include <atomic>

namespace engine {

namespace {
std::shared_ptr<AudioDevice>& DevicePtr() {
  static std::shared_ptr<AudioDevice> device = std::make_shared<SilentAudioDevice>();
  return device;
}
std::atomic<int> nextPlayer{1};
}  // namespace

AudioSource::AudioSource() : player_(nextPlayer++) {}
void AudioSource::Play() { Audio::Device().Play(player_, clip); }
void AudioSource::Stop() { Audio::Device().Stop(player_); }

namespace Audio {
AudioDevice& Device() { return *DevicePtr(); }
void SetDevice(std::shared_ptr<AudioDevice> device) {
  // A silent device replaces null, keeping the dereference in Device() valid.
  DevicePtr() = device ? std::move(device) : std::make_shared<SilentAudioDevice>();
}
}  // namespace Audio

}  // namespace engine
