/*
 * Plays engine clips through SDL_mixer. Play fetches a converted chunk from a cache keyed by clip
 * address, picks a mixer channel for the player and starts the sound there. Two maps, player to
 * channel and channel to player, mirror each other, and a running count of plays serves both to
 * time cache sweeps and to tell which channel started longest ago. If the device fails to open,
 * open_ stays false and playback calls return early.
 */
#include "frontend/sdl/audio_device.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/log.hpp"

namespace frontend {

SdlAudioDevice::SdlAudioDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    engine::Log::Info(std::string("no sound: ") + SDL_GetError());
    return;
  }
  // Recorded apart from open_, so the destructor shuts the subsystem down even when opening the
  // mixer fails below.
  subsystem_ = true;
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    engine::Log::Info(std::string("no sound: ") + Mix_GetError());
    return;
  }
  int freq = 0, chans = 0;
  Uint16 fmt = 0;
  // The mixer may have settled on another format than the one asked for; clips are converted to
  // what it reports here.
  if (Mix_QuerySpec(&freq, &fmt, &chans) == 0) {
    engine::Log::Info(std::string("no sound: ") + Mix_GetError());
    Mix_CloseAudio();
    return;
  }
  open_ = true;
  frequency_ = freq;
  format_ = fmt;
  channels_ = chans;
  allocated_ = Mix_AllocateChannels(8);
}

SdlAudioDevice::~SdlAudioDevice() {
  if (open_) {
    // Order matters: playback stops, then chunks and their buffers go while the mixer is still
    // open, and the mixer closes before its subsystem quits.
    Mix_HaltChannel(-1);
    for (auto& [clip, c] : chunks_) Free(c);
    chunks_.clear();
    Mix_CloseAudio();
  }
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Free(Converted& c) {
  // The chunk goes before its buffer, because a playing channel reads straight from that memory.
  if (c.chunk) Mix_FreeChunk(c.chunk);  // halts any channel still playing it
  SDL_free(c.buffer);
  c.chunk = nullptr;
  c.buffer = nullptr;
}

bool SdlAudioDevice::ChunkPlaying(const Mix_Chunk* chunk) const {
  for (int ch = 0; ch < allocated_; ++ch)
    if (Mix_Playing(ch) && Mix_GetChunk(ch) == chunk) return true;
  return false;
}

void SdlAudioDevice::ForgetDeadClips() {
  // A clip whose owner let go mid-sound still finishes: freeing a chunk halts its channel.
  for (auto it = chunks_.begin(); it != chunks_.end();) {
    if (!it->second.owner.expired() || ChunkPlaying(it->second.chunk)) {
      ++it;
      continue;
    }
    Free(it->second);
    it = chunks_.erase(it);
  }
}

Mix_Chunk* SdlAudioDevice::ChunkFor(const engine::AudioClipPtr& clip) {
  if (!open_ || !clip || clip->samples.empty() || clip->sampleRate <= 0) return nullptr;
  if (auto it = chunks_.find(clip.get()); it != chunks_.end()) {
    // An expired owner means the address now belongs to a different clip, so the old sound is
    // dropped, even mid-play, and converted anew.
    if (!it->second.owner.expired()) return it->second.chunk;
    Free(it->second);
    chunks_.erase(it);
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip->sampleRate, format_, static_cast<Uint8>(channels_),
                        frequency_) < 0) {
    engine::Log::Warning("cannot convert the sound " + clip->name + ": " + SDL_GetError());
    return nullptr;
  }
  size_t bytes = clip->samples.size() * sizeof(int16_t);
  cvt.len = static_cast<int>(bytes);
  // Conversion happens in place and can grow the data, so the buffer is sized by len_mult, the
  // largest growth SDL may need on the way.
  cvt.buf = static_cast<Uint8*>(SDL_malloc(bytes * static_cast<size_t>(cvt.len_mult)));
  if (!cvt.buf) return nullptr;
  std::memcpy(cvt.buf, clip->samples.data(), bytes);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    SDL_free(cvt.buf);
    return nullptr;
  }
  // len_cvt is the size after conversion; when none was needed, the copied bytes are already
  // right.
  Uint32 length = cvt.needed ? static_cast<Uint32>(cvt.len_cvt) : static_cast<Uint32>(bytes);
  Mix_Chunk* chunk = Mix_QuickLoad_RAW(cvt.buf, length);
  if (!chunk) {
    SDL_free(cvt.buf);
    return nullptr;
  }
  // From here the cache entry owns both chunk and buffer, to be released through Free.
  chunks_[clip.get()] = Converted{clip, chunk, cvt.buf};
  return chunk;
}

int SdlAudioDevice::ChannelFor(int player) {
  if (auto it = channelOfPlayer_.find(player); it != channelOfPlayer_.end()) return it->second;
  // A channel nobody holds, or one whose player has gone quiet: players are numbered afresh
  // for every new source, so holding channels for old numbers would exhaust them.
  int pick = -1;
  // First choice is a channel never assigned; the next loop takes an assigned but silent one.
  for (int ch = 0; ch < allocated_ && pick < 0; ++ch)
    if (!playerOfChannel_.count(ch)) pick = ch;
  for (int ch = 0; ch < allocated_ && pick < 0; ++ch)
    if (!Mix_Playing(ch)) pick = ch;
  if (pick < 0 && allocated_ < kMaxChannels) {
    // Doubles the channels up to the limit, 8 to 16 to 32, and takes the first new one.
    int want = std::min(kMaxChannels, allocated_ * 2);
    int before = allocated_;
    allocated_ = Mix_AllocateChannels(want);
    if (allocated_ > before) pick = before;
  }
  if (pick < 0) {
    // Every channel busy: the one that started longest ago gives way.
    pick = 0;
    for (int ch = 1; ch < allocated_; ++ch)
      if (lastPlay_[ch] < lastPlay_[pick]) pick = ch;
  }
  // The displaced player loses its entry, so a later Stop for it cannot halt the new holder's
  // sound.
  if (auto old = playerOfChannel_.find(pick); old != playerOfChannel_.end())
    channelOfPlayer_.erase(old->second);
  playerOfChannel_[pick] = player;
  channelOfPlayer_[player] = pick;
  return pick;
}

void SdlAudioDevice::Play(int player, const engine::AudioClipPtr& clip) {
  if (!open_) return;
  // Every 64th play sweeps the cache, which keeps the cost of checking each clip off most calls.
  if (++plays_ % 64 == 0) ForgetDeadClips();
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) {
    // A clip that cannot be played still silences what the player was playing before.
    Stop(player);
    return;
  }
  int ch = ChannelFor(player);
  // The channel may still be sounding this player's last clip or that of a player just displaced.
  Mix_HaltChannel(ch);
  if (Mix_PlayChannel(ch, chunk, 0) < 0) return;
  lastPlay_[ch] = plays_;
}

void SdlAudioDevice::Stop(int player) {
  if (!open_) return;
  if (int ch = ChannelOf(player); ch >= 0) Mix_HaltChannel(ch);
}

int SdlAudioDevice::ChannelOf(int player) const {
  auto it = channelOfPlayer_.find(player);
  return it == channelOfPlayer_.end() ? -1 : it->second;
}

bool SdlAudioDevice::IsPlaying(int player) const {
  int ch = ChannelOf(player);
  // A player keeps its channel after its sound ends, so the mixer must be asked as well.
  return open_ && ch >= 0 && Mix_Playing(ch) != 0;
}

}  // namespace frontend
