#pragma once
// Where a text's lines break to fit a width: at spaces, and between two characters of Chinese or
// Japanese, which write no spaces, but never so that a line starts with a closing mark ("。",
// "、", "）", "」", a small kana) or ends with an opening one ("（", "「").
#include <functional>
#include <string>

namespace frontend {

// `text` with a '\n' at each break, so that each line's `width` is at most `maxWidth` where a
// break allows it; a space a line breaks at is dropped. A '\n' of the text itself stays.
std::string BreakLines(const std::string& text, int maxWidth, const std::function<int(const std::string&)>& width);

}  // namespace frontend
