#pragma once
// A fingerprint of everything a frame shows, so the host can leave the screen alone while
// nothing on it changed. Game code writes node fields directly (tweens, behaviours, layouts),
// so no setter could see every change; reading what the renderer reads, once a frame, can.
#include <cstdint>

namespace engine {
class Node;
}

namespace frontend {

// The drawn state of a subtree: transforms, sizes, opacity, activity, sibling order, and the
// parts' pictures (with their edit versions), colours, fills and texts. Inactive or destroyed
// subtrees count only as hidden: what changes inside them is not seen.
uint64_t SceneSignature(const engine::Node& root);

// The whole frame at real time `now` (the engine's realtimeSinceStartup) on an output of
// width x height pixels: both trees, the toast on show and the screen shake.
uint64_t FrameSignature(double now, int width, int height);

}  // namespace frontend
