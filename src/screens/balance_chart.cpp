/*
 * Paints a list of balances as a line chart. Draw takes the range of the values from ScaleOf,
 * turns a value into a height with Scale::At and an index into a column with XOf, then paints back
 * to front, so later shapes cover earlier ones. ScaleOf and At also serve the page that labels the
 * chart, which keeps its labels level with the painted lines.
 */
#include "screens/balance_chart.hpp"

#include <algorithm>

#include "assets/raster.hpp"

namespace balance_chart {

namespace {
using engine::Color;
constexpr Color kLine = Color::Rgba8(246, 201, 80);
constexpr Color kArea{0.96f, 0.79f, 0.31f, 0.16f};
constexpr Color kAxis{1.0f, 0.84f, 0.3f, 0.75f};
constexpr Color kGrid{1.0f, 0.84f, 0.3f, 0.3f};
constexpr Color kWell{0, 0, 0, 0.22f};
constexpr Color kMarkRing = Color::Rgba8(252, 240, 206);
}  // namespace

float Scale::At(int64_t v) const {
  // Equal ends would make the division below a division by zero.
  if (hi <= lo) return 0.5f;
  // In doubles: the span of two balances can be near 10^17, past a float's whole numbers.
  const double share = static_cast<double>(v - lo) / static_cast<double>(hi - lo);
  // With lo 100 and hi 300, the value 300 lands at 0.88, 200 at 0.5 and 100 at 0.12.
  return kMargin + (1.0f - 2 * kMargin) * static_cast<float>(std::clamp(share, 0.0, 1.0));
}

Scale ScaleOf(const std::vector<int64_t>& values) {
  Scale s;
  if (values.empty()) return s;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  s.lo = *lo;
  s.hi = *hi;
  return s;
}

float XOf(size_t i, size_t count, float width, float inset) {
  if (count <= 1) return width / 2;
  // Three values across a width of 100 with an inset of 10 sit at 10, 50 and 90.
  return inset + (width - 2 * inset) * static_cast<float>(i) / static_cast<float>(count - 1);
}

engine::Image Draw(const std::vector<int64_t>& values, int width, int height, float pixelsPerUnit) {
  engine::Image img(width, height);
  const float w = static_cast<float>(width), h = static_cast<float>(height), k = pixelsPerUnit;
  const float axis = 2 * k;
  assets::FillRect(img, 0, 0, w, h, kWell);
  const Scale scale = ScaleOf(values);
  // Rows count downward from the top, so the share is flipped: the largest value is drawn 0.12 of
  // the height below the top edge.
  auto y = [&](int64_t v) { return (1.0f - scale.At(v)) * h; };
  // The lines of the largest and the smallest balance, which the labels beside the chart name.
  if (!values.empty()) {
    for (int64_t v : {scale.hi, scale.lo}) assets::FillRect(img, axis, y(v) - 0.5f * k, w - axis, 1.0f * k, kGrid);
  }
  assets::FillRect(img, 0, 0, axis, h, kAxis);
  assets::FillRect(img, 0, h - axis, w, axis, kAxis);
  // Must come before the end mark, which reads line.back() and so needs at least one point.
  if (values.empty()) return img;

  const float mark = 5 * k, inset = mark + 3 * k;
  assets::Contour line;
  for (size_t i = 0; i < values.size(); ++i) line.push_back({XOf(i, values.size(), w, inset), y(values[i])});
  if (line.size() > 1) {
    // The area is the line closed along the top of the baseline: down at the last point, back to
    // below the first.
    assets::Contour area = line;
    area.push_back({line.back().x, h - axis});
    area.push_back({line.front().x, h - axis});
    assets::FillPolygon(img, area, kArea);
    assets::StrokePolyline(img, line, 3 * k, kLine);
  }
  // The balance now, ringed.
  assets::FillCircle(img, line.back().x, line.back().y, mark + 1.5f * k, kMarkRing);
  assets::FillCircle(img, line.back().x, line.back().y, mark, kLine);
  return img;
}

}  // namespace balance_chart
