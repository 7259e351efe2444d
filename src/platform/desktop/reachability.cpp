/*
 * Walks the system's list of interfaces until one fits; nothing is sent, so a match does not prove
 * that the internet can be reached.
 */
#include "platform/desktop/reachability.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace platform::desktop {

engine::NetworkReachability DetectReachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return engine::NetworkReachability::NotReachable;
  bool found = false;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    // getifaddrs may list an interface with no address, so the pointer is tested before its family
    // is read.
    if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
    if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING)) continue;
    found = a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6;
  }
  freeifaddrs(list);
  return found ? engine::NetworkReachability::ReachableViaLocalAreaNetwork : engine::NetworkReachability::NotReachable;
}

}  // namespace platform::desktop
