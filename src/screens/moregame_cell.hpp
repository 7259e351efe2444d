#pragma once
// One cell of the more-games list: the game's icon (downloaded) and name; a tap opens its page.
#include "app/game_utility.hpp"
#include "engine/behaviour.hpp"
#include "engine/node.hpp"

class IMGLoader;

class MoregameCell : public engine::Behaviour {
 public:
  engine::Ref<IMGLoader> _img;
  engine::Ref<engine::Node> appName;
  MoreGames _game;

  void Init();
  void OnAppBtnClick();
};
