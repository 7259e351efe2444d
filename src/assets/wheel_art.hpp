#pragma once
// The daily bonus wheel's pictures, drawn at start-up: the prize disc, its rim with two sets of
// lights, the pointer, the hub, the gloss and shine, the spin buttons, ribbons and a sunburst.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image.hpp"

namespace assets {

// The wheel's prizes in chips, segment 0 first. Segment i is centred i x 45 degrees clockwise
// from the top of the disc, so a disc turned anticlockwise by 45 i degrees shows it under the
// pointer: the angle-to-segment table the wheel reads its prize from.
inline const std::vector<int32_t> kWheelPrizes{500, 1000, 1500, 2000, 2500, 5000, 7500, 10000};

// Pixels per canvas unit in the wheel's pictures: they are shown at about this reduction.
inline constexpr float kWheelPixelsPerUnit = 1.6f;
// Canvas sizes the pictures are drawn for.
inline constexpr float kWheelDiscRadius = 200;  // the prize disc
inline constexpr float kWheelRimRadius = 224;   // outer edge of the rim
inline constexpr int kWheelBulbs = 16;

struct WheelArt {
  engine::SpritePtr disc;     // the turning prize disc
  engine::SpritePtr rim;      // the static rim with unlit bulbs
  engine::SpritePtr lightsA;  // every other bulb lit, starting with the one at the top
  engine::SpritePtr lightsB;  // the others
  engine::SpritePtr gloss;    // a static highlight over the disc
  engine::SpritePtr shine;    // the glint the shine effect flashes
  engine::SpritePtr pointer;  // points down at the segment under it
  engine::SpritePtr hub;
  engine::SpritePtr freeButton;   // the round gold spin button
  engine::SpritePtr videoButton;  // the round purple one, with a play mark
  engine::SpritePtr ribbon;       // a red banner with folded ends
  engine::SpritePtr panel;        // the options panel
  engine::SpritePtr rays;         // a gold sunburst
  engine::SpritePtr halo;         // a soft round glow
};

// One segment's label as it reads on the disc: "10,000" for 10000.
std::string WheelPrizeLabel(int32_t chips);
// The disc for any list of prizes (one segment each, equal shares).
engine::SpritePtr DrawWheelDisc(const std::vector<int32_t>& prizes);
WheelArt DrawWheelArt(const std::vector<int32_t>& prizes = kWheelPrizes);

}  // namespace assets
