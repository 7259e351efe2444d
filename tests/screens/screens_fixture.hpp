#pragma once
// The game booted to the lobby, with helpers to open its secondary screens and read them.
#include <nlohmann/json.hpp>

#include <string>

#include "app/dashboard.hpp"
#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "platform/image_picker.hpp"
#include "support/recording_picker.hpp"
#include "support/app_fixture.hpp"

namespace testsupport {

class ScreensTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    picker = std::make_shared<platform::RecordingPicker>();
    platform::InstallPicker(picker);
    Boot();
    RunUntilLobby();
    // Whatever greeted the user on arrival (the bonus wheel) is out of the way.
    engine::Engine::FastForward(1.0);
  }
  void TearDown() override {
    AppTest::TearDown();
    platform::InstallPicker(nullptr);
  }
  nlohmann::json Run(const std::string& line) { return nlohmann::json::parse(driver.Execute(line)); }
  // Taps a lobby command and lets the popup settle open.
  void OpenFromLobby(const std::string& command) {
    auto r = Run("tap Dashboard/Dock/" + command);
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    engine::Engine::FastForward(1.0);
  }
  static engine::Node* Find(const std::string& path) { return engine::Engine::Find(path); }
  static std::string TextAt(const std::string& path) {
    engine::Node* n = Find(path);
    if (!n) return "<no node " + path + ">";
    return n->text() ? n->text()->text : "<no text>";
  }
  int ClicksHeard() const {
    int n = 0;
    for (auto& p : audio->played) n += p.clip == GameUtility::Inst->_Clips.at(0)->name;
    return n;
  }
  std::shared_ptr<platform::RecordingPicker> picker;
};

}  // namespace testsupport
