#pragma once
#include <string>

// The tints of card pictures, as eight hexadecimal digits (red, green, blue, alpha).
struct CardColor {
  std::string Normal = "FFFFFFFF";         // a playable card in the user's hand
  std::string NormalDisable = "B8B8B8FF";  // a card in the user's hand that may not be played now
  std::string Hukam = "ADFF6AFF";          // a card of the revealed trump suit
  std::string HukamDisable = "6BA140FF";   // a trump card in the user's hand that may not be played now
  std::string Selected = "FFED55FF";       // the card the user has raised
};
