#include "assets/library.hpp"

#include <nlohmann/json.hpp>

#include "assets/beside.hpp"
#include "assets/card_art.hpp"
#include "assets/decks.hpp"
#include "assets/portraits.hpp"
#include "assets/roster.hpp"
#include "assets/sounds.hpp"
#include "assets/wheel_art.hpp"

namespace assets {

namespace {
std::shared_ptr<const Library> Build() {
  auto lib = std::make_shared<Library>();
  // The splash's first frame waits for this library: what it does not show is drawn beside it.
  // The wheel first; it is still being drawn when this returns and is waited for on first use.
  lib->wheel = StartWheelArt();
  // The live card sprites: whatever deck is chosen later draws into these same sprites.
  auto faces = Beside([] { return CardDecks::Shared().faces(); });
  auto clips = Beside(EffectClips);
  lib->coin = DrawCoin();
  lib->gameIcon = std::make_shared<engine::Image>(DrawGameIcon());
  lib->defaultPic = std::make_shared<engine::Image>(DrawDefaultProfilePicture());
  lib->dealClip = CardDealClip();
  lib->playClip = CardPlayClip();
  lib->roster = RobotRosterJson();
  auto roster = nlohmann::json::parse(lib->roster, nullptr, false);
  if (roster.is_array()) {
    for (auto& r : roster) {
      if (!r.is_object() || !r.contains("id") || !r["id"].is_number_integer()) continue;
      int id = r["id"].get<int>();
      std::string name = r.contains("un") && r["un"].is_string() ? r["un"].get<std::string>() : "";
      lib->avatars.push_back(DrawAvatar(id, name));
    }
  }
  lib->cards = faces.get();
  lib->cardBack = CardDecks::Shared().back();  // drawn with the faces, after them
  lib->clips = clips.get();
  return lib;
}
}  // namespace

std::shared_ptr<const Library> Default() {
  static std::shared_ptr<const Library> lib = Build();
  return lib;
}

}  // namespace assets
