#include "app/preloader.hpp"

void Preloader::Awake() {
  Inst = this;
  PreloaderOnOff(false);  // every scene starts with its indicator hidden
}

void Preloader::PreloaderOnOff(bool isOn) {
  node().SetAsLastSibling();
  float s = isOn ? 1.0f : 0.0f;
  node().localScale = {s, s, s};
  if (child) child->SetActive(isOn);
}
