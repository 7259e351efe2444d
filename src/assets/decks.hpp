#pragma once
// The card decks a player can choose: the built-in deck, its four-colour variant, and the
// desktop's installed SVG decks (carddecks/svg-*/ in the XDG data folders), drawn at the pixel
// size the window needs and kept in a render cache so the next start need not draw them again.
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/image.hpp"
#include "engine/types.hpp"

namespace assets {

inline constexpr char kBuiltinDeck[] = "builtin";
inline constexpr char kFourColourDeck[] = "builtin-4colour";
// The stored preference naming the chosen deck.
inline constexpr char kDeckPreference[] = "cardDeck";
// The most an index.desktop may hold; real ones are a few kilobytes of translated names.
inline constexpr size_t kMaxDeckIndexBytes = size_t{256} << 10;
// The sharpest the cards are drawn: past three times the canvas a card would take megabytes.
inline constexpr float kMaxCardScale = 3.0f;

// What an index.desktop says in its [KDE Backdeck] group.
struct DeckIndex {
  std::string name;     // the untranslated Name
  std::string preview;  // a picture file in the deck's folder; may be empty
  std::string svg;      // the SVG or SVGZ file in the deck's folder
};
// Nullopt, with the reason in `why`, for a file without the group, a Name or an SVG file in
// the deck's own folder.
std::optional<DeckIndex> ParseDeckIndex(std::string_view text, std::string* why = nullptr);

struct DeckInfo {
  std::string folder;       // what the preference and --deck name: "builtin", "svg-dondorf" ...
  std::string name;         // what the player reads
  std::string svgPath;      // empty for the built-in decks
  std::string previewPath;  // empty when the deck names none or it is missing
  bool builtin() const { return svgPath.empty(); }
};

// $XDG_DATA_HOME (else ~/.local/share), then $XDG_DATA_DIRS (else /usr/local/share:/usr/share).
std::vector<std::string> XdgDataDirs();
// The render cache: $XDG_CACHE_HOME/tarnwick (else ~/.cache/tarnwick); empty when neither is set.
std::string DeckCacheDir();
// The two built-in decks, then each installed deck with a usable index, by name. A folder
// name found in several data folders is taken from the first, as XDG orders them.
std::vector<DeckInfo> ListDecks();
std::optional<DeckInfo> FindDeck(const std::string& folder);

// The SVG element an installed deck draws a card as, "1_spade" for the ace; "back" for value 0.
std::string SvgElementId(char suit, int value);
// The scale cards are drawn at for an output `outputScale` pixels per canvas unit: rounded up
// to a half, from 1 to kMaxCardScale.
float CardScaleFor(float outputScale);

// One deck's 32 faces (kSuits order, values 1..8) and back, at one scale.
struct DeckPictures {
  std::vector<engine::Image> faces;
  engine::Image back;
  std::string deck;     // the deck drawn: the one asked for, or kBuiltinDeck after a failure
  std::string problem;  // why the deck asked for could not be drawn; empty when it was
  bool fromCache = false;
};
// Safe on a worker thread: logs nothing (the log is the main thread's) unless the render cache
// cannot be written. Draws a deck now, on the calling thread: built-in art, or an installed deck through the
// render cache. A deck that cannot be drawn gives the built-in deck and says why.
DeckPictures DrawDeck(const std::string& folder, float scale, const std::atomic<bool>* cancelled = nullptr);

// The deck's picture for a chooser: its Preview file, else its rendered ace; empty if neither.
std::shared_ptr<const engine::Image> DeckPreview(const DeckInfo& deck);

// The process's card pictures. Its sprites are live: a deck drawn anew (another choice, a
// sharper output) replaces their pictures in place on the main thread, so every card on
// screen shows it at the next frame without anyone holding a sprite having to ask.
class CardDecks {
 public:
  static CardDecks& Shared();
  ~CardDecks();

  // The faces in kSuits order, values 1..8, named by CardFaceName; and the back, "CardBack".
  // At first use they show the built-in deck at the canvas's own size.
  const std::vector<engine::SpritePtr>& faces();
  const engine::SpritePtr& back();

  // The deck for this run only (tarnwick --deck), over the stored preference until a choice.
  void SetRunDeck(const std::string& folder) { runDeck_ = folder; }
  // A player's choice: stored as the preference (and saved), and drawn from the next frame on.
  void Choose(const std::string& folder);
  // The deck wanted now: the run's, else the stored preference, else the built-in one.
  std::string Wanted() const;
  // The deck the sprites show.
  const std::string& Shown() const { return shown_; }
  bool FourColourShown() const { return shown_ == kFourColourDeck; }
  // A deck being drawn on the worker.
  bool Busy() const { return job_ != nullptr; }
  // Nothing being drawn, and the deck wanted shown (or found not drawable and given up).
  bool Settled() const { return !job_ && (shown_ == Wanted() || failed_.count(Wanted()) > 0); }

  // Once a frame on the main thread, with the output's pixels per canvas unit: starts drawing
  // what is wanted and not shown, and installs a finished drawing. `wait` blocks until what
  // is wanted is shown (a one-off screenshot); true when the pictures changed.
  bool Frame(float outputScale, bool wait = false);

  // Back to the built-in deck at the canvas's size, no run deck, nothing remembered (tests).
  void Reset();

 private:
  struct Job {
    std::string deck;
    float scale = 1;
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    DeckPictures result;
    std::thread worker;
  };
  CardDecks() = default;
  void EnsureSprites();
  bool Install();

  std::vector<std::shared_ptr<engine::Sprite>> liveFaces_;
  std::shared_ptr<engine::Sprite> liveBack_;
  std::vector<engine::SpritePtr> faces_;
  engine::SpritePtr back_;
  std::string runDeck_;
  std::string shown_ = kBuiltinDeck;
  float shownScale_ = 1;
  std::set<std::string> failed_;  // asked for and not drawable in this run: never retried
  std::unique_ptr<Job> job_;
};

// The colour a suit is printed in by the deck shown: the four-colour deck's or the classic one.
engine::Color ShownSuitColor(char suit);

}  // namespace assets
