/*
 * Downloads a picture and puts it into the icon's raw image. LoadIMG filters out empty addresses
 * and inactive cells, and Load shows the indicator, normalises the address and starts the request.
 * Every request takes a new generation number, and its answer is dropped unless that number is
 * still current. Update does the turning and dimming from the indicator's state alone, so the
 * download code never touches the icon's alpha.
 */
#include "screens/img_loader.hpp"

#include <memory>

#include "engine/log.hpp"
#include "platform/http.hpp"
#include "platform/services.hpp"
#include "screens/picture_file.hpp"

namespace {
void EraseAll(std::string& s, const std::string& what) {
  // The search resumes at the point of the cut, since the text behind it has moved there.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

std::string IMGLoader::NormaliseUrl(const std::string& url) {
  std::string s = url;
  EraseAll(s, "http:\\/\\/");
  EraseAll(s, "\\");
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == ' ')
      out += "%20";
    else
      out += c;
  }
  // An address that already names https keeps it: "http://" in front of it would ask a host
  // called "https" for the picture.
  if (out.find("http://") == std::string::npos && !StartsWith(out, "https://")) out = "http://" + out;
  return out;
}

void IMGLoader::Awake() {
  if (preloader) _rectLoader = preloader;
}

bool IMGLoader::IndicatorOn() const { return preloader && preloader->activeSelf(); }

void IMGLoader::Update() {
  engine::ui::RawImage* raw = icon ? icon->rawImage() : nullptr;
  if (IndicatorOn()) {
    if (_rectLoader) _rectLoader->localEulerAngles.z += kTurnPerFrame;
    // The threshold lies between the dimmed and the full alpha, so the icon is switched once per
    // change of state and left alone in between.
    if (raw && raw->color.a > kDimAbove) raw->color.a = kDimmed;
  } else if (raw && raw->color.a < kDimAbove) {
    raw->color.a = 1;
  }
}

void IMGLoader::OnDisable() {
  // Makes a running download's answer stale. That answer returns before clearing loading_, so the
  // flag is cleared here.
  ++generation_;
  loading_ = false;
}

void IMGLoader::ShowPreLoader(bool show) {
  if (preloader) preloader->SetActive(show);
}

void IMGLoader::LoadIMG(const std::string& url) {
  if (url.empty()) {
    ShowPreLoader(false);
    return;
  }
  if (isActiveAndEnabled()) Load(url);
}

void IMGLoader::Load(const std::string& url) {
  ShowPreLoader(true);
  const std::string address = NormaliseUrl(url);
  // Of two calls in a row, the first holds 1 and the second 2; when the first answers it finds 2
  // and is ignored, so a slow old picture can't replace a newer one.
  const uint64_t mine = ++generation_;
  loading_ = true;
  engine::Ref<IMGLoader> self(this);
  auto done = [self, mine, address](const platform::HttpResponse& r) {
    if (!self || self->generation_ != mine) return;  // abandoned, or the cell is gone
    self->loading_ = false;
    self->ShowPreLoader(false);
    if (!r.ok || r.status < 200 || r.status >= 300) {
      engine::Log::Info("icon " + address + " not loaded: " + (r.ok ? "status " + std::to_string(r.status) : r.error));
      return;
    }
    auto img = picture::Decode(std::vector<uint8_t>(r.body.begin(), r.body.end()));
    if (!img) {
      engine::Log::Info("icon " + address + " is not a picture the game can read");
      return;
    }
    if (self->icon && self->icon->rawImage())
      self->icon->rawImage()->texture = std::make_shared<engine::Image>(picture::ReduceToFit(*img, kMaxIconSide));
  };
  // Only web addresses are ever requested; anything else fails as a download would.
  if (!platform::IsWebAddress(address)) {
    platform::HttpResponse refused;
    refused.error = "not an http or https address";
    // Takes the same path as a failed download, so the indicator is hidden and the reason logged
    // before Load returns.
    done(refused);
    return;
  }
  platform::Current().http->Get(address, std::move(done));
}
