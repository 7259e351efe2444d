/*
 * Plays generated sine clips through a real SdlAudioDevice and checks conversion, channel use and
 * the silent fallback. Each test opens its own device, and all but the one that forces a bad
 * driver assert first that it isn't silent, since the later checks would mean nothing without
 * sound. Clips go in through Play or ChunkFor, and the results are read back from the device and
 * from SDL_mixer itself.
 */
#include "engine/audio.hpp"

#include <SDL.h>

#include <cmath>
#include <memory>

#include "frontend/sdl/audio_device.hpp"
#include "frontend_fixture.hpp"

namespace {

class SdlAudio : public fetest::FrontendTest {};

// Builds seconds * rate samples, rounded down, so 0.25 s at 16000 gives 4000. A non-zero tone is
// written, though the tests look at lengths and pointers rather than at the sound.
engine::AudioClipPtr Clip(const std::string& name, double seconds, int rate = 22050) {
  auto c = std::make_shared<engine::AudioClip>();
  c->name = name;
  c->sampleRate = rate;
  c->samples.resize(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < c->samples.size(); ++i)
    c->samples[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
  return c;
}

// One frame holds a sample for each channel: a 16-bit stereo device gives 16 / 8 * 2 = 4 bytes.
size_t BytesPerFrame(const frontend::SdlAudioDevice& d) {
  return static_cast<size_t>(SDL_AUDIO_BITSIZE(d.format()) / 8) * d.channels();
}

TEST_F(SdlAudio, ConvertsEachClipOnceToTheDeviceFormat) {
  frontend::SdlAudioDevice device;
  ASSERT_FALSE(device.silent()) << "the dummy driver opens";
  struct Case {
    const char* name;
    int rate;
    double seconds;
  } cases[] = {
      {"half the device rate", 22050, 1.0}, {"the device rate", 44100, 0.5}, {"an odd rate", 16000, 0.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto clip = Clip(c.name, c.seconds, c.rate);
    const Mix_Chunk* chunk = device.ChunkFor(clip);
    ASSERT_NE(chunk, nullptr);
    // alen counts bytes, so it is turned into frames before the device rate turns it into seconds.
    // On a 44100 Hz, 4-byte device, 176400 bytes are 44100 frames, or 1.0 s.
    double frames = static_cast<double>(chunk->alen) / BytesPerFrame(device);
    EXPECT_NEAR(frames / device.frequency(), c.seconds, 0.01);
    EXPECT_EQ(device.ChunkFor(clip), chunk) << "cached";
  }
  // ChunkFor ran six times for three clips; a second conversion of the same clip would raise this
  // count.
  EXPECT_EQ(device.cachedClipCount(), 3u);
}

TEST_F(SdlAudio, EachPlayerHasItsOwnChannelAndANewClipCutsTheOldOff) {
  frontend::SdlAudioDevice device;
  ASSERT_FALSE(device.silent());
  // The clips last seconds so that none runs out by itself while the checks run.
  auto longA = Clip("a", 5.0), longB = Clip("b", 4.0), music = Clip("m", 5.0);
  device.Play(1, longA);
  device.Play(2, music);
  ASSERT_TRUE(device.IsPlaying(1));
  ASSERT_TRUE(device.IsPlaying(2));
  EXPECT_NE(device.ChannelOf(1), device.ChannelOf(2));

  int ch = device.ChannelOf(1);
  device.Play(1, longB);
  EXPECT_EQ(device.ChannelOf(1), ch);
  EXPECT_EQ(Mix_GetChunk(ch), device.ChunkFor(longB)) << "the player now plays the new clip";
  EXPECT_TRUE(device.IsPlaying(2)) << "the other player goes on";

  device.Stop(1);
  EXPECT_FALSE(device.IsPlaying(1));
  EXPECT_TRUE(device.IsPlaying(2));
}

TEST_F(SdlAudio, ManyPlayersOverTimeDoNotExhaustTheChannels) {
  frontend::SdlAudioDevice device;
  ASSERT_FALSE(device.silent());
  auto clip = Clip("tick", 5.0);
  // Sources are numbered afresh all the time; quiet ones give their channels back.
  for (int player = 1; player <= 200; ++player) {
    device.Play(player, clip);
    ASSERT_TRUE(device.IsPlaying(player)) << player;
    device.Stop(player);
  }
  // More at once than there are channels: the newest always plays.
  for (int player = 1000; player < 1000 + frontend::SdlAudioDevice::kMaxChannels + 5; ++player) {
    // Nothing is stopped in this loop, so the last five players find the channels already taken.
    device.Play(player, clip);
    ASSERT_TRUE(device.IsPlaying(player)) << player;
  }
}

TEST_F(SdlAudio, WithoutADeviceTheGameGoesOnSilently) {
  // Must come before the device, which picks its driver when it is constructed. Being declared
  // first, it also restores the variable after the device is gone.
  fetest::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  frontend::SdlAudioDevice device;
  EXPECT_TRUE(device.silent());
  EXPECT_TRUE(engine::Log::Contains("no sound"));
  auto clip = Clip("x", 0.5);
  device.Play(1, clip);
  device.Stop(1);
  EXPECT_FALSE(device.IsPlaying(1));
  EXPECT_EQ(device.ChunkFor(clip), nullptr);
}

TEST_F(SdlAudio, EmptyAndMissingClipsStopThePlayer) {
  frontend::SdlAudioDevice device;
  ASSERT_FALSE(device.silent());
  auto clip = Clip("a", 5.0);
  struct Case {
    const char* name;
    engine::AudioClipPtr clip;
  } cases[] = {{"null", nullptr}, {"no samples", std::make_shared<engine::AudioClip>()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restarts the long clip for each case; otherwise the second case would begin with a stopped
    // player and prove nothing.
    device.Play(1, clip);
    ASSERT_TRUE(device.IsPlaying(1));
    device.Play(1, c.clip);
    EXPECT_FALSE(device.IsPlaying(1));
  }
}

}  // namespace
