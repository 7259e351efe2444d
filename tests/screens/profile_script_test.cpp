// The profile popup in the running game: its popup values, the figures it shows, renaming, and
// new pictures from the pickers, the game's own chooser and a dropped file.
#include "screens/profile_script.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/level_manager.hpp"
#include "engine/files.hpp"
#include "engine/image.hpp"
#include "screens/picture_chooser.hpp"
#include "screens/picture_file.hpp"
#include "screens_fixture.hpp"

namespace Engine = engine::Engine;
using engine::Node;

namespace {

constexpr const char* kRoot = "Dashboard/ScreenRoot/Profile";

// Starts one level higher than the popup, so the callers write "Popup/" themselves.
std::string P(const std::string& rest) { return std::string(kRoot) + "/" + rest; }

// Every place has its own colour as far as 8 bits allow, so a shifted, flipped or wrongly reduced
// picture would differ in its pixels, which a flat colour would not show.
engine::Image Gradient(int w, int h) {
  engine::Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.At(x, y);
      // Runs from 0 at the left edge to 255 at the right. The max keeps a picture one pixel wide
      // from dividing by zero; its single column is 0.
      p[0] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / std::max(1, h - 1));
      p[2] = 90;
      p[3] = 255;
    }
  return img;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Binary mode keeps the bytes as they are on every platform, and the temporary stream closes the
  // file at the end of the statement, so it can be read straight afterwards.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

class ProfileScreenTest : public testsupport::ScreensTest {
 protected:
  // Uses EXPECT because ASSERT can't be used in a function that returns a value. The reference
  // holds only as long as the screen does, so a test that closes the screen must open it again for
  // a new one.
  ProfileScript& Open() {
    OpenFromLobby("profile");
    EXPECT_NE(ProfileScript::Inst, nullptr);
    return *ProfileScript::Inst;
  }
  std::string PngFile(const std::string& name, int w, int h) {
    const std::string path = Path(name);
    WriteBytes(path, engine::EncodePNG(Gradient(w, h)));
    return path;
  }
  // Reads the picture back from disk, not from the running game. A file that can't be read, one
  // over the size limit and one that doesn't decode all come out as no picture.
  std::optional<engine::Image> StoredPicture() {
    auto read = engine::Files::Read(G().tempProfilePath, picture::kMaxFileBytes);
    return read.status == engine::Files::ReadStatus::Ok ? engine::DecodePNG(read.bytes) : std::nullopt;
  }
};

TEST_F(ProfileScreenTest, OpensWithTheProfileValuesAndClosesWithThem) {
  Run("tap Dashboard/Dock/profile");
  ASSERT_NE(Find(kRoot), nullptr);
  Node* close = Find(P("Popup/CloseAnchor/close"));
  ASSERT_NE(close, nullptr);
  EXPECT_FLOAT_EQ(close->localPosition.y, 350);
  // The close button starts at 350 and ends at 200. At 0.5 s it hasn't moved, and at 0.81 s it has
  // arrived.
  Engine::FastForward(0.5);
  EXPECT_FLOAT_EQ(close->localPosition.y, 350) << "the drop waits for the opening delay";
  Engine::FastForward(0.31);
  EXPECT_FLOAT_EQ(close->localPosition.y, 200);

  // Whether a closing shows an advertisement is drawn at random, so this test can only hold it to
  // one at most; the share is measured in the next test.
  const int before = ads->interstitials;
  Run("tap " + P("Popup/CloseAnchor/close"));
  // Taken after the tap has run, so the end of the screen is measured from the closing and not
  // from the start of the test.
  const double closedAt = engine::Time::time;
  Engine::FastForward(0.3);
  EXPECT_NEAR(close->localPosition.y, 350, 0.01) << "the close button is back up after the closing time 0.3 s";
  ASSERT_NE(Find(kRoot), nullptr);
  // Goes to 1.01 s after the closing, whatever has passed since. With 0.3 s gone, that is another
  // 0.71 s.
  Engine::FastForward(closedAt + 1.01 - engine::Time::time);
  EXPECT_EQ(Find(kRoot), nullptr);
  EXPECT_EQ(ProfileScript::Inst, nullptr);
  EXPECT_LE(ads->interstitials - before, 1);
}

TEST_F(ProfileScreenTest, AboutSixClosingsInTenShowAnInterstitial) {
  int shown = 0;
  const int kOpenings = 60;
  for (int i = 0; i < kOpenings; ++i) {
    const int before = ads->interstitials;
    OpenFromLobby("profile");
    Run("tap " + P("Popup/CloseAnchor/close"));
    // A closing screen lasts one second, so this gets past its end and the next round starts from
    // the lobby again.
    Engine::FastForward(1.1);
    ASSERT_EQ(Find(kRoot), nullptr);
    shown += ads->interstitials - before;
  }
  // Draws 0..5 of 0..9: 60 %; sixty closings stay well inside 35 %..85 %.
  EXPECT_GT(shown, kOpenings * 35 / 100);
  EXPECT_LT(shown, kOpenings * 85 / 100);
}

TEST_F(ProfileScreenTest, ShowsEveryFigureOfTheProfile) {
  // The success rate is cut, not rounded: 2 of 3 is 66%. With no games played it is 0% rather than
  // a division by zero. The games played carry two spaces after the colon, unlike the other
  // figures.
  struct Case {
    int32_t played, won;
    int64_t highestChips, highestHand;
    const char* rate;
    const char* played_text;
    int32_t hints;
    const char* hints_text;
  } cases[] = {
      {0, 0, 0, 0, "Success Rate : 0%", "Total game play :  0", 0, "Hints used : 0"},
      {3, 1, 150000, 200, "Success Rate : 33%", "Total game play :  3", 7, "Hints used : 7"},
      {3, 2, 150000, 200, "Success Rate : 66%", "Total game play :  3", 1, "Hints used : 1"},
      {3, 3, 2500000, 1000, "Success Rate : 100%", "Total game play :  3", 12, "Hints used : 12"},
      {1234, 617, 1000000, 5000, "Success Rate : 50%", "Total game play :  1,234", 2048, "Hints used : 2,048"},
  };
  for (const Case& c : cases) {
    auto& stats = G()._profileInfo.userStatistic;
    stats.totalGamePlay = c.played;
    stats.totalGameWon = c.won;
    stats.highestChipsLevel = c.highestChips;
    stats.highestHandWon = c.highestHand;
    stats.hintsUsed = c.hints;
    // Just over 1.2345 million, so three decimals give 1.235M: the chips are rounded, where the
    // rate above is cut.
    G()._profileInfo.myInfo->chip = 1234567;
    // The profile is filled first and the screen opened anew for each case, so the figures are
    // those taken up at the opening.
    ProfileScript& p = Open();
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(TextAt(P("Popup/Stats/Stat4/SuccessRate")), c.rate);
    EXPECT_EQ(TextAt(P("Popup/Stats/Stat0/GamePlayText")), c.played_text);
    EXPECT_EQ(TextAt(P("Popup/Stats/Stat5/HintsUsed")), c.hints_text);
    EXPECT_EQ(p.GameWonText->text()->text, "Game Won : " + GameUtility::FormatNumber(c.won));
    EXPECT_EQ(p.HighestChipsLevel->text()->text, "Highest chips level : " + GameUtility::FormatNumber(c.highestChips));
    EXPECT_EQ(p.HighestHandWon->text()->text, "Highest hand won : " + GameUtility::FormatNumber(c.highestHand));
    EXPECT_EQ(p.ChipsText->text()->text, "1.235M");
    EXPECT_EQ(p.NameText->text()->text, "Guest");
    // Compares the sprite itself, not its pixels: the popup shows the same object as the rest of
    // the game.
    EXPECT_EQ(p.ProfilePic->image()->sprite, G().profile_pic);
    p.onCloseScreen();
    Engine::FastForward(1.1);
  }
}

TEST_F(ProfileScreenTest, TheLevelAndItsBarFollowThePaidBoots) {
  // A new user at level 1; each paid boot is 10 points of 100.
  for (int i = 0; i < 13; ++i) LevelManager::Inst->UpdateLevel(true);
  ProfileScript& p = Open();
  EXPECT_EQ(p.levelText->text()->text, "2");
  // 13 boots make 130 points. The first 100 complete level 1, which leaves 30 for level 2, and
  // that one takes 200: 30 / 200 = 0.15.
  EXPECT_FLOAT_EQ(p.ProgressBar->image()->fillAmount, 0.15f) << "30 of 200 points";
}

TEST_F(ProfileScreenTest, RenamingTogglesTheEditorAndSavesAtOnce) {
  ProfileScript& p = Open();
  EXPECT_FALSE(p.NameInput->activeSelf());
  EXPECT_EQ(p.EditBtnText->text()->text, "Edit");
  Run("tap " + P("Popup/NameRow/nameEdit"));
  EXPECT_TRUE(p.NameInput->activeSelf());
  EXPECT_EQ(p.EditBtnText->text()->text, "Okay");
  // The editor opens with the present name in it. Confirming without typing therefore saves the
  // same name again, as the double tap further down relies on.
  EXPECT_EQ(p.NameInput->inputField()->text, "Guest");
  // The name has a space in it, so the command has to take the rest of the line as text and not
  // just one word.
  auto typed = Run("type " + P("Popup/NameRow/NameInput") + " Ada Lovelace");
  EXPECT_EQ(typed["text"], "Ada Lovelace");
  Run("tap " + P("Popup/NameRow/nameEdit"));
  EXPECT_FALSE(p.NameInput->activeSelf());
  EXPECT_EQ(p.EditBtnText->text()->text, "Edit");
  EXPECT_EQ(p.NameText->text()->text, "Ada Lovelace");
  EXPECT_EQ(G()._profileInfo.myInfo->username, "Ada Lovelace");
  EXPECT_EQ(TextAt("Dashboard/Header/Name"), "Ada Lovelace") << "the lobby is refreshed";
  // Saved at once: the store read back holds the new name.
  auto stored = engine::Files::ReadText(Path("prefs.json"));
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->find("Ada Lovelace"), std::string::npos);
  EXPECT_GE(ClicksHeard(), 2);

  // Twice without typing: nothing changes and the label is back to "Edit".
  Run("tap " + P("Popup/NameRow/nameEdit"));
  Run("tap " + P("Popup/NameRow/nameEdit"));
  EXPECT_EQ(G()._profileInfo.myInfo->username, "Ada Lovelace");
  EXPECT_EQ(p.EditBtnText->text()->text, "Edit");

  // An empty name is taken as typed.
  Run("tap " + P("Popup/NameRow/nameEdit"));
  // Without any text after the path the command empties the field.
  Run("type " + P("Popup/NameRow/NameInput"));
  Run("tap " + P("Popup/NameRow/nameEdit"));
  EXPECT_EQ(G()._profileInfo.myInfo->username, "");
}

TEST_F(ProfileScreenTest, ThePictureChooserShowsAndHidesByScale) {
  ProfileScript& p = Open();
  // The chooser is never switched off, only scaled to nothing, so its scale is what tells whether
  // it shows; activeSelf would not.
  EXPECT_EQ(p.ProfileSelectPopup->localScale.x, 0);
  Run("tap " + P("Popup/Picture/picEdit"));
  EXPECT_EQ(p.ProfileSelectPopup->localScale.x, 1);
  Run("tap " + P("Popup/ProfileSelectPopup/Panel/gallery"));
  EXPECT_EQ(p.ProfileSelectPopup->localScale.x, 0) << "hidden at once; the picker answers later";
  ASSERT_EQ(picker->galleryRequests.size(), 1u);
  EXPECT_EQ(picker->galleryRequests[0].title, "Select profile picture");
  EXPECT_EQ(picker->galleryRequests[0].mimeType, "image/png");
  EXPECT_EQ(picker->galleryRequests[0].maxSize, 256);
  Run("tap " + P("Popup/Picture/picEdit"));
  Run("tap " + P("Popup/ProfileSelectPopup/cancel"));
  EXPECT_EQ(p.ProfileSelectPopup->localScale.x, 0);
}

TEST_F(ProfileScreenTest, APickedPictureIsReducedStoredAndShownEverywhere) {
  ProfileScript& p = Open();
  // The recording picker hands out prepared answers, so this has to be queued before the tap that
  // asks for one.
  picker->cameraAnswers.push_back(platform::PickAnswer::Picked(PngFile("photo.png", 640, 480)));
  Run("tap " + P("Popup/Picture/picEdit"));
  Run("tap " + P("Popup/ProfileSelectPopup/Panel/camera"));
  ASSERT_EQ(picker->cameraRequests, std::vector<int>{256});
  // The answer doesn't come within the tap but on a later frame. A frame of no length is enough
  // and moves no animation on.
  Engine::Step(0);
  auto stored = StoredPicture();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->width, 256);
  // The longer side becomes 256 and the other follows in proportion: 480 * 256 / 640 = 192.
  EXPECT_EQ(stored->height, 192);
  ASSERT_TRUE(G().profile_pic);
  EXPECT_EQ(G().profile_pic->texture->width, 256);
  EXPECT_EQ(p.ProfilePic->image()->sprite, G().profile_pic);
  EXPECT_EQ(Dashboard::Inst->ProfilePic->image()->sprite, G().profile_pic);
  // The profile names the stored copy, not the picked file, which may be moved or deleted later.
  EXPECT_EQ(G()._profileInfo.myInfo->profileUrl, G().tempProfilePath);
}

TEST_F(ProfileScreenTest, ACancelledPickOrAFileThatDoesNotDecodeChangesNothing) {
  ProfileScript& p = Open();
  const auto before = G().profile_pic;
  // Kept so that the file can be compared as well: a failed pick that overwrote it would go
  // unnoticed until the next start.
  const auto storedBefore = engine::Files::Read(G().tempProfilePath, picture::kMaxFileBytes).bytes;
  const std::string junk = Path("junk.png");
  // Begins like a real PNG and then breaks off, so a check of the first four bytes alone would let
  // it through; only decoding finds it out.
  WriteBytes(junk, {0x89, 'P', 'N', 'G', 1, 2, 3});
  // Used up one for each pass of the loop: a cancelled pick, a file that doesn't decode and a file
  // that isn't there.
  picker->galleryAnswers = {platform::PickAnswer::Cancelled(), platform::PickAnswer::Picked(junk),
                            platform::PickAnswer::Picked(Path("missing.png"))};
  for (int i = 0; i < 3; ++i) {
    p.OnProfileSelectUIClick("gallery");
    Engine::Step(0);
  }
  EXPECT_EQ(G().profile_pic, before);
  EXPECT_EQ(p.ProfilePic->image()->sprite, before);
  EXPECT_EQ(engine::Files::Read(G().tempProfilePath, picture::kMaxFileBytes).bytes, storedBefore);
}

TEST_F(ProfileScreenTest, AnAnswerAfterTheScreenClosedIsDropped) {
  ProfileScript& p = Open();
  const auto before = G().profile_pic;
  // A valid picture, so the closed screen is the only reason left for not taking it.
  picker->cameraAnswers.push_back(platform::PickAnswer::Picked(PngFile("late.png", 32, 32)));
  p.OnProfileSelectUIClick("camera");
  // Removes the screen at once instead of closing it, while the request is still open. The
  // callback must not touch the screen that asked.
  engine::Destroy(&p.node());
  Engine::Step(0);
  ASSERT_EQ(ProfileScript::Inst, nullptr);
  // Asks for any answer still outstanding now that the screen is surely gone.
  picker->Poll();
  EXPECT_EQ(G().profile_pic, before);
}

TEST_F(ProfileScreenTest, WithoutADesktopChooserTheGamesOwnListsThePicturesFolder) {
  const std::string folder = Path("Pictures");
  // The folder has to exist first, because writing a file doesn't create it.
  std::filesystem::create_directory(folder);
  PictureChooser::folderOverride = folder;
  PngFile("Pictures/b.png", 300, 300);
  // The capitals check that the ending is matched in either case. The hidden file, the text file
  // and the folder called dir.png below must all stay out of the list.
  PngFile("Pictures/a.PNG", 20, 10);
  PngFile("Pictures/.hidden.png", 20, 10);
  WriteBytes(folder + "/notes.txt", {'x'});
  std::filesystem::create_directory(folder + "/dir.png");
  ProfileScript& p = Open();
  p.OnProfileSelectUIClick("gallery");  // the recording picker has no chooser to offer
  Engine::Step(0);
  ASSERT_NE(PictureChooser::Inst, nullptr);
  EXPECT_EQ(PictureChooser::Inst->files, (std::vector<std::string>{folder + "/a.PNG", folder + "/b.png"}));
  // Entries count from 0, so file1 is b.png. The two pictures differ in size, and the width of 256
  // below fits the 300 pixels of b.png, not the 20 of a.PNG.
  auto r = Run("tap Dashboard/ScreenRoot/PictureChooser/Popup/file1");
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  Engine::Step(0);
  EXPECT_EQ(PictureChooser::Inst, nullptr);
  ASSERT_TRUE(G().profile_pic);
  EXPECT_EQ(G().profile_pic->texture->width, 256);
  EXPECT_EQ(p.ProfilePic->image()->sprite, G().profile_pic);

  // Cancelling the game's own chooser keeps the picture.
  const auto kept = G().profile_pic;
  // The same screen is used a second time, so the first answer must have left it ready for another
  // request.
  p.OnProfileSelectUIClick("gallery");
  Engine::Step(0);
  ASSERT_NE(PictureChooser::Inst, nullptr);
  Run("back");
  Engine::Step(0);
  EXPECT_EQ(PictureChooser::Inst, nullptr);
  EXPECT_EQ(G().profile_pic, kept);
  // The override is static and outlives the test; left set, it would send later tests to this
  // folder.
  PictureChooser::folderOverride.clear();
}

TEST_F(ProfileScreenTest, ADroppedPictureSurvivesARestart) {
  const std::string file = PngFile("dropped.png", 1000, 500);
  // The same file is taken a few lines further down, so the refusal comes from the closed profile
  // and not from the picture.
  auto refused = Run("drop " + file);
  EXPECT_FALSE(refused["ok"].get<bool>()) << "nothing takes a picture while the profile is closed";
  Open();
  auto r = Run("drop " + file);
  ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
  ASSERT_TRUE(G().profile_pic);
  EXPECT_EQ(G().profile_pic->texture->width, 256);
  EXPECT_EQ(G().profile_pic->texture->height, 128);
  // A copy of the pixels, not a reference, so it still holds the first picture after a later drop
  // or the restart has replaced the texture.
  const auto pixels = G().profile_pic->texture->pixels;

  auto bad = Run("drop " + Path("nothing-here.png"));
  EXPECT_FALSE(bad["ok"].get<bool>());
  EXPECT_EQ(G().profile_pic->texture->pixels, pixels);

  // From here on the picture can only come from what was stored. PNG keeps pixels exactly, so they
  // are compared for equality; storing the picture in a lossy format would fail here.
  Relaunch();
  RunUntilLobby();
  ASSERT_TRUE(G().profile_pic);
  EXPECT_EQ(G().profile_pic->texture->width, 256);
  EXPECT_EQ(G().profile_pic->texture->pixels, pixels);
}

}  // namespace
