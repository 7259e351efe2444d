/*
 * Judges an address by its form alone, without looking up the host.
 */
#include "platform/http.hpp"

#include <cctype>

namespace platform {

bool IsWebAddress(const std::string& url) {
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::string head = lower(url.substr(0, 8));
  size_t rest;
  if (head.rfind("https://", 0) == 0)
    rest = 8;
  else if (head.rfind("http://", 0) == 0)
    rest = 7;
  else
    return false;
  if (url.size() <= rest || url[rest] == '/' ) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace platform
