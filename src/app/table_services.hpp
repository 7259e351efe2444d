#pragma once
// What a match screen asks of the application controller, and no more: the table and seats it
// was opened for, the profile it pays into, the deck and the card tints, sound and vibration,
// and the ways out of a match (the lobby, the out-of-chips alert, dialogs, settings, sharing).
// The controller is the one implementation; the match reaches it only through here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/card_color.hpp"
#include "app/kept_match.hpp"
#include "app/match_history.hpp"
#include "app/profile.hpp"
#include "app/wallet.hpp"
#include "engine/image.hpp"
#include "engine/node.hpp"
#include "engine/random.hpp"
#include "engine/types.hpp"
#include "model/match_events.hpp"
#include "model/model.hpp"
#include "platform/share.hpp"

// One message dialog: its texts and which of its buttons show.
struct AlertRequest {
  std::string title;
  std::string message;
  bool ok = true;
  bool cancel = false;
  bool yes = false;
  bool freeChips = false;
  bool close = false;
};

class TableServices {
 public:
  static inline TableServices* Inst = nullptr;  // the controller, while it lives
  virtual ~TableServices() = default;

  virtual TableInfo& tableInfo() = 0;
  virtual std::vector<TablePlayerUIInfo>& playersUIInfo() = 0;  // seat 0 is the user
  virtual ProfileData& profileInfo() = 0;
  // The user's chips: every credit and debit goes through here and is saved at once.
  virtual economy::Wallet& wallet() = 0;
  // The settled matches: the table declares each result, the settlement records it.
  virtual match_history::History& matchHistory() = 0;
  // The match in progress as the store keeps it; none between matches. It is saved with the
  // profile, so the boot's own debit and each save after it carry it.
  virtual std::optional<kept_match::Record>& keptMatch() = 0;
  // True once for the match screen opened to play the kept match again.
  virtual bool TakeResume() = 0;
  // The kept match cannot be played on: the boot goes back through the wallet, the player is
  // told, and the record is dropped.
  virtual void AbandonKeptMatch(const std::string& why) = 0;
  virtual int32_t playerCount() const = 0;
  virtual std::vector<engine::SpritePtr>& deckFaces() = 0;
  virtual const CardColor& cardColors() const = 0;
  virtual bool soundOn() const = 0;
  virtual bool vibrateOn() const = 0;
  virtual void SetSound(bool on) = 0;
  virtual void SetVibrate(bool on) = 0;
  // Everything that follows matches from outside a match screen listens here.
  virtual ObserverList& matchListeners() = 0;

  // Every change of chips or statistics reaches the store as it happens, atomically, so a kill
  // at any moment loses nothing the player saw settled.
  virtual void SaveProfile() = 0;
  virtual void PlaySFX(int id) = 0;
  virtual void LoadNextScene(const std::string& scene) = 0;
  virtual void DisplayOutOfChipsAlert() = 0;
  virtual void ShowAlert(engine::Node& parent, const AlertRequest& request) = 0;
  virtual engine::Node* MakeCoin(engine::Node& parent) = 0;
  virtual void OpenSettings(engine::Node& parent) = 0;
  // The icon, subject and text a share sheet gets, and the store page to rate the game on.
  virtual platform::ShareRequest ShareContent() const = 0;
  virtual std::string RateUrl() const = 0;

  static std::string FormatNumber(int64_t num);
  static engine::Color HexToColor(const std::string& hex);
  // In place; the deck's shuffle draws from the game's own stream, others from the cosmetic one.
  template <class T>
  static void Shuffle(std::vector<T>& array, engine::Pcg32& draws = engine::Random::Generator());
};

template <class T>
void TableServices::Shuffle(std::vector<T>& array, engine::Pcg32& draws) {
  const size_t n = array.size();
  for (size_t i = 0; i < n; ++i) {
    size_t j = model::ShuffleSlot(draws, static_cast<uint32_t>(n - i)) + i;
    std::swap(array[i], array[j]);
  }
}
