// Card decks: reading a deck's index, finding decks in the XDG folders, drawing an SVG deck's
// elements, the render cache, falling back from a broken deck, and the chosen deck's sprites.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/card_art.hpp"
#include "assets/decks.hpp"
#include "assets/svg_deck.hpp"
#include "engine/prefs.hpp"

namespace fs = std::filesystem;
using assets::CardDecks;
using assets::DeckIndex;

namespace {

// The element's colour in the test deck: unique for each of the 33 pictures.
struct Rgb {
  int r, g, b;
};
// The three channels stay within 0 to 255 for indexes 0 to 32: the last one is 232, 40, 224.
// Neighbours differ by at least 5 in each channel, more than the tolerances used below, so a card
// drawn from the wrong element is noticed.
Rgb ColourOf(size_t i) { return {static_cast<int>(40 + i * 6), static_cast<int>(200 - i * 5), static_cast<int>(i * 7)}; }

// Eight values per suit in the order of kSuits, then the back at index 32. The position in this
// list also chooses the colour and the place on the sheet, so the helpers and tests must share one
// order.
std::vector<std::string> AllIds() {
  std::vector<std::string> ids;
  for (char suit : assets::kSuits)
    for (int v = 1; v <= 8; ++v) ids.push_back(assets::SvgElementId(suit, v));
  ids.push_back("back");
  return ids;
}

// A deck as installed decks are laid out: a sheet of cards, each a group holding its outline,
// laid out in a grid; `skip` leaves one element out.
std::string DeckSvg(const std::string& skip = "") {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="900" height="600" viewBox="0 0 900 600">)";
  auto ids = AllIds();
  for (size_t i = 0; i < ids.size(); ++i) {
    // Skips without renumbering, so the other cards keep their place and colour when one is left
    // out.
    if (ids[i] == skip) continue;
    // Eleven columns, 80 apart, and rows 110 apart: index 32 lands at 800, 220, still inside the
    // 900 by 600 sheet.
    const int x = static_cast<int>(i % 11) * 80, y = static_cast<int>(i / 11) * 110;
    Rgb c = ColourOf(i);
    // The outline is 2 wide and centred on the rectangle's edge. Starting at x + 1 makes the
    // painted card begin exactly at x and measure 62 by 92.
    svg += "<g id=\"" + ids[i] + "\"><rect x=\"" + std::to_string(x + 1) + "\" y=\"" + std::to_string(y + 1) +
           "\" width=\"60\" height=\"90\" style=\"fill:rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
           std::to_string(c.b) + ");stroke:#000;stroke-width:2\"/></g>";
  }
  return svg + "</svg>";
}

// Creates the parent folders and replaces an existing file, which the broken-deck and cache tests
// rely on to change a deck in place.
void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The translated name is included so that decks found through the folders also carry a line that
// must not be taken for the name.
std::string Index(const std::string& name, const std::string& svg, const std::string& preview = "") {
  return "[KDE Backdeck]\nName=" + name + "\nName[de]=" + name + " (de)\n" +
         (preview.empty() ? "" : "Preview=" + preview + "\n") + "SVG=" + svg + "\nBack=" + name + "\n";
}

// Gives each test its own data, cache and preference files under one temporary folder. The process
// environment and the shared CardDecks outlive a test, so both are put back afterwards.
class DecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
    char pattern[] = "/tmp/tarnwick-decks-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (const char* v : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CACHE_HOME"}) {
      const char* old = getenv(v);
      // Copied into a string because a later setenv may invalidate the pointer from getenv. An
      // unset variable is kept apart from one set to nothing, so that TearDown can restore either.
      saved_[v] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv("XDG_DATA_HOME", (root_ / "home").c_str(), 1);
    // Two system folders, colon separated, so tests can check which one wins. The folders do not
    // exist until a test writes a deck into them.
    setenv("XDG_DATA_DIRS", ((root_ / "sys1").string() + ":" + (root_ / "sys2").string()).c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    // Choosing a deck stores a preference; this keeps it in the temporary folder.
    engine::PlayerPrefs::Open((root_ / "prefs.json").string());
  }
  void TearDown() override {
    // Reset first, while the preferences are open and the deck folders still exist.
    CardDecks::Shared().Reset();
    engine::PlayerPrefs::Close();
    for (auto& [v, old] : saved_) {
      if (old)
        setenv(v.c_str(), old->c_str(), 1);
      else
        unsetenv(v.c_str());
    }
    // With the error code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // A deck folder under one of the data folders ("home", "sys1", "sys2").
  fs::path Deck(const std::string& where, const std::string& folder, const std::string& name,
                const std::string& svgText = DeckSvg()) {
    // Calling it again with the same folder overwrites the index and the SVG. The SVG text is
    // written as given, so it may be something that is no SVG at all.
    fs::path dir = root_ / where / "carddecks" / folder;
    WriteFile(dir / "index.desktop", Index(name, "deck.svg"));
    WriteFile(dir / "deck.svg", svgText);
    return dir;
  }
  std::vector<std::string> Folders() {
    std::vector<std::string> out;
    for (auto& d : assets::ListDecks()) out.push_back(d.folder);
    return out;
  }
  fs::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

// Points into the image's own pixels, so the image must outlive the pointer.
const uint8_t* Centre(const engine::Image& img) { return img.At(img.width / 2, img.height / 2); }

}  // namespace

TEST(DeckIndexTest, ReadsTheUntranslatedNameThePreviewAndTheSvgFile) {
  std::string why;
  // Each wrong reading has its bait: a Name in an earlier group, a translated name before the
  // plain one, and spaces around the key and the value.
  auto index = assets::ParseDeckIndex(
      "# comment\n[Other]\nName=Wrong\n[KDE Backdeck]\nName[de]=Deutsch\nName = Dondorf \nPreview=11.png\n"
      "SVG=dondorf.svgz\nBack=Dondorf\n",
      &why);
  ASSERT_TRUE(index) << why;
  EXPECT_EQ(index->name, "Dondorf");
  EXPECT_EQ(index->preview, "11.png");
  EXPECT_EQ(index->svg, "dondorf.svgz");
  // A preview outside the folder is no preview, but the deck is still usable.
  auto far = assets::ParseDeckIndex("[KDE Backdeck]\nName=A\nPreview=../x.png\nSVG=a.svg\n");
  ASSERT_TRUE(far);
  EXPECT_EQ(far->preview, "");
}

TEST(DeckIndexTest, RefusesIndexesThatNameNoUsableDeck) {
  // The reasons are compared word for word, so changing a message means changing this table. A
  // deck must have its name and SVG inside its own group: in the row where SVG follows [Other], it
  // does not count.
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "has no [KDE Backdeck] group"},
      {"[Desktop Entry]\nName=A\nSVG=a.svg\n", "has no [KDE Backdeck] group"},
      {"[KDE Backdeck]\nName[de]=A\nSVG=a.svg\n", "names no deck (no Name)"},
      {"[KDE Backdeck]\nName=\nSVG=a.svg\n", "names no deck (no Name)"},
      {"[KDE Backdeck]\nName=A\nPreview=11.png\n", "names no SVG file"},
      {"[KDE Backdeck]\nName=A\n[Other]\nSVG=a.svg\n", "names no SVG file"},
      {"[KDE Backdeck]\nName=A\nSVG=../../etc/a.svg\n", "names an SVG file outside its folder"},
      {"[KDE Backdeck]\nName=A\nSVG=..\n", "names an SVG file outside its folder"},
      {"[KDE Backdeck]\nName=A\nSVG=cards.png\n", "names no .svg or .svgz file"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(assets::ParseDeckIndex(c.text, &why)) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
}

TEST(DeckScaleTest, RoundsUpToHalfStepsWithinTheLimits) {
  // Scales go up to the next half, so 1.2 becomes 1.5 and 2.1 becomes 2.5, but a hair over a step,
  // as 1.002 is, stays on it. Results are held between 1 and 3, which also covers the negative
  // input.
  struct Case {
    float output, card;
  } cases[] = {{0.5f, 1}, {1, 1}, {1.002f, 1}, {1.2f, 1.5f}, {1.5f, 1.5f}, {2, 2}, {2.1f, 2.5f}, {8, 3}, {-1, 1}};
  for (const Case& c : cases) EXPECT_EQ(assets::CardScaleFor(c.output), c.card) << c.output;
}

TEST(SvgElementIdTest, NamesTheElementsOfInstalledDecks) {
  // Values do not follow the rank of the cards: 6 is the ace, written as 1, while 8 is the jack, 3
  // the queen, 4 the king and 5 the ten. A value of 0 asks for the back whatever the suit.
  EXPECT_EQ(assets::SvgElementId('S', 6), "1_spade");
  EXPECT_EQ(assets::SvgElementId('L', 8), "jack_heart");
  EXPECT_EQ(assets::SvgElementId('K', 3), "queen_diamond");
  EXPECT_EQ(assets::SvgElementId('F', 4), "king_club");
  EXPECT_EQ(assets::SvgElementId('F', 5), "10_club");
  EXPECT_EQ(assets::SvgElementId('S', 0), "back");
  EXPECT_EQ(assets::SvgElementId('X', 1), "");
  EXPECT_EQ(assets::SvgElementId('S', 9), "");
}

TEST_F(DecksTest, FindsDecksInTheXdgFoldersFirstFolderFirstAndOrderedByName) {
  // Written in an order that matches neither the search order nor the names, so the result cannot
  // come from the order of creation.
  Deck("sys2", "svg-zeta", "Zeta");
  Deck("sys1", "svg-alpha", "Alpha");
  Deck("sys2", "svg-alpha", "Alpha from the later folder");
  Deck("home", "svg-mine", "Mine");
  // Not decks: a folder without the prefix, an index without an SVG file, a missing SVG file.
  Deck("sys1", "other", "Other");
  WriteFile(root_ / "sys1/carddecks/svg-noindex/index.desktop", "[KDE Backdeck]\nName=No file\n");
  WriteFile(root_ / "sys1/carddecks/svg-nofile/index.desktop", Index("No file", "gone.svg"));
  // The built-in decks lead the list and the installed ones follow by name. svg-alpha appears
  // once: sys1 is searched before sys2, so its copy hides the later one.
  EXPECT_EQ(Folders(), (std::vector<std::string>{"builtin", "builtin-4colour", "svg-alpha", "svg-mine", "svg-zeta"}));
  auto alpha = assets::FindDeck("svg-alpha");
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->name, "Alpha");
  EXPECT_EQ(alpha->svgPath, (root_ / "sys1/carddecks/svg-alpha/deck.svg").string());
  // The lookup by folder applies the same test as the list: an index whose SVG file is missing is
  // not a deck.
  EXPECT_FALSE(assets::FindDeck("svg-nofile"));
  EXPECT_EQ(assets::XdgDataDirs(),
            (std::vector<std::string>{(root_ / "home").string(), (root_ / "sys1").string(), (root_ / "sys2").string()}));
}

TEST_F(DecksTest, WithoutXdgVariablesTheDefaultsAreUsed) {
  // TearDown puts the saved values back, so a test may unset these freely.
  unsetenv("XDG_DATA_DIRS");
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CACHE_HOME");
  auto dirs = assets::XdgDataDirs();
  ASSERT_GE(dirs.size(), 2u);
  EXPECT_EQ(dirs[dirs.size() - 2], "/usr/local/share");
  EXPECT_EQ(dirs.back(), "/usr/share");
  // Without an absolute HOME there is no expected home path to compare with, so these two checks
  // are left out.
  if (const char* home = getenv("HOME"); home && home[0] == '/') {
    EXPECT_EQ(dirs.front(), std::string(home) + "/.local/share");
    EXPECT_EQ(assets::DeckCacheDir(), std::string(home) + "/.cache/tarnwick");
  }
}

TEST_F(DecksTest, DrawsEachCardFromItsOwnElementFillingThePicture) {
  std::string text = DeckSvg();
  auto drawn = assets::RenderSvgElements(std::vector<uint8_t>(text.begin(), text.end()), AllIds(), 90, 126);
  ASSERT_EQ(drawn.problem, "");
  // Thirty-two faces and the back, in the order of the ids asked for.
  ASSERT_EQ(drawn.images.size(), 33u);
  for (size_t i = 0; i < drawn.images.size(); ++i) {
    const engine::Image& img = drawn.images[i];
    ASSERT_EQ(img.width, 90);
    ASSERT_EQ(img.height, 126);
    const uint8_t* c = Centre(img);
    Rgb want = ColourOf(i);
    EXPECT_NEAR(c[0], want.r, 2) << AllIds()[i];
    EXPECT_NEAR(c[1], want.g, 2) << AllIds()[i];
    EXPECT_NEAR(c[2], want.b, 2) << AllIds()[i];
    EXPECT_EQ(c[3], 255);
    // The outline reaches the picture's edges: no transparent strip around the card.
    EXPECT_GT(img.At(1, img.height / 2)[3], 200) << AllIds()[i];
    // The drawn card is 62 by 92, a little narrower than the 90 by 126 picture. Fitted to the
    // height with its proportions kept, it would be about 85 pixels wide and leave some 2.5 empty
    // at each side, so the sample in column 1 would be transparent.
    EXPECT_GT(img.At(img.width / 2, img.height - 2)[3], 200) << AllIds()[i];
  }
}

// librsvg is opened when a deck is first drawn; a machine without it (or with one too old)
// draws no installed deck and says why, instead of failing to start.
TEST(SvgLibraryTest, AMissingOrIncompleteLibraryDrawsNothingAndSaysWhy) {
  struct Case {
    const char* soname;
    const char* reason;
  };
  const std::string text = DeckSvg();
  const std::vector<uint8_t> document(text.begin(), text.end());
  // The two ways to fail: a name that cannot be loaded, and a real library that loads but lacks
  // the functions needed.
  for (const Case& c : {Case{"libtarnwick-no-such-library.so.9", "cannot be loaded"},
                        Case{"libm.so.6", "has no rsvg_handle_new_from_data"}}) {
    std::string why;
    auto library = assets::OpenSvgLibrary(c.soname, &why);
    EXPECT_EQ(library, nullptr) << c.soname;
    EXPECT_NE(why.find(c.soname), std::string::npos) << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // The library is null here, and drawing with it must still return normally, with no pictures
    // and a reason.
    auto drawn = assets::RenderSvgElements(library.get(), document, AllIds(), 90, 126);
    EXPECT_TRUE(drawn.images.empty()) << c.soname;
    EXPECT_NE(drawn.problem.find("without librsvg"), std::string::npos) << drawn.problem;
  }
}

TEST(SvgLibraryTest, TheSharedLibraryIsOpenedOnceAndDrawsLikeOneOpenedByName) {
  std::string why;
  const assets::SvgLibrary* shared = assets::SharedSvgLibrary(&why);
  ASSERT_NE(shared, nullptr) << why;
  // The same pointer again shows that the second call did not open another copy.
  EXPECT_EQ(assets::SharedSvgLibrary(), shared);
  auto named = assets::OpenSvgLibrary(assets::kSvgLibrary, &why);
  ASSERT_NE(named, nullptr) << why;
  const std::string text = DeckSvg();
  const std::vector<uint8_t> document(text.begin(), text.end());
  // Each drawing goes through its own library object; equal pixels show that how the library was
  // opened makes no difference.
  auto a = assets::RenderSvgElements(shared, document, {"back", "1_spade"}, 45, 63);
  auto b = assets::RenderSvgElements(named.get(), document, {"back", "1_spade"}, 45, 63);
  ASSERT_EQ(a.problem, "");
  ASSERT_EQ(b.images.size(), 2u);
  EXPECT_EQ(a.images[0].pixels, b.images[0].pixels);
  EXPECT_EQ(a.images[1].pixels, b.images[1].pixels);
  // Two different elements must differ, or blank pictures would pass the comparisons above.
  EXPECT_NE(a.images[0].pixels, a.images[1].pixels);
}

TEST_F(DecksTest, RasterCardsAreDrawnInTheirPlaceInTheDocument) {
  // Cards that are embedded pictures, as some decks ship them: librsvg cannot measure such an
  // element on its own, so it is drawn where it stands in the whole document.
  auto base64 = [](const std::vector<uint8_t>& in) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
      // Packs three bytes into 24 bits, with zeros for those missing at the end, and then cuts
      // them into four groups of six. One leftover byte gives two letters and two equals signs:
      // the single byte 0x4D becomes TQ==.
      uint32_t n = in[i] << 16 | (i + 1 < in.size() ? in[i + 1] << 8 : 0) | (i + 2 < in.size() ? in[i + 2] : 0);
      out += k[n >> 18 & 63];
      out += k[n >> 12 & 63];
      out += i + 1 < in.size() ? k[n >> 6 & 63] : '=';
      out += i + 2 < in.size() ? k[n & 63] : '=';
    }
    return out;
  };
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                    R"(width="900" height="600" viewBox="0 0 900 600">)";
  auto ids = AllIds();
  for (size_t i = 0; i < ids.size(); ++i) {
    // A small tile of one opaque colour, shown at eight times its size, so any point well inside
    // the card has the element's colour.
    engine::Image tile(8, 12);
    Rgb c = ColourOf(i);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 8; ++x) {
        uint8_t* p = tile.At(x, y);
        p[0] = static_cast<uint8_t>(c.r), p[1] = static_cast<uint8_t>(c.g), p[2] = static_cast<uint8_t>(c.b), p[3] = 255;
      }
    svg += "<image id=\"" + ids[i] + "\" x=\"" + std::to_string(i % 11 * 80) + "\" y=\"" + std::to_string(i / 11 * 110) +
           "\" width=\"64\" height=\"96\" xlink:href=\"data:image/png;base64," + base64(engine::EncodePNG(tile)) + "\"/>";
  }
  svg += "</svg>";
  auto drawn = assets::RenderSvgElements(std::vector<uint8_t>(svg.begin(), svg.end()), ids, 90, 126);
  ASSERT_EQ(drawn.problem, "");
  ASSERT_EQ(drawn.images.size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    const uint8_t* c = Centre(drawn.images[i]);
    EXPECT_NEAR(c[0], ColourOf(i).r, 3) << ids[i];
    EXPECT_NEAR(c[2], ColourOf(i).b, 3) << ids[i];
    EXPECT_GT(drawn.images[i].At(2, 2)[3], 200) << ids[i];  // the picture fills the card
  }
}

TEST_F(DecksTest, BrokenDecksFallBackToTheBuiltInDeck) {
  // A deck is used whole or not at all: the first row lacks just its back, yet its 32 good faces
  // are given up as well.
  struct Case {
    const char* label;
    std::string svg;
    const char* problem;
  } cases[] = {
      {"missing element", DeckSvg("back"), "has no element \"back\""},
      {"not SVG", "this is no picture", "does not parse"},
      {"empty file", "", "an empty file"},
      {"nothing drawn", std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)") +
                            "<g id=\"x\"/></svg>", "has no element"},
  };
  const engine::Image builtinAce = assets::DrawCardFace('S', 6);
  for (const Case& c : cases) {
    // The same folder is rewritten in each round, so a result left over from the previous SVG
    // would show the wrong reason.
    Deck("home", "svg-broken", "Broken", c.svg);
    auto p = assets::DrawDeck("svg-broken", 1.0f);
    EXPECT_NE(p.problem.find(c.problem), std::string::npos) << c.label << ": " << p.problem;
    EXPECT_EQ(p.deck, "builtin") << c.label;
    ASSERT_EQ(p.faces.size(), 32u) << c.label;
    // Index 5 is value 6 of the first suit, the same card as builtinAce.
    EXPECT_EQ(p.faces[5].pixels, builtinAce.pixels) << c.label;
  }
  auto missing = assets::DrawDeck("svg-not-there", 1.0f);
  EXPECT_EQ(missing.problem, "is not installed");
  EXPECT_EQ(missing.deck, "builtin");
}

TEST_F(DecksTest, TheSecondLoadComesFromTheCacheUntilTheFileChanges) {
  fs::path dir = Deck("home", "svg-cached", "Cached");
  // Nothing is cached yet, so this call draws the deck and fills the cache for the next one.
  auto first = assets::DrawDeck("svg-cached", 1.0f);
  ASSERT_EQ(first.problem, "");
  EXPECT_FALSE(first.fromCache);
  auto second = assets::DrawDeck("svg-cached", 1.0f);
  ASSERT_EQ(second.problem, "");
  EXPECT_TRUE(second.fromCache);
  ASSERT_EQ(second.faces.size(), 32u);
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(second.faces[i].pixels, first.faces[i].pixels) << i;
  EXPECT_EQ(second.back.pixels, first.back.pixels);
  // Another pixel size is another drawing.
  auto sharper = assets::DrawDeck("svg-cached", 2.0f);
  EXPECT_FALSE(sharper.fromCache);
  EXPECT_EQ(sharper.faces[0].width, 360);
  // A new file time: drawn again, and the old drawing is not read.
  struct timespec times[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "deck.svg").c_str(), times, 0), 0);
  auto touched = assets::DrawDeck("svg-cached", 2.0f);
  EXPECT_FALSE(touched.fromCache);
  // The drawing made after the touch was itself cached, under the new time.
  EXPECT_TRUE(assets::DrawDeck("svg-cached", 2.0f).fromCache);
  // A damaged cached picture is drawn again rather than shown.
  for (auto& e : fs::recursive_directory_iterator(root_ / "cache"))
    if (e.path().filename() == "1_spade.png") WriteFile(e.path(), "not a png");
  // The loop above spoiled this picture in every cached drawing, so whichever one is read, a
  // single bad file is enough to have the deck drawn again.
  auto repaired = assets::DrawDeck("svg-cached", 2.0f);
  EXPECT_FALSE(repaired.fromCache);
  EXPECT_EQ(repaired.problem, "");
}

TEST_F(DecksTest, TheChosenDeckIsStoredAndDrawnIntoTheSameSprites) {
  Deck("home", "svg-test", "Test");
  CardDecks& decks = CardDecks::Shared();
  // Taken before the choice, as a card on the table would hold them; the checks below follow these
  // same pointers through each change of deck.
  const engine::SpritePtr ace = decks.faces()[5];
  const engine::SpritePtr back = decks.back();
  EXPECT_EQ(ace->name, "S_6");
  EXPECT_EQ(decks.Wanted(), "builtin");
  decks.Choose("svg-test");
  // The choice is stored by Choose itself, before any frame has drawn the deck.
  EXPECT_EQ(engine::PlayerPrefs::GetString("cardDeck"), "svg-test");
  EXPECT_TRUE(decks.Frame(1.0f, true));
  EXPECT_EQ(decks.Shown(), "svg-test");
  // Whoever already holds a sprite sees the new deck without asking for it again, so a redraw must
  // change the sprites and not replace them.
  EXPECT_EQ(decks.faces()[5], ace);  // the same sprite, a new picture
  const uint8_t* c = Centre(*ace->texture);
  Rgb want = ColourOf(5);
  EXPECT_NEAR(c[0], want.r, 2);
  EXPECT_NEAR(c[1], want.g, 2);
  EXPECT_EQ(back->texture->width, 180);
  // A sharper output draws the deck again at its size.
  EXPECT_TRUE(decks.Frame(2.0f, true));
  EXPECT_EQ(ace->texture->width, 360);
  // The sprite's rectangle has to grow with its texture; left at the old size it would cover just
  // part of the new picture.
  EXPECT_EQ(ace->rect.w, 360);
  EXPECT_FALSE(decks.Frame(2.0f, true));  // nothing new to draw
  // The run's deck wins over the stored one until a choice.
  decks.SetRunDeck(assets::kFourColourDeck);
  EXPECT_TRUE(decks.Frame(1.0f, true));
  EXPECT_TRUE(decks.FourColourShown());
  EXPECT_EQ(engine::PlayerPrefs::GetString("cardDeck"), "svg-test");
}

TEST_F(DecksTest, AChosenDeckThatCannotBeDrawnShowsTheBuiltInDeckAndIsNotRetried) {
  Deck("home", "svg-bad", "Bad", DeckSvg("jack_club"));
  CardDecks& decks = CardDecks::Shared();
  // Shows another deck first, so that ending on the built-in one proves a real fallback and not
  // merely that nothing changed.
  decks.Choose(assets::kFourColourDeck);
  decks.Frame(1.0f, true);
  ASSERT_EQ(decks.Shown(), "builtin-4colour");
  decks.Choose("svg-bad");
  // True although the deck failed, because the sprites did change, to the built-in pictures.
  EXPECT_TRUE(decks.Frame(1.0f, true));
  EXPECT_EQ(decks.Shown(), "builtin");
  EXPECT_FALSE(decks.Busy());
  // The failure is remembered: asking again at the same scale neither redraws nor starts new work.
  EXPECT_FALSE(decks.Frame(1.0f, false));
  EXPECT_FALSE(decks.Busy());  // not started again
  EXPECT_EQ(decks.faces()[5]->texture->pixels, assets::DrawCardFace('S', 6).pixels);
}

TEST_F(DecksTest, TheRealInstalledDecksDraw) {
  // Looks at the machine's own decks alone. The cache stays in the temporary folder, so the
  // pictures are drawn afresh and leave nothing behind.
  unsetenv("XDG_DATA_HOME");
  setenv("XDG_DATA_DIRS", "/usr/share", 1);
  auto dondorf = assets::FindDeck("svg-dondorf");
  // Depends on what the machine has installed, so a missing deck skips the test instead of failing
  // it.
  if (!dondorf) GTEST_SKIP() << "the desktop's card decks are not installed";
  auto p = assets::DrawDeck("svg-dondorf", 1.0f);
  EXPECT_EQ(p.problem, "");
  ASSERT_EQ(p.faces.size(), 32u);
  // Every card is drawn where it belongs: a mostly opaque picture.
  for (const engine::Image& img : p.faces) EXPECT_EQ(Centre(img)[3], 255);
}

TEST(FourColourDeckTest, EachSuitHasItsOwnColourOnTheCards) {
  // In the four-colour style diamonds turn blue and clubs green, while hearts and spades keep the
  // red component they have in the classic style.
  EXPECT_EQ(assets::SuitColor('K', true).b > assets::SuitColor('K', true).r, true);
  EXPECT_EQ(assets::SuitColor('F', true).g > assets::SuitColor('F', true).r, true);
  EXPECT_EQ(assets::SuitColor('L', true).r, assets::SuitColor('L').r);
  EXPECT_EQ(assets::SuitColor('S', true).r, assets::SuitColor('S').r);
  // The ace's big pip carries the suit's colour.
  auto centreOf = [](char suit, bool four) {
    // Value 6 is the ace, whose single pip covers the middle of the card, so the centre pixel is
    // the suit's colour.
    engine::Image img = assets::DrawCardFace(suit, 6, assets::CardStyle{1.0f, four});
    const uint8_t* c = img.At(img.width / 2, img.height / 2);
    return std::vector<int>{c[0], c[1], c[2]};
  };
  auto diamond = centreOf('K', true);
  EXPECT_GT(diamond[2], diamond[0] + 80);
  auto club = centreOf('F', true);
  EXPECT_GT(club[1], club[0] + 60);
  // The same card in the classic style leans to red, so the blue seen above comes from the style
  // flag.
  auto classicDiamond = centreOf('K', false);
  EXPECT_GT(classicDiamond[0], classicDiamond[2] + 80);
}

TEST(CardScaleTest, TheBuiltInDeckIsDrawnAtTheAskedScale) {
  for (float s : {1.0f, 1.5f, 2.0f, 3.0f}) {
    engine::Image img = assets::DrawCardFace('L', 3, assets::CardStyle{s, false});
    // Scale 1 is 180 by 252 pixels, so 1.5 gives 270 by 378.
    EXPECT_EQ(img.width, static_cast<int>(180 * s));
    EXPECT_EQ(img.height, static_cast<int>(252 * s));
    // Same card, more pixels: the centre of the court panel is the same colour at each size.
    engine::Image one = assets::DrawCardFace('L', 3);
    EXPECT_EQ(img.At(img.width / 2, img.height / 4)[3], one.At(one.width / 2, one.height / 4)[3]);
  }
  engine::Image back = assets::DrawCardBackImage(assets::CardStyle{2.0f, false});
  EXPECT_EQ(back.width, 360);
}
