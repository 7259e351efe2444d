// The profile popup: the picture in a gold ring on the left with the name, its editor and the
// balance beneath; the level badge, its progress bar and the statistics on the right; the
// History page in their place (the balance chart, the win rate by table, the contracts). Also
// the picture-source chooser and the game's own picture chooser.
#include "layouts/profile_layout.hpp"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_utility.hpp"
#include "assets/raster.hpp"
#include "layouts/popup_chrome.hpp"
#include "layouts/widgets.hpp"
#include "platform/games.hpp"
#include "platform/services.hpp"
#include "screens/history_view.hpp"
#include "screens/picture_chooser.hpp"
#include "screens/profile_script.hpp"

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
// The popup's body measured from its centre, y growing upward. The left column is 330 wide around
// kLeftX and so spans -455 to -125; the 540 wide plates around kRightX span -80 to 460. Both stay
// inside the half width of 520, so widening either column eats into the 45 between them.
constexpr Vec2 kSize{1040, 600};
constexpr float kLeftX = -290;
constexpr float kRightX = 190;
constexpr int kNameLimit = 20;

// A small round badge with an icon: the camera for the picture, the pencil for the name.
Image DrawBadge(const std::string& kind, int s) {
  // Pictures count y downward from the top left corner, unlike the nodes, whose y grows upward. A
  // `kind` that matches none of the three names leaves the plain gold disc.
  Image img(s, s);
  const float c = s / 2.0f;
  // The shadow goes down first, 2 px lower than the disc, so that only its lower rim shows once
  // the disc covers it.
  assets::FillCircle(img, c, c + 2, c - 1, Color{0, 0, 0, 0.4f});
  assets::FillCircleShaded(img, c, c, c - 2, [&](float, float y) {
    return y < s * 0.45f ? Color::Rgba8(255, 214, 96) : Color::Rgba8(226, 150, 34);
  });
  assets::StrokeCircle(img, c, c, c - 2, 2, Color::Rgba8(255, 244, 200));
  const Color ink = Color::Rgba8(60, 34, 6);
  // The icons are laid out on a 64 px grid and scaled by k. At s = 128, k is 2 and the camera's
  // body, 16 to 48 across on the grid, covers 32 to 96.
  const float k = s / 64.0f;
  if (kind == "camera") {
    assets::FillRoundedRect(img, 16 * k, 24 * k, 32 * k, 22 * k, 4 * k, ink);
    assets::FillRoundedRect(img, 25 * k, 19 * k, 14 * k, 7 * k, 2 * k, ink);
    // The lens is cut out of the body by painting the disc's gold over the ink, then a smaller ink
    // circle on top; the order matters.
    assets::FillCircle(img, 32 * k, 35 * k, 7.5f * k, Color::Rgba8(255, 214, 96));
    assets::FillCircle(img, 32 * k, 35 * k, 4.5f * k, ink);
  } else if (kind == "pencil") {
    assets::FillPolygon(img, {{18 * k, 42 * k}, {40 * k, 20 * k}, {46 * k, 26 * k}, {24 * k, 48 * k}}, ink);
    assets::FillPolygon(img, {{18 * k, 42 * k}, {24 * k, 48 * k}, {15 * k, 51 * k}}, ink);
    assets::FillPolygon(img, {{42 * k, 18 * k}, {45 * k, 15 * k}, {51 * k, 21 * k}, {48 * k, 24 * k}}, ink);
  } else if (kind == "gallery") {
    // The frame is solid ink; the hills and the sun are painted over it in the disc's gold.
    assets::FillRoundedRect(img, 15 * k, 19 * k, 34 * k, 27 * k, 3 * k, ink);
    assets::FillPolygon(img, {{18 * k, 43 * k}, {28 * k, 30 * k}, {35 * k, 38 * k}, {40 * k, 33 * k}, {46 * k, 43 * k}},
                        Color::Rgba8(255, 214, 96));
    assets::FillCircle(img, 40 * k, 25 * k, 3 * k, Color::Rgba8(255, 214, 96));
  }
  return img;
}

// A statistic's icon on a 64 px square, in gold.
Image DrawStatIcon(int which) {
  const int s = 64;
  Image img(s, s);
  const Color ink = pal::Gold;
  // The numbers are picture ids, not row positions: 5 belongs to the History button, 6 to the last
  // statistic, and 4 has no case of its own and is drawn by the default.
  switch (which) {
    case 0:  // games played: two cards fanned
      // The rear card is turned by about 20 degrees (cosine 0.94, sine 0.34) and is fainter; it
      // must be drawn before the front card, which overlaps it.
      assets::FillPolygon(img, assets::Transformed(assets::RoundedRectContour(14, 12, 24, 36, 4),
                                                   engine::Affine{0.94f, -0.34f, 0.34f, 0.94f, -6, 10}),
                          Color{1.0f, 0.84f, 0.3f, 0.6f});
      assets::FillRoundedRect(img, 26, 14, 24, 36, 4, ink);
      break;
    case 1:  // games won: a laurel star
      assets::FillCircle(img, 32, 30, 16, ink);
      assets::FillPolygon(img, {{24, 42}, {32, 58}, {40, 42}}, ink);
      assets::DrawText(img, "1", 32, 17, 24, Color::Rgba8(14, 56, 34), true, assets::Align::Center);
      break;
    case 2:  // highest chips: a stack of chips
      // Drawn from the bottom chip up, at y 46, 35 and 24, so that each chip covers part of the
      // one under it. The dark ellipse 3 px lower is the chip's edge, and the odd chip, the middle
      // one, is red.
      for (int i = 0; i < 3; ++i) {
        assets::FillEllipse(img, 32, 46.0f - 11 * i + 3, 20, 8, Color::Rgba8(120, 70, 10));
        assets::FillEllipse(img, 32, 46.0f - 11 * i, 20, 8, i % 2 ? Color::Rgba8(232, 76, 60) : ink);
      }
      break;
    case 3:  // highest hand: a rising arrow
      assets::StrokePolyline(img, {{12, 48}, {26, 34}, {36, 42}, {52, 22}}, 5, ink);
      assets::FillPolygon(img, {{44, 18}, {56, 16}, {54, 28}}, ink);
      break;
    case 6:  // hints used: a light bulb
      assets::FillCircle(img, 32, 26, 15, ink);
      assets::FillRoundedRect(img, 25, 38, 14, 10, 2, ink);
      assets::FillRect(img, 26, 50, 12, 3, Color{1.0f, 0.84f, 0.3f, 0.7f});
      assets::FillRect(img, 28, 55, 8, 3, Color{1.0f, 0.84f, 0.3f, 0.7f});
      break;
    case 5:  // history: a rising line over a baseline
      assets::FillRect(img, 10, 50, 44, 4, ink);
      assets::FillRect(img, 10, 12, 4, 42, ink);
      assets::StrokePolyline(img, {{18, 42}, {28, 30}, {36, 36}, {50, 16}}, 5, ink);
      break;
    default:  // success rate: a ring chart
      // The whole ring is faint; the bright polyline below marks the share, starting at the top
      // and running clockwise in three straight pieces that pass for an arc at this size.
      assets::StrokeCircle(img, 32, 32, 22, 7, Color{1.0f, 0.84f, 0.3f, 0.35f});
      assets::FillPolygon(img, {{32, 32}, {32, 8}, {54, 24}, {50, 48}}, Color{0, 0, 0, 0});
      assets::StrokePolyline(img, {{32, 13}, {44, 16}, {51, 27}, {51, 38}}, 7, ink);
      break;
  }
  return img;
}

// The level badge: a gold shield-like disc with a star on top.
Image DrawLevelBadge() {
  const int s = 128;
  Image img(s, s);
  // The shadow lies 4 px below the disc. The dark green centre is left empty because BuildProfile
  // lays the level's number over it as a label.
  assets::FillCircle(img, 64, 70, 50, Color{0, 0, 0, 0.35f});
  assets::FillCircleShaded(img, 64, 66, 50, [](float, float y) {
    return y < 60 ? Color::Rgba8(255, 222, 110) : Color::Rgba8(214, 138, 28);
  });
  assets::StrokeCircle(img, 64, 66, 50, 4, Color::Rgba8(255, 244, 200));
  assets::FillCircle(img, 64, 66, 38, Color::Rgba8(16, 66, 40));
  assets::Contour star;
  // Ten points, 36 degrees apart, alternate between radius 16 and 7 to give five tips. Starting at
  // minus a quarter turn puts the first at (64, 0), so the star points up and just touches the
  // picture's top edge; a larger radius would be cut off there.
  for (int i = 0; i < 10; ++i) {
    const float a = 3.14159265f * (i / 5.0f) - 3.14159265f / 2;
    const float r = i % 2 ? 7.0f : 16.0f;
    star.push_back({64 + r * std::cos(a), 16 + r * std::sin(a)});
  }
  assets::FillPolygon(img, star, Color::Rgba8(255, 246, 210));
  return img;
}

// The groove behind the level bar. A corner radius of half the height makes its ends full half
// circles.
Image DrawBarTrack(int w, int h) {
  Image img(w, h);
  assets::FillRoundedRect(img, 0, 0, w, h, h / 2.0f, Color{0, 0, 0, 0.5f});
  assets::StrokeRoundedRect(img, 0, 0, w, h, h / 2.0f, 2, Color{1.0f, 0.84f, 0.3f, 0.5f});
  return img;
}

// The level bar at its full length, a green gradient with a paler strip of gloss along the top.
// The strip is inset by 4 px at each end, so w has to be well above 8. It is drawn once and
// BuildProfile shows a part of it through the image's fill.
Image DrawBarFill(int w, int h) {
  Image img(w, h);
  assets::FillVerticalGradient(img, 0, 0, w, h, Color::Rgba8(140, 236, 120), Color::Rgba8(40, 160, 70), h / 2.0f);
  assets::FillRoundedRect(img, 4, 2, w - 8.0f, h * 0.35f, h * 0.2f, Color{1, 1, 1, 0.25f});
  return img;
}

// Adds the six statistic rows under one "Stats" node and hands their value labels, still blank, to
// the script. BuildProfile finds that node by name afterwards for its list of overview nodes, so
// the name and the order of the calls matter.
void BuildStats(Node* popup, ProfileScript* script) {
  Node* stats = popup->AddChild("Stats");
  stats->localPosition = {kRightX, -60, 0};
  stats->size = {0, 0};
  // Pointers to the script's own Refs, so that the loop can fill them in. This list, `names` and
  // `icons` are matched by index: a new row needs an entry in all three and a higher loop bound.
  engine::Ref<engine::Node>* fields[] = {&script->GamePlayText, &script->GameWonText, &script->HighestChipsLevel,
                                         &script->HighestHandWon, &script->SuccessRate, &script->HintsUsedText};
  const char* names[] = {"GamePlayText", "GameWonText", "HighestChipsLevel", "HighestHandWon", "SuccessRate", "HintsUsed"};
  // The icon of each row; 5 is the History button's.
  const int icons[] = {0, 1, 2, 3, 4, 6};
  const auto plate = ch::Cached("ProfileStatPlate", [] { return ch::DrawPlate(540, 48, 14); });
  // Rows are 54 apart and 48 high, which leaves a gap of 6; their centres run from y 120 for the
  // first down to -150 for the sixth, relative to "Stats".
  for (int i = 0; i < 6; ++i) {
    Node* row = ch::Art(stats, "Stat" + std::to_string(i), plate, {0, 120.0f - 54.0f * i, 0}, {540, 48});
    const int icon = icons[i];
    // The icon's number is part of the cache name. With one shared name, every row would get the
    // picture that was drawn first.
    ch::Art(row, "Icon", ch::Cached("ProfileStatIcon" + std::to_string(icon), [icon] { return DrawStatIcon(icon); }),
            {-238, 0, 0}, {36, 36});
    *fields[i] = Label(row, names[i], "", 24, {24, 0, 0}, {460, 40}, pal::Text, TextAlign::Left, true);
  }
}

// The History page, built hidden: ProfileScript shows it for "history" in place of the profile's
// own page, and HistoryView fills it as it opens.
void BuildHistoryPage(Node* popup, ProfileScript* script, const std::function<void(const std::string&)>& handler) {
  Node* page = popup->AddChild("HistoryPage");
  page->size = {0, 0};
  auto* view = page->AddComponent<HistoryView>();

  // The chart: the largest and smallest balance at the left of the plot, the first and the
  // last match's numbers under its ends.
  const Vec2 chartSize{650, 330};
  Node* chart = ch::Art(page, "Chart", ch::Cached("HistoryChartPlate", [chartSize] {
                          return ch::DrawPlate(static_cast<int>(chartSize.x), static_cast<int>(chartSize.y), 20);
                        }),
                        {-155, 32, 0}, chartSize);
  // The caption, like the other labels of this page that take figures, starts blank, and its node
  // is stored in the view.
  view->Caption = Label(chart, "Caption", "", 22, {0, 138, 0}, {610, 30}, pal::Gold, TextAlign::Left, true);
  Node* plot = ch::Art(chart, "Plot", nullptr, {40, -2, 0}, {510, 220});
  view->Plot = plot;
  // The plot's edges in the chart's coordinates, since the labels are the plot's siblings and not
  // its children: left 40 - 255 = -215, right 295, bottom -2 - 110 = -112. Moving or resizing the
  // plot carries the labels along.
  const float plotLeft = plot->localPosition.x - plot->size.x / 2, plotRight = plot->localPosition.x + plot->size.x / 2;
  const float plotBottom = plot->localPosition.y - plot->size.y / 2;
  // Right-aligned in a box 100 wide centred 56 left of the plot, so the figures end 6 px short of
  // its edge.
  view->Max = Label(chart, "Max", "", 18, {plotLeft - 56, 0, 0}, {100, 24}, pal::Text, TextAlign::Right, true);
  view->Min = Label(chart, "Min", "", 18, {plotLeft - 56, 0, 0}, {100, 24}, pal::Text, TextAlign::Right, true);
  // Half the box's width, 80, is added here and taken off for "To", so that the first text starts
  // exactly at the plot's left edge and the last one ends exactly at its right edge.
  view->From = Label(chart, "From", "", 16, {plotLeft + 80, plotBottom - 16, 0}, {160, 22}, pal::Muted,
                     TextAlign::Left);
  view->To = Label(chart, "To", "", 16, {plotRight - 80, plotBottom - 16, 0}, {160, 22}, pal::Muted, TextAlign::Right);
  view->Empty = Label(chart, "Empty", HistoryView::kEmpty, 28, {plot->localPosition.x, 18, 0}, {480, 40}, pal::Text,
                      TextAlign::Center, true);
  view->EmptyHint = Label(chart, "EmptyHint", "Your balance after every match you play is drawn here", 17,
                          {plot->localPosition.x, -22, 0}, {480, 26}, pal::Muted);
  for (Node* n : {view->Max.get(), view->Min.get(), view->From.get(), view->To.get(), view->Empty.get(),
                  view->EmptyHint.get()})
    n->text()->wrap = false;

  // The win rate at each stake played: the stake, the rate of the matches played there and a bar.
  const Vec2 tablesSize{290, 330};
  Node* tables = ch::Art(page, "Tables", ch::Cached("HistoryTablesPlate", [tablesSize] {
                           return ch::DrawPlate(static_cast<int>(tablesSize.x), static_cast<int>(tablesSize.y), 20);
                         }),
                         {335, 32, 0}, tablesSize);
  Label(tables, "Heading", "Win rate by table", 22, {0, 138, 0}, {260, 30}, pal::Gold, TextAlign::Center, true);
  // The track and the bar of each row are built from this width, and the view keeps it as well;
  // set it before the loop.
  view->barWidth = 250;
  for (size_t i = 0; i < HistoryView::kTableRows; ++i) {
    Node* row = tables->AddChild("Row" + std::to_string(i));
    row->localPosition = {0, 96.0f - 42.0f * static_cast<float>(i), 0};
    row->size = {260, 40};
    HistoryView::TableRow r;
    r.row = row;
    r.stake = Label(row, "Stake", "", 19, {-62, 8, 0}, {126, 24}, pal::Text, TextAlign::Left, true);
    r.rate = Label(row, "Rate", "", 17, {62, 8, 0}, {126, 24}, pal::Muted, TextAlign::Right);
    // The track is added before the bar with the same place and size, so the gold bar lies on top
    // of it.
    ch::Deco(Box(row, "Track", {0, -11, 0}, {view->barWidth, 8}, Color{0, 0, 0, 0.45f}, 4));
    r.bar = ch::Deco(Box(row, "Bar", {0, -11, 0}, {view->barWidth, 8}, pal::Gold, 4));
    // The view stores a copy of `r`, so the row is pushed only after all its nodes are set. Rows
    // go in order, which keeps tables[i] the node "Row" + i.
    view->tables.push_back(r);
  }
  view->NoTables = Label(tables, "NoTables", "No table played yet", 19, {0, 20, 0}, {260, 30}, pal::Muted);

  // The contracts the user's partnership bid and made, and those it defended and set.
  struct Plate {
    const char* name;
    const char* heading;
    float x;
    HistoryView::ContractPlate* fields;
  } plates[] = {{"Bidder", "As bidder", -320, &view->bidder}, {"Defender", "As defender", 10, &view->defender}};
  // Both plates share one picture. Being 320 wide at x -320 and 10, they cover -480 to -160 and
  // -150 to 170; the button back to the profile starts at 210.
  const auto contractPlate = ch::Cached("HistoryContractPlate", [] { return ch::DrawPlate(320, 84, 18); });
  for (const Plate& p : plates) {
    Node* plate = ch::Art(page, p.name, contractPlate, {p.x, -208, 0}, {320, 84});
    Label(plate, "Heading", p.heading, 20, {-50, 16, 0}, {196, 28}, pal::Text, TextAlign::Left, true);
    // `fields` points into the view itself, so these assignments fill its bidder and defender
    // plates directly.
    p.fields->detail = Label(plate, "Detail", "", 17, {-50, -16, 0}, {196, 24}, pal::Muted, TextAlign::Left);
    p.fields->detail->text()->wrap = false;
    p.fields->rate = Label(plate, "Rate", "", 36, {96, 0, 0}, {110, 48}, pal::Gold, TextAlign::Right, true);
  }

  // This goes through the same handler as the profile's other buttons, so "profile" must be a
  // command that OnEditButtonClick knows.
  CommandButton(page, "profile", "Back to profile", "profile", {335, -208, 0}, {250, 60}, handler);
  page->SetActive(false);
  script->HistoryPage = page;
}

// Adds the chooser between camera and gallery: a shade over everything, a panel on it and one
// button for each source. Its clicks go to OnProfileSelectUIClick and not to the handler of the
// profile's other buttons. BuildProfile calls this after the pages are built, so the shade lies
// over them.
void BuildSelectPopup(Node* popup, ProfileScript* script) {
  // The callbacks hold a Ref and test it at each click instead of keeping the bare pointer, so a
  // click with no script left to receive it does nothing.
  engine::Ref<ProfileScript> ref(script);
  auto choose = [ref](const std::string& c) {
    if (ref) ref->OnProfileSelectUIClick(c);
  };
  Node* select = popup->AddChild("ProfileSelectPopup");
  select->size = {1280, 720};
  // Over the whole canvas: a tap beside the chooser dismisses it.
  Node* shade = Box(select, "cancel", {0, 0, 0}, {1600, 1000}, Color{0, 0, 0, 0.6f});
  shade->AddButton("cancel").onClick = [choose] { choose("cancel"); };
  Node* panel = ch::Art(select, "Panel", ch::Cached("ProfileSelectPanel", [] { return ch::DrawPlate(520, 280, 28); }),
                        {kLeftX + 210, 40, 0}, {520, 280});
  panel->image()->raycastTarget = true;  // a tap on the panel is not a tap beside it
  Label(panel, "Title", "Change picture", 30, {0, 100, 0}, {460, 40}, pal::Gold, TextAlign::Center, true);
  struct Source {
    const char* command;
    const char* caption;
    float x;
  } sources[] = {{"camera", "Camera", -110}, {"gallery", "Gallery", 110}};
  for (const Source& s : sources) {
    // One string serves as the node's name, the command sent, the end of the cache name and the
    // kind that DrawBadge draws. Renaming a command without its branch in DrawBadge would leave a
    // blank disc.
    Node* b = ch::SpriteButton(panel, s.command, ch::Cached(std::string("ProfileSource_") + s.command,
                                                            [s] { return DrawBadge(s.command, 128); }),
                               s.command, {s.x, 10, 0}, {108, 108}, choose);
    Label(b, "Label", s.caption, 24, {0, -78, 0}, {180, 32}, pal::Text, TextAlign::Center, true);
  }
  Label(panel, "Hint", "or drop a PNG or JPEG picture on the window", 17, {0, -118, 0}, {480, 24}, pal::Muted);
  script->ProfileSelectPopup = select;
}
}  // namespace

// The field's text is drawn by this label: a field part shows nothing of its own.
struct Mirror : engine::Behaviour {
  // Has to be set after the component is added; until then Update does nothing.
  engine::Ref<Node> label;
  void Update() override {
    if (label && label->text() && node().inputField()) {
      const auto& f = *node().inputField();
      // "Ann" shows as "Ann|" while the field has the focus and as "Ann" without it. An empty
      // field shows its placeholder with no caret, even when focused.
      label->text()->text = f.text.empty() ? f.placeholder : f.text + (f.focused ? "|" : "");
      // What the player typed stays as typed; the placeholder is the game's.
      label->text()->translate = f.text.empty();
      label->text()->color = f.text.empty() ? Color::Rgba8(150, 142, 128) : Color::Rgba8(36, 30, 20);
    }
  }
};

// Another computer on the account: a code made here, or one from there entered here. Only
// where the games service keeps accounts.
Node* BuildComputers(Node* popup, ProfileScript* script, const std::function<void(const std::string&)>& handler) {
  // Two groups share this spot: the pair of buttons and the code entry that takes their place. The
  // returned node holds both, so hiding it hides whichever is showing.
  Node* computers = popup->AddChild("Computers");
  computers->localPosition = {kRightX, -246, 0};
  computers->size = {0, 0};
  Node* buttons = computers->AddChild("Buttons");
  buttons->size = {0, 0};
  // The two buttons span -269 to 269, nearly the 540 of the statistics plates above them.
  CommandButton(buttons, "link", "Link a computer", "link", {-137, 0, 0}, {264, 56}, handler);
  CommandButton(buttons, "join", "Join with a code", "join", {137, 0, 0}, {264, 56}, handler);
  Node* entry = computers->AddChild("CodeEntry");
  entry->size = {0, 0};
  Node* input = Box(entry, "CodeInput", {-115, 0, 0}, {310, 52}, Color::Rgba8(250, 247, 236), 12);
  auto& field = input->AddInputField();
  // The limit comes from the script's own constant, so the field and the code that handles the
  // entry cannot disagree on the length.
  field.characterLimit = ProfileScript::kCodeLimit;
  field.placeholder = "Code from the other computer";
  Node* typed = Label(input, "Text", "", 22, {}, {298, 44}, Color::Rgba8(36, 30, 20), TextAlign::Center, true);
  typed->text()->wrap = false;
  // Mirror goes on the input's node because it reads the field from the node it sits on; the label
  // it writes to is that node's child.
  input->AddComponent<Mirror>()->label = typed;
  CommandButton(entry, "joinOk", "Join", "joinOk", {105, 0, 0}, {110, 52}, handler);
  CommandButton(entry, "joinCancel", "Back", "joinCancel", {220, 0, 0}, {100, 52}, handler, Color::Rgba8(90, 170, 200));
  // Only the buttons show at first. The script gets both groups below, so it can swap them.
  entry->SetActive(false);
  script->LinkButtons = buttons;
  script->CodeEntry = entry;
  script->CodeInput = input;
  return computers;
}

// The script is added before anything visible, since the handler refers to it and ch::Body wires
// the backdrop and the body into it as a PopupPanel. The parts then go in page by page, each
// storing in the script the nodes it works with later.
Node* BuildProfile(Node& parent) {
  engine::BuildScope scope;
  const GameUtility* g = GameUtility::Inst;
  Node* root = ch::Root(parent, "Profile");
  auto* script = root->AddComponent<ProfileScript>();
  engine::Ref<ProfileScript> ref(script);
  // Shared by the buttons of both pages and by the close button; each gets its own copy. Which
  // button was pressed is told by the command alone.
  auto handler = [ref](const std::string& c) {
    if (ref) ref->OnEditButtonClick(c);
  };
  Node* popup = ch::Body(*root, *script, kSize, "Profile");

  // The picture in its ring, the camera badge on the ring's edge.
  Node* frame = popup->AddChild("Picture");
  frame->localPosition = {kLeftX, 90, 0};
  frame->size = {0, 0};
  ch::Art(frame, "Ring", ch::Cached("ProfileRing", [] { return ch::DrawRing(256, 10); }), {}, {212, 212});
  script->ProfilePic = ch::Deco(Picture(frame, "ProfilePic", nullptr, {}, {184, 184}));
  // An offset of 72 each way is about 102 from the centre, close to the ring's outer radius of
  // 106, so the badge sits on the ring at the lower right.
  ch::SpriteButton(frame, "picEdit", ch::Cached("ProfileCameraBadge", [] { return DrawBadge("camera", 128); }),
                   "picEdit", {72, -72, 0}, {58, 58}, handler);

  // The name with its editor on the same line, the balance beneath.
  Node* nameRow = ch::Deco(Box(popup, "NameRow", {kLeftX, -68, 0}, {330, 58}, ch::kInset, 18));
  script->NameText = Label(nameRow, "NameText", "", 28, {-44, 0, 0}, {220, 44}, pal::Text, TextAlign::Center, true);
  script->NameText->text()->wrap = false;
  // A name is the player's own text and must not be looked up as one of the game's phrases.
  script->NameText->text()->translate = false;
  // The field lies on the same spot as the name label and is slightly larger, so it covers the
  // label when it shows.
  Node* input = Box(nameRow, "NameInput", {-44, 0, 0}, {224, 46}, Color::Rgba8(250, 247, 236), 12);
  auto& field = input->AddInputField();
  field.characterLimit = kNameLimit;
  field.placeholder = "Your name";
  Node* typed = Label(input, "Text", "", 24, {}, {212, 40}, Color::Rgba8(36, 30, 20), TextAlign::Center, true);
  typed->text()->wrap = false;
  input->AddComponent<Mirror>()->label = typed;
  script->NameInput = input;
  Node* edit = CommandButton(nameRow, "nameEdit", "Edit", "nameEdit", {112, 0, 0}, {92, 44}, handler);
  // Relies on CommandButton naming its caption "Label"; the next line uses the result without a
  // test. The History button below leans on the same name.
  script->EditBtnText = edit->Find("Label");
  script->EditBtnText->text()->fontSize = 22;

  Node* chips = ch::Deco(Box(popup, "Chips", {kLeftX, -142, 0}, {330, 60}, Color{0, 0, 0, 0.45f}, 30));
  // With no GameUtility the coin is built without a picture, and the rest of the row is
  // unaffected.
  ch::Art(chips, "Coin", g ? g->coin : nullptr, {-132, 0, 0}, {46, 46});
  script->ChipsText = Label(chips, "ChipsText", "", 32, {20, 0, 0}, {250, 48}, pal::Gold, TextAlign::Center, true);
  // Kept in a variable because it hangs from the popup and not from the chips box, so the list of
  // overview nodes must name it separately.
  Node* chipsCaption = Label(popup, "ChipsCaption", "Balance", 18, {kLeftX, -190, 0}, {330, 24}, pal::Muted);

  // The level: the badge with its number, the bar to the next level.
  Node* level = popup->AddChild("Level");
  level->localPosition = {kRightX, 152, 0};
  level->size = {0, 0};
  ch::Art(level, "Badge", ch::Cached("ProfileLevelBadge", DrawLevelBadge), {-224, 0, 0}, {96, 96});
  script->levelText = Label(level, "levelText", "", 34, {-224, -4, 0}, {70, 44}, pal::Gold, TextAlign::Center, true);
  Label(level, "Caption", "Level", 26, {-40, 22, 0}, {280, 34}, pal::Text, TextAlign::Left, true);
  Label(level, "Hint", "Every match you play brings 10 points", 17, {-40, -40, 0}, {360, 24}, pal::Muted,
        TextAlign::Left);
  // The track and the fill share a centre; 400 x 30 against 392 x 22 leaves an even rim of 4
  // around the fill.
  ch::Art(level, "Track", ch::Cached("ProfileBarTrack", [] { return DrawBarTrack(400, 30); }), {66, -8, 0}, {400, 30});
  Node* bar = ch::Art(level, "ProgressBar", ch::Cached("ProfileBarFill", [] { return DrawBarFill(392, 22); }),
                      {66, -8, 0}, {392, 22});
  // A horizontal fill shows part of the picture's width without squeezing it, so the gradient and
  // the rounded start keep their shape at any level of progress.
  bar->image()->fillMethod = engine::ui::FillMethod::Horizontal;
  script->ProgressBar = bar;

  BuildStats(popup, script);
  Node* history = CommandButton(popup, "history", "History", "history", {kLeftX, -246, 0}, {230, 56}, handler);
  // Moves the caption to the right to make room for the icon at -66.
  history->Find("Label")->localPosition.x = 18;
  ch::Art(history, "Icon", ch::Cached("ProfileStatIcon5", [] { return DrawStatIcon(5); }), {-66, 0, 0}, {34, 34})
      ->image()->color = pal::ButtonText;
  BuildHistoryPage(popup, script, handler);
  // The nodes that make up the profile's own page, as opposed to "HistoryPage". Anything new on
  // that page has to join this list, or it will not be switched along with the rest. The title,
  // the close button and the source chooser stay out of it.
  script->overviewNodes = {frame, nameRow, chips, chipsCaption, level, popup->Find("Stats"), history};
  // Asked once, while building. Where linking is not offered, the script's LinkButtons, CodeEntry
  // and CodeInput stay unset, so code using them has to allow for that.
  if (platform::Current().gamesPlatform->CanLink()) script->overviewNodes.push_back(BuildComputers(popup, script, handler));
  // Both title nodes come from ch::Body and are found by name, so this must follow it.
  script->Title = popup->Find("Title");
  script->TitleShadow = popup->Find("TitleShadow");
  BuildSelectPopup(popup, script);
  // The button's resting height is taken off the anchor because its local y is what the popup
  // animates: once that reaches closeRestY, the button stands at (486, 272), near the corner (520,
  // 300).
  script->closeBtn =
      ch::CloseButton(popup, {kSize.x / 2 - 34, kSize.y / 2 - 28 - popup::kProfile.closeRestY, 0}, "close", "close",
                      handler);
  // The picture chooser is built under the profile's parent, as a sibling above the profile and
  // not as a part of it. The Ref is tested because the call may come long after this function has
  // returned.
  engine::Ref<Node> host(&parent);
  script->ownChooser = [host](const platform::GalleryRequest&, platform::ImagePicker::Done done) {
    if (host) BuildPictureChooser(*host, std::move(done));
  };
  root->SetAsLastSibling();
  return root;
}

// Lists the pictures once, while building, and makes a button for each; files added to the folder
// later do not appear until the chooser is built again. `done` moves into the PictureChooser
// component, which owns it from then on.
Node* BuildPictureChooser(Node& parent, platform::ImagePicker::Done done) {
  engine::BuildScope scope;
  Node* root = ch::Root(parent, "PictureChooser");
  auto* chooser = root->AddComponent<PictureChooser>();
  chooser->done = std::move(done);
  const std::string folder = PictureChooser::PicturesFolder();
  chooser->files = PictureChooser::ListPictures(folder, PictureChooser::kMaxFiles);
  engine::Ref<PictureChooser> ref(chooser);
  auto handler = [ref](const std::string& c) {
    if (ref) ref->OnChooserClick(c);
  };
  // Unlike the shade of the source chooser, this backdrop carries no button, so a tap beside the
  // panel does not cancel.
  Box(root, "Backdrop", {}, {1280, 720}, ch::kBackdrop);
  const Vec2 size{860, 560};
  Node* panel = ch::Art(root, "Popup", ch::Cached("ChooserPlate", [size] {
                          return ch::DrawPlate(static_cast<int>(size.x), static_cast<int>(size.y), 30);
                        }),
                        {}, size);
  // Art lets pointer input through, so the panel has to ask for it.
  panel->image()->raycastTarget = true;
  Label(panel, "Title", ProfileScript::kGalleryTitle, 34, {0, 236, 0}, {760, 44}, pal::Gold, TextAlign::Center, true);
  Label(panel, "Folder", folder.empty() ? "No Pictures folder was found" : folder, 18, {0, 202, 0}, {760, 26},
        pal::Muted);
  if (chooser->files.empty())
    Label(panel, "Empty", "There are no PNG or JPEG pictures here.\nDrop a picture on the window instead.", 24,
          {0, 20, 0}, {700, 80}, pal::Text);
  for (size_t i = 0; i < chooser->files.size(); ++i) {
    // Three columns, filled row by row: file 4 has i % 3 = 1 and i / 3 = 1, so it lands at x 0, y
    // 80. The division must stay in integers. Five rows, or 15 files, fit above the Cancel button;
    // a sixth row at y -200 would run into it.
    const float x = -280.0f + 280.0f * static_cast<float>(i % 3), y = 150.0f - 70.0f * static_cast<float>(i / 3);
    // The number is the index into chooser->files, so that list must keep its order as long as the
    // buttons stand.
    const std::string command = "file" + std::to_string(i);
    Node* b = Box(panel, command, {x, y, 0}, {262, 58}, Color{1, 1, 1, 0.08f}, 14);
    // Both are captured by value, since `command` ends with this turn of the loop and the button
    // lives on.
    b->AddButton(command).onClick = [handler, command] { handler(command); };
    ch::Art(b, "Icon", ch::Cached("ChooserIcon", [] { return DrawBadge("gallery", 64); }), {-106, 0, 0}, {40, 40});
    // Only the file's name is shown; the full path stays in chooser->files.
    Node* name = Label(b, "Name", std::filesystem::path(chooser->files[i]).filename().string(), 18, {22, 0, 0},
                       {200, 40}, pal::Text, TextAlign::Left);
    name->text()->translate = false;
    name->text()->wrap = false;
  }
  CommandButton(panel, "cancel", "Cancel", "cancel", {0, -226, 0}, {220, 60}, handler, Color::Rgba8(90, 170, 200));
  root->SetAsLastSibling();
  return root;
}

}  // namespace layouts
