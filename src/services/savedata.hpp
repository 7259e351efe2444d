#pragma once
// The cloud copy of the profile and its byte form.
//
// Bytes: one CBOR map (RFC 8949, written by nlohmann-json) with the text keys
//   "type": "SAVEDATA", "version": 1,
//   "myInfo": {"id", "username", "chip", "highChip", "isFBLogin", "FBUrl", "profileUrl"},
//   "myStatistic": {"totalGamePlay", "totalGameWon", "highestChipsLevel", "highestHandWon",
//                   "currentLevel": {"Level", "TotalPoint", "ReachedPoint"}}
// integers as CBOR integers, flags as CBOR booleans, texts as CBOR text strings. Reading
// requires every key with its type and value range, and "type" to be "SAVEDATA".
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "app/profile.hpp"

struct SAVEDATA {
  PlayerDetail myInfo;
  UserStatistics myStatistic;
};

namespace savedata {
std::vector<uint8_t> SerializeObject(const SAVEDATA& record);
// Throws std::runtime_error (with a reason) for bytes that are not a whole SAVEDATA.
SAVEDATA DeserializeObject(const std::vector<uint8_t>& bytes);

// Two computers' copies that both grew from `base`: what each added to a count (games played
// and won, hints, chips, level points) is added together; the highest marks are the higher of
// the two; the rest (the name and identity) comes from the copy with more games played, the
// device's `mine` on a tie.
SAVEDATA Merge(const SAVEDATA& base, const SAVEDATA& mine, const SAVEDATA& theirs);
}  // namespace savedata
