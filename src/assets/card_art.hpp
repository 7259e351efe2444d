#pragma once
// Playing-card pictures drawn at start-up: the 32 faces, the back and the suit symbols.
#include <string>
#include <vector>

#include "assets/raster.hpp"
#include "engine/image.hpp"

namespace assets {

inline constexpr int kCardWidth = 180;
inline constexpr int kCardHeight = 252;
inline constexpr char kSuits[4] = {'S', 'F', 'L', 'K'};  // spades, clubs, hearts, diamonds

// The corner index for a card value 1..8: "7", "8", "Q", "K", "10", "A", "9", "J"; "" otherwise.
std::string CardIndexLabel(int value);
// "<suit>_<value>", e.g. "L_6" for the ace of hearts.
std::string CardFaceName(char suit, int value);

// Red for hearts and diamonds, near-black for spades and clubs.
engine::Color SuitColor(char suit);
// The suit's outline in a unit box centred on the origin (y down, height 1), wound alike so a
// NonZero fill gives the whole shape. Empty for an unknown suit.
std::vector<Contour> SuitContours(char suit);
// Fills the suit shape `height` pixels tall centred at (cx, cy), optionally turned upside down.
void DrawSuit(engine::Image& image, char suit, float cx, float cy, float height, bool upsideDown,
              const engine::Color& color);

// A size x size transparent image with the suit centred in its colour; blank for an unknown suit.
engine::Image DrawSuitSymbol(char suit, int size);

// One face, kCardWidth x kCardHeight, transparent outside the rounded corners.
engine::Image DrawCardFace(char suit, int value);
// All 32, suits in kSuits order and values 1..8 within each, named by CardFaceName.
std::vector<engine::SpritePtr> DrawCardFaces();
// Named "CardBack".
engine::SpritePtr DrawCardBack();

}  // namespace assets
