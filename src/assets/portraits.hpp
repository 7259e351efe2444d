#pragma once
// Player pictures, the application icon and the chip, drawn at start-up.
#include <string>

#include "engine/image.hpp"

namespace assets {

inline constexpr int kAvatarSize = 128;

// A 128x128 round head-and-shoulders portrait named "U_<id>". Colours, skin, hair and style come
// from the id alone, so a player looks the same on every run; `name` supplies the initial.
engine::SpritePtr DrawAvatar(int id, const std::string& name);
// 256x256: a fan of cards over felt with the game's name.
engine::Image DrawGameIcon();
// 128x128 neutral grey silhouette for a player without a picture.
engine::Image DrawDefaultProfilePicture();
// 64x64 gold chip named "Coin".
engine::SpritePtr DrawCoin();

}  // namespace assets
