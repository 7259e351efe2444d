#include "frontend/sdl/line_break.hpp"

#include <gtest/gtest.h>

namespace {

// Each character one unit wide, whatever its bytes: the breaks are the rules', not a font's.
int Characters(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xc0) != 0x80;
  return n;
}

TEST(LineBreak, BreaksWhereEachWritingAllows) {
  struct Case {
    const char* text;
    int width;
    const char* lines;
  } cases[] = {
      // Words break at their spaces, the space dropped; a line that fits is left alone.
      {"Play the next match", 10, "Play the\nnext match"},
      {"Play", 10, "Play"},
      {"one\ntwo three", 5, "one\ntwo\nthree"},
      // Japanese breaks between any two characters.
      {"\u6b21\u306e\u8a66\u5408\u3092\u59cb\u3081\u308b", 4, "\u6b21\u306e\u8a66\u5408\n\u3092\u59cb\u3081\u308b"},
      // A full stop, a comma, a closing bracket or a small kana stays on the line before.
      {"\u3042\u3044\u3046\u3048\u3002\u304a", 4, "\u3042\u3044\u3046\n\u3048\u3002\u304a"},
      {"\u3042\u3044\u3046\u3048\u3001\u304a", 4, "\u3042\u3044\u3046\n\u3048\u3001\u304a"},
      {"\u3042\u3044\u3046\u3048\uff09\u304a", 4, "\u3042\u3044\u3046\n\u3048\uff09\u304a"},
      {"\u3042\u3044\u3046\u3048\u300d\u304a", 4, "\u3042\u3044\u3046\n\u3048\u300d\u304a"},
      {"\u3042\u3044\u3046\u30c1\u30e3\u304a", 4, "\u3042\u3044\u3046\n\u30c1\u30e3\u304a"},
      {"\u3042\u3044\u3046\u3061\u3063\u304a", 4, "\u3042\u3044\u3046\n\u3061\u3063\u304a"},
      // An opening bracket goes to the line after, with what it opens.
      {"\u3042\u3044\u3046\u300c\u3048\u304a", 4, "\u3042\u3044\u3046\n\u300c\u3048\u304a"},
      {"\u3042\u3044\u3046\uff08\u3048\u304a", 4, "\u3042\u3044\u3046\n\uff08\u3048\u304a"},
      // Japanese after a word breaks before its first character.
      {"Tarnwick\u3078\u3088\u3046\u3053\u305d", 8, "Tarnwick\n\u3078\u3088\u3046\u3053\u305d"},
      // A word longer than the line is not broken here.
      {"Unbreakable", 4, "Unbreakable"},
  };
  for (const Case& c : cases) EXPECT_EQ(frontend::BreakLines(c.text, c.width, Characters), c.lines) << c.text;
}

TEST(LineBreak, NoLineStartsWithAClosingMarkOrEndsWithAnOpeningOne) {
  // Every width over a sentence full of marks: the rules hold at each.
  const std::string text =
      "\u9032\u884c\u72b6\u6cc1\u3092\u4fdd\u5b58\u3067\u304d\u307e\u305b\u3093\u3067\u3057\u305f\u3002\u300c\u30c7"
      "\u30fc\u30bf\u300d\uff08\u30d5\u30a9\u30eb\u30c0\uff09\u3001\u3061\u3087\u3063\u3068\u5f85\u3063\u3066\u3002";
  for (int width = 2; width <= 12; ++width) {
    const std::string broken = frontend::BreakLines(text, width, Characters);
    for (size_t at = 0; (at = broken.find('\n', at)) != std::string::npos; ++at) {
      const std::string next = broken.substr(at + 1, 3), last = broken.substr(at - 3, 3);
      for (const char* mark : {"\u3002", "\u3001", "\uff09", "\u300d", "\u3063", "\u3087", "\u30a9"})
        EXPECT_NE(next, mark) << "width " << width << ": " << broken;
      for (const char* mark : {"\uff08", "\u300c"}) EXPECT_NE(last, mark) << "width " << width << ": " << broken;
    }
    std::string joined = broken;
    std::erase(joined, '\n');
    EXPECT_EQ(joined, text) << "nothing lost at width " << width;
  }
}

}  // namespace
