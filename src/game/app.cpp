#include "game/app.hpp"

#include <chrono>

#include "app/game_utility.hpp"
#include "assets/library.hpp"
#include "engine/clock.hpp"
#include "engine/engine.hpp"
#include "engine/files.hpp"
#include "engine/folder_lock.hpp"
#include "engine/language.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "engine/random.hpp"
#include "engine/scenes.hpp"
#include "layouts/layouts.hpp"

namespace app {

namespace {
bool quit = false;
}

bool Boot(const BootOptions& options, std::string* error) {
  // A set clock keeps its date across the reset, which winds real time back to zero.
  std::optional<engine::LocalDateTime> now = options.now;
  if (!now && engine::LocalClock::IsSet()) now = engine::LocalClock::Now();
  engine::Engine::Reset();
  if (now) engine::LocalClock::SetNow(*now);
  engine::PlayerPrefs::Close();
  quit = false;
  const std::string folder =
      options.dataDir.empty() ? engine::Application::DefaultDataPath() : options.dataDir;
  if (folder.empty()) {
    if (error) *error = engine::Application::NoDataPathMessage();
    return false;
  }
  engine::Application::SetPersistentDataPath(folder);
  // Held until the next boot or the end of the process: after the last save, whichever way the
  // program ends.
  static engine::FolderLock lock;
  if (!lock.Acquire(engine::Application::persistentDataPath(), error)) return false;
  // With the folder held no other copy is saving: a temporary now is one a killed save left.
  engine::Files::RemoveStaleTemporariesIn(engine::Application::persistentDataPath());
  engine::PlayerPrefs::Open(engine::Application::persistentDataPath() + "/prefs.json");
  if (std::string why = engine::PlayerPrefs::OpenError(); !why.empty()) {
    if (error) *error = "the stored profile cannot be read (" + why + "); nothing was changed";
    engine::PlayerPrefs::Close();
    lock.Release();
    return false;
  }
  engine::language::Use(engine::PlayerPrefs::GetString(engine::language::kPreference));
  uint64_t seed = options.seed ? *options.seed
                               : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  engine::Random::InitState(seed);
  if (options.installServices) options.installServices();
  layouts::RegisterScenes(options.library  ? options.library
                          : options.unseen ? assets::Unseen()
                                           : assets::Default());
  engine::Scenes::LoadNow("Start");
  return true;
}

void Pause(bool paused) {
  if (GameUtility::Inst) GameUtility::Inst->OnApplicationPause(paused);
}

void Quit() {
  if (quit) return;
  quit = true;
  if (GameUtility::Inst) GameUtility::Inst->OnApplicationQuit();
}

bool HasQuit() { return quit; }

void Shutdown() {
  Quit();
  engine::Engine::Reset();
  engine::PlayerPrefs::Close();
}

}  // namespace app
