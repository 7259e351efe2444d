#pragma once
// What a text the service stores may hold.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace service::text {

// The number of code points of well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF), or nothing.
std::optional<size_t> CodePoints(std::string_view utf8);

// Why a leaderboard name is refused, or nothing when it is fine: 1 to 24 code points of
// well-formed UTF-8, none of them a control character (C0, DEL, C1), a line or paragraph
// separator, or a bidirectional override or isolate (which would make a row read as another).
std::optional<std::string> NameProblem(std::string_view name);

// The same rules for a slot's description, 0 to `kMaxDescription` code points.
inline constexpr size_t kMaxName = 24;
inline constexpr size_t kMaxDescription = 200;
std::optional<std::string> DescriptionProblem(std::string_view description);

}  // namespace service::text
