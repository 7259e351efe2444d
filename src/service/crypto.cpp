/*
 * Draws random bytes from the kernel, hashes with OpenSSL and turns raw bytes into hex or base64
 * text and back. The functions share no state and carry raw bytes in std::string, so lengths come
 * from size() and a zero byte is ordinary data. Both base64 encoders run one loop with a different
 * alphabet and padding. A failed random source or digest throws, while malformed base64 comes back
 * as nullopt.
 */
#include "service/crypto.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace service::crypto {

std::string RandomBytes(size_t n) {
  std::string out(n, '\0');
  size_t got = 0;
  while (got < n) {
    // getrandom may hand over fewer bytes than asked, so each pass requests the remainder and
    // writes it behind what has arrived.
    ssize_t r = getrandom(out.data() + got, n - got, 0);
    if (r > 0) {
      got += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    // Leaving the loop with `got` below `n` is what sends control on to /dev/urandom.
    if (r < 0 && errno == ENOSYS) break;
    throw std::runtime_error("the kernel's random source does not answer");
  }
  if (got < n) {
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("no random source: /dev/urandom cannot be opened");
    while (got < n) {
      ssize_t r = ::read(fd, out.data() + got, n - got);
      if (r > 0) {
        got += static_cast<size_t>(r);
      } else if (!(r < 0 && errno == EINTR)) {
        ::close(fd);
        throw std::runtime_error("no random source: /dev/urandom cannot be read");
      }
    }
    ::close(fd);
  }
  return out;
}

std::string Sha256(std::string_view a, std::string_view b) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
            EVP_DigestUpdate(ctx, a.data(), a.size()) == 1 && EVP_DigestUpdate(ctx, b.data(), b.size()) == 1 &&
            EVP_DigestFinal_ex(ctx, md, &len) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) throw std::runtime_error("SHA-256 is not available");
  return std::string(reinterpret_cast<const char*>(md), len);
}

bool SameBytes(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads the same count from both sides, so unequal lengths must leave here or it
  // would run past the shorter one.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, because a negative char from 0x80 up would index before the table: 0xAF gives 10 and
  // 15, "af".
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

namespace {
constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Encode(std::string_view bytes, const char* alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    out.push_back(alphabet[v & 63]);
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One byte left over fills two characters, two fill three: 0x4D alone gives 19 and 16, "TQ",
    // followed by "==" when padded.
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    if (rest == 2) out.push_back(alphabet[(v >> 6) & 63]);
    if (pad) out.append(rest == 1 ? "==" : "=");
  }
  return out;
}

// '=' yields -1 like other foreign characters, so FromBase64 accepts it only at the end, where it
// skips this lookup.
int StdValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string Base64(std::string_view bytes) { return Encode(bytes, kStd, true); }
std::string Base64Url(std::string_view bytes) { return Encode(bytes, kUrl, false); }

std::optional<std::string> FromBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int v[4];
    for (int k = 0; k < 4; ++k) {
      // With two '=' the positions 2 and 3 of the last group count as zero bits; with one, only
      // position 3.
      bool padded = last && k >= 4 - static_cast<int>(padding);
      v[k] = padded ? 0 : StdValue(text[i + k]);
      if (v[k] < 0) return std::nullopt;
    }
    uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    out.push_back(static_cast<char>((n >> 16) & 255));
    if (!(last && padding == 2)) out.push_back(static_cast<char>((n >> 8) & 255));
    if (!(last && padding >= 1)) out.push_back(static_cast<char>(n & 255));
    // The bits a padded group leaves unused must be zero: one text, one byte string.
    if (last && padding == 2 && (n & 0xFFFF) != 0) return std::nullopt;
    // "TWE=" leaves the low byte 0 and decodes to "Ma"; "TWF=" would give the same two bytes but
    // leaves 0x40, so it is refused.
    if (last && padding == 1 && (n & 0xFF) != 0) return std::nullopt;
  }
  return out;
}

}  // namespace service::crypto
