/*
 * Tests the promotion feed at three levels: the plain functions that build a request body and
 * split an answer, the curl client against a loopback server that answers badly on purpose, and a
 * whole game start that fills its list from a served answer. The client has to be polled before a
 * callback can be expected, so each network test runs a poll loop or steps the engine. Handlers
 * run on the server's threads, which is why the start-up test guards what they record with a
 * mutex.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "platform/desktop/curl_http.hpp"
#include "services/loopback_server.hpp"
#include "services/promotion_feed.hpp"
#include "support/app_fixture.hpp"

namespace {

using platform::desktop::CurlHttpClient;
using platform::desktop::HttpLimits;
using testsupport::LoopbackServer;
using testsupport::PollUntilIdle;

const std::string kToken = "tok-0123456789abcdefghijklmnopqrstuvwxyz0";  // 41 characters

// Starts from a list with one known entry, so the caller can tell the outcomes apart: "Before"
// alone means the list was left as it was, while an accepted answer replaces it, even with
// nothing.
std::vector<MoreGames> Split(const std::string& answer, bool* changed = nullptr) {
  std::vector<MoreGames> out{{"Before", "https://x/before", "https://x/before.png"}};
  bool c = promotion::OnDataSplit(answer, out);
  if (changed) *changed = c;
  return out;
}

TEST(PromotionFeed, TheRequestBodyIsExactlyTheThreeMembersWithoutWhiteSpace) {
  EXPECT_EQ(promotion::RequestBody("tarnwick", kToken),
            R"({"keyword":"tarnwick","device_type":11,"token":")" + kToken + R"("})");
}

TEST(PromotionFeed, AnswersAreSplitIntoGamesAsTheRulesSay) {
  bool changed = false;
  auto two = Split(R"(<pre>[{"name":"One","icon":"https:\/\/a\/1.png","link":"https:\/\/a\/1"},)"
                   R"({"name":"Two","icon":"i2","link":"l2"}]</pre>)",
                   &changed);
  ASSERT_TRUE(changed);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].name, "One");
  EXPECT_EQ(two[0].icon, "https://a/1.png");
  EXPECT_EQ(two[0].url, "https://a/1");
  EXPECT_EQ(two[1].name, "Two");

  // A name keeps its escapes as written; icon and link lose every backslash.
  auto escaped = Split(R"([{"name":"Tom \"Ace\" \u00e9","icon":"a\\b","link":"c\/d"}])");
  ASSERT_EQ(escaped.size(), 1u);
  EXPECT_EQ(escaped[0].name, R"(Tom \"Ace\" \u00e9)");
  // The raw string holds two backslashes between a and b. Decoding it as JSON would leave one of
  // them; the rule for icons drops both.
  EXPECT_EQ(escaped[0].icon, "ab");
  EXPECT_EQ(escaped[0].url, "c/d");

  // Elements lacking a key are skipped, the others kept in order.
  auto partial = Split(R"([{"name":"A","icon":"i"},{"name":"B","icon":"i","link":"l"}])");
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial[0].name, "B");

  auto empty = Split("[]", &changed);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(empty.empty()) << "an empty array empties the list";
}

TEST(PromotionFeed, AnswersThatAreNoListLeaveTheListAsItWas) {
  // The row that ends in 7 holds a complete game first, yet the whole answer is refused: an
  // element that is no object spoils the list, while an object lacking a key is merely skipped.
  const std::string bad[] = {
      "null",
      R"({"error":true})",
      R"({"error":"True"})",
      R"({"error":false})",
      R"({"message":"no error member"})",
      "[1,2,3]",
      R"([{"name":"A","icon":"i","link":"l"},7])",
      "<html><body>502 Bad Gateway</body></html>",
      R"([{"name":"A","icon":"i","li)",
      "",
  };
  for (const auto& answer : bad) {
    SCOPED_TRACE(answer);
    bool changed = true;
    auto out = Split(answer, &changed);
    EXPECT_FALSE(changed);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, "Before");
  }
}

TEST(HttpClient, OnlyHttpsAnywhereAndHttpToThisMachine) {
  struct Row {
    const char* url;
    bool allowed;
  };
  const Row rows[] = {
      {"https://promo.example/getPromotion", true},
      {"http://127.0.0.1:8080/getPromotion", true},
      {"http://127.9.0.1/x", true},
      {"http://localhost/x", true},
      {"http://[::1]:99/x", true},
      {"http://promo.example/getPromotion", false},
      {"http://127.0.0.1.evil.example/x", false},
      {"http://128.0.0.1/x", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"not an address", false},
  };
  for (const Row& r : rows) EXPECT_EQ(platform::desktop::IsAllowedRequestUrl(r.url), r.allowed) << r.url;

  // A refused address is answered as a failure from the next poll, never at once.
  CurlHttpClient client;
  bool answered = false;
  platform::HttpResponse got;
  client.Post("http://promo.example/getPromotion", "application/json", "{}", [&](const platform::HttpResponse& r) {
    answered = true;
    got = r;
  });
  EXPECT_FALSE(answered);
  client.Poll();
  ASSERT_TRUE(answered);
  EXPECT_FALSE(got.ok);
}

TEST(HttpClient, BadAnswersFromALoopbackServerFailOrParseToNothingAndNoPollWaits) {
  LoopbackServer server;
  // The server is already listening once it is constructed, so all handlers are registered before
  // the first Post goes out.
  server.server.Post("/html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><body>Maintenance</body></html>", "text/html");
  });
  server.server.Post("/truncated", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"([{"name":"A","icon":"i")", "application/json");
  });
  server.server.Post("/huge", [](const httplib::Request&, httplib::Response& res) {
    // 10u << 20 is 10,485,760 bytes, sent with its length in the header, so a client can know the
    // size before the body arrives.
    res.set_content(std::string(10u << 20, '['), "application/json");
  });
  server.server.Post("/huge-chunked", [](const httplib::Request&, httplib::Response& res) {
    // A chunked answer announces no length, so the client can meet its cap only by counting what
    // it receives. Blocks of 64 KiB would reach 10 MiB after 160 writes; a failed write returns
    // false and ends the answer sooner.
    res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= (10u << 20)) {
        sink.done();
        return true;
      }
      std::string chunk(64 * 1024, ' ');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  server.server.Post("/object", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"status":"ok"})", "application/json");
  });
  server.server.Post("/numbers", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("[1,2,3]", "application/json");
  });
  server.server.Post("/slow", [&server](const httplib::Request&, httplib::Response& res) {
    // Blocks until Release, or for ten seconds at most. The answer that follows is a good list, so
    // it would show up in the checks if the client waited for it.
    server.Held();
    res.set_content(R"([{"name":"Late","icon":"i","link":"l"}])", "application/json");
  });
  server.server.Post("/refused", [](const httplib::Request&, httplib::Response& res) {
    // The body is a valid list, so nothing but the status keeps it out.
    res.status = 503;
    res.set_content(R"([{"name":"A","icon":"i","link":"l"}])", "application/json");
  });

  HttpLimits limits;
  // Half a second is far below the 10 s that Held waits and the 15 s that PollUntilIdle allows, so
  // /slow is ended by the client's own limit.
  limits.totalTimeoutMs = 500;
  limits.connectTimeoutMs = 500;
  CurlHttpClient client(limits);
  for (const char* path : {"/html", "/truncated", "/huge", "/huge-chunked", "/object", "/numbers", "/slow", "/refused"}) {
    SCOPED_TRACE(path);
    platform::HttpResponse got;
    bool answered = false;
    // The callback writes to locals of this pass, so the request must be finished before the next
    // path begins; PollUntilIdle is run for that.
    client.Post(server.Url(path), "application/json", "{}", [&](const platform::HttpResponse& r) {
      got = r;
      answered = true;
    });
    double longest = PollUntilIdle(client);
    ASSERT_TRUE(answered);
    // The measured time leaves out WaitForActivity. The bound is half the client's time-out, so a
    // poll that sat through /slow until it expired would exceed it.
    EXPECT_LT(longest, 0.25) << "a poll waited on the network";
    // A body is split only after a successful transfer with status 200; otherwise the && stops
    // before the lambda runs.
    bool listChanged = got.ok && got.status == 200 && [&] {
      std::vector<MoreGames> games{{"Before", "", ""}};
      return promotion::OnDataSplit(got.body, games);
    }();
    EXPECT_FALSE(listChanged);
    if (std::string(path).rfind("/huge", 0) == 0) {
      EXPECT_FALSE(got.ok) << "the cap stops the answer";
    }
    if (std::string(path) == "/slow") {
      EXPECT_FALSE(got.ok) << "the time-out ends the request";
    }
  }
  server.Release();
}

// The whole start-up: a loopback feed configured, one request at start, the list filled from
// the answer and the token nowhere but in the body.
class PromotionStartTest : public testsupport::AppTest {};

TEST_F(PromotionStartTest, TheStartUpRequestArrivesExactlyAndFillsTheList) {
  LoopbackServer server;
  std::vector<std::string> bodies, contentTypes;
  std::mutex m;
  server.server.Post("/getPromotion", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(m);
    bodies.push_back(req.body);
    contentTypes.push_back(req.get_header_value("Content-Type"));
    res.set_content(R"(<pre>[{"name":"Rummy Nights","icon":"http:\/\/127.0.0.1\/r.png","link":"https:\/\/r.example\/"},)"
                    R"({"name":"Ludo","icon":"i","link":"l"}]</pre>)",
                    "text/html");
  });
  auto client = std::make_shared<CurlHttpClient>();
  platform::Services s = platform::Current();
  s.http = client;
  platform::Install(s);
  engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  promotion::Config feed{server.Url("/getPromotion"), kToken};
  // Must be set after SetUp, which resets the seams, and before Boot, as the start-up sends its
  // request through it. The lambda holds its own copy of the feed.
  GameUtility::seams.sendPromotionRequest = [feed] { promotion::moreGameURL(*GameUtility::Inst, feed); };
  engine::Log::SetEchoEnabled(false);
  Boot();
  // Gives up after 400 frames, 400/60 or about 6.7 s of game time. It stops as soon as the list
  // holds something, and the checks below judge what arrived.
  for (int i = 0; i < 400 && G()._moreGames.empty(); ++i) {
    client->WaitForActivity(10);
    engine::Engine::Step(1.0 / 60);
  }
  // Put back before the first ASSERT, since a failing one leaves the test at once and AppTest's
  // TearDown does not reset reachability.
  engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
  ASSERT_EQ(G()._moreGames.size(), 2u);
  EXPECT_EQ(G()._moreGames[0].name, "Rummy Nights");
  EXPECT_EQ(G()._moreGames[0].icon, "http://127.0.0.1/r.png");
  EXPECT_EQ(G()._moreGames[0].url, "https://r.example/");
  {
    std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(bodies.size(), 1u) << "one request per run";
    EXPECT_EQ(bodies[0], R"({"keyword":"tarnwick","device_type":11,"token":")" + kToken + R"("})");
    EXPECT_EQ(contentTypes[0], "application/json");
  }
  // Quitting comes before the search, so that log lines and files written on the way out are
  // searched for the token too.
  app::Quit();
  for (const auto& line : engine::Log::Lines()) EXPECT_EQ(line.find(kToken), std::string::npos) << line;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dataDir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_EQ(text.str().find(kToken), std::string::npos) << e.path();
  }
}

}  // namespace
