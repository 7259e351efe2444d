#pragma once
// Removes flying fragments that reach it. A fragment is a node carrying SplitFragment; the
// first frame its rectangle touches this node's rectangle, the fragment is destroyed.
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"

class SplitFragment : public engine::Behaviour {
 public:
  void Awake() override;
  void OnDestroy() override;
  static const std::vector<SplitFragment*>& All();
};

class DestroySplit : public engine::Behaviour {
 public:
  void Update() override;
  // The collision report: `other` touched this node's collider for the first time.
  void OnCollisionEnter2D(engine::Node& other);
};
