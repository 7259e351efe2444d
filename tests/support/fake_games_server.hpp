#pragma once
// A games service in memory for the desktop's client: one account, its slot with revisions as
// the real service keeps them (a write on another revision is refused with 409), the score
// reports it was sent, and a switch that takes it off the network.
#include <cctype>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/service_client.hpp"

namespace testsupport {

class FakeGamesServer {
 public:
  using Answer = platform::desktop::ServiceAnswer;
  using Credential = platform::desktop::ServiceCredential;

  // The exchange a ServiceGames is given; called on its worker thread.
  std::function<Answer(const std::string&, const std::string&, const std::string&, const std::optional<Credential>&)>
  Exchange() {
    return [this](const std::string& m, const std::string& p, const std::string& b, const std::optional<Credential>& as) {
      return Handle(m, p, b, as);
    };
  }

  Answer Handle(const std::string& method, const std::string& path, const std::string& body,
                const std::optional<Credential>& as) {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(mutex);
      calls.push_back(method + " " + path);
      if (!online) return Answer{};
      if (method == "PUT" && beforePut) hook = std::exchange(beforePut, nullptr);
    }
    // Another computer's write lands between this one's read and its write.
    if (hook) hook();
    std::lock_guard<std::mutex> lock(mutex);
    using Json = nlohmann::json;
    auto answer = [](long status, const Json& j) { return Answer{true, status, j.dump(), -1, ""}; };
    if (method == "POST" && path == "/v1/accounts")
      return answer(201, {{"account", kAccount}, {"secret", kSecret}});
    if (method == "GET" && path.rfind("/v1/leaderboard?", 0) == 0) return answer(200, board);
    if (method == "POST" && path == "/v1/accounts/join") {
      std::string code;
      for (char c : Json::parse(body).value("code", "")) if (c != '-' && c != ' ') code += static_cast<char>(std::toupper(c));
      if (code != kCode) return answer(403, {{"error", "bad_code"}});
      return answer(201, {{"account", kAccount}, {"secret", kSecondSecret}});
    }
    if (!as || forgotten || as->account != kAccount || (as->secret != kSecret && as->secret != kSecondSecret))
      return answer(401, {{"error", "unauthorized"}});
    if (method == "POST" && path == "/v1/accounts/me/link-code") return answer(201, {{"code", kCode}, {"expiresIn", 600}});
    if (method == "POST" && path == "/v1/scores") {
      Json j = Json::parse(body);
      // What the real service refuses for good: a name it does not take, a rise too fast.
      if (j.value("name", "").empty()) return answer(400, {{"error", "bad_name"}});
      if (j.value("score", int64_t{0}) < 0) return answer(422, {{"error", "score_rises_too_fast"}, {"limit", 0}});
      scores.push_back(j);
      return answer(200, {{"score", scores.back()["score"]}});
    }
    if (path != "/v1/slots/KadrillBrimvale") return answer(404, {{"error", "not_found"}});
    if (method == "GET") {
      if (revision == 0) return answer(404, {{"error", "no_slot"}, {"revision", 0}});
      return answer(200, {{"name", "KadrillBrimvale"}, {"revision", revision}, {"data", data}, {"playedTime", 60}});
    }
    Json j = Json::parse(body);
    if (j["baseRevision"].get<int64_t>() != revision) return answer(409, {{"error", "stale_revision"}, {"revision", revision}});
    data = j["data"].get<std::string>();
    return answer(200, {{"revision", ++revision}});
  }

  // A write from another computer, straight into the slot.
  void WriteFromElsewhere(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    data = platform::desktop::Base64Encode(bytes);
    ++revision;
  }

  static constexpr const char* kAccount = "0123456789abcdef0123456789abcdef";
  static constexpr const char* kSecret = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ";
  static constexpr const char* kSecondSecret = "QPONMLKJIHGFEDCBAzyxwvutsrqponmlkjihgfedcba";
  static constexpr const char* kCode = "K7PQ2MXD";
  std::mutex mutex;
  bool online = true;
  bool forgotten = false;  // every credential answered 401, as after the account was deleted
  int64_t revision = 0;
  std::string data;
  std::vector<nlohmann::json> scores;
  nlohmann::json board = {{"entries", nlohmann::json::array()}};
  std::vector<std::string> calls;
  std::function<void()> beforePut;
};

}  // namespace testsupport
