#pragma once
// Sound effects synthesised at start-up: 44.1 kHz mono, each well under a second, faded in and
// out so they never click, and identical on every run.
#include <vector>

#include "engine/audio.hpp"

namespace assets {

inline constexpr int kSoundSampleRate = 44100;

// Positions in EffectClips().
inline constexpr int kTapEffect = 0;    // "tap": a button press
inline constexpr int kTurnEffect = 1;   // "turn": a two-note chime when it is the user's turn
inline constexpr int kChipsEffect = 2;  // "chips": a rattle of chips changing hands

std::vector<engine::AudioClipPtr> EffectClips();
engine::AudioClipPtr CardDealClip();  // "deal": a swish
engine::AudioClipPtr CardPlayClip();  // "play": a snap onto the table

}  // namespace assets
