/*
 * Decodes UTF-8 strictly and counts code points rather than bytes to decide whether a text may be
 * stored. Both public checks go through Problem, which makes one Decode pass and reports a single
 * failure, in the order encoding, forbidden character, length. An empty optional from them means
 * the text is acceptable, while from CodePoints it means the bytes are malformed.
 */
#include "service/text.hpp"

#include <cstdint>

namespace service::text {

namespace {
// Calls `each` with every code point; false for bytes that are not well-formed UTF-8.
template <typename F>
bool Decode(std::string_view s, F&& each) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F;
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F;
      len = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07;
      len = 4;
    } else {
      return false;
    }
    // Comes before the loop so that a sequence cut off by the end is refused, not read past.
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, so it is overlong; F4 90 80 80 gives 0x110000, above the
    // range.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    each(cp);
    i += len;
  }
  return true;
}

bool Forbidden(uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

std::optional<std::string> Problem(std::string_view s, size_t lo, size_t hi, const char* what) {
  size_t n = 0;
  bool forbidden = false;
  if (!Decode(s, [&](uint32_t cp) {
        ++n;
        forbidden = forbidden || Forbidden(cp);
      }))
    return std::string(what) + " is not well-formed UTF-8";
  if (forbidden) return std::string(what) + " holds a control character";
  if (n < lo || n > hi)
    return std::string(what) + " must be " + std::to_string(lo) + " to " + std::to_string(hi) + " characters";
  return std::nullopt;
}
}  // namespace

std::optional<size_t> CodePoints(std::string_view utf8) {
  size_t n = 0;
  if (!Decode(utf8, [&](uint32_t) { ++n; })) return std::nullopt;
  return n;
}

std::optional<std::string> NameProblem(std::string_view name) { return Problem(name, 1, kMaxName, "the name"); }

std::optional<std::string> DescriptionProblem(std::string_view description) {
  return Problem(description, 0, kMaxDescription, "the description");
}

}  // namespace service::text
