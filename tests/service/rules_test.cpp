// The service's pure parts: the fastest rise a score may make, names, encodings, link codes,
// the per-process limiter and the command line.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/game_utility.hpp"
#include "app/play_on_table_script.hpp"
#include "app/profile.hpp"
#include "assets/wheel_art.hpp"
#include "hilo/hilo_game_script.hpp"
#include "platform/desktop/house_ads.hpp"
#include "service/api.hpp"
#include "service/crypto.hpp"
#include "service/growth.hpp"
#include "service/limits.hpp"
#include "service/options.hpp"
#include "service/store.hpp"
#include "service/text.hpp"

namespace {

using service::growth::Reachable;
using service::growth::Rules;

// The bound is derived from the game's own tables and timings: when one of them changes, the
// service's copy must change with it.
TEST(ServiceGrowth, RulesAreTheGamesOwn) {
  const Rules r;
  PlayOnTableScript tables;
  EXPECT_EQ(r.largestBoot, *std::max_element(tables.bootList.begin(), tables.bootList.end()));
  GameUtility utility;
  EXPECT_EQ(r.hiloFactor, utility.HiLoRewardXChips);
  // Bets are held under the same figure as boots, so a new bet option above the largest boot fails
  // here.
  EXPECT_LE(*std::max_element(utility.betOptions.begin(), utility.betOptions.end()), r.largestBoot);
  // Five right guesses, each a fade and the two halves of a turn.
  EXPECT_DOUBLE_EQ(r.hiloSeconds, r.hiloFactor * (HiLoGameScript::kFadeTime + 2 * HiLoGameScript::kTurnTime));
  EXPECT_EQ(r.wheelPrize, *std::max_element(assets::kWheelPrizes.begin(), assets::kWheelPrizes.end()));
  EXPECT_DOUBLE_EQ(static_cast<double>(r.videoReward), platform::desktop::HouseAdsOptions{}.rewardAmount);
  EXPECT_DOUBLE_EQ(r.videoSeconds, platform::desktop::HouseAdOverlay::kVideoSeconds);
  EXPECT_EQ(r.startingChips, PlayerDetail{}.chip);
  EXPECT_EQ(r.cap, profile_limits::kMaxChips);
  // A match pays at most ×2 and lasts longer than a Hi-Lo game paying ×5: Hi-Lo bounds both.
  EXPECT_GT(r.matchSeconds, r.hiloSeconds);
  EXPECT_LT(2, r.hiloFactor);
}

// The bound is (balance + videos + wheel prizes) × 5 for each Hi-Lo game, held at the cap. The
// time counted is the elapsed time plus 15 s, and a negative elapsed time counts as 0. A game
// takes 7.5 s and one may be just ending, so 15 s give 15 / 7.5 + 1 = 3 games, hence × 125.
TEST(ServiceGrowth, Bound) {
  const Rules r;
  const int64_t day = 86'400'000;
  struct Case {
    int64_t balance, elapsedMs, reachable;
  } cases[] = {
      // t = 15 s in flight: 4 videos, 2 wheel prizes, 3 Hi-Lo games.
      {150'000, 0, (150'000 + 4 * 500 + 2 * 10'000) * 125},
      {150'000, -5'000, (150'000 + 4 * 500 + 2 * 10'000) * 125},
      // t = 22.4 s: still 3 games (22.5 s makes a fourth), 5 videos.
      {150'000, 7'499, (150'000 + 5 * 500 + 2 * 10'000) * 125},
      {150'000, 7'500, (150'000 + 5 * 500 + 2 * 10'000) * 625},
      // From nothing the additions alone start it.
      {0, 0, (4 * 500 + 2 * 10'000) * 125},
      {100'000'000'000'000, 60'000, Rules{}.cap},
  };
  // The last case counts 75 s, so 11 games: 10^14 × 5^11 is far beyond 64 bits. The result must be
  // the cap and not a wrapped number.
  for (const auto& c : cases) EXPECT_EQ(Reachable(r, c.balance, c.elapsedMs), c.reachable) << c.balance << " after " << c.elapsedMs;

  Rules quiet;
  quiet.videoReward = 0;
  quiet.wheelPrize = 0;
  // Zero times any factor stays zero, even over a year in which the factor itself outgrows 64
  // bits.
  EXPECT_EQ(Reachable(quiet, 0, 365 * day), 0) << "nothing pays from nothing";
  EXPECT_EQ(Reachable(quiet, 1, 30'000), 78'125) << "45 s in all: seven games, ×5 each";
  Rules wheelOnly = quiet;
  wheelOnly.wheelPrize = 10'000;
  // A factor of 1 makes the games multiply by nothing, which leaves the wheel's prizes to be
  // counted alone.
  wheelOnly.hiloFactor = 1;
  // With the 15 s added this is one millisecond short of a day. The next case has that millisecond
  // and so a third prize.
  EXPECT_EQ(Reachable(wheelOnly, 0, day - 15'001), 20'000) << "two spins within a day: before and after midnight";
  EXPECT_EQ(Reachable(wheelOnly, 0, day - 15'000), 30'000) << "a whole day brings a third";
  // Monotonic in both the balance and the time.
  for (int64_t b : {0LL, 1LL, 99LL, 150'000LL, 7'000'000'000LL})
    for (int64_t t = 0; t < 120'000; t += 2'500) {
      EXPECT_LE(Reachable(r, b, t), Reachable(r, b, t + 2'500));
      EXPECT_LE(Reachable(r, b, t), Reachable(r, b + 1, t));
      // A bound below the balance would refuse a player who reports an unchanged score.
      EXPECT_GE(Reachable(r, b, t), b);
    }
}

TEST(ServiceText, Names) {
  struct Case {
    // A std::string and not a char pointer, since one case has a NUL in the middle and needs its
    // length given.
    std::string name;
    bool ok;
  } cases[] = {
      {"Ann", true},
      {"A", true},
      {std::string(24, 'x'), true},
      {std::string(25, 'x'), false},
      {"", false},
      {"Zoë Ölander-Ñuñez", true},
      {"\xe4\xb8\xad\xe6\x96\x87", true},               // two CJK characters
      {std::string(24, 'x').replace(0, 1, "\xc3\xa9"), true},  // 24 characters in 25 bytes
      {"tab\there", false},
      {"nl\n", false},
      {std::string("nul\0x", 5), false},
      {"del\x7f", false},
      {"c1\xc2\x85", false},
      {"bidi\xe2\x80\xae", false},
      {"sep\xe2\x80\xa8", false},
      {"\xc3", false},           // cut short
      {"\xc0\xaf", false},       // overlong
      {"\xed\xa0\x80", false},   // a surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xff", false},
  };
  // NameProblem gives something when a name is refused and nothing when it is good, hence the
  // negation. The limit of 24 counts characters, not bytes.
  for (const auto& c : cases) EXPECT_EQ(!service::text::NameProblem(c.name), c.ok) << c.name;
  // Unlike a name, a description may be empty.
  EXPECT_FALSE(service::text::DescriptionProblem(""));
  EXPECT_TRUE(service::text::DescriptionProblem(std::string(201, 'd')));
}

TEST(ServiceCrypto, Encodings) {
  using namespace service::crypto;
  struct Case {
    std::string bytes, b64;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64(c.bytes), c.b64);
    EXPECT_EQ(FromBase64(c.b64), c.bytes);
  }
  // Besides wrong padding, spaces and the URL alphabet, this refuses unused bits that are not
  // zero: "Zh==" would give the same byte as "Zg==". So a byte string has exactly one accepted
  // spelling.
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zh==", "Zm9=", "Zm 9v", "Zm9v\n", "Zm-v"}) EXPECT_FALSE(FromBase64(bad)) << bad;
  // The 16 bits split into 62, 63 and 60, the last filled up with two zero bits: "-", "_" and "8",
  // without padding.
  EXPECT_EQ(Base64Url("\xfb\xff"), "-_8");
  EXPECT_EQ(Hex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Two parts are hashed as if joined, so where the cut lies makes no difference.
  EXPECT_EQ(Sha256("ab", "c"), Sha256("abc"));
  EXPECT_TRUE(SameBytes("abc", "abc"));
  EXPECT_FALSE(SameBytes("abc", "abd"));
  EXPECT_FALSE(SameBytes("abc", "ab"));
  // Fresh bits every time.
  EXPECT_EQ(RandomBytes(32).size(), 32u);
  EXPECT_NE(RandomBytes(16), RandomBytes(16));
}

TEST(ServiceLinkCodes, Typing) {
  EXPECT_EQ(service::NormalizeLinkCode("abcd-2345"), "ABCD2345");
  EXPECT_EQ(service::NormalizeLinkCode(" AB CD 23 45 "), "ABCD2345");
  // Seven and nine characters are refused, and so are 0, O and I, which are easily mistaken for
  // one another or for 1. They are not silently replaced.
  for (const char* bad : {"ABCD234", "ABCD23456", "ABCD2340", "ABCD234O", "ABCDI234", "ABCD234!", ""})
    EXPECT_FALSE(service::NormalizeLinkCode(bad)) << bad;
  // Eight characters out of 31 make about 8.5 × 10^11 codes.
  EXPECT_EQ(std::string(service::Store::kCodeAlphabet).size(), 31u);
}

TEST(ServiceLimits, TokenBucket) {
  // Two tokens a second and room for three. Take returns 0 when it got a token, otherwise the
  // milliseconds until one is due.
  service::RateLimiter limiter(2, 3);
  EXPECT_EQ(limiter.Take("a", 1000), 0);
  EXPECT_EQ(limiter.Take("a", 1000), 0);
  EXPECT_EQ(limiter.Take("a", 1000), 0);
  EXPECT_EQ(limiter.Take("a", 1000), 500) << "the burst is spent: one token comes in half a second";
  EXPECT_EQ(limiter.Take("b", 1000), 0) << "each key has its own bucket";
  // 500 ms bring exactly one token, so this call gets it and the next one finds the bucket empty
  // again.
  EXPECT_EQ(limiter.Take("a", 1500), 0);
  EXPECT_GT(limiter.Take("a", 1500), 0);
  service::RateLimiter off(0, 0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(off.Take("a", 0), 0);
  // A table of more keys than it holds forgets the idle ones, never the one being limited.
  service::RateLimiter small(1, 1, 4);
  EXPECT_EQ(small.Take("busy", 0), 0);
  // Twenty keys pass through a table of four. Forgetting an idle key costs nothing, since its
  // bucket has filled up again and a new key also starts full.
  for (int i = 0; i < 20; ++i) small.Take("k" + std::to_string(i), 5000);
  EXPECT_EQ(small.Take("busy", 5000), 0);
}

TEST(ServiceRequests, Targets) {
  auto r = service::RequestFor("GET", "/v1/leaderboard?top=5&x=&y");
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path, "/v1/leaderboard");
  // "x=" and a bare "y" come out alike, as keys with an empty value.
  EXPECT_EQ(r.query, (std::map<std::string, std::string>{{"top", "5"}, {"x", ""}, {"y", ""}}));
  EXPECT_TRUE(service::RequestFor("GET", "/v1/health").query.empty());
}

TEST(ServiceOptions, CommandLine) {
  using service::Parse;
  // The second argument is the folder for the default store, null when there is none. An option's
  // value may follow as its own word or after "=".
  auto o = Parse({"--listen", "[::1]:9000", "--store=postgresql://u@h/db", "--address-rate", "5"}, nullptr);
  EXPECT_EQ(o.error, "");
  // The brackets are needed to tell an IPv6 address from its port and are dropped from the host.
  // Without them, "::1:80" below is refused as ambiguous.
  EXPECT_EQ(o.host, "::1");
  EXPECT_EQ(o.port, 9000);
  EXPECT_EQ(o.store, "postgresql://u@h/db");
  EXPECT_EQ(o.limits.addressRate, 5);
  // The burst is not given, so it follows the rate: three seconds' worth, 3 × 5 = 15.
  EXPECT_EQ(o.limits.addressBurst, 15);
  EXPECT_EQ(Parse({}, "/var/lib/tarnwick-service").store, "sqlite:/var/lib/tarnwick-service/store.sqlite");
  EXPECT_EQ(Parse({}, nullptr).store, "sqlite:tarnwick-service.sqlite");
  EXPECT_EQ(Parse({"--listen", "localhost:1"}, nullptr).host, "127.0.0.1");
  // Among these are a host name in place of an address, a port above 65,535, an option without its
  // value, a certificate without its key and a value for a flag that takes none.
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {"--listen", "::1:80"}, {"--listen", "example.org:80"}, {"--listen", "1.2.3.4:70000"}, {"--listen"},
           {"--tls-cert", "c.pem"}, {"--threads", "0"}, {"--help=yes"}, {"--frobnicate"}, {"--video-reward", "-1"}})
    EXPECT_NE(Parse(bad, nullptr).error, "") << bad[0];
  for (const char* host : {"127.0.0.1", "127.5.6.7", "::1", "::ffff:127.0.0.1"}) EXPECT_TRUE(service::IsLoopback(host)) << host;
  for (const char* host : {"0.0.0.0", "10.0.0.1", "::", "128.0.0.1", "::ffff:10.0.0.1"}) EXPECT_FALSE(service::IsLoopback(host)) << host;
}

}  // namespace
