#pragma once
#include <cstdint>
#include <string_view>

// The suit of a card. The values are the order of suits in a sorted hand.
enum class CardType : int32_t { N = -1, S = 0, F = 1, L = 2, K = 3 };

// The suit letter of a face name, by the order the names are read in: F, then K, then S, else L.
CardType SuitOfName(std::string_view name);
// The value written from the third character on; -1 when that is not an integer.
int32_t ValueOfName(std::string_view name);
const char* SuitLetter(CardType t);
