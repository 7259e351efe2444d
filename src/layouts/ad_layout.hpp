#pragma once
// The desktop's house adverts: a banner strip, a full-screen interstitial for one of the game's
// own features, and a rewarded video's full-screen countdown.
#include "platform/desktop/house_ads.hpp"

namespace layouts {
platform::desktop::HouseAds::Templates HouseAdTemplates();
}
