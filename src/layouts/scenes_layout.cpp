// The templates of the three scenes.
#include "app/game_utility.hpp"
#include "app/level_manager.hpp"
#include "app/preloader.hpp"
#include "app/splash.hpp"
#include "app/timer_controller.hpp"
#include "assets/library.hpp"
#include "engine/scenes.hpp"
#include "engine/time.hpp"
#include "services/admob_managar.hpp"
#include "services/analytics_init.hpp"
#include "services/leaderboard_manager.hpp"
#include "services/local_notification_controller.hpp"
#include "services/toast_helper.hpp"
#include "layouts/alert_layout.hpp"
#include "layouts/dashboard_layout.hpp"
#include "layouts/ad_layout.hpp"
#include "layouts/hilo_layout.hpp"
#include "layouts/leaderboard_layout.hpp"
#include "layouts/layouts.hpp"
#include "layouts/more_games_layout.hpp"
#include "layouts/profile_layout.hpp"
#include "layouts/rules_layout.hpp"
#include "layouts/settings_layout.hpp"
#include "layouts/widgets.hpp"

using engine::Node;
using engine::Vec2;
using engine::Vec3;
namespace pal = layouts::palette;

namespace layouts {

namespace {
// Builds the first scene in a fixed order: the GameUtility controller, the managers, the builders
// other code calls through the controller, then the splash and the preloader over it. `g` is a
// plain pointer used all through, so the controller comes first.
void BuildStart(Node& sceneRoot, const std::shared_ptr<const assets::Library>& library) {
  Node* root = ScreenRoot(sceneRoot, "Start", pal::Felt);
  Node* controller = root->AddChild("GameUtility");
  controller->size = {0, 0};
  auto* g = controller->AddComponent<GameUtility>();
  g->library = library;
  controller->AddComponent<LevelManager>();
  Node* timer = root->AddChild("TimerController");
  timer->size = {0, 0};
  timer->AddComponent<TimerController>();
  // The platform managers live for the whole run, as the controller does.
  auto holder = [root](const char* name) {
    Node* n = root->AddChild(name);
    n->size = {0, 0};
    return n;
  };
  holder("AdmobManagar")->AddComponent<AdmobManagar>();
  holder("LeaderboardManager")->AddComponent<LeaderboardManager>();
  holder("LocalNotificationController")->AddComponent<LocalNotificationController>();
  holder("AnalyticsInit")->AddComponent<AnalyticsInit>();
  // `g->coin` is read when the function is called, not here, so a coin picture set after this
  // point is still used. The bare `g` is sound because the function is stored in the object it
  // points to.
  g->ChipsMc = [g](Node& parent) {
    Node* coin = Picture(&parent, "Coin", g->coin, {}, {44, 44});
    return coin;
  };
  // These only store how to build each popup or screen. Nothing is made until one is called, and
  // each call makes a new one under the parent it is given.
  g->PlayOnTable = [](Node& parent) { return BuildTableChooser(parent); };
  g->BetSelectionPopup = [](Node& parent) { return BuildCustomStake(parent); };
  g->HiLoGamePrefeb = [](Node& parent) { return BuildHiLoScreen(parent); };
  g->ProfilePrefeb = [](Node& parent) { return BuildProfile(parent); };
  g->SettingPrefeb = [](Node& parent) { return BuildSettings(parent); };
  g->RulesPrefeb = [](Node& parent) { return BuildRules(parent); };
  g->moreGameprefeb = [](Node& parent) { return BuildMoreGames(parent); };

  Node* splash = root->AddChild("Splash");
  splash->size = {1280, 720};
  Node* panel = splash->AddChild("SplashLoader");
  panel->size = {1280, 720};
  Box(panel, "Glow", {0, 40, 0}, {620, 260}, pal::Panel, 40);
  Label(panel, "Title", "Tarnwick", 96, {0, 70, 0}, {900, 120}, pal::Gold, engine::ui::TextAlign::Center, true);
  Label(panel, "Subtitle", "bid \xC2\xB7 hide the trump \xC2\xB7 take the tricks", 30, {0, -10, 0}, {900, 50},
        pal::Muted);
  // A child of the splash and not of the panel, so the title card can be moved or hidden without
  // it.
  Node* loader = Label(splash, "Loader", "Loading", 26, {0, -200, 0}, {400, 40}, pal::Muted);
  auto* s = splash->AddComponent<Splash>();
  s->SplashLoader = panel;
  s->_loader = loader;
  // Must come before the search below, which finds the ring by its path; if a name on that path
  // changes, the ring just keeps its default place.
  BuildPreloader(root);
  // Under the title card, beside "Loading", rather than over the tagline.
  if (Node* ring = root->Find("Preloader/Indicator/Ring")) ring->localPosition = {0, -140, 0};
}

}  // namespace

void RegisterScenes(std::shared_ptr<const assets::Library> library) {
  // The lambda holds its own share of the library, which keeps it alive for as long as the scene
  // stays registered, and BuildStart passes it on to GameUtility.
  engine::Scenes::Register("Start", [library](Node& root) { BuildStart(root, library); });
  engine::Scenes::Register("Dashboard", [](Node& root) { BuildDashboard(root); });
  RegisterPlaying();
  // A host or a test may have put its own dialog in place already.
  platform::houseAdTemplates = HouseAdTemplates();
  // Assigned without a test, so it replaces a screen set earlier, unlike the toast and the alert
  // below.
  LeaderboardManager::leaderboardScreen = [](Node& parent, const std::vector<LeaderboardManager::Row>& rows) {
    BuildLeaderboard(parent, rows);
  };
  // Filled only when empty: a host that wants its own toast can set it before this call, and
  // calling this function twice changes nothing here.
  if (!GameUtility::seams.showToast)
    GameUtility::seams.showToast = [](const std::string& text, int duration) {
      ToastPlugin::ToastHelper::ShowToast(text, duration);
    };
  if (!GameUtility::seams.showAlert)
    GameUtility::seams.showAlert = [](Node& parent, const AlertRequest& request) { ShowAlert(parent, request); };
}

}  // namespace layouts
