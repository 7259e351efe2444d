#pragma once
// The rules of the Hi-Lo game as plain values: what counts as a stake, what can be staked, how
// a card is drawn, how a guess is judged and what five right guesses pay. No node, tween or
// engine type: the screen asks these and animates what they answer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hilo {

// A stake as typed. Accepted: ASCII digits alone, worth 1 to the largest 64-bit amount.
// Everything else is no stake: empty, zero, a sign (even '+'), a space before, inside or after,
// a decimal point, an exponent ("1e3"), a hexadecimal prefix ("0x10"), digits of other scripts,
// or a number beyond 64 bits.
std::optional<int64_t> ParseStake(std::string_view typed);

// The most digits the stake field holds: every 18-digit amount fits in 64 bits.
inline constexpr size_t kStakeDigits = 18;

// Whether the stake field takes `entry` (a key's text, a paste) after the `held` text: ASCII
// digits alone, kStakeDigits at most in all. An entry is taken whole or not at all, so the
// field never shows a stake nobody entered: "-5" is not kept as 5, nor "1e3" as 13.
bool TakesStakeEntry(std::string_view held, std::string_view entry);

// A stake of the whole balance plays; one chip more does not.
bool CanAfford(int64_t chips, int64_t stake);

// The pending guess `lastCardIsHigh` says the reference card is higher than the next one (true)
// or lower (false). Only values count, never suits.
bool GuessIsRight(bool lastCardIsHigh, int32_t referenceValue, int32_t nextValue);

// stake x multiplier, held at the largest 64-bit amount rather than wrapping; never below 0.
int64_t Payout(int64_t stake, int32_t multiplier);

// A uniform index in [0, bound); bound is never 0.
using IndexPick = std::function<size_t(size_t bound)>;

// The next card, as an index into `values` (the card values of the deck, in deck order): a draw
// from the whole deck every time, drawn again while its value is `avoid`'s (0 avoids nothing,
// as for the first card of a game). None for an empty deck or one holding no other value. A
// pick that keeps landing on `avoid`'s value (only a scripted one would) gives way, after
// kMaxRedraws, to the first other value found from its last pick on.
inline constexpr int kMaxRedraws = 4096;
std::optional<size_t> DrawCard(std::span<const int32_t> values, int32_t avoid, const IndexPick& pick);

}  // namespace hilo
