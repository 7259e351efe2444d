/*
 * Checks the rounded outline and the convex fill as plain numbers, without a renderer or a window.
 * Outlines are mapped back to local units and measured against the corner arcs, while fills are
 * judged by the alpha-weighted area of their triangles. That measure lets a hard-edged fill and an
 * antialiased one be held to the same expected area.
 */
#include "frontend/sdl/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::Affine;
using engine::Vec2;

// Area of the triangles, each weighted by its mean alpha: the ink the shape puts down.
double Coverage(const std::vector<SDL_Vertex>& v, const std::vector<int>& idx) {
  double total = 0;
  // Takes the indices three at a time; an empty list gives a coverage of 0.
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    const SDL_Vertex &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
    // Half the cross product of two edges. The absolute value makes the winding irrelevant, so
    // both windings in the tests give 5000.
    double area = std::fabs((b.position.x - a.position.x) * (c.position.y - a.position.y) -
                            (c.position.x - a.position.x) * (b.position.y - a.position.y)) /
                  2;
    // A fading strip counts as half its area: its two triangles have alphas 255, 255, 0 and 255,
    // 0, 0, which weigh 2/3 and 1/3.
    total += area * (a.color.a + b.color.a + c.color.a) / (3.0 * 255);
  }
  return total;
}

TEST(SdlGeometry, RoundedOutlineFollowsTheArcs) {
  struct Case {
    const char* name;
    Affine m;
    float radius;
    float pixelRadius;
  } cases[] = {
      {"unit scale", Affine{}, 20, 20},
      {"doubled", Affine{2, 0, 0, 2, 100, 50}, 20, 40},
      {"radius past half the side is clamped", Affine{}, 500, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pts = frontend::RoundedRectOutline(c.m, -100, -40, 200, 80, c.radius);
    ASSERT_GT(pts.size(), 8u);
    // Dividing by m.a works because the cases scale both axes equally and don't rotate. The
    // doubled case gives 40 / 2 = 20; the clamped one gives 40, half of the 80-unit side.
    float r = c.pixelRadius / c.m.a;  // back in local units
    for (Vec2 p : pts) {
      Affine inv;
      ASSERT_TRUE(c.m.Invert(inv));
      Vec2 l = inv.Apply(p);
      // Every point lies on the rect's border or on a corner arc of the given radius.
      Vec2 centre{std::clamp(l.x, -100 + r, 100 - r), std::clamp(l.y, -40 + r, 40 - r)};
      // Clamping moves the point into the rect shrunk by r, so edges and arcs share one test. With
      // r = 20, the edge point (0, 40) has the centre (0, 20), at distance 20.
      EXPECT_NEAR((l - centre).Length(), r, 1e-3) << l.x << "," << l.y;
    }
  }
  EXPECT_EQ(frontend::RoundedRectOutline(Affine{}, 0, 0, 10, 10, 0).size(), 4u)
      << "square corners: four points";
}

TEST(SdlGeometry, AntialiasedFillHasTheShapesAreaAndFadingEdges) {
  struct Case {
    const char* name;
    std::vector<Vec2> outline;
    double area;
  } cases[] = {
      {"axis-aligned, clockwise on screen", {{10, 10}, {110, 10}, {110, 60}, {10, 60}}, 5000},
      {"the other winding", {{10, 60}, {110, 60}, {110, 10}, {10, 10}}, 5000},
      {"rotated 30 degrees", {{0, 0}, {86.6025f, 50}, {61.6025f, 93.3013f}, {-25, 43.3013f}}, 100.0 * 50},
  };
  SDL_Color red{255, 0, 0, 255};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SDL_Vertex> plain, smooth;
    std::vector<int> plainIdx, smoothIdx;
    frontend::AppendConvexFill(c.outline, red, false, plain, plainIdx);
    frontend::AppendConvexFill(c.outline, red, true, smooth, smoothIdx);
    EXPECT_NEAR(Coverage(plain, plainIdx), c.area, 0.5);
    // Half a pixel in, half a pixel out, fading across: the same ink, to within the corners.
    EXPECT_NEAR(Coverage(smooth, smoothIdx), c.area, 1.0);
    int faded = 0;
    for (const auto& v : smooth) {
      if (v.color.a == 0) ++faded;
      // The vertices themselves are either opaque or clear; the fade between them comes from
      // interpolation across the triangles.
      EXPECT_TRUE(v.color.a == 0 || v.color.a == 255);
    }
    EXPECT_EQ(faded, 4) << "one outer point per corner";
    // The transparent ring lies outside the outline and the opaque inset inside it.
    for (size_t i = 1; i < smooth.size(); ++i) {
      float x = smooth[i].position.x, y = smooth[i].position.y;
      // Vertex 0 is skipped and the rest are read in pairs: 1 and 2 belong to corner 0, 3 and 4 to
      // corner 1. A change to the order in which vertices are appended breaks this index.
      float dx = x - c.outline[(i - 1) / 2].x, dy = y - c.outline[(i - 1) / 2].y;
      EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), std::sqrt(0.5), 1e-3)
          << "mitred half-pixel offset at a right angle";
    }
  }
}

TEST(SdlGeometry, DegenerateOutlinesAddNothing) {
  SDL_Color c{1, 2, 3, 255};
  std::vector<SDL_Vertex> v;
  std::vector<int> idx;
  // Two points, three points in a line and four equal points enclose no area. They share one pair
  // of vectors, so output from any of them fails the checks below.
  frontend::AppendConvexFill({{0, 0}, {10, 0}}, c, true, v, idx);
  frontend::AppendConvexFill({{0, 0}, {10, 0}, {20, 0}}, c, true, v, idx);
  frontend::AppendConvexFill({{5, 5}, {5, 5}, {5, 5}, {5, 5}}, c, false, v, idx);
  EXPECT_TRUE(v.empty());
  EXPECT_TRUE(idx.empty());
}

}  // namespace
