/*
 * Start copies the node's angles; Update then advances that copy by frame time and writes all
 * three axes back.
 */
#include "effects/rotate_effect.hpp"

#include "engine/time.hpp"

void Rotate::Start() { angle = node().localEulerAngles; }

void Rotate::Update() {
  const float step = static_cast<float>(speed * engine::Time::deltaTime * kDegreesPerSecond);
  if (isXAxis) angle.x += step;
  if (isYAxis) angle.y += step;
  if (isZAxis) angle.z += step;
  node().localEulerAngles = angle;
}
