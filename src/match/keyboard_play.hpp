#pragma once
// Playing from the keyboard, through the same entry points as touch: Left and Right raise the
// next playable card, Enter or Space plays the raised card, digits pick the hidden trump (1-4)
// or a bid (two digits typed within a second, 16-28), P passes. The hand is the one stop of the
// keyboard's focus that keeps these keys (engine::Node::keyArea).
#include <string>

#include "engine/behaviour.hpp"

class KeyboardPlay : public engine::Behaviour {
 public:
  void Update() override;

 private:
  void Bid();
  void Digit(char d);
  void Cards();
  std::string typed_;
  double typedAt_ = 0;
};
