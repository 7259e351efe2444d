// Addresses opened outside the game: web pages go to the desktop's opener as one word each; the
// game's store page goes there only when a software centre is installed to take it, and the
// player is told otherwise; every other address is refused. The opener and the desktop's
// answer are stand-in programs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/url_opener.hpp"
#include "engine/log.hpp"
#include "platform/desktop/programs.hpp"
#include "platform/desktop/url_opener.hpp"

namespace {

using platform::desktop::DesktopUrlOpener;
using platform::desktop::UrlOpenerOptions;

class UrlOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEchoEnabled(false);
    char tmpl[] = "/tmp/tarnwick-opener-XXXXXX";
    dir = mkdtemp(tmpl);
    // The opener writes the words it was given, one a line, where the test reads them.
    Script("opener", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + dir + "/opened.part && mv " + dir +
                         "/opened.part " + dir + "/opened");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void Script(const std::string& name, const std::string& body) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
  }
  // The words the opener was started with, once it has finished; nullopt when nothing was started.
  std::optional<std::vector<std::string>> Opened() {
    int status = 0;
    while (waitpid(-1, &status, 0) > 0) {
    }
    std::ifstream in(dir + "/opened");
    if (!in) return std::nullopt;
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) words.push_back(line);
    std::filesystem::remove(dir + "/opened");
    return words;
  }
  UrlOpenerOptions Options(const std::string& handler) {
    UrlOpenerOptions o;
    o.opener = {dir + "/opener"};
    o.storeHandler = {dir + "/" + handler};
    o.storeHandlerSeconds = 0.5;
    o.tell = [this](const std::string& text) { told.push_back(text); };
    return o;
  }

  std::string dir;
  std::vector<std::string> told;
};

TEST_F(UrlOpenerTest, WebPagesAndTheStorePageWhereASoftwareCentreTakesItAreOpened) {
  Script("centre", "touch " + dir + "/asked; echo org.gnome.Software.desktop");
  DesktopUrlOpener opener(Options("centre"));
  const std::string page = "https://games.example/tarnwick?a=1&b=$(rm)";
  EXPECT_TRUE(opener.Open(page));
  EXPECT_EQ(Opened(), std::vector<std::string>{page}) << "one word, nothing of it run";
  EXPECT_FALSE(std::filesystem::exists(dir + "/asked")) << "no software centre asked for a web page";

  EXPECT_TRUE(opener.Open(platform::kStorePage));
  EXPECT_EQ(Opened(), std::vector<std::string>{platform::kStorePage});
  EXPECT_TRUE(told.empty());
}

TEST_F(UrlOpenerTest, WithoutASoftwareCentreThePlayerIsToldAndNothingIsOpened) {
  Script("none", "exit 0");
  Script("blank", "printf ' \\n'");
  Script("failing", "echo org.gnome.Software.desktop; exit 1");
  Script("hanging", "echo org.gnome.Software.desktop; exec sleep 30");
  for (const char* handler : {"none", "blank", "failing", "hanging", "missing"}) {
    SCOPED_TRACE(handler);
    told.clear();
    DesktopUrlOpener opener(Options(handler));
    EXPECT_FALSE(opener.Open(platform::kStorePage));
    EXPECT_EQ(Opened(), std::nullopt);
    EXPECT_EQ(told, std::vector<std::string>{DesktopUrlOpener::kNoSoftwareCentre});
  }
}

TEST_F(UrlOpenerTest, AnyOtherAddressIsRefusedWithoutAsking) {
  Script("centre", "touch " + dir + "/asked; echo org.gnome.Software.desktop");
  DesktopUrlOpener opener(Options("centre"));
  for (const char* url : {"appstream://org.other.Game", "appstream:org.tarnwick.Tarnwick", "javascript:alert(1)",
                          "file:///etc/passwd", "https://games.example/a b", ""}) {
    EXPECT_FALSE(opener.Open(url)) << url;
    EXPECT_EQ(Opened(), std::nullopt) << url;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/asked"));
  EXPECT_TRUE(told.empty());
}

TEST(ProgramsTest, AProgramsOutputIsReadOnlyWhenItEndsWellInTime) {
  using platform::desktop::OutputOf;
  EXPECT_EQ(OutputOf({"/bin/echo", "one two"}, 5), "one two\n");
  EXPECT_EQ(OutputOf({"/bin/false"}, 5), std::nullopt);
  EXPECT_EQ(OutputOf({"/nonexistent/program"}, 5), std::nullopt);
  EXPECT_EQ(OutputOf({}, 5), std::nullopt);
  EXPECT_EQ(OutputOf({"/bin/sleep", "30"}, 0.2), std::nullopt) << "killed at its deadline";
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "and collected: no child is left behind";
}

}  // namespace
