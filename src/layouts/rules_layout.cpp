// The rules popup: six pages that teach the game, each an illustration made of the game's own
// card pictures on the left and a short text on the right, in a strip that slides under the
// felt; arrows either side, indicators and Play along the bottom.
#include "layouts/rules_layout.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/game_utility.hpp"
#include "assets/card_art.hpp"
#include "assets/raster.hpp"
#include "layouts/popup_chrome.hpp"
#include "layouts/widgets.hpp"
#include "screens/rules_script.hpp"

using engine::Color;
using engine::Image;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
using engine::ui::TextAlign;
namespace pal = layouts::palette;
namespace ch = layouts::chrome;

namespace layouts {

namespace {
// Builds the rules popup: six page functions each fill one page node, and the pages stand in a row
// on a strip. A scroll bar's value sets the strip's x, and from that x PageFader works out on each
// update which pages are visible and how strongly. The RulesScript receives the scroll bar, the
// last page's index, the indicator dots and the close button, while the buttons send it their
// commands. Illustrations are assembled from shared helpers for cards, tokens and captions, with
// drawn pictures cached by name, so a key must stand for the same drawing wherever it is reused.
constexpr Vec2 kSize{1100, 640};
// The distance between neighbouring pages. The strip's travel and the fading are both derived from
// it, so changing it keeps them in step.
constexpr float kPageW = 900;
constexpr float kPageY = 18;
constexpr Vec2 kCard{92, 129};
constexpr int kPages = 6;
constexpr float kArtX = -225;  // the illustration's column; the text takes the right half

// Shows the pages near the middle of the felt and fades those sliding away, so a page never
// shows beyond the popup's edges.
class PageFader : public engine::Behaviour {
 public:
  // Checked references, so a page that has been destroyed is skipped instead of touched.
  std::vector<engine::Ref<Node>> pages;
  void Update() override {
    for (auto& p : pages) {
      if (!p) continue;
      // The page's place on the strip plus the strip's own offset gives its distance from the
      // centre: page 2 at 1800 with the strip at -900 is 900 away.
      const float d = std::fabs(p->localPosition.x + node().localPosition.x);
      // Opacity reaches zero at 495 units (900 x 0.55). Halfway between two pages both are 450
      // away, which gives about 0.09, and squaring drops that below 0.01, so neither text shows
      // through the other.
      const float a = std::clamp(1.0f - d / (kPageW * 0.55f), 0.0f, 1.0f);
      p->opacity = a * a;
      // Switches only on a change. The fader lives on the strip and not on the pages, so it keeps
      // running while a page is inactive and can bring it back.
      if (p->activeSelf() != (a > 0)) p->SetActive(a > 0);
    }
  }
};

// The sign k mirrors the chevron about x = 48: its tip is at 59 for the right arrow and at 37 for
// the left, while the lighting and shadow stay the same.
Image DrawArrow(bool right) {
  const int s = 96;
  Image img(s, s);
  assets::FillCircle(img, 48, 51, 44, Color{0, 0, 0, 0.35f});
  assets::FillCircleShaded(img, 48, 48, 44, [](float, float y) {
    return y < 44 ? Color::Rgba8(255, 222, 110) : Color::Rgba8(226, 150, 34);
  });
  assets::StrokeCircle(img, 48, 48, 44, 2, Color::Rgba8(255, 244, 200));
  const float k = right ? 1.0f : -1.0f;
  assets::StrokePolyline(img, {{48 - 9 * k, 28}, {48 + 11 * k, 48}, {48 - 9 * k, 68}}, 9, Color::Rgba8(70, 40, 6));
  return img;
}

// White, so that one picture can be tinted to either of the two indicator colours.
Image DrawDot() {
  Image img(32, 32);
  assets::FillCircle(img, 16, 16, 14, Color::White());
  return img;
}

// A round token with a figure: a bid, a card's points.
Image DrawToken(const std::string& text, Color fill, Color ink) {
  const int s = 96;
  Image img(s, s);
  assets::FillCircle(img, 48, 51, 44, Color{0, 0, 0, 0.35f});
  assets::FillCircle(img, 48, 48, 44, fill);
  assets::StrokeCircle(img, 48, 48, 44, 4, Color::Rgba8(255, 244, 200, 220));
  assets::StrokeCircle(img, 48, 48, 34, 2, Color{1, 1, 1, 0.35f});
  // Longer texts get smaller letters to stay within the inner ring: "16" is drawn at 40 and "Pass"
  // at 26. The vertical offset follows the height, which keeps both sizes about centred.
  const float h = text.size() > 2 ? 26.0f : 40.0f;
  assets::DrawText(img, text, 48, 48 - h * 0.62f, h, ink, true, assets::Align::Center);
  return img;
}

// The shaft runs 4 px into the head so that no gap shows: for w = 120 it ends at 102 and the head
// starts at 98.
Image DrawArrowLine(int w) {
  Image img(w, 28);
  assets::StrokePolyline(img, {{4, 14}, {w - 18.0f, 14}}, 4, pal::Gold);
  assets::FillPolygon(img, {{w - 22.0f, 3}, {w - 2.0f, 14}, {w - 22.0f, 25}}, pal::Gold);
  return img;
}

// Coins are painted from the bottom up, each 14 px higher, so the upper ones overlap the lower.
// The 150 px picture has room for nine; a tenth would pass its top edge.
Image DrawCoinStack(int n) {
  Image img(120, 150);
  for (int i = 0; i < n; ++i) {
    const float y = 130.0f - 14.0f * i;
    assets::FillEllipse(img, 60, y + 4, 50, 14, Color::Rgba8(120, 70, 10));
    assets::FillEllipse(img, 60, y, 50, 14, i % 2 ? Color::Rgba8(255, 214, 96) : Color::Rgba8(236, 170, 44));
  }
  return img;
}

// The slot is a pivot without size, so turn and scale act on shadow and face together. The face is
// a deck name or "back", and the back is a null sprite when there is no GameUtility instance.
Node* Card(Node* parent, const std::string& name, const std::string& face, Vec3 pos, float turn = 0, float scale = 1) {
  Node* slot = parent->AddChild(name);
  slot->localPosition = pos;
  slot->localEulerAngles = {0, 0, turn};
  slot->size = {0, 0};
  slot->localScale = {scale, scale, 1};
  ch::Deco(Box(slot, "Shadow", {4, -6, 0}, kCard, Color{0, 0, 0, 0.35f}, 8));
  engine::SpritePtr sprite = face == "back" ? (GameUtility::Inst ? GameUtility::Inst->cardBack : nullptr)
                                            : ch::CardFace(face);
  ch::Art(slot, "Face", sprite, {}, kCard);
  return slot;
}

// The key holds only the text and the fill's red value. That keeps the gold "21" of the bidding
// page apart from the green one of the last page (red 1.0 against about 0.36), and lets the two
// gold "18" tokens share a picture at different sizes. A token that differs only in green, blue or
// ink would get the picture already cached.
Node* Token(Node* parent, const std::string& name, const std::string& text, Vec3 pos, float size, Color fill,
            Color ink = Color::Rgba8(60, 34, 6)) {
  return ch::Art(parent, name, ch::Cached("RulesToken_" + text + std::to_string(fill.r), [&] {
                   return DrawToken(text, fill, ink);
                 }),
                 pos, {size, size});
}

Node* Caption(Node* parent, const std::string& text, Vec3 pos, float w = 200, int size = 18) {
  return Label(parent, "Caption", text, size, pos, {w, 26}, pal::Muted);
}

// The three parts have different widths, and their centres are chosen so that all start at x = 35:
// 235 - 200 for the heading and body, 145 - 110 for the line.
void Text(Node* page, const std::string& heading, const std::string& body) {
  Label(page, "Heading", heading, 36, {235, 120, 0}, {400, 48}, pal::Gold, TextAlign::Left, true);
  ch::Deco(Box(page, "Rule", {145, 90, 0}, {220, 2}, ch::kHairline, 1));
  Label(page, "Body", body, 22, {235, -20, 0}, {400, 250}, pal::Text, TextAlign::Left);
}

// Where a page's illustration stands: beside its text.
Node* ArtOf(Node* page) {
  // A zero-size origin, so the coordinates in the page functions are measured from the middle of
  // the illustration's column.
  Node* art = page->AddChild("Art");
  art->localPosition = {kArtX, 0, 0};
  art->size = {0, 0};
  return art;
}

// 1. The deal in two halves.
void PageDeal(Node* page) {
  Node* art = ArtOf(page);
  // The digit gives the rank in the order listed in PageTricks: here a jack, an ace, a nine and a
  // ten, each of another suit.
  const char* first[] = {"S_8", "F_6", "L_7", "K_5"};
  for (int i = 0; i < 4; ++i)
    Card(art, "First" + std::to_string(i), first[i], {-142.0f + 38.0f * i, 40, 0}, 6.0f - 4.0f * i, 0.85f);
  for (int i = 0; i < 4; ++i)
    Card(art, "Second" + std::to_string(i), "back", {50.0f + 30.0f * i, 40, 0}, 6.0f - 4.0f * i, 0.85f);
  Caption(art, "first four", {-85, -60, 0});
  Caption(art, "after the bids, four more", {95, -60, 0}, 220, 17);
  Caption(art, "7  8  9  10  J  Q  K  A  in each of the four suits", {-10, -112, 0}, 460, 17);
  // The suit's letter ends the cache key, so "RulesSuitL" is the same key PageHiddenTrump uses;
  // both must go on drawing it at 64 px.
  for (int i = 0; i < 4; ++i)
    ch::Art(art, "Suit" + std::to_string(i), ch::Cached(std::string("RulesSuit") + assets::kSuits[i], [i] {
              return assets::DrawSuitSymbol(assets::kSuits[i], 64);
            }),
            {-75.0f + 50.0f * i, -150, 0}, {34, 34});
  Text(page, "The deal",
       "Four players, two teams: you and your partner opposite against the players at the sides. "
       "Each gets four cards from a deck of 32, the bidding follows, and then four more cards each.");
}

// 2. Bidding from 16 to 28.
void PageBidding(Node* page) {
  Node* art = ArtOf(page);
  ch::Deco(Box(art, "Table", {0, 20, 0}, {300, 200}, Color{0, 0, 0, 0.25f}, 100));
  // The bids stand around the table as the seats do, starting with "16" at the bottom and going on
  // to the right, the top and the left. A pass is marked by its grey token.
  struct Bid {
    const char* text;
    Vec3 pos;
    bool pass;
  } bids[] = {{"16", {0, -70, 0}, false}, {"18", {150, 20, 0}, false}, {"Pass", {0, 110, 0}, true}, {"21", {-150, 20, 0}, false}};
  for (const Bid& b : bids)
    Token(art, std::string("Bid") + b.text, b.text, b.pos, 84,
          b.pass ? Color::Rgba8(150, 154, 158) : Color::Rgba8(255, 214, 96));
  // The escapes spell an en dash in UTF-8. The space after them also ends the last hex escape,
  // which would otherwise take in the digits of 28.
  Label(art, "Range", "16 \xE2\x80\x93 28", 40, {0, 20, 0}, {200, 50}, pal::Text, TextAlign::Center, true);
  Caption(art, "the highest bid chooses the trump", {0, -140, 0}, 360);
  Text(page, "Bidding",
       "After the first four cards each seat bids in turn, from 16 up to 28, for the right to choose the trump. "
       "The first to speak must bid; after that you may pass or bid higher. The highest bid takes it.");
}

// 3. The hidden trump and its reveal.
void PageHiddenTrump(Node* page) {
  Node* art = ArtOf(page);
  Card(art, "Hidden", "back", {-110, 30, 0}, -8, 1.2f);
  Token(art, "Secret", "?", {-70, 90, 0}, 52, Color::Rgba8(255, 214, 96));
  // The number in the key is the drawn width. PageWinning uses the same picture at a slightly
  // different display size.
  ch::Art(art, "Arrow", ch::Cached("RulesArrowLine120", [] { return DrawArrowLine(120); }), {10, 30, 0}, {110, 26});
  Card(art, "Revealed", "L_8", {130, 30, 0}, 6, 1.2f);
  ch::Art(art, "Suit", ch::Cached("RulesSuitL", [] { return assets::DrawSuitSymbol('L', 64); }), {130, -86, 0},
          {32, 32});
  Caption(art, "laid face down", {-110, -118, 0});
  Caption(art, "hearts are trumps", {130, -118, 0});
  Text(page, "The hidden trump",
       "The highest bidder lays one card face down: its suit is the trump, and nobody else knows it. It stays "
       "hidden until a player who cannot follow suit calls for it; from then on the trump beats every other suit.");
}

// 4. Following suit, winning tricks and the card order.
void PageTricks(Node* page) {
  Node* art = ArtOf(page);
  // From strongest to weakest. The "J  9  A" label below spells out the same order by hand, so the
  // two have to change together.
  const char* order[] = {"L_8", "L_7", "L_6", "L_5", "L_4", "L_3", "L_2", "L_1"};  // J 9 A 10 K Q 8 7
  // The cards are about 75 wide at this scale but stand 44 apart, so each covers part of its
  // neighbour and the row spans little more than the arrow.
  for (int i = 0; i < 8; ++i) Card(art, "Order" + std::to_string(i), order[i], {-154.0f + 44.0f * i, 40, 0}, 0, 0.82f);
  ch::Art(art, "Arrow", ch::Cached("RulesArrowLine360", [] { return DrawArrowLine(360); }), {0, -60, 0}, {320, 26});
  Label(art, "Strongest", "strongest", 18, {-150, -90, 0}, {140, 24}, pal::Gold, TextAlign::Center, true);
  Label(art, "Weakest", "weakest", 18, {150, -90, 0}, {140, 24}, pal::Muted, TextAlign::Center, true);
  Label(art, "Order", "J  9  A  10  K  Q  8  7", 30, {0, -130, 0}, {420, 40}, pal::Text, TextAlign::Center, true);
  Text(page, "Tricks",
       "Eight tricks. Follow the suit that was led whenever you can. The highest trump takes the trick, or, "
       "without a trump, the highest card of the led suit. The jack is the highest card of every suit, then the nine.");
}

// 5. Card points and the last trick.
void PagePoints(Node* page) {
  Node* art = ArtOf(page);
  struct Worth {
    const char* face;
    const char* points;
  } worth[] = {{"S_8", "3"}, {"F_7", "2"}, {"K_6", "1"}, {"L_5", "1"}};
  // One card per scoring rank: 3 + 2 + 1 + 1 makes 7 for a suit, four suits make 28, and the last
  // trick brings the total to the 29 shown below.
  for (int i = 0; i < 4; ++i) {
    const float x = -150.0f + 100.0f * i;
    Card(art, "Card" + std::to_string(i), worth[i].face, {x, 50, 0});
    Token(art, "Points" + std::to_string(i), worth[i].points, {x, -50, 0}, 54, Color::Rgba8(255, 214, 96));
  }
  Label(art, "Last", "last trick  +1", 26, {-60, -118, 0}, {260, 36}, pal::Text, TextAlign::Center, true);
  Token(art, "Total", "29", {140, -118, 0}, 66, Color::Rgba8(92, 190, 104), Color::Rgba8(10, 40, 20));
  Text(page, "Card points",
       "Jacks are worth 3 points, nines 2, aces and tens 1 each; the other cards nothing. That makes 28 in the cards, "
       "and whoever takes the last trick gets 1 more: 29 in all.");
}

// 6. Winning the bid and the chips.
void PageWinning(Node* page) {
  Node* art = ArtOf(page);
  // Three coins against six, so that the prize looks like twice the stake, as the captions say.
  ch::Art(art, "Stake", ch::Cached("RulesCoins3", [] { return DrawCoinStack(3); }), {-130, -30, 0}, {110, 138});
  ch::Art(art, "Arrow", ch::Cached("RulesArrowLine120", [] { return DrawArrowLine(120); }), {-10, -40, 0}, {100, 26});
  ch::Art(art, "Prize", ch::Cached("RulesCoins6", [] { return DrawCoinStack(6); }), {120, -30, 0}, {110, 138});
  Caption(art, "the boot", {-130, -120, 0});
  Caption(art, "twice the boot", {120, -120, 0});
  // The example reads 18 ≤ 21: the points taken reach the bid, so the bidding team wins.
  Token(art, "Bid", "18", {-90, 118, 0}, 62, Color::Rgba8(255, 214, 96));
  Label(art, "AtLeast", "\xE2\x89\xA4", 40, {0, 118, 0}, {60, 50}, pal::Text, TextAlign::Center, true);
  Token(art, "Made", "21", {90, 118, 0}, 62, Color::Rgba8(92, 190, 104), Color::Rgba8(10, 40, 20));
  Label(art, "BidCaption", "bid", 17, {-90, 74, 0}, {120, 24}, pal::Muted);
  Label(art, "MadeCaption", "points taken", 17, {90, 74, 0}, {140, 24}, pal::Muted);
  Text(page, "Winning",
       "The bidding team wins when the points of its tricks reach its bid; otherwise the other team wins. Every seat "
       "pays the table's boot to play, and a win pays you twice the boot. Ready? Press Play.");
}
}  // namespace

// The script is attached before the body because the chrome wires the backdrop and the body into
// it. The strip is built before the scroll bar, whose callback moves it.
Node* BuildRules(Node& parent) {
  engine::BuildScope scope;
  Node* root = ch::Root(parent, "Rules");
  auto* script = root->AddComponent<RulesScript>();
  engine::Ref<RulesScript> ref(script);
  auto handler = [ref](const std::string& c) {
    if (ref) ref->OnHelpBtnClick(c);
  };
  Node* popup = ch::Body(*root, *script, kSize, "How to Play");
  ch::Deco(Box(popup, "Inset", {0, kPageY, 0}, {kSize.x - 220, 400}, Color{0, 0, 0, 0.18f}, 26));

  Node* strip = popup->AddChild("Strip");
  strip->localPosition = {0, kPageY, 0};
  strip->size = {0, 0};
  // Placed on the strip itself because the fader reads its own node's position as the strip's
  // offset.
  auto* fader = strip->AddComponent<PageFader>();
  // The order here is the order of the pages. kPages must match the number of functions: too small
  // a value does not compile, and too large a one leaves null entries that the loop would call.
  void (*pages[kPages])(Node*) = {PageDeal, PageBidding, PageHiddenTrump, PageTricks, PagePoints, PageWinning};
  for (int i = 0; i < kPages; ++i) {
    Node* page = strip->AddChild("Page" + std::to_string(i));
    page->localPosition = {kPageW * static_cast<float>(i), 0, 0};
    page->size = {kPageW, 400};
    pages[i](page);
    fader->pages.emplace_back(page);
  }

  // The scroll bar stands for the strip's place; the strip follows it.
  Node* sb = popup->AddChild("sb");
  sb->localPosition = {0, -214, 0};
  sb->size = {0, 0};
  auto& bar = sb->AddScrollbar();
  // Players cannot drag the bar; it only carries the position as a value, with a handle one sixth
  // of its length for the six pages.
  bar.interactable = false;
  bar.size = 1.0f / kPages;
  engine::Ref<Node> stripRef(strip);
  bar.onValueChanged = [stripRef](float v) {
    // The value runs from 0 to 1 over five steps of 900, so 0.4 puts the strip at -1800 and page 2
    // in the middle. Only x changes, and the height set above stays.
    if (stripRef) stripRef->localPosition.x = -v * kPageW * (kPages - 1);
  };
  script->sb = sb;
  // The index of the last page, 5, and not the number of pages.
  script->noOfPage = kPages - 1;

  const auto dot = ch::Cached("RulesDot", DrawDot);
  for (int i = 0; i < kPages; ++i) {
    // Subtracting half the last index centres the row: the dots stand at -85, -51, -17, 17, 51 and
    // 85.
    Node* round = ch::Art(popup, "Round" + std::to_string(i), dot, {(i - (kPages - 1) / 2.0f) * 34.0f, -200, 0}, {18, 18});
    script->Rounds.emplace_back(round);
  }
  script->roundClr = {Color{1, 1, 1, 0.3f}, pal::Gold};

  // The arrows are centred at x ±488 and reach in to 450, which leaves 10 units to the inset's
  // edge at 440.
  ch::SpriteButton(popup, "back", ch::Cached("RulesArrowLeft", [] { return DrawArrow(false); }),
                   "back", {-kSize.x / 2 + 62, kPageY, 0}, {76, 76}, handler);
  ch::SpriteButton(popup, "next", ch::Cached("RulesArrowRight", [] { return DrawArrow(true); }),
                   "next", {kSize.x / 2 - 62, kPageY, 0}, {76, 76}, handler);
  Node* play = ch::SpriteButton(popup, "play", ch::Cached("RulesPlayFace", [] { return ch::DrawGoldFace(260, 78); }),
                                "play", {0, -262, 0}, {260, 78}, handler);
  Label(play, "Label", "Play", 36, {0, 4, 0}, {240, 46}, pal::ButtonText, TextAlign::Center, true);
  // As the button's animated local y is added to the anchor, its resting value is taken off here,
  // and the button comes to rest at (516, 292) in the body.
  script->closeBtn = ch::CloseButton(popup, {kSize.x / 2 - 34, kSize.y / 2 - 28 - popup::kRules.closeRestY, 0},
                                     "close", "close", handler);
  // Moves the finished popup behind its siblings in child order, after whatever the parent already
  // holds.
  root->SetAsLastSibling();
  return root;
}

}  // namespace layouts
