/*
 * Keeps the values of sliders, scrollbars and text fields within their limits. Both SetValue
 * methods store the new value before calling onValueChanged, so the callback can read it back, and
 * an unchanged value calls nothing. Text is edited by whole UTF-8 characters, not bytes.
 */
#include "engine/ui.hpp"

#include <algorithm>
#include <cmath>

namespace engine::ui {

float Slider::Clamp(float v) const {
  // Sorted first, since std::clamp is undefined when the low bound exceeds the high one.
  v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
  float c = Clamp(v);
  if (c == value_) return;
  value_ = c;
  if (onValueChanged) onValueChanged(value_);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Clamp(v); }

void Scrollbar::SetValue(float v) {
  float c = std::clamp(v, 0.0f, 1.0f);
  // The steps include both ends: with 5 of them, 0.3 gives round(1.2) / 4 = 0.25.
  if (numberOfSteps > 1) c = std::round(c * (numberOfSteps - 1)) / (numberOfSteps - 1);
  if (c == value_) return;
  value_ = c;
  if (onValueChanged) onValueChanged(value_);
}

void Scrollbar::SetValueWithoutNotify(float v) { value_ = std::clamp(v, 0.0f, 1.0f); }

namespace {
size_t CountChars(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

void InputField::Append(const std::string& utf8) {
  if (!interactable) return;
  if (acceptsEntry && !acceptsEntry(text, utf8)) return;
  std::string add;
  // Control characters never reach a field; a name or a number has no use for them.
  for (unsigned char c : utf8)
    if (c >= 0x20 && c != 0x7F) add += static_cast<char>(c);
  if (add.empty()) return;
  size_t i = 0;
  while (i < add.size()) {
    size_t len = 1;
    unsigned char c = add[i];
    // The lead byte tells the character's length, so the limit falls between characters, not
    // inside one.
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    if (characterLimit > 0 && CountChars(text) >= static_cast<size_t>(characterLimit)) break;
    text += add.substr(i, len);
    i += len;
  }
  if (onValueChanged) onValueChanged(text);
}

void InputField::Backspace() {
  if (!interactable || text.empty()) return;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte.
  size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  text.erase(i);
  if (onValueChanged) onValueChanged(text);
}

}  // namespace engine::ui
