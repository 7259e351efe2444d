/*
 * Turns rounded rectangles into pixel outlines and convex outlines into triangles for SDL.
 * RoundedRectOutline works in local units and maps each point through the matrix; AppendConvexFill
 * takes an outline in pixels, drops repeated points, finds its winding and adds a fan around the
 * mean point. New vertices and indices go after those already in the vectors, so several shapes
 * can share one pair.
 */
#include "frontend/sdl/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace frontend {

using engine::Vec2;

namespace {
float AxisLength(float x, float y) {
  return std::sqrt(x * x + y * y);
}
SDL_FPoint ToPoint(Vec2 p) {
  return SDL_FPoint{p.x, p.y};
}
}  // namespace

std::vector<Vec2> RoundedRectOutline(const engine::Affine& m, float x0, float y0, float w, float h,
                                     float radius) {
  float r = std::clamp(radius, 0.0f, std::min(w, h) / 2);
  // The smaller axis scale decides how large the corner shows; below half a pixel the outline is
  // just the four corners.
  float rPixels = r * std::min(AxisLength(m.a, m.b), AxisLength(m.c, m.d));
  if (rPixels < 0.5f)
    return {m.Apply({x0, y0}), m.Apply({x0 + w, y0}), m.Apply({x0 + w, y0 + h}), m.Apply({x0, y0 + h})};
  // Enough points that no chord strays more than about a fifth of a pixel from the arc.
  int steps = std::clamp(static_cast<int>(std::ceil(std::sqrt(rPixels) * 1.5f)), 2, 16);
  const Vec2 centres[4] = {
      {x0 + w - r, y0 + r}, {x0 + w - r, y0 + h - r}, {x0 + r, y0 + h - r}, {x0 + r, y0 + r}};
  const float kQuarter = std::numbers::pi_v<float> / 2;
  std::vector<Vec2> outline;
  // With a 16-pixel radius, steps is 6, so each corner has 7 points and the outline 28. Straight
  // sides need no points of their own: they join one arc's end to the next arc's start.
  outline.reserve(4 * (steps + 1));
  for (int corner = 0; corner < 4; ++corner) {
    float start = -kQuarter + corner * kQuarter;
    for (int i = 0; i <= steps; ++i) {
      float a = start + kQuarter * i / steps;
      outline.push_back(m.Apply({centres[corner].x + r * std::cos(a), centres[corner].y + r * std::sin(a)}));
    }
  }
  return outline;
}

void AppendConvexFill(const std::vector<Vec2>& raw, SDL_Color color, bool antialias,
                      std::vector<SDL_Vertex>& v, std::vector<int>& idx) {
  // Arcs that meet (a radius of half the side) repeat a point; a zero-length edge has no normal.
  std::vector<Vec2> p;
  p.reserve(raw.size());
  for (Vec2 q : raw)
    if (p.empty() || (q - p.back()).Length() > 0.01f) p.push_back(q);
  while (p.size() > 1 && (p.front() - p.back()).Length() <= 0.01f) p.pop_back();
  const int n = static_cast<int>(p.size());
  if (n < 3) return;

  float area = 0;
  for (int i = 0; i < n; ++i) {
    Vec2 a = p[i], b = p[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  // Points on one line enclose nothing; leaving here, before anything is appended, keeps both
  // vectors unchanged.
  if (std::fabs(area) < 1e-6f) return;
  const float outward = area > 0 ? 1.0f : -1.0f;

  Vec2 centre;
  for (Vec2 q : p) centre = centre + q;
  centre = centre * (1.0f / n);

  const int base = static_cast<int>(v.size());
  const SDL_FPoint noTex{0, 0};
  v.push_back({ToPoint(centre), color, noTex});
  if (!antialias) {
    for (Vec2 q : p) v.push_back({ToPoint(q), color, noTex});
    for (int i = 0; i < n; ++i) idx.insert(idx.end(), {base, base + 1 + i, base + 1 + (i + 1) % n});
    return;
  }

  std::vector<Vec2> normal(n);  // outward normal of the edge from point i to point i + 1
  for (int i = 0; i < n; ++i) {
    Vec2 e = p[(i + 1) % n] - p[i];
    float len = e.Length();
    normal[i] = Vec2{e.y / len * outward, -e.x / len * outward};
  }
  SDL_Color clear = color;
  clear.a = 0;
  for (int i = 0; i < n; ++i) {
    Vec2 a = normal[(i + n - 1) % n], b = normal[i];
    Vec2 m = a + b;
    float ml = m.Length();
    m = ml > 1e-6f ? m * (1.0f / ml) : b;
    // Mitred so both edges move by half a pixel; capped so sharp corners do not spike.
    float k = std::max(0.25f, m.x * b.x + m.y * b.y);
    // For a square corner with normals (1, 0) and (0, 1), k is about 0.707 and off is (0.5, 0.5).
    // The floor of 0.25 on k limits off to 2 pixels.
    Vec2 off = m * (0.5f / k);
    v.push_back({ToPoint(p[i] - off), color, noTex});
    v.push_back({ToPoint(p[i] + off), clear, noTex});
  }
  // Point i owns two vertices after the centre, inner then outer; the modulo closes the ring, so
  // with n = 4 inner(4) is inner(0).
  auto inner = [&](int i) { return base + 1 + 2 * (i % n); };
  auto outer = [&](int i) { return base + 2 + 2 * (i % n); };
  for (int i = 0; i < n; ++i) {
    idx.insert(idx.end(), {base, inner(i), inner(i + 1)});
    idx.insert(idx.end(), {inner(i), outer(i), outer(i + 1)});
    idx.insert(idx.end(), {inner(i), outer(i + 1), inner(i + 1)});
  }
}

}  // namespace frontend
