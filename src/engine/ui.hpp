#pragma once
// The optional parts a node can carry: what it shows and how it takes input.
#include <functional>
#include <memory>
#include <string>

#include "engine/image.hpp"
#include "engine/language.hpp"
#include "engine/types.hpp"

namespace engine::ui {

enum class FillMethod { None, Horizontal, Vertical };

struct Image {
  SpritePtr sprite;            // null draws a plain rectangle of `color`
  Color color = Color::White();
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.0f;     // fraction shown from the left (or bottom)
  float cornerRadius = 0;      // rounded panels drawn without a sprite
  bool preserveAspect = false;
  bool raycastTarget = true;
};

struct RawImage {
  std::shared_ptr<const engine::Image> texture;
  Color color = Color::White();
  bool raycastTarget = true;
};

enum class TextAlign { Left, Center, Right };

struct Text {
  std::string text;
  int fontSize = 24;           // canvas units
  Color color = Color::White();
  TextAlign alignment = TextAlign::Center;
  bool wrap = true;
  // One line that, too wide for its box (a longer wording, another language), is drawn smaller
  // rather than spilling over its neighbours; never below this share of `fontSize`.
  bool shrinkToFit = false;
  static constexpr float kSmallestShrink = 0.6f;
  bool bold = false;
  bool raycastTarget = false;
  // Off for a name or what the player typed: shown as it is, in every language.
  bool translate = true;
  // What the player reads: `text` in the language in force.
  const std::string& shown() const { return translate ? language::Shown(text) : text; }
};

struct Button {
  bool interactable = true;
  std::string command;                 // handed to the screen's handler
  std::function<void()> onClick;
  Color disabledTint = Color::White(); // multiplied into the drawing while not interactable
  // At 0 or more, the pointer's look is a sheen laid over the whole button with corners of this
  // radius (a card, whose own tint means something), rather than a change of its colour and size.
  float sheenRadius = -1;
};

struct Slider {
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  // How far Left and Right move it while it has the keyboard's focus; 0: a tenth of the range
  // (one when whole numbers).
  float keyStep = 0;
  bool interactable = true;
  std::function<void(float)> onValueChanged;
  float value() const { return value_; }
  void SetValue(float v);  // clamps, rounds when whole, notifies on change
  void SetValueWithoutNotify(float v);
  float NormalizedValue() const {
    return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
  }

 private:
  float Clamp(float v) const;
  float value_ = 0;
};

struct Scrollbar {
  float size = 0.2f;       // handle length as a fraction of the track
  int numberOfSteps = 0;   // 0: continuous
  bool interactable = true;
  std::function<void(float)> onValueChanged;
  float value() const { return value_; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);

 private:
  float value_ = 0;
};

struct InputField {
  std::string text;
  std::string placeholder;
  int characterLimit = 0;  // 0: no limit (counted in characters, not bytes)
  bool interactable = true;
  bool focused = false;
  std::function<void(const std::string&)> onValueChanged;
  std::function<void(const std::string&)> onEndEdit;
  // Whether an entry (a key's text, a paste, a typed line) may join `text`. One it refuses is
  // refused whole: the field stays as it was rather than keep part of what was entered. Unset,
  // every entry is taken, up to the limit.
  std::function<bool(const std::string& text, const std::string& entry)> acceptsEntry;
  void Append(const std::string& utf8);
  void Backspace();
};

}  // namespace engine::ui
