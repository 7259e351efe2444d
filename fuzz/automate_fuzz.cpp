// Any script through the automation driver, on the whole headless game: every command line is
// answered with one line of JSON holding "ok" (a blank line or a comment with nothing), and no
// script crashes the game or runs without end.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "assets/library.hpp"
#include "automation/driver.hpp"
#include "engine/audio.hpp"
#include "engine/image.hpp"
#include "engine/log.hpp"
#include "fuzz_support.hpp"
#include "game/app.hpp"
#include "platform/services.hpp"

namespace {

using Json = nlohmann::ordered_json;
using automation::Driver;

bool ValidUtf8(const std::string& s) {
  try {
    (void)Json(s).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

// As the driver reads a line: spaces and line ends around it do not count.
bool SkippedLine(const std::string& line) {
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return true;
  const size_t end = line.find_last_not_of(" \r\n");
  return end == std::string::npos || end < start || line[start] == '#';
}

void CheckAnswer(const std::string& line, const std::string& answer) {
  const bool skipped = SkippedLine(line) && line.size() <= Driver::kMaxLineBytes && ValidUtf8(line);
  if (skipped) {
    FUZZ_CHECK(answer.empty());
    return;
  }
  FUZZ_CHECK(!answer.empty());
  FUZZ_CHECK(answer.find('\n') == std::string::npos);
  const Json j = Json::parse(answer, nullptr, false);
  FUZZ_CHECK(j.is_object());
  FUZZ_CHECK(j.contains("ok") && j["ok"].is_boolean());
  if (!j["ok"].get<bool>()) FUZZ_CHECK(j.contains("error") && j["error"].is_string());
}

// The shipped assets, but for the two pictures every launch encodes to PNG files: that encoding
// costs more than the rest of a boot, and no command shows a picture's pixels. The icon is left
// out and the default picture is a small one.
std::shared_ptr<const assets::Library> Library() {
  static const auto lib = [] {
    auto l = std::make_shared<assets::Library>(*assets::Default());
    l->gameIcon = nullptr;
    auto pic = std::make_shared<engine::Image>(8, 8);
    for (size_t i = 0; i < pic->pixels.size(); ++i) pic->pixels[i] = static_cast<uint8_t>(i * 37);
    l->defaultPic = pic;
    return std::shared_ptr<const assets::Library>(l);
  }();
  return lib;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetEchoEnabled(false);
  return 0;
}

// Each input boots the game afresh on an empty folder with one seed, so a crash found after
// millions of inputs reproduces from its own input alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EmptyFolder(fuzz::PrivateFolder());
  engine::Audio::SetDevice(nullptr);
  app::BootOptions boot;
  boot.dataDir = fuzz::PrivateFolder();
  boot.seed = 7;
  boot.library = Library();
  boot.installServices = [] { platform::Install(platform::Services{}); };
  std::string why;
  if (!app::Boot(boot, &why)) fuzz::Fail(__FILE__, __LINE__, why.c_str());

  Driver driver;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  while (automation::ReadLine(in, line)) {
    FUZZ_CHECK(line.size() <= Driver::kMaxLineBytes + 1);
    CheckAnswer(line, driver.Execute(line));
  }
  app::Shutdown();
  engine::Log::Clear();
  return 0;
}
