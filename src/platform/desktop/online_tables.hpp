#pragma once
// The online tables of the games service (docs/service-api.md) from this computer's account:
// open one, join it with its code, seat it, deal, look at it or wait for its next change, and
// send the seat's moves. Each request is one blocking exchange of the service client, for a
// worker thread or a command-line tool; the table comes back as the service sent it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/desktop/service_client.hpp"

namespace platform::desktop {

struct TableReply {
  ServiceAnswer answer;
  nlohmann::json table;  // the table the service answered with; null on any refusal
  bool ok() const { return table.is_object(); }
  // The refusal's code ("move_refused", "no_such_table", …), or "" when there was no answer.
  std::string error() const { return ErrorCode(answer); }
};

// A table's code as people type it: any case, with blanks or dashes between. Nothing when it is
// not `length` characters of the codes' alphabet (no 0/O, 1/I/L).
std::optional<std::string> NormalizeCode(const std::string& typed, size_t length);

class OnlineTables {
 public:
  using ExchangeFn = std::function<ServiceAnswer(const std::string& method, const std::string& path,
                                                 const std::string& body, const std::optional<ServiceCredential>& as)>;
  static constexpr size_t kCodeLength = 6;
  // The longest wait asked of the service: the exchange itself gives up after 15 s.
  static constexpr int kWaitSeconds = 10;

  // `exchange` by default is the network's to `address`, given up when `cancelled` says so.
  OnlineTables(std::string address, ServiceCredential credential, std::function<bool()> cancelled = {},
               ExchangeFn exchange = {});

  // Robots are "Classic" or "Strong"; nothing leaves the service's default.
  TableReply Open(std::optional<int> turnSeconds, const std::optional<std::string>& robots);
  TableReply Join(const std::string& code);
  // Each seat a member's number, or nothing for a robot.
  TableReply Seat(const std::string& code, const std::array<std::optional<int>, 4>& seats,
                  std::optional<int> turnSeconds, const std::optional<std::string>& robots);
  TableReply Deal(const std::string& code);
  // The table at once; for a seat a robot was playing, its player is back.
  TableReply Look(const std::string& code);
  // The table once its version is past `after`, a decision falls due, or `seconds` pass.
  TableReply Wait(const std::string& code, int64_t after, int seconds = kWaitSeconds);
  // `move`: {"kind": "bid", "bid": 16}, {"kind": "hide"|"play", "card": "S_3"} or {"kind": "call"}.
  TableReply Move(const std::string& code, const nlohmann::json& move);
  TableReply Leave(const std::string& code);

 private:
  TableReply Ask(const std::string& method, const std::string& path, const std::string& body);
  ServiceCredential credential_;
  ExchangeFn exchange_;
};

}  // namespace platform::desktop
