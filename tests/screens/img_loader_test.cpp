// The remote picture loader: address mending, the indicator and the icon's dimming, and what
// a failed or undecodable download leaves.
#include "screens/img_loader.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "engine/image.hpp"
#include "platform/http.hpp"
#include "platform/services.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_services.hpp"

namespace Engine = engine::Engine;
using engine::Node;

namespace {

TEST(IMGLoaderUrl, MendsTheAddressAsTheFeedWritesIt) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"cdn.example/icon one.png", "http://cdn.example/icon%20one.png"},
      {"http://cdn.example/a.png", "http://cdn.example/a.png"},
      {"http:\\/\\/cdn.example\\/a.png", "http://cdn.example/a.png"},
      {"https://cdn.example/a.png", "https://cdn.example/a.png"},
      {"https:\\/\\/cdn.example\\/a b.png", "https://cdn.example/a%20b.png"},
      {"ftp://cdn.example/a.png", "http://ftp://cdn.example/a.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(IMGLoader::NormaliseUrl(c.in), c.out) << c.in;
}

class IMGLoaderTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    http = std::make_shared<platform::RecordingHttp>();
    platform::Services s = platform::Current();
    // Two copies are kept: one to put back afterwards, and one in which only the network is
    // swapped, so the other services stay as they were installed.
    saved = s;
    s.http = http;
    platform::Install(s);
    engine::BuildScope scope;
    Node* cell = NewNode("Cell");
    icon = NewNode("icon", cell);
    icon->AddRawImage();
    spinner = NewNode("preloader", cell);
    spinner->AddImage();
    // The loader works on nodes it is handed, so both have to be set before the first LoadIMG.
    loader = cell->AddComponent<IMGLoader>();
    loader->icon = icon;
    loader->preloader = spinner;
  }
  void TearDown() override {
    // The services are shared by the whole process, so without this the next test would still talk
    // to this test's recorder.
    platform::Install(saved);
    EngineTest::TearDown();
  }
  static std::string Png(int w, int h) {
    engine::Image img(w, h);
    auto b = engine::EncodePNG(img);
    return std::string(b.begin(), b.end());
  }
  std::shared_ptr<platform::RecordingHttp> http;
  platform::Services saved;
  Node* icon = nullptr;
  Node* spinner = nullptr;
  IMGLoader* loader = nullptr;
};

TEST_F(IMGLoaderTest, AnEmptyAddressSwitchesTheIndicatorOffAndAsksForNothing) {
  Frames(1, 0);
  loader->LoadIMG("");
  EXPECT_FALSE(spinner->activeSelf());
  EXPECT_TRUE(http->requests.empty());
  EXPECT_FALSE(icon->rawImage()->texture);
}

TEST_F(IMGLoaderTest, TheIconIsDimmedAndTheIndicatorTurnsWhileDownloading) {
  Frames(1, 0);
  // Answers are looked up by the mended address, while the loader is given the one without a
  // scheme. The download succeeds only if the mending happens before the request.
  http->answers["http://cdn.example/a.png"] = {true, 200, Png(40, 20), ""};
  loader->LoadIMG("cdn.example/a.png");
  EXPECT_TRUE(spinner->activeSelf());
  ASSERT_EQ(http->requests.size(), 1u);
  EXPECT_EQ(http->requests[0].method, "GET");
  // Frames before the answer is polled: dimmed, turning 8 degrees a frame.
  const float from = spinner->localEulerAngles.z;
  // Update is called directly because a whole engine frame might also deliver the answer and end
  // the download. Three calls at 8 degrees make the 24 expected below.
  for (int i = 0; i < 3; ++i) loader->Update();
  EXPECT_FLOAT_EQ(icon->rawImage()->color.a, 100.0f / 255.0f);
  EXPECT_FLOAT_EQ(spinner->localEulerAngles.z, from - 24);
  // Delivers the answer: the picture is set and the indicator goes off at once. The icon's
  // brightness is checked only after one more Update.
  http->Poll();
  EXPECT_FALSE(spinner->activeSelf());
  ASSERT_TRUE(icon->rawImage()->texture);
  EXPECT_EQ(icon->rawImage()->texture->width, 40);
  loader->Update();
  EXPECT_FLOAT_EQ(icon->rawImage()->color.a, 1);
}

TEST_F(IMGLoaderTest, AFailureOrAPictureThatDoesNotDecodeLeavesTheIcon) {
  Frames(1, 0);
  auto old = std::make_shared<engine::Image>(8, 8);
  // A picture is already in place, so leaving the icon alone can be told apart from clearing it.
  icon->rawImage()->texture = old;
  // The body is a valid picture, so only the status can be the reason to refuse it. The next
  // answer is the reverse: status 200 with a body that doesn't decode. The third address has no
  // answer prepared at all.
  http->answers["http://x.example/404.png"] = {true, 404, Png(4, 4), ""};
  http->answers["http://x.example/junk.png"] = {true, 200, "<html>not a picture</html>", ""};
  for (const char* url : {"x.example/404.png", "x.example/junk.png", "x.example/unanswered.png"}) {
    loader->LoadIMG(url);
    http->Poll();
    EXPECT_EQ(icon->rawImage()->texture, old) << url;
    EXPECT_FALSE(spinner->activeSelf()) << url;
  }
}

TEST_F(IMGLoaderTest, DisablingAbandonsTheDownload) {
  Frames(1, 0);
  http->answers["http://x.example/a.png"] = {true, 200, Png(4, 4), ""};
  loader->LoadIMG("x.example/a.png");
  // The request is already out and can't be recalled, so its answer still comes with the Poll
  // below and has to be ignored.
  loader->SetEnabled(false);
  http->Poll();
  EXPECT_FALSE(icon->rawImage()->texture);
  loader->LoadIMG("x.example/a.png");
  EXPECT_EQ(http->requests.size(), 1u) << "a disabled loader starts nothing";
}

}  // namespace
