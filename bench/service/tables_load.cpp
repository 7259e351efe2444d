// A load client of the online tables: TABLES tables of four players each, every seat a client
// of its own (a thread with one keep-alive connection) that waits for the table's changes and
// moves at once when its seat is awaited, as a robot would. Each opener deals match after match
// for the given seconds. Prints one JSON line: matches played, the latency of a move's answer,
// and the time from a move being sent to another seat hearing of it (p50, p99, max), answers by
// status. Seats spread over the URLs and move to the next one when theirs stops answering, so a
// process killed mid-load leaves its seats to the other.
//
// usage: tables_load URLS --tables N [--seconds S] [--think MS]
//   --think MS  a seat waits this long before each move (0: robot speed, every table as fast as
//               the service answers; the latencies are then those of a saturated service)
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service/crypto.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Account {
  std::string id, secret;
  std::string Basic() const { return "Basic " + service::crypto::Base64(id + ":" + secret); }
};

struct Figures {
  std::mutex m;
  std::vector<double> moveMs, reachMs;
  std::map<int, int64_t> statuses;
  int64_t matches = 0;
  void Status(int s) {
    std::lock_guard l(m);
    ++statuses[s];
  }
};

// A table's moves as sent: by (match, move number), when the move was sent.
struct Sent {
  std::mutex m;
  std::map<std::pair<int64_t, int>, Clock::time_point> at;
};

class Http {
 public:
  Http(std::vector<std::string> urls, size_t first, std::string auth) : urls_(std::move(urls)), at_(first), auth_(std::move(auth)) {
    Connect();
  }
  // The answer, trying the next process when one does not answer.
  std::pair<int, json> Call(const std::string& method, const std::string& path, const std::string& body = "") {
    for (size_t tries = 0; tries < urls_.size() * 3; ++tries) {
      httplib::Headers h{{"Authorization", auth_}};
      httplib::Result r = method == "GET"   ? client_->Get(path.c_str(), h)
                          : method == "PUT" ? client_->Put(path.c_str(), h, body, "application/json")
                                            : client_->Post(path.c_str(), h, body, "application/json");
      if (r) return {r->status, json::parse(r->body, nullptr, false)};
      at_ = (at_ + 1) % urls_.size();
      Connect();
    }
    return {0, json()};
  }

 private:
  void Connect() {
    client_ = std::make_unique<httplib::Client>(urls_[at_]);
    client_->set_connection_timeout(5);
    client_->set_read_timeout(30);
    client_->set_keep_alive(true);
  }
  std::vector<std::string> urls_;
  size_t at_;
  std::string auth_;
  std::unique_ptr<httplib::Client> client_;
};

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, ',');) out.push_back(part);
  return out;
}

// What a seat at robot speed does: the first legal-looking move for the step.
json MoveFor(const json& match) {
  const std::string phase = match.value("phase", "");
  if (phase == "bidding") return {{"kind", "bid"}, {"bid", match["bidder"].is_null() ? 16 : 0}};
  if (phase == "hidingTrump") return {{"kind", "hide"}, {"card", match["hand"][0]}};
  if (!match["legal"].empty()) return {{"kind", "play"}, {"card", match["legal"][0]}};
  return {{"kind", "call"}};
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tables_load URLS --tables N [--seconds S] [--think MS]\n");
    return 2;
  }
  const std::vector<std::string> urls = Split(argv[1]);
  int tables = 10;
  double seconds = 20;
  int think = 0;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string k = argv[i];
    if (k == "--tables") tables = std::stoi(argv[i + 1]);
    else if (k == "--seconds") seconds = std::stod(argv[i + 1]);
    else if (k == "--think") think = std::stoi(argv[i + 1]);
  }
  Figures figures;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::atomic<int> ready{0}, failed{0};

  auto table = [&](int index) {
    std::vector<Account> seats(4);
    std::vector<std::unique_ptr<Http>> http;
    for (size_t s = 0; s < 4; ++s) {
      Http anon(urls, (static_cast<size_t>(index) + s) % urls.size(), "");
      auto [status, body] = anon.Call("POST", "/v1/accounts");
      if (status != 201) {
        ++failed;
        return;
      }
      seats[s] = {body["account"], body["secret"]};
      http.push_back(std::make_unique<Http>(urls, (static_cast<size_t>(index) + s) % urls.size(), seats[s].Basic()));
    }
    auto [status, opened] = http[0]->Call("POST", "/v1/tables", "{}");
    if (status != 201) {
      ++failed;
      return;
    }
    const std::string path = "/v1/tables/" + opened["code"].get<std::string>();
    for (size_t s = 1; s < 4; ++s) http[s]->Call("POST", path + "/join");
    http[0]->Call("PUT", path + "/seats", json{{"seats", {0, 1, 2, 3}}}.dump());
    ++ready;
    while (ready < tables && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto sent = std::make_shared<Sent>();
    std::vector<std::thread> players;
    std::atomic<bool> done{false};
    for (size_t s = 0; s < 4; ++s)
      players.emplace_back([&, s] {
        Http& h = *http[s];
        int64_t version = 0, match = 0;
        int heard = 0;
        auto [st, view] = h.Call("GET", path);
        while (!done && Clock::now() < end) {
          if (st != 200) {
            figures.Status(st);
            std::tie(st, view) = h.Call("GET", path);
            continue;
          }
          version = view.value("version", int64_t{0});
          const json& m = view["match"];
          if (!m.is_null()) {
            const int64_t number = m["number"];
            const int moves = m["moves"];
            if (number != match) {
              match = number;
              heard = 0;
            }
            const auto now = Clock::now();
            {
              std::lock_guard l(sent->m);
              for (int n = heard; n < moves; ++n) {
                auto it = sent->at.find({number, n});
                if (it == sent->at.end()) continue;
                std::lock_guard f(figures.m);
                figures.reachMs.push_back(std::chrono::duration<double, std::milli>(now - it->second).count());
              }
            }
            heard = std::max(heard, moves);
            if (m.contains("result")) {
              if (s == 0) {
                {
                  std::lock_guard f(figures.m);
                  ++figures.matches;
                }
                std::tie(st, view) = h.Call("POST", path + "/deal");
              } else {
                std::tie(st, view) = h.Call("GET", path + "?after=" + std::to_string(version) + "&wait=20");
              }
              continue;
            }
            if (m["turn"] == static_cast<int>(s)) {
              if (think > 0) std::this_thread::sleep_for(std::chrono::milliseconds(think));
              const auto t0 = Clock::now();
              {
                std::lock_guard l(sent->m);
                sent->at[{number, moves}] = t0;
              }
              std::tie(st, view) = h.Call("POST", path + "/moves", MoveFor(m).dump());
              std::lock_guard f(figures.m);
              figures.moveMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
              ++figures.statuses[st];
              continue;
            }
          } else if (s == 0) {
            std::tie(st, view) = h.Call("POST", path + "/deal");
            continue;
          }
          std::tie(st, view) = h.Call("GET", path + "?after=" + std::to_string(version) + "&wait=20");
        }
        done = true;
      });
    for (auto& p : players) p.join();
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < tables; ++i) threads.emplace_back(table, i);
  for (auto& t : threads) t.join();

  json statuses = json::object();
  for (auto [s, n] : figures.statuses) statuses[std::to_string(s)] = n;
  json line = {{"tables", tables},
               {"think_ms", think},
               {"failed_tables", failed.load()},
               {"matches", figures.matches},
               {"moves", figures.moveMs.size()},
               {"move_p50_ms", Percentile(figures.moveMs, 0.50)},
               {"move_p99_ms", Percentile(figures.moveMs, 0.99)},
               {"reach_p50_ms", Percentile(figures.reachMs, 0.50)},
               {"reach_p99_ms", Percentile(figures.reachMs, 0.99)},
               {"reach_max_ms", Percentile(figures.reachMs, 1.0)},
               {"statuses", statuses}};
  std::printf("%s\n", line.dump().c_str());
  return failed.load() == 0 ? 0 : 1;
}
