#pragma once
// Whether this machine has any network beyond itself: an interface that is up and running,
// not the loopback, with an address.
#include "engine/files.hpp"

namespace platform::desktop {
engine::NetworkReachability DetectReachability();
}
