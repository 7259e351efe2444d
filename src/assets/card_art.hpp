#pragma once
// Playing-card pictures drawn at start-up: the 32 faces, the back and the suit symbols.
#include <string>
#include <vector>

#include "assets/raster.hpp"
#include "engine/image.hpp"

namespace assets {

// The card's size in canvas-sized pixels; a style's scale multiplies it for sharper outputs.
inline constexpr int kCardWidth = 180;
inline constexpr int kCardHeight = 252;
inline constexpr char kSuits[4] = {'S', 'F', 'L', 'K'};  // spades, clubs, hearts, diamonds

// How the built-in deck is drawn. Scales are whole halves (1, 1.5, 2 ...) so every part of
// the card lands on whole pixels and the double-ended halves meet exactly.
struct CardStyle {
  float scale = 1.0f;
  // One colour per suit (spades black, hearts red, diamonds blue, clubs green) and a large suit
  // in all four corners, for players who mix up the two red or the two black suits.
  bool fourColour = false;
};

// The pixel size of a card drawn in `style`.
int CardPixelWidth(const CardStyle& style);
int CardPixelHeight(const CardStyle& style);

// The corner index for a card value 1..8: "7", "8", "Q", "K", "10", "A", "9", "J"; "" otherwise.
std::string CardIndexLabel(int value);
// "<suit>_<value>", e.g. "L_6" for the ace of hearts.
std::string CardFaceName(char suit, int value);

// Red for hearts and diamonds, near-black for spades and clubs; with `fourColour` diamonds are
// blue and clubs green.
engine::Color SuitColor(char suit, bool fourColour = false);
// The suit's outline in a unit box centred on the origin (y down, height 1), wound alike so a
// NonZero fill gives the whole shape. Empty for an unknown suit.
std::vector<Contour> SuitContours(char suit);
// Fills the suit shape `height` pixels tall centred at (cx, cy), optionally turned upside down.
void DrawSuit(engine::Image& image, char suit, float cx, float cy, float height, bool upsideDown,
              const engine::Color& color);

// A size x size transparent image with the suit centred in its colour; blank for an unknown suit.
engine::Image DrawSuitSymbol(char suit, int size);
engine::Image DrawSuitSymbol(char suit, int size, const engine::Color& color);

// One face, CardPixelWidth x CardPixelHeight, transparent outside the rounded corners.
engine::Image DrawCardFace(char suit, int value, const CardStyle& style = {});
engine::Image DrawCardBackImage(const CardStyle& style = {});
// All 32, suits in kSuits order and values 1..8 within each, named by CardFaceName.
std::vector<engine::SpritePtr> DrawCardFaces(const CardStyle& style = {});
// Named "CardBack".
engine::SpritePtr DrawCardBack(const CardStyle& style = {});

}  // namespace assets
