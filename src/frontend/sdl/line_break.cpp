#include "frontend/sdl/line_break.hpp"

#include <cstdint>
#include <vector>

namespace frontend {

namespace {

struct Glyph {
  size_t at;    // its first byte
  size_t size;  // its bytes
  char32_t code;
};

std::vector<Glyph> Decode(const std::string& s) {
  std::vector<Glyph> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    char32_t c = n == 1 ? b : b & (0x7f >> n);
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    out.push_back({i, n, c});
    i += n;
  }
  return out;
}

// Written without spaces between words: a line may break between any two of these.
bool Ideographic(char32_t c) {
  return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xff00 && c <= 0xffef);
}

bool Contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

// Marks that close what came before, and small kana, which belong to the sound before them.
bool NoLineStart(char32_t c) {
  return Contains(U"\u3002\u3001\uff0c\uff0e\uff09\u300d\u300f\u3011\u3015\u3009\u300b\uff01\uff1f\uff1a\uff1b"
                  U"\u30fc\u30fb\u2026\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308e\u3095\u3096"
                  U"\u30a1\u30a3\u30a5\u30a7\u30a9\u30c3\u30e3\u30e5\u30e7\u30ee\u30f5\u30f6",
                  c);
}
// Marks that open what comes after.
bool NoLineEnd(char32_t c) { return Contains(U"\uff08\u300c\u300e\u3010\u3014\u3008\u300a", c); }

// Whether a line may break between `before` and `after`, a space between them aside.
bool MayBreakBetween(char32_t before, char32_t after) {
  if (NoLineStart(after) || NoLineEnd(before)) return false;
  return before == ' ' || Ideographic(before) || Ideographic(after);
}

void BreakParagraph(const std::string& text, int maxWidth, const std::function<int(const std::string&)>& width,
                    std::string& out) {
  const std::vector<Glyph> g = Decode(text);
  size_t start = 0;      // the glyph the line starts with
  size_t lastBreak = 0;  // the glyph the last allowed break puts at a line's start; 0: none yet
  auto bytes = [&](size_t from, size_t to) {
    const size_t a = from < g.size() ? g[from].at : text.size();
    const size_t b = to < g.size() ? g[to].at : text.size();
    return text.substr(a, b - a);
  };
  for (size_t i = 0; i < g.size(); ++i) {
    if (i > start && MayBreakBetween(g[i - 1].code, g[i].code) && g[i].code != ' ') lastBreak = i;
    if (lastBreak <= start || width(bytes(start, i + 1)) <= maxWidth) continue;
    size_t end = lastBreak;
    while (end > start && g[end - 1].code == ' ') --end;
    out += bytes(start, end) + '\n';
    start = lastBreak;
  }
  out += bytes(start, g.size());
}

}  // namespace

std::string BreakLines(const std::string& text, int maxWidth, const std::function<int(const std::string&)>& width) {
  std::string out;
  for (size_t at = 0;;) {
    const size_t end = text.find('\n', at);
    BreakParagraph(text.substr(at, end == std::string::npos ? std::string::npos : end - at), maxWidth, width, out);
    if (end == std::string::npos) return out;
    out += '\n';
    at = end + 1;
  }
}

}  // namespace frontend
