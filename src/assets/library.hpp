#pragma once
// Everything the game calls an asset, drawn or synthesised once per process.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "assets/wheel_art.hpp"
#include "engine/image.hpp"

namespace assets {

struct Library {
  std::vector<engine::SpritePtr> cards;    // the folder "Cards/": the 32 faces
  std::vector<engine::SpritePtr> avatars;  // the folder "Avatar/": "U_<id>" per robot
  engine::SpritePtr cardBack;
  engine::SpritePtr coin;
  std::shared_ptr<const engine::Image> gameIcon;
  std::shared_ptr<const engine::Image> defaultPic;
  std::vector<engine::AudioClipPtr> clips;  // by id: 0 tap, 1 turn cue, 2 chips
  engine::AudioClipPtr dealClip;
  engine::AudioClipPtr playClip;
  std::string roster;  // the robot roster JSON text
  WheelArt wheel;      // the daily bonus wheel
  bool unseen = false;  // a game nobody sees: screens draw none of their own pictures either
};

// The shipped assets; drawn on first use and shared afterwards.
std::shared_ptr<const Library> Default();
// The same for a game nobody sees (a simulation at the full table): the sounds, the roster, the
// coin, the icon and the default profile picture as shipped; the card faces and back and the
// avatars named and sized as the drawn ones but with no pixels; and no wheel at all (a
// simulation never opens it, and its pictures are the most there are to draw). A headless game
// then neither draws nor holds the megabytes only a screen needs.
std::shared_ptr<const Library> Unseen();

}  // namespace assets
