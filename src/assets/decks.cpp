/*
 * Finds the card decks on the machine, turns one into pictures and swaps those into sprites the
 * rest of the program already holds. ListDecks reads each deck folder's index through
 * ParseDeckIndex; DrawDeck then draws built-in art, or an installed SVG through an on-disk PNG
 * cache, and falls back to the built-in deck with a reason. CardDecks::Frame compares the wanted
 * deck and scale with those shown, starts at most one worker thread, and calls Install on the main
 * thread once it is done. Faces stay in kSuits order, values 1 to 8, from drawing to sprite,
 * because they are matched by index alone.
 */
#include "assets/decks.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <system_error>

#include "assets/beside.hpp"
#include "assets/card_art.hpp"
#include "assets/svg_deck.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"

namespace assets {

namespace fs = std::filesystem;

namespace {

// A cached card is at most kMaxCardScale times 180 x 252 pixels: well under this as PNG.
constexpr size_t kMaxCachedCardBytes = size_t{8} << 20;
// Part of every cache key: a change to how decks are drawn never shows an older drawing.
constexpr char kCacheFormat[] = "v3";
// A preview is a small picture; a larger file is not what the index promised.
constexpr size_t kMaxPreviewBytes = size_t{4} << 20;

// An all-blank input gives an empty string, since both loops stop where b and e meet. The casts
// matter: isspace is undefined for a negative char, which UTF-8 bytes can be.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// A file name that stays in the deck's own folder: no separators, not "." or "..".
bool PlainFileName(const std::string& name) {
  // A NUL is refused as well because paths reach stat as C strings, which would end at it and name
  // another file.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Only `s` is lowered, so `tail` must be given in lower case: "Deck.SVGZ" ends with ".svgz". The
// size test comes first to keep the subtraction from wrapping on a short name.
bool EndsWith(std::string s, std::string_view tail) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Unset, empty and relative values all come back as "", so callers need a single empty() test
// before building a path.
std::string AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? std::string(v) : std::string();
}

// stat follows links, so a link to a regular file counts. `out` is written only on success.
bool IsRegularFile(const std::string& path, struct stat* out = nullptr) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (out) *out = st;
  return true;
}

const char* SuitWord(char suit) {
  switch (suit) {
    case 'S':
      return "spade";
    case 'F':
      return "club";
    case 'L':
      return "heart";
    case 'K':
      return "diamond";
    default:
      return "";
  }
}

// The back must stay last: DrawInstalled takes it off the end and treats the rest as faces. A face
// sits at suit index * 8 + value - 1, so the ace of hearts (suit 2, value 6) is number 21,
// "1_heart".
std::vector<std::string> DeckElementIds() {
  std::vector<std::string> ids;
  for (char suit : kSuits)
    for (int value = 1; value <= 8; ++value) ids.push_back(SvgElementId(suit, value));
  ids.push_back("back");
  return ids;
}

DeckPictures Builtin(const std::string& deck, float scale) {
  DeckPictures p;
  CardStyle style{scale, deck == kFourColourDeck};
  // The first frame waits for the faces: each suit is drawn on a thread of its own (text is
  // drawn under the font's lock; the rest touches only its own picture).
  auto suitFaces = [style](char suit) {
    std::vector<engine::Image> faces;
    for (int value = 1; value <= 8; ++value) faces.push_back(DrawCardFace(suit, value, style));
    return faces;
  };
  std::vector<std::future<std::vector<engine::Image>>> suits;
  // Suit and style are captured by value, so no task depends on this loop's variables.
  for (char suit : kSuits) suits.push_back(Beside([suitFaces, suit] { return suitFaces(suit); }));
  p.back = DrawCardBackImage(style);
  // Collected in the order the suits were started, not the order they finish, which keeps each
  // face at its expected index.
  for (auto& suit : suits)
    for (auto& face : suit.get()) p.faces.push_back(std::move(face));
  p.deck = deck;
  return p;
}

// The cache folder of one drawing: the deck, its file's time and size, and the pixel size,
// so a deck updated in place or a window of another size is drawn again.
std::string CacheKeyFolder(const std::string& root, const std::string& folder, const struct stat& st, int w, int h) {
  // For example "<root>/decks/svg-dondorf/v3-1700000000.25-52000-270x378" for a 52000-byte file
  // drawn at scale 1.5. The nanoseconds tell apart two writes within one second.
  return root + "/decks/" + folder + "/" + kCacheFormat + "-" + std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
         std::to_string(static_cast<long long>(st.st_mtim.tv_nsec)) + "-" +
         std::to_string(static_cast<long long>(st.st_size)) + "-" + std::to_string(w) + "x" + std::to_string(h);
}

// All or nothing: one card missing, undecodable or of another size makes the whole set a miss, so
// a folder left half written is drawn again rather than shown with gaps.
std::optional<std::vector<engine::Image>> ReadCache(const std::string& dir, const std::vector<std::string>& ids,
                                                   int w, int h) {
  std::vector<engine::Image> images;
  for (const std::string& id : ids) {
    auto r = engine::Files::Read(dir + "/" + id + ".png", kMaxCachedCardBytes);
    if (r.status != engine::Files::ReadStatus::Ok) return std::nullopt;
    auto img = engine::DecodePNG(r.bytes);
    if (!img || img->width != w || img->height != h) return std::nullopt;
    images.push_back(std::move(*img));
  }
  return images;
}

void WriteCache(const std::string& dir, const std::vector<std::string>& ids, const std::vector<engine::Image>& images) {
  if (!engine::Files::MakeDirs(dir)) return;
  for (size_t i = 0; i < ids.size() && i < images.size(); ++i) {
    auto png = engine::EncodePNG(images[i]);
    // A failed write also leaves before the clean-up below, so older drawings are removed only
    // after the new set has been written.
    if (!engine::Files::WriteAtomic(dir + "/" + ids[i] + ".png", std::string(png.begin(), png.end()))) return;
  }
  // Drawings of the same deck at other sizes or from an older file would only pile up.
  std::error_code ec;
  // The parent holds the drawings of this one deck, so other decks' folders are out of reach of
  // the removal.
  const fs::path keep(dir);
  for (const auto& entry : fs::directory_iterator(keep.parent_path(), ec))
    if (entry.path() != keep && entry.is_directory(ec) && !entry.is_symlink(ec)) fs::remove_all(entry.path(), ec);
}

// On failure only `problem` is filled, and DrawDeck must test it before using the pictures. The
// four-colour flag is off because the style serves here only to work out the pixel size.
DeckPictures DrawInstalled(const DeckInfo& info, float scale, const std::atomic<bool>* cancelled) {
  DeckPictures p;
  const CardStyle style{scale, false};
  const int w = CardPixelWidth(style), h = CardPixelHeight(style);
  const std::vector<std::string> ids = DeckElementIds();
  struct stat st {};
  if (!IsRegularFile(info.svgPath, &st)) {
    p.problem = info.svgPath + " is missing";
    return p;
  }
  const std::string root = DeckCacheDir();
  // Without a cache root the key stays empty, which skips both the read and the write; the deck is
  // then rendered each time.
  const std::string keyDir = root.empty() ? "" : CacheKeyFolder(root, info.folder, st, w, h);
  std::optional<std::vector<engine::Image>> images;
  if (!keyDir.empty()) images = ReadCache(keyDir, ids, w, h);
  if (images) {
    p.fromCache = true;
  } else {
    auto bytes = engine::Files::Read(info.svgPath, kMaxSvgBytes);
    if (bytes.status != engine::Files::ReadStatus::Ok) {
      p.problem = info.svgPath + " cannot be read" + (bytes.why.empty() ? "" : ": " + bytes.why);
      return p;
    }
    SvgPictures drawn = RenderSvgElements(bytes.bytes, ids, w, h, cancelled);
    if (!drawn.problem.empty()) {
      p.problem = info.svgPath + " " + drawn.problem;
      return p;
    }
    images = std::move(drawn.images);
    if (!keyDir.empty()) WriteCache(keyDir, ids, *images);
  }
  // The back has to leave the list before the rest is handed over as faces, or Install would find
  // 33 faces for its 32 sprites.
  p.back = std::move(images->back());
  images->pop_back();
  p.faces = std::move(*images);
  p.deck = info.folder;
  return p;
}

}  // namespace

// Scans line by line, collecting keys only while inside the wanted group, and judges the result
// once at the end. `why` is written only on failure.
std::optional<DeckIndex> ParseDeckIndex(std::string_view text, std::string* why) {
  auto fail = [why](const std::string& reason) -> std::optional<DeckIndex> {
    if (why) *why = reason;
    return std::nullopt;
  };
  bool inGroup = false, sawGroup = false;
  DeckIndex index;
  bool hasName = false, hasSvg = false;
  size_t pos = 0;
  // `pos` steps one past each line end, so the last line needs no newline: for "a\nb" it goes 0,
  // 2, 4 and stops beyond the size of 3.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      inGroup = line == "[KDE Backdeck]";
      sawGroup = sawGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    // Splits at the first '=', so a value may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Localised keys ("Name[de]") are other keys: the untranslated one names the deck.
    std::string key = Trim(std::string_view(line).substr(0, eq));
    std::string value = Trim(std::string_view(line).substr(eq + 1));
    // An empty Name does not count and a later one can still fill it; after that the first one
    // stands.
    if (key == "Name" && !hasName) {
      index.name = value;
      hasName = !value.empty();
    } else if (key == "SVG" && !hasSvg) {
      // The first SVG entry stands even when empty, and an empty one is refused below.
      index.svg = value;
      hasSvg = true;
    } else if (key == "Preview" && index.preview.empty()) {
      // A preview outside the folder is dropped without failing the deck, since DeckPreview can
      // draw an ace instead.
      index.preview = PlainFileName(value) ? value : "";
    }
  }
  if (!sawGroup) return fail("has no [KDE Backdeck] group");
  if (!hasName) return fail("names no deck (no Name)");
  if (!hasSvg || index.svg.empty()) return fail("names no SVG file");
  // ListDecks joins this name to the deck's folder, so a path here would lead out of it.
  if (!PlainFileName(index.svg)) return fail("names an SVG file outside its folder");
  if (!EndsWith(index.svg, ".svg") && !EndsWith(index.svg, ".svgz")) return fail("names no .svg or .svgz file");
  return index;
}

// The order is a priority: ListDecks keeps the first usable deck of a given folder name.
// Duplicates are compared as plain text, so "/usr/share" and "/usr/share/" count as two.
std::vector<std::string> XdgDataDirs() {
  std::vector<std::string> dirs;
  std::string home = AbsoluteEnv("XDG_DATA_HOME");
  if (home.empty() && !AbsoluteEnv("HOME").empty()) home = AbsoluteEnv("HOME") + "/.local/share";
  if (!home.empty()) dirs.push_back(home);
  const char* list = std::getenv("XDG_DATA_DIRS");
  std::string_view rest = list && list[0] ? list : "/usr/local/share:/usr/share";
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    // With no colon left, substr up to npos takes the whole remainder and the next line empties
    // `rest`, ending the loop.
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // The XDG base directory rules ignore relative entries.
    if (!dir.empty() && dir[0] == '/' && std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
  }
  return dirs;
}

std::string DeckCacheDir() {
  std::string cache = AbsoluteEnv("XDG_CACHE_HOME");
  if (cache.empty() && !AbsoluteEnv("HOME").empty()) cache = AbsoluteEnv("HOME") + "/.cache";
  return cache.empty() ? "" : cache + "/tarnwick";
}

std::vector<DeckInfo> ListDecks() {
  std::vector<DeckInfo> decks{{kBuiltinDeck, "Tarnwick", "", ""}, {kFourColourDeck, "Tarnwick four-colour", "", ""}};
  std::map<std::string, DeckInfo> found;
  for (const std::string& dir : XdgDataDirs()) {
    std::error_code ec;
    std::vector<std::string> folders;
    // A data folder without "carddecks" only sets `ec` and gives an empty range, so it is passed
    // over.
    for (const auto& entry : fs::directory_iterator(dir + "/carddecks", ec)) {
      std::string folder = entry.path().filename().string();
      if (folder.rfind("svg-", 0) == 0 && folder.size() > 4 && entry.is_directory(ec)) folders.push_back(folder);
    }
    std::sort(folders.begin(), folders.end());
    for (const std::string& folder : folders) {
      // Only usable decks enter `found`, so a broken copy in an earlier data folder does not hide
      // a working one of the same name further on.
      if (found.count(folder)) continue;
      const std::string deckDir = dir + "/carddecks/" + folder;
      auto text = engine::Files::Read(deckDir + "/index.desktop", kMaxDeckIndexBytes);
      if (text.status != engine::Files::ReadStatus::Ok) continue;
      std::string why;
      auto index = ParseDeckIndex(std::string_view(reinterpret_cast<const char*>(text.bytes.data()), text.bytes.size()),
                                  &why);
      // Skipped without a log line: this also runs on the drawing worker, and the log is the
      // main thread's. A chosen deck that is not listed is reported when it is drawn.
      if (!index) continue;
      DeckInfo info{folder, index->name, deckDir + "/" + index->svg, ""};
      if (!IsRegularFile(info.svgPath)) continue;
      if (!index->preview.empty() && IsRegularFile(deckDir + "/" + index->preview))
        info.previewPath = deckDir + "/" + index->preview;
      found.emplace(folder, std::move(info));
    }
  }
  std::vector<DeckInfo> installed;
  for (auto& [folder, info] : found) installed.push_back(std::move(info));
  // Names compare without regard to ASCII case. Equal names keep the map's folder order, so the
  // list does not shift between calls.
  std::stable_sort(installed.begin(), installed.end(), [](const DeckInfo& a, const DeckInfo& b) {
    auto lower = [](std::string s) {
      std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
      return s;
    };
    return lower(a.name) < lower(b.name);
  });
  decks.insert(decks.end(), installed.begin(), installed.end());
  return decks;
}

// Scans the data folders anew on each call, so a deck installed while the program runs is found
// without a restart.
std::optional<DeckInfo> FindDeck(const std::string& folder) {
  for (DeckInfo& d : ListDecks())
    if (d.folder == folder) return d;
  return std::nullopt;
}

// Card values follow the game's own order, not the rank: value 6 is the ace, hence "1_spade" for
// ('S', 6). Value 0 gives the back whatever the suit; other values outside 1..8 and unknown suits
// give "".
std::string SvgElementId(char suit, int value) {
  if (value == 0) return "back";
  static const char* const kRanks[8] = {"7", "8", "queen", "king", "10", "1", "9", "jack"};
  if (value < 1 || value > 8 || !*SuitWord(suit)) return "";
  return std::string(kRanks[value - 1]) + "_" + SuitWord(suit);
}

float CardScaleFor(float outputScale) {
  // Written as a negated comparison so that NaN also ends up at 1.
  if (!(outputScale > 1.0f)) return 1.0f;
  // A hair over a half step (rounding in the letterbox) does not ask for the next size.
  float halves = std::ceil(outputScale * 2.0f - 0.01f) / 2.0f;
  // 1.3 gives ceil(2.59) / 2 = 1.5, 1.502 gives ceil(2.994) / 2 = 1.5, and 4 is held to 3. A
  // rounded scale maps to itself, so rounding again in DrawDeck changes nothing.
  return std::clamp(halves, 1.0f, kMaxCardScale);
}

DeckPictures DrawDeck(const std::string& folder, float scale, const std::atomic<bool>* cancelled) {
  scale = CardScaleFor(scale);
  if (folder == kBuiltinDeck || folder == kFourColourDeck) return Builtin(folder, scale);
  std::string problem;
  if (auto info = FindDeck(folder)) {
    DeckPictures p = DrawInstalled(*info, scale, cancelled);
    if (p.problem.empty()) return p;
    problem = p.problem;
  } else {
    problem = "is not installed";
  }
  // The fallback carries both usable pictures and a problem, so a caller cannot take a non-empty
  // `problem` to mean there is nothing to show.
  DeckPictures p = Builtin(kBuiltinDeck, scale);
  p.problem = std::move(problem);
  return p;
}

// Each source falls through to the next: an unreadable or undecodable preview file leads to a
// drawn card, and null is returned only when the SVG yields no picture either.
std::shared_ptr<const engine::Image> DeckPreview(const DeckInfo& deck) {
  if (!deck.previewPath.empty()) {
    auto r = engine::Files::Read(deck.previewPath, kMaxPreviewBytes);
    if (r.status == engine::Files::ReadStatus::Ok)
      if (auto img = engine::DecodePNG(r.bytes)) return std::make_shared<const engine::Image>(std::move(*img));
  }
  if (deck.builtin())
    return std::make_shared<const engine::Image>(DrawCardFace('L', 6, CardStyle{1.0f, deck.folder == kFourColourDeck}));
  // The ace alone, drawn small: one element of the document, not the whole deck.
  auto bytes = engine::Files::Read(deck.svgPath, kMaxSvgBytes);
  if (bytes.status != engine::Files::ReadStatus::Ok) return nullptr;
  SvgPictures ace = RenderSvgElements(bytes.bytes, {SvgElementId('S', 6)}, kCardWidth / 2, kCardHeight / 2);
  if (ace.images.empty()) return nullptr;
  return std::make_shared<const engine::Image>(std::move(ace.images.front()));
}

CardDecks& CardDecks::Shared() {
  static CardDecks decks;
  return decks;
}

CardDecks::~CardDecks() {
  if (job_) {
    // Cancelled before joining so the wait can be cut short. The join itself is required:
    // destroying a joinable std::thread terminates the program.
    job_->cancel = true;
    if (job_->worker.joinable()) job_->worker.join();
  }
}

// Runs once, with a filled liveFaces_ as its mark. faces_ and back_ share the very same sprite
// objects, which is how a later change through the live pointers reaches every holder. Scale 1 and
// the built-in deck match the initial shown_ and shownScale_.
void CardDecks::EnsureSprites() {
  if (!liveFaces_.empty()) return;
  DeckPictures p = Builtin(kBuiltinDeck, 1.0f);
  size_t i = 0;
  for (char suit : kSuits)
    for (int value = 1; value <= 8; ++value, ++i) {
      auto sprite = std::make_shared<engine::Sprite>();
      sprite->name = CardFaceName(suit, value);
      // The size is read before the image is moved into the texture on the next line; Install and
      // Reset keep the same order.
      sprite->rect = {0, 0, p.faces[i].width, p.faces[i].height};
      sprite->texture = std::make_shared<const engine::Image>(std::move(p.faces[i]));
      liveFaces_.push_back(sprite);
      faces_.push_back(sprite);
    }
  liveBack_ = std::make_shared<engine::Sprite>();
  liveBack_->name = "CardBack";
  liveBack_->rect = {0, 0, p.back.width, p.back.height};
  liveBack_->texture = std::make_shared<const engine::Image>(std::move(p.back));
  back_ = liveBack_;
}

const std::vector<engine::SpritePtr>& CardDecks::faces() {
  EnsureSprites();
  return faces_;
}

const engine::SpritePtr& CardDecks::back() {
  EnsureSprites();
  return back_;
}

// Clearing the run deck lets the new preference take effect, and forgetting an earlier failure
// gives the deck another try. Nothing is drawn here: Frame notices that Wanted() has changed.
void CardDecks::Choose(const std::string& folder) {
  runDeck_.clear();
  failed_.erase(folder);
  engine::PlayerPrefs::SetString(kDeckPreference, folder);
  engine::PlayerPrefs::Save();
}

std::string CardDecks::Wanted() const {
  if (!runDeck_.empty()) return runDeck_;
  std::string stored = engine::PlayerPrefs::GetString(kDeckPreference, kBuiltinDeck);
  return stored.empty() ? std::string(kBuiltinDeck) : stored;
}

// Returns true only if the sprites' pictures were replaced. The join comes before the result is
// read, and blocks when Frame calls this with `wait` on an unfinished job.
bool CardDecks::Install() {
  if (!job_) return false;
  if (job_->worker.joinable()) job_->worker.join();
  // Emptying job_ first leaves Frame free to start the next drawing on every way out of here.
  std::unique_ptr<Job> job = std::move(job_);
  if (job->cancel) return false;
  DeckPictures& p = job->result;
  if (!p.problem.empty()) {
    engine::Log::Warning("card deck \"" + job->deck + "\" " + p.problem + "; the built-in deck is shown instead");
    // Remembered so that Frame asks for the built-in deck from now on instead of starting the same
    // failing job each frame. The result already holds built-in pictures, so it is installed as
    // usual.
    failed_.insert(job->deck);
  }
  // Checked before any sprite is touched, so the deck is never left half replaced.
  if (p.faces.size() != liveFaces_.size()) return false;
  for (size_t i = 0; i < liveFaces_.size(); ++i) {
    liveFaces_[i]->rect = {0, 0, p.faces[i].width, p.faces[i].height};
    liveFaces_[i]->texture = std::make_shared<const engine::Image>(std::move(p.faces[i]));
  }
  liveBack_->rect = {0, 0, p.back.width, p.back.height};
  liveBack_->texture = std::make_shared<const engine::Image>(std::move(p.back));
  // After a failure this is kBuiltinDeck, not the deck asked for, which agrees with Frame's
  // substitution and keeps it from drawing again.
  shown_ = p.deck;
  shownScale_ = job->scale;
  engine::Log::Info("cards: " + shown_ + (p.fromCache ? " from the render cache" : " drawn") + " at scale " +
                    std::to_string(job->scale));
  return true;
}

bool CardDecks::Frame(float outputScale, bool wait) {
  EnsureSprites();
  bool changed = false;
  // A waiting call needs two rounds: the first finishes or drops a job already running and starts
  // the wanted one, the second joins and installs that. Without `wait` the loop ends after one
  // round.
  for (int round = 0; round < 2; ++round) {
    // Install stands first so that it still runs when `changed` is already true.
    if (job_ && (job_->done || wait)) changed = Install() || changed;
    std::string wanted = Wanted();
    if (failed_.count(wanted)) wanted = kBuiltinDeck;
    const float scale = CardScaleFor(outputScale);
    if (job_) {
      // Drawn for a wish since given up: dropped when it ends, and the new wish started then.
      if (job_->deck != wanted || job_->scale != scale) job_->cancel = true;
    } else if (wanted != shown_ || scale != shownScale_) {
      // Reached only with no job left, so there is one worker at a time. A cancelled job stays
      // cancelled even if its deck is wanted again; it is dropped and a new one begun.
      job_ = std::make_unique<Job>();
      job_->deck = wanted;
      job_->scale = scale;
      // The thread keeps a pointer to the Job itself, which stays put when Install moves the
      // unique_ptr and is freed only after the join.
      Job* job = job_.get();
      job->worker = std::thread([job] {
        job->result = DrawDeck(job->deck, job->scale, &job->cancel);
        // Set last: once the main thread sees `done`, the result is complete.
        job->done = true;
      });
    }
    if (!wait || !job_) break;
  }
  return changed;
}

// The sprites stay the same objects and only their pictures go back, so pointers held elsewhere
// remain valid. The stored preference is not touched.
void CardDecks::Reset() {
  if (job_) {
    job_->cancel = true;
    if (job_->worker.joinable()) job_->worker.join();
    job_.reset();
  }
  runDeck_.clear();
  failed_.clear();
  // Skips the redraw when there are no sprites yet or they already show this deck at this size.
  if (!liveFaces_.empty() && (shown_ != kBuiltinDeck || shownScale_ != 1.0f)) {
    DeckPictures p = Builtin(kBuiltinDeck, 1.0f);
    for (size_t i = 0; i < liveFaces_.size(); ++i) {
      liveFaces_[i]->rect = {0, 0, p.faces[i].width, p.faces[i].height};
      liveFaces_[i]->texture = std::make_shared<const engine::Image>(std::move(p.faces[i]));
    }
    liveBack_->rect = {0, 0, p.back.width, p.back.height};
    liveBack_->texture = std::make_shared<const engine::Image>(std::move(p.back));
  }
  shown_ = kBuiltinDeck;
  shownScale_ = 1.0f;
}

// Follows the deck on screen, not the one wanted, so suit colours elsewhere change together with
// the card faces and not while the worker is still drawing.
engine::Color ShownSuitColor(char suit) { return SuitColor(suit, CardDecks::Shared().FourColourShown()); }

}  // namespace assets
