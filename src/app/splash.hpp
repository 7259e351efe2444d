#pragma once
// The start-up screen: shows the title, then opens the lobby.
#include "engine/behaviour.hpp"
#include "engine/node.hpp"

class Splash : public engine::Behaviour {
 public:
  static inline Splash* Inst = nullptr;
  engine::Ref<engine::Node> SplashLoader;
  engine::Ref<engine::Node> _loader;

  void Awake() override;
  void Start() override;
  void OnDestroy() override {
    if (Inst == this) Inst = nullptr;
  }
  void LoadDashboard();
};
