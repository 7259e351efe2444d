#include "effects/destroy_split.hpp"

#include <algorithm>
#include <cmath>

namespace {
std::vector<SplitFragment*>& Registry() {
  static std::vector<SplitFragment*> all;
  return all;
}

struct Box {
  float x0, y0, x1, y1;
};
// The node's rectangle on the canvas, as the bounds of its turned and scaled corners.
Box Bounds(const engine::Node& n) {
  const engine::Vec2 c = n.WorldCentre(), s = n.WorldScale();
  const float hw = std::fabs(n.size.x * s.x) / 2, hh = std::fabs(n.size.y * s.y) / 2;
  return {c.x - hw, c.y - hh, c.x + hw, c.y + hh};
}
bool Touch(const Box& a, const Box& b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }
}  // namespace

void SplitFragment::Awake() { Registry().push_back(this); }

void SplitFragment::OnDestroy() {
  auto& all = Registry();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<SplitFragment*>& SplitFragment::All() { return Registry(); }

void DestroySplit::Update() {
  const Box mine = Bounds(node());
  // A copy: destroying a fragment takes it out of the registry.
  const std::vector<SplitFragment*> fragments = Registry();
  for (SplitFragment* f : fragments) {
    engine::Node& other = f->node();
    if (&other == &node() || other.IsDestroying() || !other.activeInHierarchy()) continue;
    if (Touch(mine, Bounds(other))) OnCollisionEnter2D(other);
  }
}

void DestroySplit::OnCollisionEnter2D(engine::Node& other) {
  if (!other.IsDestroying()) engine::Destroy(&other);
}
