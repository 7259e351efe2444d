/*
 * Shows or hides the scene's busy indicator, reached through Inst.
 */
#pragma once
// The busy indicator each scene brings.
#include "engine/behaviour.hpp"
#include "engine/node.hpp"

class Preloader : public engine::Behaviour {
 public:
  static inline Preloader* Inst = nullptr;
  engine::Ref<engine::Node> child;

  void Awake() override;
  void OnDestroy() override {
    // A later scene's indicator may already hold Inst; keep it.
    if (Inst == this) Inst = nullptr;
  }
  void PreloaderOnOff(bool isOn);
};
