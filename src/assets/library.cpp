#include "assets/library.hpp"

#include <nlohmann/json.hpp>

#include "assets/card_art.hpp"
#include "assets/portraits.hpp"
#include "assets/roster.hpp"
#include "assets/sounds.hpp"
#include "assets/wheel_art.hpp"

namespace assets {

namespace {
std::shared_ptr<const Library> Build() {
  auto lib = std::make_shared<Library>();
  lib->cards = DrawCardFaces();
  lib->cardBack = DrawCardBack();
  lib->coin = DrawCoin();
  lib->gameIcon = std::make_shared<engine::Image>(DrawGameIcon());
  lib->defaultPic = std::make_shared<engine::Image>(DrawDefaultProfilePicture());
  lib->clips = EffectClips();
  lib->dealClip = CardDealClip();
  lib->playClip = CardPlayClip();
  lib->roster = RobotRosterJson();
  lib->wheel = DrawWheelArt();
  auto roster = nlohmann::json::parse(lib->roster, nullptr, false);
  if (roster.is_array()) {
    for (auto& r : roster) {
      if (!r.is_object() || !r.contains("id") || !r["id"].is_number_integer()) continue;
      int id = r["id"].get<int>();
      std::string name = r.contains("un") && r["un"].is_string() ? r["un"].get<std::string>() : "";
      lib->avatars.push_back(DrawAvatar(id, name));
    }
  }
  return lib;
}
}  // namespace

std::shared_ptr<const Library> Default() {
  static std::shared_ptr<const Library> lib = Build();
  return lib;
}

}  // namespace assets
