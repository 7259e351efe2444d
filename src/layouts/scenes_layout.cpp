// The templates of the three scenes.
#include "app/game_utility.hpp"
#include "app/lobby_placeholder.hpp"
#include "app/preloader.hpp"
#include "app/splash.hpp"
#include "assets/library.hpp"
#include "engine/scenes.hpp"
#include "engine/time.hpp"
#include "layouts/layouts.hpp"
#include "layouts/widgets.hpp"
#include "match/table_placeholder.hpp"

using engine::Node;
using engine::Vec2;
using engine::Vec3;
namespace pal = layouts::palette;

namespace layouts {

namespace {
// Turns the busy indicator's ring while it shows.
class Spin : public engine::Behaviour {
 public:
  void Update() override { node().localEulerAngles.z -= static_cast<float>(engine::Time::unscaledDeltaTime * 270.0); }
};

void BuildPreloader(Node* root) {
  Node* pre = root->AddChild("Preloader");
  pre->size = {1280, 720};
  Node* child = Box(pre, "Indicator", {}, {1280, 720}, engine::Color{0, 0, 0, 0.45f});
  Node* ring = Box(child, "Ring", {}, {72, 72}, pal::Gold, 36);
  Box(ring, "Notch", {0, 24, 0}, {16, 22}, pal::FeltDark, 6);
  ring->AddComponent<Spin>();
  auto* p = pre->AddComponent<Preloader>();
  p->child = child;
}

void BuildStart(Node& sceneRoot, const std::shared_ptr<const assets::Library>& library) {
  Node* root = ScreenRoot(sceneRoot, "Start", pal::Felt);
  Node* controller = root->AddChild("GameUtility");
  controller->size = {0, 0};
  auto* g = controller->AddComponent<GameUtility>();
  g->library = library;

  Node* splash = root->AddChild("Splash");
  splash->size = {1280, 720};
  Node* panel = splash->AddChild("SplashLoader");
  panel->size = {1280, 720};
  Box(panel, "Glow", {0, 40, 0}, {620, 260}, pal::Panel, 40);
  Label(panel, "Title", "Tarnwick", 96, {0, 70, 0}, {900, 120}, pal::Gold, engine::ui::TextAlign::Center, true);
  Label(panel, "Subtitle", "bid \xC2\xB7 hide the trump \xC2\xB7 take the tricks", 30, {0, -10, 0}, {900, 50},
        pal::Muted);
  Node* loader = Label(splash, "Loader", "Loading", 26, {0, -200, 0}, {400, 40}, pal::Muted);
  auto* s = splash->AddComponent<Splash>();
  s->SplashLoader = panel;
  s->_loader = loader;
  BuildPreloader(root);
}

void BuildDashboard(Node& sceneRoot) {
  Node* root = ScreenRoot(sceneRoot, "Dashboard", pal::Felt);
  auto* lobby = root->AddComponent<LobbyPlaceholder>();
  auto handler = [lobby](const std::string& c) { lobby->OnDashboardButtonClick(c); };
  Node* header = Box(root, "Header", {0, 315, 0}, {1280, 90}, pal::Panel);
  lobby->picture = Picture(header, "Picture", nullptr, {-580, 0, 0}, {70, 70});
  lobby->nameText = Label(header, "Name", "", 30, {-380, 12, 0}, {300, 40}, pal::Text, engine::ui::TextAlign::Left, true);
  Node* chips = Box(header, "Chips", {420, 0, 0}, {300, 56}, engine::Color{0, 0, 0, 0.35f}, 28);
  lobby->chipsText = Label(chips, "Amount", "", 30, {20, 0, 0}, {220, 50}, pal::Gold, engine::ui::TextAlign::Center, true);
  Box(chips, "Coin", {-118, 0, 0}, {40, 40}, pal::Gold, 20);
  Label(root, "Title", "Tarnwick", 80, {0, 120, 0}, {800, 110}, pal::Gold, engine::ui::TextAlign::Center, true);
  CommandButton(root, "PlayNow", "Play Now", "playnow", {0, -60, 0}, {320, 90}, handler);
  lobby->screenRoot = root->AddChild("ScreenRoot");
  lobby->screenRoot->size = {1280, 720};
  BuildPreloader(root);
}

void BuildPlaying(Node& sceneRoot) {
  Node* root = ScreenRoot(sceneRoot, "Playing", pal::Felt);
  Box(root, "Table", {0, 0, 0}, {1000, 520}, pal::FeltDark, 240);
  auto* table = root->AddComponent<TablePlaceholder>();
  auto handler = [table](const std::string& c) { table->OnHeaderClick(c); };
  const Vec3 seatPos[4] = {{0, -250, 0}, {540, 0, 0}, {0, 250, 0}, {-540, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    Node* seat = Box(root, "Seat" + std::to_string(i), seatPos[i], {180, 150}, pal::Panel, 18);
    TablePlaceholder::SeatView v;
    v.picture = Picture(seat, "Picture", nullptr, {0, 22, 0}, {84, 84});
    v.name = Label(seat, "Name", "", 22, {0, -38, 0}, {170, 28}, pal::Text, engine::ui::TextAlign::Center, true);
    v.chips = Label(seat, "Chips", "", 20, {0, -62, 0}, {170, 24}, pal::Gold);
    table->seats.push_back(v);
  }
  CommandButton(root, "Lobby", "Lobby", "lobby", {-560, 320, 0}, {140, 54}, handler);
  root->AddChild("ScreenRoot")->size = {1280, 720};
  BuildPreloader(root);
}
}  // namespace

void RegisterScenes(std::shared_ptr<const assets::Library> library) {
  engine::Scenes::Register("Start", [library](Node& root) { BuildStart(root, library); });
  engine::Scenes::Register("Dashboard", [](Node& root) { BuildDashboard(root); });
  engine::Scenes::Register("Playing", [](Node& root) { BuildPlaying(root); });
}

}  // namespace layouts
