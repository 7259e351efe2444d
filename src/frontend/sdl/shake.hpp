#pragma once
// A short jolt of the whole canvas, the desktop stand-in for a phone's vibration. Driven by
// the engine's real clock, so virtual time reproduces it exactly.
#include "engine/types.hpp"

namespace frontend {

inline constexpr float kShakeAmplitude = 6.0f;  // canvas units at the start of a shake

// Shakes for `seconds` from now (the engine's Time::realtimeSinceStartup); a shake during a
// shake extends it.
void Shake(double seconds = 0.15);
void StopShake();
// Canvas offset at real time `now`: zero outside a shake.
engine::Vec2 ShakeOffset(double now);

}  // namespace frontend
