#pragma once
// Random bits, digests and the text forms of what the service hands out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace service::crypto {

// `n` bytes from the kernel's random source (getrandom, or /dev/urandom where that call is
// missing). Throws std::runtime_error when neither answers: an id or a secret is never made
// from weaker bits.
std::string RandomBytes(size_t n);

// SHA-256 of the concatenation of `a` and `b` (32 raw bytes).
std::string Sha256(std::string_view a, std::string_view b = {});

// Compares in time that depends on the lengths only, never on where the bytes differ.
bool SameBytes(std::string_view a, std::string_view b);

std::string Hex(std::string_view bytes);

// RFC 4648 base64: the standard alphabet with padding (slot bytes in JSON), and the URL-safe
// alphabet without padding (secrets). Decoding refuses any other character, a wrong padding
// and bits left over.
std::string Base64(std::string_view bytes);
std::optional<std::string> FromBase64(std::string_view text);
std::string Base64Url(std::string_view bytes);

}  // namespace service::crypto
