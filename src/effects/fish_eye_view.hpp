#pragma once
// Shrinks a list item the further it is from the vertical centre line of the canvas: full size
// on the line, `downScale` at `widthLimit` canvas units and beyond, linear in between.
#include "engine/behaviour.hpp"
#include "engine/node.hpp"

class fishEyeView : public engine::Behaviour {
 public:
  engine::Ref<engine::Node> myWidget;  // the node scaled; its own node unless the layout says
  float downScale = 0.6f;
  float widthLimit = 70;
  float dist = 0;

  void Awake() override;
  void Update() override;
  // Measures and scales at once (the list calls it after it moves its items).
  void Apply();
};
