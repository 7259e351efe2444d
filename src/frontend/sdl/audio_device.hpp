#pragma once
// The engine's players on SDL_mixer. Each player gets a mixer channel of its own while it is
// in use, so one player's clip never cuts off another's. Without an audio device the game
// carries on in silence.
#include <SDL_mixer.h>

#include <map>
#include <memory>
#include <unordered_map>

#include "engine/audio.hpp"

namespace frontend {

class SdlAudioDevice : public engine::AudioDevice {
 public:
  static constexpr int kMaxChannels = 32;

  SdlAudioDevice();
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  void Play(int player, const engine::AudioClipPtr& clip) override;
  void Stop(int player) override;

  // True when no device could be opened: every call is then a no-op.
  bool silent() const { return !open_; }
  // The mixer channel a player holds, or -1.
  int ChannelOf(int player) const;
  bool IsPlaying(int player) const;
  // The converted chunk for a clip, made on first use (null when silent or unusable).
  Mix_Chunk* ChunkFor(const engine::AudioClipPtr& clip);
  size_t cachedClipCount() const { return chunks_.size(); }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  Uint16 format() const { return format_; }

 private:
  struct Converted {
    std::weak_ptr<const engine::AudioClip> owner;  // a new clip may reuse a freed one's address
    Mix_Chunk* chunk = nullptr;
    Uint8* buffer = nullptr;  // the chunk's samples; Mix_QuickLoad_RAW does not own them
  };
  static void Free(Converted& c);
  int ChannelFor(int player);
  void ForgetDeadClips();
  bool ChunkPlaying(const Mix_Chunk* chunk) const;

  bool open_ = false;
  bool subsystem_ = false;
  int frequency_ = 0, channels_ = 0;
  Uint16 format_ = 0;
  int allocated_ = 0;
  std::unordered_map<const engine::AudioClip*, Converted> chunks_;
  std::map<int, int> channelOfPlayer_;
  std::map<int, int> playerOfChannel_;
  std::map<int, Uint64> lastPlay_;  // by channel, to pick the stalest one when all are busy
  Uint64 plays_ = 0;
};

}  // namespace frontend
