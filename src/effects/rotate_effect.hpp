#pragma once
// Turns its node continuously about the chosen axes: `speed` 1 is 100 degrees a second. z turns
// in the canvas plane; x and y tilt the node, which the renderer draws as a foreshortening.
#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "engine/types.hpp"

class Rotate : public engine::Behaviour {
 public:
  engine::Vec3 angle;  // degrees; taken from the node when the effect starts
  bool isXAxis = false;
  bool isYAxis = false;
  bool isZAxis = false;
  float speed = 1;

  static constexpr float kDegreesPerSecond = 100;

  void Start() override;
  void Update() override;
};
