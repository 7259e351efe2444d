/*
 * Shows the title and the preloader, then opens the lobby scene after a random wait of 0.4 to 0.8
 * seconds; an absent object's step is skipped.
 */
#include "app/splash.hpp"

#include "app/game_utility.hpp"
#include "app/preloader.hpp"
#include "engine/random.hpp"

void Splash::Awake() {
  Inst = this;
  if (SplashLoader) SplashLoader->opacity = 0;
}

void Splash::Start() {
  if (_loader) _loader->SetActive(false);
  if (SplashLoader) SplashLoader->opacity = 1;
  if (Preloader::Inst) Preloader::Inst->PreloaderOnOff(true);
  Invoke("LoadDashboard", engine::Random::Range(0.4f, 0.8f), [this] { LoadDashboard(); });
}

void Splash::LoadDashboard() {
  if (GameUtility::Inst) GameUtility::Inst->LoadNextScene("Dashboard");
}
