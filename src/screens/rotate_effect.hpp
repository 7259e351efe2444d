#pragma once
// A continuous spin about the screen axis, switched on and off by its enabled flag.
#include "engine/behaviour.hpp"
#include "engine/node.hpp"
#include "engine/time.hpp"

class Rotate : public engine::Behaviour {
 public:
  float degreesPerSecond = -90.0f;
  void Update() override {
    node().localEulerAngles.z += static_cast<float>(degreesPerSecond * engine::Time::deltaTime);
  }
};
