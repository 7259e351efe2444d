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
// The robots the roster seats, by id and name, in its order.
template <class Each>
void ForEachRobot(const std::string& rosterJson, Each each) {
  auto roster = nlohmann::json::parse(rosterJson, nullptr, false);
  if (!roster.is_array()) return;
  for (auto& r : roster) {
    if (!r.is_object() || !r.contains("id") || !r["id"].is_number_integer()) continue;
    int id = r["id"].get<int>();
    std::string name = r.contains("un") && r["un"].is_string() ? r["un"].get<std::string>() : "";
    each(id, name);
  }
}

// What a game holds whether anyone sees it or not: the coin, the icon and the default profile
// picture (written to files), the card sounds and the roster.
void AddEveryGames(Library& lib) {
  lib.coin = DrawCoin();
  lib.gameIcon = std::make_shared<engine::Image>(DrawGameIcon());
  lib.defaultPic = std::make_shared<engine::Image>(DrawDefaultProfilePicture());
  lib.dealClip = CardDealClip();
  lib.playClip = CardPlayClip();
  lib.roster = RobotRosterJson();
}

std::shared_ptr<const Library> Build() {
  auto lib = std::make_shared<Library>();
  // The splash's first frame waits for this library: what it does not show is drawn beside it.
  // The wheel first; it is still being drawn when this returns and is waited for on first use.
  lib->wheel = StartWheelArt();
  // The live card sprites: whatever deck is chosen later draws into these same sprites.
  auto faces = Beside([] { return CardDecks::Shared().faces(); });
  auto clips = Beside(EffectClips);
  AddEveryGames(*lib);
  ForEachRobot(lib->roster, [&](int id, const std::string& name) { lib->avatars.push_back(DrawAvatar(id, name)); });
  lib->cards = faces.get();
  lib->cardBack = CardDecks::Shared().back();  // drawn with the faces, after them
  lib->clips = clips.get();
  return lib;
}

// A picture of `width` x `height` pixels that holds none: whoever reads its size reads the drawn
// one's, and no front end ever draws it.
engine::SpritePtr Undrawn(std::string name, int width, int height) {
  auto image = std::make_shared<engine::Image>();
  image->width = width;
  image->height = height;
  return engine::Sprite::Create(std::move(name), std::move(image));
}

std::shared_ptr<const Library> BuildUnseen() {
  auto lib = std::make_shared<Library>();
  lib->unseen = true;
  const CardStyle style;
  for (char suit : kSuits)
    for (int value = 1; value <= 8; ++value)
      lib->cards.push_back(Undrawn(CardFaceName(suit, value), CardPixelWidth(style), CardPixelHeight(style)));
  lib->cardBack = Undrawn("CardBack", CardPixelWidth(style), CardPixelHeight(style));
  AddEveryGames(*lib);
  lib->clips = EffectClips();
  ForEachRobot(lib->roster, [&](int id, const std::string&) {
    lib->avatars.push_back(Undrawn("U_" + std::to_string(id), kAvatarSize, kAvatarSize));
  });
  return lib;
}
}  // namespace

std::shared_ptr<const Library> Default() {
  static std::shared_ptr<const Library> lib = Build();
  return lib;
}

std::shared_ptr<const Library> Unseen() {
  static std::shared_ptr<const Library> lib = BuildUnseen();
  return lib;
}

}  // namespace assets
