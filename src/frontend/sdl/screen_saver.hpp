#pragma once
// The desktop's screen saver and the names the desktop shows for the game. SDL keeps the screen
// saver off for a whole run unless told otherwise; here it is held off only while the game keeps
// the screen awake (engine::ScreenAwakeFor: a match being played, a video) and the window is in
// use, and let go in the lobby and every other screen.
#include <optional>
#include <string>

namespace frontend {

inline constexpr const char* kAppName = "Tarnwick";

// Before SDL starts its video: the application's name for the desktop (the screen saver's list
// of inhibitors, the sound server), the default activity, and the screen saver left running.
void SetDesktopHints();

// The game's own word on sleep (platform::DeviceService): while it allows sleep, the screen
// saver is never held off, match or not. Sleep is allowed until the game says otherwise.
void SetScreenSleepAllowed(bool allowed);

// What the screen saver should do this frame: the activity to hold it off for, or nullopt to
// let it run.
std::optional<std::string> ScreenSaverHold(bool paused);

// Once a frame: holds the screen saver off, or lets it run, as ScreenSaverHold says; a change
// of activity while held tells the desktop the new one. True while it is held off.
bool FollowScreenAwake(bool paused);
// Lets the screen saver run, if it was held off.
void ReleaseScreenSaver();

}  // namespace frontend
