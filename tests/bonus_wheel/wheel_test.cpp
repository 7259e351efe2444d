// The bonus wheel: the angle-to-segment table, the spin curve, the art it is drawn to, and the
// popup driven through taps from opening to collect in both of its modes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/dashboard.hpp"
#include "app/timer_controller.hpp"
#include "assets/library.hpp"
#include "assets/wheel_art.hpp"
#include "bonus_wheel/spin_wheel.hpp"
#include "bonus_wheel/spinner_script.hpp"
#include "engine/clock.hpp"
#include "engine/files.hpp"
#include "engine/prefs.hpp"
#include "support/app_fixture.hpp"
#include "support/dates.hpp"

using engine::LocalDateTime;
using engine::Node;

namespace {

constexpr const char* kWheel = "Dashboard/DailyBonus/BonusWheel";
// The spin and collect paths serve twice: they tell the driver what to tap, and Tapped compares
// them with the node that was really hit. The two spin controls sit under different parents, one
// per mode, so tapping the wrong mode's path cannot pass for the right one.
const std::string kFreeSpin = std::string(kWheel) + "/Spinner/_wheelObj/freeSpinBtn/spin";
const std::string kVideoSpin = std::string(kWheel) + "/Spinner/_wheelObj/SpinBtn/spin";
const std::string kCollect = std::string(kWheel) + "/Spinner/_optionsObj/collect";
constexpr const char* kNoVideo = "Reward video not available.Please try after some time";

using testsupport::At;

class WheelTest : public testsupport::AppTest {
 protected:
  // The clock is static state that outlives the fixture. Without the reset, a date pinned here
  // would carry over into later tests of the same program.
  void TearDown() override {
    AppTest::TearDown();
    engine::LocalClock::Reset();
  }

  // Day one writes the launch date; the next day's launch opens the wheel with a free spin.
  void LaunchOnTheSecondDay() {
    engine::LocalClock::SetNow(At("2025-03-01 10:00:00"));
    Boot();
    RunUntilLobby();
    engine::LocalClock::SetNow(At("2025-03-02 09:30:00"));
    Relaunch();
    RunUntilLobby();
  }
  // The first launch ever: no free spin that day, so "open" shows the video mode.
  void OpenOnTheFirstDay() {
    engine::LocalClock::SetNow(At("2025-03-01 10:00:00"));
    Boot();
    RunUntilLobby();
    ASSERT_TRUE(Dashboard::Inst);
    Dashboard::Inst->dailyBonusObj->SetActive(true);
    ASSERT_TRUE(SpinnerScript::Inst);
    SpinnerScript::Inst->SpinnerClick("open");
    engine::Engine::FastForward(1.0);
  }
  SpinnerScript& S() { return *SpinnerScript::Inst; }
  SpinWheel& W() { return *SpinWheel::Inst; }
  int64_t Chips() { return G()._profileInfo.myInfo->chip; }
  std::string Tap(const std::string& path) { return driver.Execute("tap " + path); }
  bool Tapped(const std::string& path) {
    auto j = nlohmann::json::parse(Tap(path));
    return j["ok"].get<bool>() && j["hit"].get<std::string>() == path;
  }
  // What the data folder holds right now, as a kill would leave it.
  nlohmann::json StoredPrefs() {
    auto read = engine::Files::Read(Path("prefs.json"), size_t{1} << 22);
    return nlohmann::json::parse(std::string(read.bytes.begin(), read.bytes.end()));
  }
  int64_t StoredChips() {
    return nlohmann::json::parse(StoredPrefs()["playerInfo"].get<std::string>())["myInfo"]["chip"].get<int64_t>();
  }
  std::string StoredLaunchDate() { return StoredPrefs().value(TimerController::kLaunchDateKey, ""); }
  // A data folder no run has used yet.
  void FreshDataFolder() {
    app::Shutdown();
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directory(dataDir);
  }
  // Opens the popup from the lobby, as its header's wheel does.
  void OpenFromTheLobby() {
    Dashboard::Inst->dailyBonusObj->SetActive(true);
    S().SpinnerClick("open");
    engine::Engine::FastForward(1.0);
  }
  const std::string& BannerCaption() { return engine::Engine::Find(std::string(kWheel) + "/Spinner/Tokan/Caption")->text()->text; }
  int LiveCoins() {
    int n = 0;
    for (auto& c : S().node().children())
      if (c->name == "FlyingCoin" && !c->IsDestroying()) ++n;
    return n;
  }
  // Every part of the popup as it stands, to compare two runs.
  static void Snapshot(const Node& n, std::map<std::string, std::string>& out) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%d %.4f %.4f %.4f %.4f %.4f %s", n.activeSelf(), n.localPosition.x,
                  n.localPosition.y, n.localScale.x, n.localEulerAngles.z, n.opacity,
                  n.text() ? n.text()->text.c_str() : "");
    out[n.Path()] = buf;
    for (auto& c : n.children()) Snapshot(*c, out);
  }
};

}  // namespace

TEST(WheelAngles, FinalAngleToSegment) {
  struct Case {
    float z;
    int segment;
  };
  // The rows sit on both sides of each border. The borders are not the exact midpoints between
  // centres: 23.9 still belongs to segment 0 although the midpoint is 22.5, and 157 already
  // belongs to segment 4 although the midpoint is 157.5. Segment 0 spans the zero mark, from 338
  // up to 24.
  const Case cases[] = {
      {0, 0},      {23.9f, 0},   {24, 1},      {45, 1},      {67.9f, 1},  {68, 2},    {90, 2},
      {113.9f, 2}, {114, 3},     {135, 3},     {156.9f, 3},  {157, 4},    {180, 4},   {201.9f, 4},
      {202, 5},    {225, 5},     {246.9f, 5},  {247, 6},     {270, 6},    {291.9f, 6}, {292, 7},
      {315, 7},    {337.9f, 7},  {338, 0},     {359.99f, 0},
  };
  SpinWheel w;
  for (const auto& c : cases) {
    EXPECT_EQ(wheel::SegmentOfAngle(c.z), c.segment) << c.z;
    // A value no segment has, so the check on index below proves that the call stores its result
    // as well as returning it.
    w.index = -1;
    EXPECT_EQ(w.GetIndexBaseZAngle(c.z), c.segment) << c.z;
    EXPECT_EQ(w.index, c.segment) << c.z;
  }
  // NaN compares false with every border, so the answer for it has to be settled explicitly; it is
  // segment 0.
  EXPECT_EQ(wheel::SegmentOfAngle(std::nanf("")), 0);
}

TEST(WheelAngles, RotationReducesIntoOneTurn) {
  struct Case {
    float in, out;
  };
  // Whole turns drop out and negative angles wrap upwards: 7290 is twenty turns plus 90, and -45
  // becomes 315. A full turn must give 0 and not something just under 360, while 359.5 has to stay
  // as it is.
  const Case cases[] = {{0, 0}, {360, 0}, {405, 45}, {7200 + 90, 90}, {-45, 315}, {-360, 0}, {359.5f, 359.5f}};
  for (const auto& c : cases) EXPECT_NEAR(wheel::ReduceAngle(c.in), c.out, 1e-3) << c.in;
  EXPECT_EQ(wheel::ReduceAngle(std::nanf("")), 0);
  EXPECT_EQ(wheel::ReduceAngle(INFINITY), 0);
}

TEST(WheelAngles, TheSpinCurveStopsTheWheelOnTheDrawnSegment) {
  EXPECT_EQ(wheel::SpinCurve(0), 0);
  EXPECT_EQ(wheel::SpinCurve(1), 1);
  // Rising all the way; so flat at the end that single precision no longer tells it from 1.
  for (int i = 1; i <= 100; ++i) {
    // Compares points one hundredth of the spin apart: a strict rise is required up to 0.90, and
    // after that only that the curve does not fall.
    const float a = wheel::SpinCurve((i - 1) / 100.0f), b = wheel::SpinCurve(i / 100.0f);
    if (i <= 90)
      EXPECT_LT(a, b) << i;
    else
      EXPECT_LE(a, b) << i;
  }
  // The rotation the per-frame loop applies last, at any steady frame rate from 60 Hz down to
  // 5 Hz, for every number of turns and every segment drawn: the segment found is the one drawn.
  SpinWheel w;
  for (double hz : {60.0, 30.0, 12.0, 5.0}) {
    for (int turns = 20; turns <= 24; ++turns) {
      for (int d = 0; d < 8; ++d) {
        // Segment 3 with 20 turns gives 135 + 7200 = 7335 degrees, which reduces to 135 and so to
        // segment 3 again. The time is in spin units, 80 for 20 turns, and is used up at the
        // wheel's speed per second.
        const float time = 4.0f * turns, maxAngle = 45.0f * d + 360.0f * turns;
        float timer = 0, z = 0;
        while (timer < time) {
          // The angle is taken before the timer advances, so the last one applied belongs to a
          // moment short of the end. At 5 Hz and speed 20 a frame is 4 units, so an 80-unit spin
          // last samples the curve at 76 / 80 = 0.95. The curve must be flat enough there for the
          // wheel to be inside the drawn segment already.
          z = wheel::SpinCurve(timer / time) * maxAngle;
          timer += static_cast<float>(1.0 / hz) * w.speed;
        }
        EXPECT_EQ(wheel::SegmentOfAngle(wheel::ReduceAngle(z)), d) << hz << " Hz, " << turns << " turns";
      }
    }
  }
}

TEST(WheelArt, EightSegmentsCentredWhereThePointerLandsOnThem) {
  const auto& art = assets::Default()->wheel;
  ASSERT_TRUE(art.disc && art.disc->texture);
  const engine::Image& img = *art.disc->texture;
  // The radius stops one pixel short of the edge, which keeps the samples inside the picture.
  const float c = img.width / 2.0f, r = c - 1;
  // Angles run clockwise from the top: 0 is straight up and 90 is to the right. The cosine is
  // subtracted because rows count downwards.
  auto pixel = [&](float degrees, float radius) {
    float a = degrees * 3.14159265f / 180;
    int x = static_cast<int>(c + std::sin(a) * radius), y = static_cast<int>(c - std::cos(a) * radius);
    const uint8_t* p = img.At(x, y);
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  for (int i = 0; i < 8; ++i) {
    // One colour across each segment's outer band, another in the next segment.
    auto mid = pixel(45.0f * i, r * 0.93f);
    // Twelve degrees to either side stays well inside the half-width of 22.5, so neither sample
    // touches the spoke.
    auto left = pixel(45.0f * i - 12, r * 0.93f), right = pixel(45.0f * i + 12, r * 0.93f);
    // For segment 7 this is 360 degrees, the top again, so the last segment is compared with the
    // first and the ring is checked all the way round.
    auto next = pixel(45.0f * (i + 1), r * 0.93f);
    EXPECT_EQ(mid[3], 255) << i;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(left[k], mid[k], 40) << "segment " << i;
      EXPECT_NEAR(right[k], mid[k], 40) << "segment " << i;
    }
    // The difference is summed over three channels and must exceed 90, whereas within one segment
    // a single channel may vary by up to 40.
    int apart = std::abs(next[0] - mid[0]) + std::abs(next[1] - mid[1]) + std::abs(next[2] - mid[2]);
    EXPECT_GT(apart, 90) << "segments " << i << " and " << i + 1;
    // A gold spoke half-way to the next segment.
    auto spoke = pixel(45.0f * i + 22.5f, r * 0.8f);
    // Strong red and green with limited blue: a white or grey line would fail on the blue channel.
    EXPECT_GT(spoke[0], 200) << i;
    EXPECT_GT(spoke[1], 170) << i;
    EXPECT_LT(spoke[2], 190) << i;
  }
  // The vector comparison fixes the order as well as the amounts, eight values for eight segments.
  EXPECT_EQ(assets::kWheelPrizes, (std::vector<int32_t>{500, 1000, 1500, 2000, 2500, 5000, 7500, 10000}));
  EXPECT_EQ(assets::WheelPrizeLabel(10000), "10,000");
  EXPECT_EQ(assets::WheelPrizeLabel(500), "500");
}

TEST_F(WheelTest, TheFirstLaunchDoesNotOpenTheWheel) {
  engine::LocalClock::SetNow(At("2025-03-01 10:00:00"));
  Boot();
  RunUntilLobby();
  Node* container = engine::Engine::Find("Dashboard/DailyBonus");
  ASSERT_TRUE(container);
  // The container has to exist and be inactive; the ASSERT before this keeps a missing node from
  // passing as a closed one.
  EXPECT_FALSE(container->activeSelf());
}

// Built with the lobby, the popup stays hidden until the daily bonus opens: its pictures are
// handed to it (and drawn, for most of them) only then, each at the size it was laid out for.
TEST_F(WheelTest, ThePopupGetsItsPicturesWhenItFirstShows) {
  using assets::PendingSprite;
  using assets::WheelArt;
  struct Part {
    const char* path;  // under the popup
    PendingSprite WheelArt::*art;
  };
  const Part parts[] = {
      {"Bg/_blurBG/Glow", &WheelArt::halo},
      {"Spinner/SpinTag/Ribbon", &WheelArt::ribbon},
      {"Spinner/Tokan/Ribbon", &WheelArt::ribbon},
      {"Spinner/_wheelObj/Aura", &WheelArt::halo},
      {"Spinner/_wheelObj/Rim", &WheelArt::rim},
      {"Spinner/_wheelObj/LightsA", &WheelArt::lightsA},
      {"Spinner/_wheelObj/LightsB", &WheelArt::lightsB},
      {"Spinner/_wheelObj/Wheel", &WheelArt::disc},
      {"Spinner/_wheelObj/Gloss", &WheelArt::gloss},
      {"Spinner/_wheelObj/Shine", &WheelArt::shine},
      {"Spinner/_wheelObj/Hub", &WheelArt::hub},
      {"Spinner/_wheelObj/freeSpinBtn/spin", &WheelArt::freeButton},
      {"Spinner/_wheelObj/SpinBtn/spin", &WheelArt::videoButton},
      {"Spinner/_wheelObj/Pointer", &WheelArt::pointer},
      {"Spinner/_optionsObj/Panel", &WheelArt::panel},
      {"Spinner/_optionsObj/Rays", &WheelArt::rays},
  };
  engine::LocalClock::SetNow(At("2025-03-01 10:00:00"));
  Boot();
  RunUntilLobby();
  ASSERT_TRUE(Dashboard::Inst && G().library);
  ASSERT_FALSE(Dashboard::Inst->dailyBonusObj->activeSelf());
  std::map<std::string, engine::Vec2> laidOut;
  for (const Part& p : parts) {
    Node* n = engine::Engine::Find(std::string(kWheel) + "/" + p.path);
    ASSERT_TRUE(n && n->image()) << p.path;
    EXPECT_EQ(n->image()->sprite, nullptr) << p.path << " holds its picture while the popup is hidden";
    laidOut[p.path] = n->size;
  }

  OpenFromTheLobby();
  for (const Part& p : parts) {
    Node* n = engine::Engine::Find(std::string(kWheel) + "/" + p.path);
    ASSERT_TRUE(n && n->image()) << p.path;
    const engine::SpritePtr& want = (G().library->wheel.*p.art).get();
    ASSERT_TRUE(want && want->texture) << p.path;
    EXPECT_EQ(n->image()->sprite, want) << p.path;
    EXPECT_EQ(n->size.x, laidOut[p.path].x) << p.path;
    EXPECT_EQ(n->size.y, laidOut[p.path].y) << p.path;
    EXPECT_NEAR(n->size.x * want->texture->height, n->size.y * want->texture->width, 1e-3f * n->size.x * want->texture->height)
        << p.path << ": laid out for a picture of another shape";
  }
}

TEST_F(WheelTest, AFreeSpinFromOpeningToCollect) {
  LaunchOnTheSecondDay();
  ASSERT_TRUE(SpinnerScript::Inst);
  EXPECT_EQ(S().lastState, "open");
  EXPECT_TRUE(S().isFree);
  EXPECT_EQ(S()._title->text()->text, "Daily Bonus");
  EXPECT_FALSE(S().SpinTag->activeSelf());
  EXPECT_TRUE(S().freeSpinBtn->activeSelf());
  EXPECT_FALSE(S().SpinBtn->activeSelf());
  EXPECT_NEAR(S().Spinner->localPosition.y, -30, 1e-3);
  EXPECT_NEAR(S().Tokan->localPosition.y, 161, 1e-3);
  const int64_t before = Chips();
  const std::string launchDate = engine::PlayerPrefs::GetString(TimerController::kLaunchDateKey);
  EXPECT_EQ(launchDate, "2025-03-01 10:00:00");

  ASSERT_TRUE(Tapped(kFreeSpin));
  const double tappedAt = engine::Time::realtimeSinceStartup;
  EXPECT_TRUE(W().Spinning());
  EXPECT_TRUE(W().isFree);
  EXPECT_GE(W().randomTime, 20);
  EXPECT_LE(W().randomTime, 24);
  const int turns = W().randomTime;
  EXPECT_FALSE(engine::Engine::Find(kFreeSpin)->button()->interactable);
  engine::Engine::FastForward(0.5);
  Tap(kFreeSpin);  // a second press while it turns does nothing
  EXPECT_EQ(W().randomTime, turns);
  // Speed 20 and 4 x turns spin units: turns / 5 seconds, stepped frame by frame even under
  // fast-forward, so the wheel passes through the whole spin.
  const double spin = turns / 5.0;
  float lastZ = W().node().localEulerAngles.z;
  EXPECT_GT(lastZ, 0.0f);
  while (W().Spinning() && engine::Time::realtimeSinceStartup < tappedAt + 10) {
    engine::Engine::FastForward(1.0 / 60);
    EXPECT_GE(W().node().localEulerAngles.z, lastZ);
    lastZ = W().node().localEulerAngles.z;
  }
  ASSERT_FALSE(W().Spinning());
  const double stoppedAt = engine::Time::realtimeSinceStartup;
  EXPECT_GE(stoppedAt - tappedAt, spin - 1e-3);
  EXPECT_LE(stoppedAt - tappedAt, spin + 0.04);
  const int index = W().index;
  EXPECT_EQ(index, wheel::SegmentOfAngle(wheel::ReduceAngle(W().node().localEulerAngles.z)));
  EXPECT_NEAR(wheel::ReduceAngle(W().node().localEulerAngles.z), 45.0f * index, 0.5f);
  const int32_t prize = W().dailyPrize[static_cast<size_t>(index)];
  EXPECT_EQ(W().prizeValue, prize);
  ASSERT_EQ(toasts->shown.size(), 1u);
  EXPECT_EQ(toasts->shown[0], std::to_string(prize) + " added to your account.");
  EXPECT_EQ(Chips(), before) << "credited when the counter starts, not yet";

  // The options panel slides in (0.5 s); a second later the counter starts and the prize is in.
  engine::Engine::FastForward(1.4);
  EXPECT_EQ(Chips(), before);
  engine::LocalClock::SetNow(At("2025-03-02 09:31:15"));
  EXPECT_FALSE(engine::Engine::Find(kCollect)->button()->interactable);
  while (Chips() == before && engine::Time::realtimeSinceStartup < stoppedAt + 2) engine::Engine::FastForward(0.005);
  // Within the frame the spin stopped in.
  EXPECT_NEAR(engine::Time::realtimeSinceStartup - stoppedAt, 1.5, 1.0 / 60 + 0.006);
  EXPECT_EQ(Chips(), before + prize);
  EXPECT_TRUE(engine::Engine::Find(kCollect)->button()->interactable);
  EXPECT_EQ(StoredChips(), before + prize) << "saved the moment it is credited";
  EXPECT_EQ(StoredLaunchDate(), "2025-03-02 09:31:15") << "the day's spin is used in the same write";
  EXPECT_EQ(notifications->scheduled.size(), 2u) << "one at the first check ever, one with the prize";
  EXPECT_FALSE(TimerController::Inst->isAbleToCollect());
  EXPECT_NEAR(S()._optionsObj->localPosition.y, -50, 1e-3);

  // Fourteen coins, a tenth of a second apart, each gone after its two-second flight.
  EXPECT_EQ(S().coinsLaunched, 1);
  engine::Engine::FastForward(0.1);
  EXPECT_EQ(S().coinsLaunched, 2);
  engine::Engine::FastForward(1.25);
  EXPECT_EQ(S().coinsLaunched, 14);
  EXPECT_EQ(LiveCoins(), 14);
  engine::Engine::FastForward(1.0);
  EXPECT_EQ(S().coinsLaunched, 14);
  engine::Engine::FastForward(1.0);
  EXPECT_EQ(LiveCoins(), 0);
  EXPECT_EQ(S().totalAmount->text()->text, GameUtility::FormatNumber(prize));

  G()._profileInfo.userStatistic.highestChipsLevel = 0;
  engine::LocalClock::SetNow(At("2025-03-02 09:31:40"));
  ASSERT_TRUE(Tapped(kCollect));
  EXPECT_EQ(G()._profileInfo.userStatistic.highestChipsLevel, before + prize);
  EXPECT_EQ(StoredProfile()["userStatistic"]["highestChipsLevel"], before + prize) << "the raise is saved at once";
  EXPECT_EQ(engine::PlayerPrefs::GetString(TimerController::kLaunchDateKey), "2025-03-02 09:31:15")
      << "the day was used with the prize";
  EXPECT_EQ(notifications->scheduled.size(), 2u);
  EXPECT_EQ(Dashboard::Inst->ChipsText->text()->text, GameUtility::FormatNumber(before + prize));
  EXPECT_FALSE(TimerController::Inst->isAbleToCollect());
  // Kept in the data folder at once.
  app::Shutdown();
  engine::PlayerPrefs::Open(Path("prefs.json"));
  EXPECT_EQ(engine::PlayerPrefs::GetString(TimerController::kLaunchDateKey), "2025-03-02 09:31:15");
  EXPECT_EQ(StoredChips(), before + prize);
}

TEST_F(WheelTest, CollectClosesAndDocksTheWheel) {
  LaunchOnTheSecondDay();
  ASSERT_TRUE(Tapped(kFreeSpin));
  // Eight seconds cover the longest case: 4.8 s of spin and 1.5 s until the credit make 6.3 s.
  engine::Engine::FastForward(8);
  ASSERT_TRUE(S().prizeCredited());
  ASSERT_TRUE(Tapped(kCollect));
  const size_t reminders = notifications->scheduled.size();
  Tap(kCollect);  // collect once
  // Sends the command directly, past the button, so the popup itself has to refuse a second
  // collect. An extra reminder would show that it had run twice.
  S().OnOptionsBtnClick("collect");
  EXPECT_EQ(notifications->scheduled.size(), reminders);
  engine::Engine::FastForward(0.81);  // 0.4 s to onCloseScreen, 0.4 s to CloseScreen
  EXPECT_EQ(S().lastState, "close");
  EXPECT_TRUE(S().SpinTag->activeSelf());
  EXPECT_EQ(S()._title->text()->text, "");
  EXPECT_EQ(S().totalAmount->text()->text, "0");
  EXPECT_FALSE(S().Tokan->activeSelf());
  engine::Engine::FastForward(0.6);
  EXPECT_NEAR(S().Spinner->localPosition.y, -275, 1e-3);
  EXPECT_NEAR(S().Spinner->localScale.x, 0.5f, 1e-4);
  EXPECT_FALSE(Dashboard::Inst->dailyBonusObj->activeSelf());
  EXPECT_FALSE(S().Bg->activeSelf());
}

TEST_F(WheelTest, VideoModeWithoutAVideoSaysSoAndChangesNothing) {
  OpenOnTheFirstDay();
  EXPECT_FALSE(S().isFree);
  EXPECT_EQ(S()._title->text()->text, "Watch Video & Get Chips");
  EXPECT_TRUE(S().SpinBtn->activeSelf());
  EXPECT_FALSE(S().freeSpinBtn->activeSelf());
  const int64_t before = Chips();
  const std::string launchDate = engine::PlayerPrefs::GetString(TimerController::kLaunchDateKey);
  ads->rewardReady = false;
  ASSERT_TRUE(Tapped(kVideoSpin));
  ASSERT_EQ(toasts->shown.size(), 1u);
  EXPECT_EQ(toasts->shown[0], kNoVideo);
  EXPECT_FALSE(W().Spinning());
  // Longer than the longest spin and its credit together, so a wheel started by mistake would show
  // up in the balance.
  engine::Engine::FastForward(10);
  EXPECT_EQ(Chips(), before);
  EXPECT_EQ(W().node().localEulerAngles.z, 0.0f);
  EXPECT_EQ(ads->rewardVideosShown, 0);
  EXPECT_EQ(engine::PlayerPrefs::GetString(TimerController::kLaunchDateKey), launchDate);
  EXPECT_EQ(S().lastState, "open");

  // With a video ready the same control plays it, and the wheel stays still.
  ads->rewardReady = true;
  ASSERT_TRUE(Tapped(kVideoSpin));
  EXPECT_EQ(ads->rewardVideosShown, 1);
  // Starting the video is not enough to turn the wheel.
  EXPECT_FALSE(W().Spinning());
}

TEST_F(WheelTest, OpenTwiceIsOpenOnce) {
  std::map<std::string, std::string> once, twice;
  OpenOnTheFirstDay();
  // Three seconds after opening, counting the second inside the helper. The other run adds up to
  // the same: 0.3 + 0.7 + 2.0.
  engine::Engine::FastForward(2.0);
  Snapshot(S().node(), once);
  app::Shutdown();
  // An emptied data folder makes the next boot a first launch too; otherwise the two runs would
  // start from different stored state.
  std::filesystem::remove_all(dataDir);
  std::filesystem::create_directory(dataDir);

  engine::LocalClock::SetNow(At("2025-03-01 10:00:00"));
  Boot();
  RunUntilLobby();
  Dashboard::Inst->dailyBonusObj->SetActive(true);
  S().SpinnerClick("open");
  engine::Engine::FastForward(0.3);
  // Sent 0.3 s into the opening, so a second open that restarted or doubled anything would leave
  // the final state different.
  S().SpinnerClick("open");
  engine::Engine::FastForward(0.7);
  engine::Engine::FastForward(2.0);
  Snapshot(S().node(), twice);
  EXPECT_EQ(once, twice);
}

// Leaving without collect, killed or quit: the next run reads the prize and the day's use
// together or neither, never the chips with the day's free spin offered again.
TEST_F(WheelTest, LeavingBeforeCollectKeepsThePrizeOnceAndTheDaysSpinWithIt) {
  struct Case {
    const char* how;
    double after;  // seconds from the spin's tap
    bool quit;     // quit as the application does (it saves); otherwise killed
    bool credited;
  };
  const Case cases[] = {
      {"killed while the wheel turns", 2, false, false},
      {"quit while the wheel turns", 2, true, false},
      {"killed with the prize in", 8, false, true},
      {"quit with the prize in", 8, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    FreshDataFolder();
    LaunchOnTheSecondDay();
    const int64_t before = Chips();
    ASSERT_TRUE(Tapped(kFreeSpin));
    engine::Engine::FastForward(c.after);
    ASSERT_EQ(S().prizeCredited(), c.credited);
    const int32_t prize = W().prizeValue;
    if (c.quit) app::Quit();
    // A new run on what the data folder holds: a kill saves nothing more.
    Boot();
    RunUntilLobby();
    EXPECT_EQ(Chips(), c.credited ? before + prize : before);
    EXPECT_EQ(TimerController::Inst->isAbleToCollect(), !c.credited);
    EXPECT_EQ(Dashboard::Inst->dailyBonusObj->activeSelf(), !c.credited) << "the lobby offers the day's spin";
  }
}

// Opened before midnight the popup shows the video control; pressed after it, that control gives
// the day's free spin, and its prize uses up the day as any free spin's does.
TEST_F(WheelTest, AFreeSpinFromAPopupOpenedInVideoModeUsesTheDay) {
  engine::LocalClock::SetNow(At("2025-03-01 23:59:40"));
  Boot();
  RunUntilLobby();
  OpenFromTheLobby();
  ASSERT_FALSE(S().isFree);
  EXPECT_EQ(S()._title->text()->text, "Watch Video & Get Chips");
  const int64_t before = Chips();
  engine::LocalClock::SetNow(At("2025-03-02 00:00:05"));
  ASSERT_TRUE(Tapped(kVideoSpin));
  EXPECT_TRUE(W().Spinning());
  EXPECT_TRUE(W().isFree);
  EXPECT_EQ(ads->rewardVideosShown, 0);
  engine::Engine::FastForward(8);
  ASSERT_TRUE(S().prizeCredited());
  const int32_t prize = W().prizeValue;
  EXPECT_EQ(StoredLaunchDate().substr(0, 10), "2025-03-02");
  Boot();  // killed before collect
  RunUntilLobby();
  EXPECT_EQ(Chips(), before + prize);
  EXPECT_FALSE(TimerController::Inst->isAbleToCollect());
}

// The popup promises what it pays: up to the best segment for the free spin, and for a video
// the flat reward the advertising service is configured with (the wheel does not turn for it).
TEST_F(WheelTest, TheTextsSayWhatTheOpeningPays) {
  LaunchOnTheSecondDay();
  ASSERT_TRUE(S().isFree);
  EXPECT_EQ(BannerCaption(), "WIN UP TO 10,000");
  EXPECT_EQ(S().spinDailyText->text()->text, "Spin every day for free chips!");
  ASSERT_TRUE(Tapped(kFreeSpin));
  engine::Engine::FastForward(8);
  ASSERT_TRUE(Tapped(kCollect));
  engine::Engine::FastForward(3);

  struct Case {
    int64_t configured;
    const char* offer;
    const char* banner;
  };
  const Case cases[] = {
      {500, "Watch a short video for 500 free chips", "500 FREE CHIPS"},
      {1250, "Watch a short video for 1,250 free chips", "1,250 FREE CHIPS"},
      {40000, "Watch a short video for 40,000 free chips", "40,000 FREE CHIPS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured);
    ads->rewardAmount = c.configured;
    OpenFromTheLobby();
    ASSERT_FALSE(S().isFree);
    EXPECT_EQ(S()._title->text()->text, "Watch Video & Get Chips");
    EXPECT_EQ(S().spinDailyText->text()->text, c.offer);
    EXPECT_EQ(BannerCaption(), c.banner);
    EXPECT_EQ(engine::Engine::Find(std::string(kWheel) + "/Spinner/Tokan/CaptionShadow")->text()->text, c.banner);
    S().OnCloseClick();
    engine::Engine::FastForward(3);
  }
}

TEST_F(WheelTest, OneFreeSpinPerOpeningAndCollectOnlyOnceTheChipsAreIn) {
  LaunchOnTheSecondDay();
  ASSERT_TRUE(Tapped(kFreeSpin));
  engine::Engine::FastForward(6.0);  // stopped; the panel is in, the prize not yet credited
  ASSERT_FALSE(W().Spinning());
  ASSERT_FALSE(S().prizeCredited());
  // Read before the credit, so the later sums prove that exactly one prize was added.
  const int64_t before = Chips();
  S().OnOptionsBtnClick("collect");
  EXPECT_EQ(S().lastState, "open") << "nothing to collect yet";
  // The spin command again, as a script could send it: the free spin is not repeated.
  S().OnOptionsBtnClick("spin");
  EXPECT_FALSE(W().Spinning());
  engine::Engine::FastForward(2);
  ASSERT_TRUE(S().prizeCredited());
  EXPECT_EQ(Chips(), before + W().prizeValue);
  // Unknown and empty commands must change neither the balance nor the state.
  S().OnOptionsBtnClick("nothing");
  S().OnOptionsBtnClick("");
  EXPECT_EQ(Chips(), before + W().prizeValue);
  EXPECT_EQ(S().lastState, "open");
}

TEST_F(WheelTest, ReopenedAfterCollectTheWheelIsWholeAgain) {
  LaunchOnTheSecondDay();
  // The reference is kept across closing and reopening, which works because the popup is
  // deactivated and not destroyed. The positions are copied now, before the spin and the panels
  // move them.
  const Node& wheelObj = *S()._wheelObj;
  const engine::Vec3 wheelAt = wheelObj.localPosition, optionsAt = S()._optionsObj->localPosition,
                     totalAt = S().btnTotal->localPosition;
  ASSERT_TRUE(Tapped(kFreeSpin));
  engine::Engine::FastForward(8);
  ASSERT_TRUE(Tapped(kCollect));
  engine::Engine::FastForward(3);
  ASSERT_FALSE(Dashboard::Inst->dailyBonusObj->activeSelf());

  Dashboard::Inst->dailyBonusObj->SetActive(true);
  S().SpinnerClick("open");
  engine::Engine::FastForward(1.0);
  EXPECT_FALSE(S().isFree) << "today's spin is taken";
  EXPECT_EQ(wheelObj.localPosition, wheelAt);
  EXPECT_EQ(S()._optionsObj->localPosition, optionsAt);
  EXPECT_EQ(S().btnTotal->localPosition, totalAt);
  EXPECT_EQ(S().totalAmount->text()->text, "0");
  EXPECT_TRUE(S().SpinBtn->activeSelf());
  EXPECT_FALSE(S().freeSpinBtn->activeSelf());
  EXPECT_TRUE(S().Bg->activeSelf());
}

TEST_F(WheelTest, ATapOnTheDockedWheelOpensIt) {
  OpenOnTheFirstDay();
  // Sent as a command to dock the wheel, which brings up the tag that is tapped next.
  S().SpinnerClick("close");
  engine::Engine::FastForward(1.0);
  EXPECT_TRUE(S().SpinTag->activeSelf());
  ASSERT_TRUE(Tapped(std::string(kWheel) + "/Spinner/SpinTag/open"));
  EXPECT_EQ(S().lastState, "open");
  EXPECT_FALSE(S().SpinTag->activeSelf());
  engine::Engine::FastForward(1.0);
  EXPECT_NEAR(S().Spinner->localScale.x, 1.0f, 1e-4);
}

TEST_F(WheelTest, TheLobbyReopensTheWheelAndItsCloseLeavesWithoutASpin) {
  engine::LocalClock::SetNow(At("2025-03-01 10:00:00"));
  Boot();
  RunUntilLobby();
  const std::string close = std::string(kWheel) + "/Bg/close";
  ASSERT_TRUE(Tapped("Dashboard/WheelButton/open"));
  engine::Engine::FastForward(1.0);
  EXPECT_EQ(S().lastState, "open");
  EXPECT_EQ(S()._title->text()->text, "Watch Video & Get Chips");
  ASSERT_TRUE(Tapped(close));
  engine::Engine::FastForward(3.0);
  EXPECT_FALSE(Dashboard::Inst->dailyBonusObj->activeSelf());
  EXPECT_EQ(S().lastState, "close");

  // On a day with a free spin, the close works until the spin begins; after that the prize
  // is collected, and the day's spin with it.
  engine::LocalClock::SetNow(At("2025-03-02 09:30:00"));
  // There is no relaunch after the date change: the free spin is worked out when the wheel opens,
  // not just at launch.
  ASSERT_TRUE(Tapped("Dashboard/WheelButton/open"));
  engine::Engine::FastForward(1.0);
  ASSERT_TRUE(S().isFree);
  const int64_t before = Chips();
  ASSERT_TRUE(engine::Engine::Find(close)->activeInHierarchy());
  ASSERT_TRUE(Tapped(kFreeSpin));
  EXPECT_FALSE(engine::Engine::Find(close)->activeInHierarchy());
  S().OnCloseClick();  // as a script could send it
  engine::Engine::FastForward(8);
  EXPECT_EQ(S().lastState, "open");
  ASSERT_TRUE(S().prizeCredited());
  S().OnCloseClick();
  engine::Engine::FastForward(3);
  EXPECT_EQ(S().lastState, "open") << "only collect closes a free spin";
  ASSERT_TRUE(Tapped(kCollect));
  engine::Engine::FastForward(3);
  // One prize exactly, although close was sent twice during the round.
  EXPECT_EQ(Chips(), before + W().prizeValue);
  EXPECT_FALSE(TimerController::Inst->isAbleToCollect());
}

TEST_F(WheelTest, APrizeNeverTakesTheBalancePastItsLimit) {
  LaunchOnTheSecondDay();
  // Leaves room for 100 chips while the smallest prize is 500, so whatever segment is drawn, the
  // sum would pass the limit by at least 400.
  G()._profileInfo.myInfo->chip = profile_limits::kMaxChips - 100;
  ASSERT_TRUE(Tapped(kFreeSpin));
  engine::Engine::FastForward(8);
  ASSERT_TRUE(S().prizeCredited());
  EXPECT_GE(W().prizeValue, 500);
  EXPECT_EQ(Chips(), profile_limits::kMaxChips);
  EXPECT_EQ(StoredChips(), profile_limits::kMaxChips);
}
