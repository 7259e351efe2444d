#pragma once
// Tweens: a property of a node moved from its value when the tween starts (after any delay) to
// a target, along an easing curve. Default curve easeOutExpo, default duration 1 s. A tween
// belongs to its node and dies with it.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ease.hpp"
#include "engine/object.hpp"
#include "engine/types.hpp"

namespace engine {

class Node;
struct TweenState;
enum class Clock;

class Tween {
 public:
  using Values = std::array<float, 4>;

  static Tween Move(Node& node, Vec3 worldTarget, float duration = 1.0f);
  static Tween MoveLocal(Node& node, Vec3 target, float duration = 1.0f);
  static Tween MoveLocalX(Node& node, float x, float duration = 1.0f);
  static Tween MoveLocalY(Node& node, float y, float duration = 1.0f);
  // Along a polyline of world points, the first being where the node starts.
  static Tween MovePath(Node& node, std::vector<Vec3> worldPoints, float duration = 1.0f);
  static Tween Scale(Node& node, Vec3 target, float duration = 1.0f);
  static Tween ScaleX(Node& node, float x, float duration = 1.0f);
  static Tween ScaleY(Node& node, float y, float duration = 1.0f);
  static Tween Rotate(Node& node, Vec3 eulerTarget, float duration = 1.0f);  // local angles
  static Tween RotateZ(Node& node, float degrees, float duration = 1.0f);
  static Tween Alpha(Node& node, float opacity, float duration = 1.0f);       // group opacity
  static Tween ImageColor(Node& node, Color target, float duration = 1.0f);
  // A plain number handed to OnUpdate; the node only bounds its life.
  static Tween Value(Node& node, float from, float to, float duration = 1.0f);

  static void Cancel(Node& node);
  static bool IsTweening(const Node& node);

  Tween& Delay(float seconds);
  Tween& Ease(engine::Ease ease);
  Tween& OnStart(std::function<void()> fn);
  Tween& OnUpdate(std::function<void(float)> fn);  // first component of the current value
  Tween& OnComplete(std::function<void()> fn);
  Tween& IgnoreTimeScale(bool value = true);
  Tween& From(float value);  // overrides the start value of a one-component tween
  void Cancel();
  bool Running() const;

  Tween(TweenState* s, uint32_t life) : s_(s), life_(life) {}

 private:
  // The state while this tween lives; null once it has finished or been cancelled.
  TweenState* Live() const;
  void Retime(Clock clock, int64_t delay);
  TweenState* s_;
  uint32_t life_;
};

}  // namespace engine
