#pragma once
// Shows a picture downloaded by address in a raw image, with a turning busy indicator while
// the download runs. The icon is dimmed during a download and fully opaque otherwise.
#include <cstdint>
#include <string>

#include "engine/behaviour.hpp"
#include "engine/node.hpp"

class IMGLoader : public engine::Behaviour {
 public:
  engine::Ref<engine::Node> icon;       // a raw image: receives the picture
  engine::Ref<engine::Node> preloader;  // the busy indicator
  engine::Ref<engine::Node> _rectLoader;

  static constexpr float kTurnPerFrame = -8.0f;
  static constexpr float kDimmed = 100.0f / 255.0f;
  static constexpr float kDimAbove = 200.0f / 255.0f;
  // Icons are shown small: a larger download is kept at this size.
  static constexpr int kMaxIconSide = 256;

  void Awake() override;
  void Update() override;
  void OnDisable() override;

  void LoadIMG(const std::string& url);
  void ShowPreLoader(bool show);
  void Load(const std::string& url);
  bool Loading() const { return loading_; }

  // The address as it is requested: JSON-escaped "http:\/\/" and every backslash removed,
  // spaces as %20, and "http://" in front unless the address has a scheme of http or https.
  static std::string NormaliseUrl(const std::string& url);

 private:
  bool IndicatorOn() const;
  uint64_t generation_ = 0;  // a download answers only while its generation is current
  bool loading_ = false;
};
