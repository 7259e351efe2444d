#pragma once
// What the match table looks like and says, in one place: the sizes, spacings, turns and
// tints the match gives its card views, and the fixed texts of the table's displays. The
// timings of the match are its sequencing and stay with its steps.
#include "engine/types.hpp"

namespace table {

inline constexpr engine::Vec2 kHandCardSize{100, 128};  // a card dealt, in hand or laid face down
inline constexpr engine::Vec2 kTrickCardSize{60, 80};   // a card on the table
inline constexpr float kHandSpacing = 80;               // between card centres in the hand's row
inline constexpr float kRaise = 20;                     // how far a selected card lifts
inline constexpr float kDealtToSeatScale = 0.5f;        // a robot's dealt card as it reaches its seat
inline constexpr float kCollectedScale = 0.5f;          // a trick's cards as they go to the winner
inline constexpr float kHiddenTrumpScale = 0.55f;       // a hidden trump card at rest
// How a card played by each seat is turned as it leaves the seat, with four players.
inline constexpr float kSeatTurn[4] = {0, -90, 180, 90};

inline constexpr const char* kHighCardTint = "FFFFAAFF";  // the highest card of the led suit
inline constexpr const char* kPlainTint = "FFFFFFFF";

inline constexpr const char* kHighBidLabel = "Highest Bid  : ";
inline constexpr const char* kNoHighBid = "Highest Bid  : 00";
inline constexpr const char* kMyTeamLabel = "My Team : ";
inline constexpr const char* kOppTeamLabel = "Opp Team : ";
inline constexpr const char* kStarting = "Game starting ..";
inline constexpr const char* kCollectingBoot = "Collect Boot Value";
inline constexpr const char* kPracticeDeal = "Practice \u00b7 no chips at stake";
inline constexpr const char* kPracticePot = "Practice";
inline constexpr const char* kDeclaring = "Result declaring ...";
inline constexpr const char* kExitTitle = "Exit Table";
inline constexpr const char* kExitMessage = "Do you want to leave this table !!";

}  // namespace table
