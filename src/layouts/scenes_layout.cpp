// The templates of the three scenes.
#include "app/game_utility.hpp"
#include "app/level_manager.hpp"
#include "app/lobby_placeholder.hpp"
#include "app/preloader.hpp"
#include "app/splash.hpp"
#include "assets/library.hpp"
#include "engine/scenes.hpp"
#include "engine/time.hpp"
#include "layouts/alert_layout.hpp"
#include "layouts/layouts.hpp"
#include "layouts/widgets.hpp"

using engine::Node;
using engine::Vec2;
using engine::Vec3;
namespace pal = layouts::palette;

namespace layouts {

namespace {
void BuildStart(Node& sceneRoot, const std::shared_ptr<const assets::Library>& library) {
  Node* root = ScreenRoot(sceneRoot, "Start", pal::Felt);
  Node* controller = root->AddChild("GameUtility");
  controller->size = {0, 0};
  auto* g = controller->AddComponent<GameUtility>();
  g->library = library;
  controller->AddComponent<LevelManager>();
  g->ChipsMc = [g](Node& parent) {
    Node* coin = Picture(&parent, "Coin", g->coin, {}, {44, 44});
    return coin;
  };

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

}  // namespace

void RegisterScenes(std::shared_ptr<const assets::Library> library) {
  engine::Scenes::Register("Start", [library](Node& root) { BuildStart(root, library); });
  engine::Scenes::Register("Dashboard", [](Node& root) { BuildDashboard(root); });
  RegisterPlaying();
  // A host or a test may have put its own dialog in place already.
  if (!GameUtility::seams.showAlert)
    GameUtility::seams.showAlert = [](Node& parent, const AlertRequest& request) { ShowAlert(parent, request); };
}

}  // namespace layouts
