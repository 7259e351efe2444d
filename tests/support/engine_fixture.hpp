#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/node.hpp"
#include "engine/time.hpp"

namespace testsupport {

// A clean runtime for every test: no nodes, no pending calls, clocks at zero.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEchoEnabled(false);
    engine::Log::Clear();
    engine::Engine::Reset();
  }
  void TearDown() override { engine::Engine::Reset(); }

  engine::Node* NewNode(const std::string& name, engine::Node* parent = nullptr) {
    return (parent ? parent : &engine::Engine::SceneRoot())->AddChild(name);
  }
  static void Frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) engine::Engine::Step(dt);
  }
};

// A behaviour whose hooks are set by the test.
class Probe : public engine::Behaviour {
 public:
  std::vector<std::string>* events = nullptr;
  std::string tag;
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void Note(const std::string& what) {
    if (events) events->push_back(tag + what);
  }
};

}  // namespace testsupport
