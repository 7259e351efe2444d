/*
 * Draws small scenes through the SDL renderer and compares pixels of the finished image with
 * colours worked out by hand. A typical case resets the engine, lays a backdrop, builds a few
 * nodes, calls RenderToImage at 1280 x 720 and probes with CanvasPixel in canvas units, where the
 * origin is the middle and y grows upwards. The scene is global, so table-driven tests call
 * Engine::Reset before each case or the nodes of one case would pile up under the next. Tests
 * about caches and partial output keep one SoftwareCanvas alive over several Draw calls instead,
 * because what they check is state carried from frame to frame.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "frontend/sdl/fonts.hpp"
#include "frontend/sdl/renderer.hpp"
#include "frontend_fixture.hpp"

namespace {

using engine::Color;
using engine::Node;
using fetest::CanvasPixel;
using fetest::Near;
using fetest::Rgb;

class SdlRender : public fetest::FrontendTest {};

// Writes four bytes a texel in the order red, green, blue, alpha. The channels of c are narrowed
// to bytes, so they have to lie in 0 to 255 or they wrap.
std::shared_ptr<engine::Image> Filled(int w, int h, Rgb c, int alpha = 255) {
  auto img = std::make_shared<engine::Image>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img->At(x, y);
      p[0] = static_cast<uint8_t>(c.r);
      p[1] = static_cast<uint8_t>(c.g);
      p[2] = static_cast<uint8_t>(c.b);
      p[3] = static_cast<uint8_t>(alpha);
    }
  return img;
}

// Left half one colour, right half another.
std::shared_ptr<engine::Image> Halves(int w, int h, Rgb left, Rgb right) {
  // Starting from Filled leaves alpha at 255 in both halves, so the loop has to replace the colour
  // bytes alone.
  auto img = Filled(w, h, left);
  // The right half begins at w / 2: with w = 16 columns 8 to 15 change. An odd width gives the
  // extra column to the right, so w = 5 keeps two columns on the left and three on the right.
  for (int y = 0; y < h; ++y)
    for (int x = w / 2; x < w; ++x) {
      uint8_t* p = img->At(x, y);
      p[0] = static_cast<uint8_t>(right.r);
      p[1] = static_cast<uint8_t>(right.g);
      p[2] = static_cast<uint8_t>(right.b);
    }
  return img;
}

// The image is moved into the sprite, so a test that wants to edit the texture afterwards has to
// keep its own shared_ptr to it, as the image-edit test does with pic. The node goes straight
// under the scene root and keeps its default position.
Node* SpriteNode(const std::string& name, std::shared_ptr<engine::Image> img, engine::Vec2 size, Color tint) {
  Node* n = engine::Engine::SceneRoot().AddChild(name);
  n->size = size;
  auto& im = n->AddImage();
  im.sprite = engine::Sprite::Create(name, std::move(img));
  im.color = tint;
  return n;
}

// The same grey in two types: kGrey to compare pixels with, kGreyColor to paint the backdrop with.
// They must stay equal, since a pixel that equals kGrey is taken to mean that nothing was drawn
// there.
constexpr Rgb kGrey{60, 60, 60};
const Color kGreyColor = Color::Rgba8(60, 60, 60);

// Each channel is multiplied on its own. In the last case 200 * 0.5 = 100, 100 * 1 = 100 and 50 *
// 0 = 0.
TEST_F(SdlRender, TintedSpriteDrawsTextureTimesTint) {
  struct Case {
    const char* name;
    Rgb texel;
    Color tint;
    Rgb expected;
  } cases[] = {
      {"white texture shows the tint", {255, 255, 255}, Color::Rgba8(40, 160, 220), {40, 160, 220}},
      {"white tint shows the texture", {200, 100, 50}, Color::White(), {200, 100, 50}},
      {"both multiply", {200, 100, 50}, Color{0.5f, 1.0f, 0.0f, 1.0f}, {100, 100, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine::Reset();
    Backdrop(kGreyColor);
    SpriteNode("S", Filled(8, 8, c.texel), {200, 120}, c.tint);
    auto img = frontend::RenderToImage(1280, 720);
    // The 200 x 120 sprite covers x from -100 to 100 and y from -60 to 60, so (90, 50) is just
    // inside a corner while 110 and 70 are just outside. Near leaves room for rounding in the
    // multiplication; the backdrop was not blended and has to match exactly.
    EXPECT_TRUE(Near(CanvasPixel(img, 0, 0), c.expected)) << CanvasPixel(img, 0, 0);
    EXPECT_TRUE(Near(CanvasPixel(img, 90, 50), c.expected)) << CanvasPixel(img, 90, 50);
    EXPECT_EQ(CanvasPixel(img, 110, 0), kGrey);
    EXPECT_EQ(CanvasPixel(img, 0, 70), kGrey);
  }
}

// The effective alpha is the product of the colour's alpha, the node's own opacity and that of
// both ancestors, so "all together" is 0.5 * 0.5 * 0.5 * 1 = 0.125.
TEST_F(SdlRender, OpacityBlendsOverWhatIsBelow) {
  // Red over blue: the red share of the result is the effective alpha.
  struct Case {
    const char* name;
    float colorAlpha, nodeOpacity, parentOpacity, grandparentOpacity;
    float expected;
  } cases[] = {
      {"opaque", 1, 1, 1, 1, 1.0f},
      {"colour alpha half", 0.5f, 1, 1, 1, 0.5f},
      {"node opacity half", 1, 0.5f, 1, 1, 0.5f},
      {"group opacity multiplies down", 1, 1, 0.5f, 0.5f, 0.25f},
      {"all together", 0.5f, 0.5f, 0.5f, 1, 0.125f},
      {"zero hides", 1, 1, 0, 1, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine::Reset();
    Backdrop(Color::Rgba8(0, 0, 255));
    // GP and P get no image, so they add nothing to the picture but their opacity, and whatever
    // red is seen comes from N.
    Node* gp = engine::Engine::SceneRoot().AddChild("GP");
    gp->opacity = c.grandparentOpacity;
    Node* p = gp->AddChild("P");
    p->opacity = c.parentOpacity;
    Node* n = Rect(p, "N", {100, 100}, Color{1, 0, 0, c.colorAlpha});
    n->opacity = c.nodeOpacity;
    auto img = frontend::RenderToImage(1280, 720);
    // Adding 0.5 before the cast rounds to the nearest integer. For 0.125 the red is 31.875 + 0.5,
    // cut to 32, and the blue is 223.125 + 0.5, cut to 223.
    Rgb want{static_cast<int>(255 * c.expected + 0.5f), 0, static_cast<int>(255 * (1 - c.expected) + 0.5f)};
    EXPECT_TRUE(Near(CanvasPixel(img, 0, 0), want)) << CanvasPixel(img, 0, 0) << " want " << want;
  }
}

// Each case changes one 400 x 100 bar and lists points that must or must not be covered. The
// points stay at least 5 units from an edge, so that smoothed border pixels cannot upset the exact
// colour comparison.
TEST_F(SdlRender, TransformsMoveTheCoveredPixels) {
  struct Probe {
    float x, y;
    bool inside;
  };
  struct Case {
    const char* name;
    std::function<void(Node&)> setup;  // on a 400 x 100 rect at the origin
    std::vector<Probe> probes;
  } cases[] = {
      {"unrotated", [](Node&) {}, {{180, 0, true}, {0, 40, true}, {0, 80, false}, {220, 0, false}}},
      {"rotated 90 degrees stands upright",
       [](Node& n) {
         n.localEulerAngles = {0, 0, 90};
       },
       {{0, 180, true}, {0, -180, true}, {40, 0, true}, {180, 0, false}, {80, 0, false}, {0, 220, false}}},
      {"rotated 45 degrees lies on the diagonal",
       [](Node& n) {
         // The point (120, 120) is about 170 units from the middle along the turned long axis,
         // within its half length of 200. The point (120, -120) is as far off across the bar, well
         // past its half height of 50. The pair also fixes the direction: a positive z angle turns
         // counter-clockwise.
         n.localEulerAngles = {0, 0, 45};
       },
       {{120, 120, true}, {-120, -120, true}, {120, -120, false}, {-120, 120, false}}},
      {"moved and scaled",
       [](Node& n) {
         // The size becomes 400 * 0.5 = 200 by 100 * 2 = 200, so the edges are 100 units from the
         // new centre in both directions; the probes sit 90 and 110 away.
         n.localPosition = {300, -200, 0};
         n.localScale = {0.5f, 2.0f, 1};
       },
       {{300 + 90, -200, true}, {300, -200 + 90, true}, {300 + 110, -200, false}, {300, -200 + 110, false}}},
      {"tilted about y shows foreshortened",
       [](Node& n) {
         // Turning by 60 degrees about y shortens the width by cos 60 = 0.5, so the half width
         // falls from 200 to 100.
         n.localEulerAngles = {0, 60, 0};
       },
       {{90, 0, true}, {-90, 0, true}, {110, 0, false}, {-110, 0, false}}},
      {"drawn at half size, about the pivot",
       [](Node& n) {
         // The bar is drawn as 200 x 50 around its centre at x = 100, covering x from 0 to 200 and
         // y from -25 to 25. The probes on both sides show that it shrinks towards the pivot and
         // not towards one edge or the canvas origin.
         n.localPosition = {100, 0, 0};
         n.drawScale = 0.5f;
       },
       {{100 + 90, 0, true}, {100, 20, true}, {100 + 110, 0, false}, {100, 30, false}, {100 - 110, 0, false}}},
      {"pivot at the bottom-left corner",
       [](Node& n) {
         // With the pivot in the corner the bar extends right and up from its position, covering x
         // from 0 to 400 and y from 0 to 100.
         n.pivot = {0, 0};
       },
       {{10, 10, true}, {390, 90, true}, {-10, 10, false}, {10, -10, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine::Reset();
    Backdrop(kGreyColor);
    Node* n = Rect(nullptr, "Bar", {400, 100}, Color::Rgba8(250, 200, 0));
    c.setup(*n);
    auto img = frontend::RenderToImage(1280, 720);
    for (const auto& p : c.probes) {
      Rgb got = CanvasPixel(img, p.x, p.y);
      // Comparing two booleans lets one line serve inside and outside points. For an outside point
      // that says too little, since a half-blended colour is also not the bar's, so the next check
      // asks for the untouched backdrop.
      EXPECT_EQ(got == (Rgb{250, 200, 0}), p.inside) << "at " << p.x << "," << p.y << ": " << got;
      if (!p.inside) {
        EXPECT_EQ(got, kGrey) << "at " << p.x << "," << p.y;
      }
    }
  }
}

// Each case hides the child itself or its parent, so the grandchild has an ancestor that is hidden
// in each of them. That makes the test cover hiding being passed down the tree as well as the
// node's own state.
TEST_F(SdlRender, HiddenNodesDrawNothing) {
  struct Case {
    const char* name;
    std::function<void(Node& parent, Node& child)> hide;
  } cases[] = {
      {"scale x zero",
       [](Node&, Node& c) {
         c.localScale = {0, 1, 1};
       }},
      {"scale y zero",
       [](Node&, Node& c) {
         c.localScale = {1, 0, 1};
       }},
      {"parent scale zero",
       [](Node& p, Node&) {
         p.localScale = {0, 0, 1};
       }},
      {"tilted edge-on",
       [](Node&, Node& c) {
         // A quarter turn about x leaves the flat rect seen from its edge, with no height left to
         // cover a pixel.
         c.localEulerAngles = {90, 0, 0};
       }},
      {"inactive", [](Node&, Node& c) { c.SetActive(false); }},
      {"parent inactive", [](Node& p, Node&) { p.SetActive(false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine::Reset();
    Backdrop(kGreyColor);
    Node* parent = engine::Engine::SceneRoot().AddChild("Parent");
    Node* child = Rect(parent, "Child", {300, 300}, Color::Rgba8(255, 0, 0));
    // Red and green both differ from the grey, so a leak from either the child or the grandchild
    // shows up.
    Rect(child, "Grandchild", {100, 100}, Color::Rgba8(0, 255, 0));
    c.hide(*parent, *child);
    auto img = frontend::RenderToImage(1280, 720);
    // Walks a 13 by 13 grid over the child's 300 x 300 area, borders included. ASSERT leaves the
    // test at the first wrong pixel, which keeps a rect drawn by mistake from printing up to 169
    // failures.
    for (float x = -150; x <= 150; x += 25)
      for (float y = -150; y <= 150; y += 25) ASSERT_EQ(CanvasPixel(img, x, y), kGrey) << x << "," << y;
  }
}

// First covers x from -200 to 0 and Second from -100 to 100, so they overlap between -100 and 0.
// The probe at (-50, 50) is in that overlap but above the small blue child, which reaches only to
// y = 20.
TEST_F(SdlRender, DrawingOrderFollowsTheTree) {
  Backdrop(kGreyColor);
  Rect(nullptr, "First", {200, 200}, Color::Rgba8(255, 0, 0), {-100, 0, 0});
  Node* second = Rect(nullptr, "Second", {200, 200}, Color::Rgba8(0, 255, 0), {0, 0, 0});
  Rect(second, "ChildOfSecond", {40, 40}, Color::Rgba8(0, 0, 255), {-60, 0, 0});
  // This one hangs under PersistentRoot, a separate root from the scene's, and lies wholly within
  // Second, so its white shows only if that root is drawn after the scene.
  Rect(&engine::Engine::PersistentRoot(), "Kept", {40, 40}, Color::Rgba8(255, 255, 255), {60, 0, 0});
  auto img = frontend::RenderToImage(1280, 720);
  struct Probe {
    const char* what;
    float x, y;
    Rgb expected;
  } probes[] = {
      {"earlier sibling alone", -180, 0, {255, 0, 0}},
      {"later sibling above earlier", -50, 50, {0, 255, 0}},
      {"child above its parent", -60, 0, {0, 0, 255}},
      {"kept objects above the scene", 60, 0, {255, 255, 255}},
  };
  for (const auto& p : probes) EXPECT_EQ(CanvasPixel(img, p.x, p.y), p.expected) << p.what;
}

// The filled part starts at the left edge or at the bottom edge. A quarter of 400 is 100 units, so
// the horizontal case covers x from -200 to -100 and is probed at -110 and -90. Half of 200 leaves
// the vertical case with y from -100 to 0.
TEST_F(SdlRender, FillCropsTheQuadAndItsTexture) {
  struct Case {
    const char* name;
    engine::ui::FillMethod method;
    float amount;
    bool sprite;
    std::vector<std::pair<engine::Vec2, Rgb>> probes;  // on a 400 x 200 node at the origin
  } cases[] = {
      {"solid horizontal quarter",
       engine::ui::FillMethod::Horizontal,
       0.25f,
       false,
       {{{-190, 0}, {255, 255, 255}}, {{-110, 0}, {255, 255, 255}}, {{-90, 0}, kGrey}, {{100, 0}, kGrey}}},
      {"solid vertical half",
       engine::ui::FillMethod::Vertical,
       0.5f,
       false,
       {{{0, -90}, {255, 255, 255}}, {{0, -10}, {255, 255, 255}}, {{0, 10}, kGrey}, {{0, 90}, kGrey}}},
      // Cropping, not squashing: the left half of a red|blue texture shows only red.
      {"sprite horizontal half shows the left of the texture",
       engine::ui::FillMethod::Horizontal,
       0.5f,
       true,
       {{{-190, 0}, {255, 0, 0}}, {{-10, 0}, {255, 0, 0}}, {{10, 0}, kGrey}}},
      {"nothing at zero",
       engine::ui::FillMethod::Horizontal,
       0.0f,
       false,
       {{{-190, 0}, kGrey}, {{0, 0}, kGrey}}},
      {"no method ignores the amount",
       engine::ui::FillMethod::None,
       0.1f,
       false,
       {{{-190, 0}, {255, 255, 255}}, {{190, 0}, {255, 255, 255}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine::Reset();
    Backdrop(kGreyColor);
    // Sixteen texels over 400 units make each one 25 units wide, so the probe at x = -10 lies past
    // the centre of the last red texel, at -12.5. It therefore also notices blue bleeding in
    // across the cut.
    Node* n = c.sprite ? SpriteNode("F", Halves(16, 8, {255, 0, 0}, {0, 0, 255}), {400, 200}, Color::White())
                       : Rect(nullptr, "F", {400, 200}, Color::White());
    n->image()->fillMethod = c.method;
    n->image()->fillAmount = c.amount;
    auto img = frontend::RenderToImage(1280, 720);
    for (auto& [pos, want] : c.probes)
      EXPECT_EQ(CanvasPixel(img, pos.x, pos.y), want) << "at " << pos.x << "," << pos.y;
  }
}

// The sprite is scaled by the smaller of the two ratios. For the square that is min(200 / 20, 200
// / 10) = 10, for the wide rect min(400 / 20, 100 / 10) = 10. Both draw it at 200 x 100, so the
// edges lie at x = 100 and y = 50.
TEST_F(SdlRender, PreserveAspectLetterboxesTheSpriteInItsRect) {
  struct Case {
    const char* name;
    engine::Vec2 size;
    std::vector<engine::Vec2> inside, outside;
  } cases[] = {
      // A 2:1 sprite in a square: full width, half height, centred.
      {"tall rect", {200, 200}, {{0, 45}, {0, -45}, {95, 0}}, {{0, 60}, {0, -60}}},
      // In a 4:1 rect: full height, half width, centred.
      {"wide rect", {400, 100}, {{95, 0}, {-95, 0}, {0, 45}}, {{110, 0}, {-110, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine::Reset();
    Backdrop(kGreyColor);
    Node* n = SpriteNode("P", Filled(20, 10, {0, 200, 0}), c.size, Color::White());
    n->image()->preserveAspect = true;
    auto img = frontend::RenderToImage(1280, 720);
    for (auto p : c.inside) EXPECT_EQ(CanvasPixel(img, p.x, p.y), (Rgb{0, 200, 0})) << p.x << "," << p.y;
    for (auto p : c.outside) EXPECT_EQ(CanvasPixel(img, p.x, p.y), kGrey) << p.x << "," << p.y;
  }
}

TEST_F(SdlRender, SpriteRectSelectsPartOfTheTexture) {
  Backdrop(kGreyColor);
  auto sheet = Halves(16, 8, {255, 0, 0}, {0, 0, 255});
  Node* n = engine::Engine::SceneRoot().AddChild("Right");
  n->size = {200, 200};
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->texture = sheet;
  // The rect is x, y, width and height in texels: columns 8 to 15 of the sheet, which Halves
  // painted blue.
  sprite->rect = {8, 0, 8, 8};
  n->AddImage().sprite = sprite;
  auto img = frontend::RenderToImage(1280, 720);
  // The outer probes are 5 units from the node's sides. If the whole sheet were stretched over the
  // node, the left one would be red.
  for (float x : {-95.0f, 0.0f, 95.0f}) EXPECT_EQ(CanvasPixel(img, x, 0), (Rgb{0, 0, 255})) << x;
}

// Straight alpha means the colour is weighted by alpha when it is blended: 255 * 128 / 255 = 128
// over black. Treating the texels as already multiplied would add the full 255 and give white.
TEST_F(SdlRender, TextureAlphaBlendsStraight) {
  Backdrop(Color::Rgba8(0, 0, 0));
  SpriteNode("Half", Filled(4, 4, {255, 255, 255}, 128), {100, 100}, Color::White());
  auto img = frontend::RenderToImage(1280, 720);
  EXPECT_TRUE(Near(CanvasPixel(img, 0, 0), {128, 128, 128})) << CanvasPixel(img, 0, 0);
}

TEST_F(SdlRender, RoundedCornersLeaveTheCornersOut) {
  Backdrop(kGreyColor);
  Node* n = Rect(nullptr, "Panel", {300, 200}, Color::Rgba8(255, 255, 255));
  // The arc of the top right corner is centred on (100, 50). The point (120, 70) is about 28 units
  // from that centre and so inside the radius of 50; (140, 90) is about 57 away and outside,
  // though a square corner would cover it.
  n->image()->cornerRadius = 50;
  auto img = frontend::RenderToImage(1280, 720);
  struct Probe {
    float x, y;
    bool inside;
  } probes[] = {
      {0, 0, true},       {145, 0, true},   {0, 95, true},     {-145, 0, true},
      {120, 70, true},    {147, 97, false}, {-147, 97, false}, {147, -97, false},
      {-147, -97, false}, {140, 90, false}, {160, 0, false},
  };
  for (auto p : probes) {
    Rgb got = CanvasPixel(img, p.x, p.y);
    EXPECT_EQ(got, (p.inside ? Rgb{255, 255, 255} : kGrey)) << p.x << "," << p.y;
  }
}

// A white line in a dark one, a little clear of the control the keyboard's focus is on, and the
// same in canvas units whatever the window's size; nothing while no focus shows.
TEST_F(SdlRender, TheFocusRingGoesRoundTheFocusedControlAtEverySize) {
  Backdrop(kGreyColor);
  Node* button = Rect(nullptr, "Play", {200, 80}, Color::Rgba8(226, 160, 40));
  button->AddButton("play").onClick = [] {};
  struct Probe {
    float x, y;
    const char* what;
  };
  // The control's edge is at x = 100, y = 40; the ring's white runs 5 to 8 units out, its
  // dark outline 3 to 10.
  const Probe white[] = {{106.5f, 0, "right"}, {-106.5f, 0, "left"}, {0, 46.5f, "top"}, {0, -46.5f, "bottom"}};
  const Probe dark[] = {{103.6f, 0, "inside the white"}, {109.4f, 0, "outside the white"}};
  const Probe clear[] = {{101.5f, 0, "between the control and the ring"}, {114, 0, "past the ring"},
                         {0, 54, "above it"}};
  // Goes through the letterbox because the window sizes below map canvas units to pixels
  // differently. The floor picks the pixel that contains the point; a plain cast would round
  // negative values the other way.
  auto pixel = [](const engine::Image& img, const frontend::Letterbox& box, const Probe& p) {
    const engine::Vec2 at = box.CanvasToPixel({p.x, p.y});
    return fetest::PixelAt(img, static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)));
  };
  // Taken before any key is pressed, this shows that the ring's places hold plain backdrop while
  // the button merely exists.
  const engine::Image before = frontend::RenderToImage(1280, 720);
  for (const Probe& p : white) EXPECT_TRUE(Near(pixel(before, frontend::Letterbox::Fit(1280, 720), p), kGrey)) << p.what;
  engine::Input::QueueKey(engine::KeyCode::Tab);
  // The key is only queued until a step handles it and moves the focus. The check after it is an
  // ASSERT because without a focus the ring probes below would say nothing.
  engine::Engine::Step(1.0 / 60);
  ASSERT_EQ(engine::Input::Focused(), button);
  // The canvas size itself, exactly double, and a smaller size that is not quite 16:9. In the last
  // a unit is about 0.83 pixels, which leaves the white band roughly 2.5 pixels wide.
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{2560, 1440}, std::pair{1066, 599}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const engine::Image img = frontend::RenderToImage(w, h);
    const auto box = frontend::Letterbox::Fit(w, h);
    for (const Probe& p : white) {
      const Rgb c = pixel(img, box, p);
      // Testing the smallest channel against 200 demands that red, green and blue are all bright.
      // The dark check does the reverse with the largest. Limits are used instead of exact colours
      // as smoothing may tint a thin band.
      EXPECT_GT(std::min({c.r, c.g, c.b}), 200) << p.what << " " << c;
    }
    for (const Probe& p : dark) {
      const Rgb c = pixel(img, box, p);
      EXPECT_LT(std::max({c.r, c.g, c.b}), 40) << p.what << " " << c;
    }
    for (const Probe& p : clear) EXPECT_TRUE(Near(pixel(img, box, p), kGrey, 6)) << p.what;
  }
}

TEST_F(SdlRender, TurnedEdgesAndCornersAreSmoothed) {
  // Partly covered pixels along a turned side and round a corner: no stair steps.
  struct Case {
    const char* name;
    float degrees, radius;
    int atLeast;
  } cases[] = {
      {"a turned rect", 30, 0, 600},
      {"an upright rounded panel", 0, 40, 4 * 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine::Reset();
    Backdrop(Color::Rgba8(0, 0, 0));
    Node* n = Rect(nullptr, "Shape", {400, 200}, Color::White());
    n->localEulerAngles = {0, 0, c.degrees};
    n->image()->cornerRadius = c.radius;
    auto img = frontend::RenderToImage(1280, 720);
    int partial = 0;
    // White on black gives 0 or 255 for uncovered and fully covered pixels, and both leave no
    // remainder by 255. What is counted is therefore the greys in between, and the red channel is
    // enough to see them.
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) partial += fetest::PixelAt(img, x, y).r % 255 != 0;
    EXPECT_GE(partial, c.atLeast);
    EXPECT_EQ(CanvasPixel(img, 0, 0), (Rgb{255, 255, 255}));
  }
}

TEST_F(SdlRender, DisabledButtonMultipliesItsTint) {
  Backdrop(kGreyColor);
  Node* on = Rect(nullptr, "On", {100, 100}, Color::Rgba8(200, 200, 200), {-100, 0, 0});
  // Both buttons carry the same disabledTint, so interactable is the one thing that can make them
  // look different. The disabled one comes out at 200 * 0.5 = 100.
  on->AddButton("on").disabledTint = Color{0.5f, 0.5f, 0.5f, 1};
  Node* off = Rect(nullptr, "Off", {100, 100}, Color::Rgba8(200, 200, 200), {100, 0, 0});
  auto& b = off->AddButton("off");
  b.disabledTint = Color{0.5f, 0.5f, 0.5f, 1};
  b.interactable = false;
  auto img = frontend::RenderToImage(1280, 720);
  EXPECT_EQ(CanvasPixel(img, -100, 0), (Rgb{200, 200, 200}));
  EXPECT_TRUE(Near(CanvasPixel(img, 100, 0), {100, 100, 100})) << CanvasPixel(img, 100, 0);
}

TEST_F(SdlRender, RawImageDrawsItsTextureOrItsColour) {
  Backdrop(kGreyColor);
  Node* tex = engine::Engine::SceneRoot().AddChild("Tex");
  tex->localPosition = {-100, 0, 0};
  // This node leaves its colour at the default and the other leaves its texture unset, so each
  // shows one source by itself.
  tex->AddRawImage().texture = Filled(4, 4, {10, 250, 10});
  Node* plain = engine::Engine::SceneRoot().AddChild("Plain");
  plain->localPosition = {100, 0, 0};
  plain->AddRawImage().color = Color::Rgba8(250, 10, 10);
  auto img = frontend::RenderToImage(1280, 720);
  EXPECT_EQ(CanvasPixel(img, -100, 0), (Rgb{10, 250, 10}));
  EXPECT_EQ(CanvasPixel(img, 100, 0), (Rgb{250, 10, 10}));
}

// Bright pixels (the white text) inside a canvas rectangle.
int InkIn(const engine::Image& img, float x0, float y0, float x1, float y1) {
  int n = 0;
  // Samples the middle of each one-unit cell, which at 1280 x 720 is one pixel, and leaves out the
  // far edges, so rectangles that share a side do not count a pixel twice. Only red is looked at,
  // so red text counts as ink just as white does.
  for (float y = y0 + 0.5f; y < y1; y += 1)
    for (float x = x0 + 0.5f; x < x1; x += 1)
      if (CanvasPixel(img, x, y).r > 128) ++n;
  return n;
}

TEST_F(SdlRender, TextDrawsInsideItsRectWithItsAlignment) {
  struct Case {
    const char* name;
    engine::ui::TextAlign align;
    bool inkLeft, inkRight;
  } cases[] = {
      {"left", engine::ui::TextAlign::Left, true, false},
      {"right", engine::ui::TextAlign::Right, false, true},
      {"centre", engine::ui::TextAlign::Center, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine::Reset();
    Backdrop(Color::Rgba8(0, 0, 0));
    Node* n = engine::Engine::SceneRoot().AddChild("Label");
    n->size = {600, 80};
    auto& t = n->AddText("Tarnwick", 32);
    t.alignment = c.align;
    t.wrap = false;
    auto img = frontend::RenderToImage(1280, 720);
    int total = InkIn(img, -300, -40, 300, 40);
    EXPECT_GT(total, 150);
    // Counting the whole canvas and getting the same number proves that no ink lies beyond the
    // rect.
    EXPECT_EQ(InkIn(img, -640, -360, 640, 360), total) << "ink outside the rect";
    // The outer 100 units at each end tell the alignments apart: the word is too short to reach
    // both, and centred it reaches neither.
    EXPECT_EQ(InkIn(img, -300, -40, -200, 40) > 0, c.inkLeft);
    EXPECT_EQ(InkIn(img, 200, -40, 300, 40) > 0, c.inkRight);
    if (c.align == engine::ui::TextAlign::Center) {
      EXPECT_GT(InkIn(img, -20, -40, 20, 40), 0);
    }
  }
}

TEST_F(SdlRender, TextTakesItsColourAndWraps) {
  Backdrop(Color::Rgba8(0, 0, 0));
  Node* n = engine::Engine::SceneRoot().AddChild("Para");
  n->size = {200, 300};
  auto& t = n->AddText("one two three four five six seven eight", 28);
  t.color = Color::Rgba8(255, 0, 0);
  auto img = frontend::RenderToImage(1280, 720);
  int red = 0, other = 0, lines = 0;
  bool previousRowInk = false;
  // Goes through the rows from top to bottom, so that a change from an empty row to an inked one
  // marks the start of a line.
  for (int y = 150; y > -150; --y) {
    bool rowInk = false;
    for (int x = -100; x < 100; ++x) {
      Rgb c = CanvasPixel(img, static_cast<float>(x), static_cast<float>(y));
      if (c.r > 128) {
        ++red;
        rowInk = true;
        // A bright pixel with noticeable green or blue would mean that white or another colour had
        // got into the red text.
        if (c.g > 60 || c.b > 60) ++other;
      }
    }
    // This counts runs of inked rows, not lines of text: two lines whose letters touch the same
    // row would count as one. The check below therefore asks for a minimum and not an exact
    // number.
    if (rowInk && !previousRowInk) ++lines;
    previousRowInk = rowInk;
  }
  EXPECT_GT(red, 200);
  EXPECT_EQ(other, 0);
  EXPECT_GE(lines, 3) << "wrapped over several lines";
  EXPECT_EQ(InkIn(img, 100, -360, 640, 360), 0) << "no line runs past the rect";
}

TEST_F(SdlRender, AShrinkingLineTooWideForItsBoxIsDrawnSmallerOnOneLine) {
  struct Case {
    const char* text;
    bool shrinks;
  } cases[] = {{"Watch a video for chips", true}, {"Spin", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    engine::Engine::Reset();
    Backdrop(Color::Rgba8(0, 0, 0));
    Node* n = engine::Engine::SceneRoot().AddChild("Line");
    n->size = {170, 40};
    auto& t = n->AddText(c.text, 24);
    t.shrinkToFit = true;
    auto img = frontend::RenderToImage(1280, 720);
    EXPECT_GT(InkIn(img, -85, -20, 85, 20), 40);
    EXPECT_EQ(InkIn(img, -640, -360, 640, 360), InkIn(img, -85, -20, 85, 20)) << "ink outside the box";
    int rowsWithInk = 0;
    // Each pass looks at a strip one unit high, so the sum is the number of pixel rows that hold
    // some ink.
    for (int y = 20; y > -20; --y) rowsWithInk += InkIn(img, -85, y - 1, 85, y) > 0;
    // One line of 24 units is at most about 24 rows tall; two would be near 50.
    EXPECT_LE(rowsWithInk, 24) << "drawn on one line";
    // The same text at its own size: wider than the box exactly when it had to shrink.
    engine::Engine::Reset();
    Backdrop(Color::Rgba8(0, 0, 0));
    Node* wide = engine::Engine::SceneRoot().AddChild("Wide");
    wide->size = {1000, 40};
    wide->AddText(c.text, 24).wrap = false;
    auto whole = frontend::RenderToImage(1280, 720);
    // Relies on text being centred by default. Ink beyond 85 units on either side then means that
    // the line is wider than the 170-unit box, which must be so for the long text and not for
    // "Spin".
    EXPECT_EQ(InkIn(whole, -500, -20, -85, 20) + InkIn(whole, 85, -20, 500, 20) > 0, c.shrinks);
  }
}

TEST_F(SdlRender, ImageEditsReachTheScreenAndOldTexturesAreDropped) {
  // One canvas serves the whole test, because its renderer's cache has to last from one Draw to
  // the next.
  fetest::SoftwareCanvas canvas;
  Node* backdrop = Backdrop(kGreyColor);
  auto pic = Filled(4, 4, {255, 0, 0});
  Node* n = SpriteNode("Pic", pic, {100, 100}, Color::White());
  EXPECT_EQ(CanvasPixel(canvas.Draw(), 0, 0), (Rgb{255, 0, 0}));
  // Turns the picture from red to blue through the shared pointer. Green was 0 already and alpha
  // stays 255.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pic->At(x, y)[0] = 0, pic->At(x, y)[2] = 255;
  EXPECT_EQ(CanvasPixel(canvas.Draw(), 0, 0), (Rgb{255, 0, 0})) << "unchanged version: the upload is kept";
  pic->Touch();
  EXPECT_EQ(CanvasPixel(canvas.Draw(), 0, 0), (Rgb{0, 0, 255}));
  // Still one entry after the second upload: the new texture took the place of the old one instead
  // of joining it.
  EXPECT_EQ(canvas.renderer().cachedImageCount(), 1u);

  n->SetActive(false);
  backdrop->SetActive(false);  // only so the idle frames draw quickly
  // The picture was last drawn just before this. It must survive exactly kCacheFrames frames
  // without use and go on the next one, so changing this loop's bound breaks one of the two
  // counts. The test still holds pic, so the entry goes through disuse and not because the image
  // was destroyed.
  for (uint64_t i = 0; i < frontend::Renderer::kCacheFrames; ++i) canvas.Draw();
  EXPECT_EQ(canvas.renderer().cachedImageCount(), 1u);
  canvas.Draw();
  EXPECT_EQ(canvas.renderer().cachedImageCount(), 0u);
}

TEST_F(SdlRender, TextTexturesAreSharedAndDroppedWhenUnused) {
  fetest::SoftwareCanvas canvas;
  for (int i = 0; i < 3; ++i) {
    Node* n = engine::Engine::SceneRoot().AddChild("Same" + std::to_string(i));
    n->localPosition = {0, -100.0f * i, 0};
    n->size = {300, 60};
    n->AddText("Same words", 24);
  }
  Node* other = engine::Engine::SceneRoot().AddChild("Other");
  other->AddText("Other words", 24);
  canvas.Draw();
  // Three labels with the same words and size share one texture, and the other text has its own.
  EXPECT_EQ(canvas.renderer().cachedTextCount(), 2u);
  other->text()->text = "Changed words";
  canvas.Draw();
  // The changed words add a texture while the old one is still waiting out its unused frames:
  // shared, old and new make three.
  EXPECT_EQ(canvas.renderer().cachedTextCount(), 3u);
  // The <= makes this one frame more than kCacheFrames, which is what it takes for the old words
  // to be dropped.
  for (uint64_t i = 0; i <= frontend::Renderer::kCacheFrames; ++i) canvas.Draw();
  EXPECT_EQ(canvas.renderer().cachedTextCount(), 2u) << "the old words went, the shown ones stayed";
}

// The software renderer copies onto its output only what changed since the frame before; when
// the output may have lost its picture (a window exposed or resized), Invalidate has the next
// frame put all of it back.
TEST_F(SdlRender, AnInvalidatedOutputGetsTheWholePictureAgain) {
  fetest::SoftwareCanvas canvas;
  Backdrop(kGreyColor);
  Node* moving = Rect(nullptr, "Moving", {40, 40}, Color::Rgba8(250, 200, 0));
  canvas.Draw();
  // Paints the output surface blue without the renderer knowing. Any blue left after a Draw marks
  // pixels that the renderer did not copy out.
  auto scribble = [&] { SDL_FillRect(canvas.surface(), nullptr, SDL_MapRGB(canvas.surface()->format, 0, 0, 255)); };
  scribble();
  // The move touches two places, the old one around x = 0 and the new one around x = 200, and both
  // have to be refreshed.
  moving->localPosition = {200, 0, 0};
  engine::Image partly = canvas.Draw();
  EXPECT_EQ(CanvasPixel(partly, 200, 0), (Rgb{250, 200, 0})) << "what changed is drawn";
  EXPECT_EQ(CanvasPixel(partly, 0, 0), kGrey) << "where it was is drawn again";
  EXPECT_EQ(CanvasPixel(partly, -400, 200), (Rgb{0, 0, 255})) << "the rest is not copied out again";
  scribble();
  canvas.renderer().Invalidate();
  engine::Image whole = canvas.Draw();
  // Compares all the pixels with a fresh render of the same scene, so a single blue one left over
  // would fail it.
  EXPECT_EQ(whole.pixels, frontend::RenderToImage(1280, 720).pixels);
}

}  // namespace

// A character the game's typeface lacks is drawn with the face fontconfig falls back on: "王"
// typed as a name must not come out as the same box as a character no installed font has.
TEST_F(SdlRender, ACharacterTheTypefaceLacksComesFromTheFallbackFace) {
  // An empty file name means that no fallback face was found. The result then depends on the
  // machine's fonts and not on the renderer, so the test is skipped.
  if (frontend::FallbackFor(U"\u738b", false).file.empty()) GTEST_SKIP() << "no installed font has \u738b";
  auto draw = [&](const char* text) {
    engine::Engine::Reset();
    Backdrop(Color::Rgba8(0, 0, 0));
    Node* n = engine::Engine::SceneRoot().AddChild("Name");
    n->size = {200, 80};
    n->AddText(text, 48).wrap = false;
    return frontend::RenderToImage(1280, 720);
  };
  // U+E000 belongs to Unicode's private use area, where the standard assigns no character, so it
  // serves as the sample of a glyph that is missing.
  const engine::Image king = draw("\u738b"), nothing = draw("\uE000");
  EXPECT_GT(InkIn(king, -100, -40, 100, 40), 100);
  EXPECT_NE(king.pixels, nothing.pixels) << "\u738b is drawn as the missing-glyph box";
  // A Japanese line with Latin letters in it is drawn whole by the one face.
  const engine::Image mixed = draw("OK \u738b");
  // More ink than the single character has means that the Latin letters were drawn too.
  EXPECT_GT(InkIn(mixed, -100, -40, 100, 40), InkIn(king, -100, -40, 100, 40));
}
