#pragma once
// The house adverts' looks: a banner strip, a full-screen interstitial for one of the game's
// own features, and a rewarded video's full-screen countdown.
#include "platform/ad_overlay.hpp"

namespace layouts {
platform::HouseAdTemplates HouseAdTemplates();
}
