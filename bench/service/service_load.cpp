// A load client for tarnwick-service: creates accounts, then drives one kind of request from
// many threads for a while and prints one JSON line of figures (requests a second, latency
// percentiles, answers by status). Slot writes record every acknowledged revision, and
// "verify" checks each one is still there: the test for lost writes across crashes.
//
// usage: service_load URLS MODE [--accounts FILE] [--count N] [--threads N] [--seconds S] [--rate R] [--acks FILE]
//   URLS   http://127.0.0.1:PORT[,http://…]: threads spread over them and move to the next
//          when one stops answering
//   --rate R  requests a second in all, each timed from when it was due (so a slow answer that
//          delays the next request still counts against the next one); without it each thread
//          sends as fast as it is answered
//   MODE   create (makes --count accounts, appends "id secret" lines to --accounts),
//          report (score reports), rank (a player's rank with neighbours), top (top 100),
//          slot (slot writes, acknowledged revisions to --acks), verify (reads --acks back)
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service/crypto.hpp"
#include "services/savedata.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Account {
  std::string id, secret;
  std::string Basic() const { return "Basic " + service::crypto::Base64(id + ":" + secret); }
};

struct Args {
  std::vector<std::string> urls;
  std::string mode, accounts, acks;
  int count = 1000, threads = 32;
  double seconds = 10;
  double rate = 0;
};

struct Stats {
  std::mutex mutex;
  std::vector<double> ms;
  std::map<int, long> statuses;
  void Add(double latency, int status) {
    std::lock_guard lock(mutex);
    ms.push_back(latency);
    ++statuses[status];
  }
};

std::vector<Account> ReadAccounts(const std::string& path) {
  std::vector<Account> out;
  std::ifstream in(path);
  Account a;
  while (in >> a.id >> a.secret) out.push_back(a);
  return out;
}

// One thread's connections, one per service address; a dead one is passed over.
class Connections {
 public:
  explicit Connections(const std::vector<std::string>& urls, size_t first) : next_(first) {
    for (const auto& u : urls) {
      auto c = std::make_unique<httplib::Client>(u);
      c->set_connection_timeout(2);
      c->set_read_timeout(15);
      c->set_keep_alive(true);
      // As libcurl does: a request's headers and body in two writes must not wait on a delayed ACK.
      c->set_tcp_nodelay(true);
      clients_.push_back(std::move(c));
    }
  }
  // Sends until some process answers (at most a few tries); 0 when none did.
  template <typename F>
  httplib::Result Send(F&& send) {
    for (size_t tries = 0; tries < clients_.size() * 20; ++tries) {
      httplib::Client& c = *clients_[next_ % clients_.size()];
      httplib::Result r = send(c);
      if (r && r->status != 503) return r;
      if (!r) ++next_;  // that process is gone: the next one
      std::this_thread::sleep_for(std::chrono::milliseconds(r ? 100 : 20));
    }
    return httplib::Result(nullptr, httplib::Error::Connection);
  }

 private:
  std::vector<std::unique_ptr<httplib::Client>> clients_;
  size_t next_;
};

httplib::Headers Auth(const Account& a) { return {{"Authorization", a.Basic()}}; }

std::string SlotBody(int64_t base, int32_t games) {
  SAVEDATA record;
  record.myInfo.username = "Load";
  record.myInfo.chip = 150'000 + games;
  record.myStatistic.totalGamePlay = games;
  auto bytes = savedata::SerializeObject(record);
  return json{{"baseRevision", base}, {"data", service::crypto::Base64(std::string(bytes.begin(), bytes.end()))}, {"playedTime", 60}}
      .dump();
}

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

int Run(const Args& a) {
  std::vector<Account> accounts = a.mode == "create" ? std::vector<Account>{} : ReadAccounts(a.accounts);
  if (a.mode != "create" && accounts.empty()) {
    std::fprintf(stderr, "service_load: no accounts in %s\n", a.accounts.c_str());
    return 2;
  }
  Stats stats;
  std::atomic<bool> stop{false};
  std::atomic<long> created{0};
  std::mutex out;
  std::ofstream accountsOut, acksOut;
  if (a.mode == "create") accountsOut.open(a.accounts, std::ios::app);
  if (a.mode == "slot") acksOut.open(a.acks, std::ios::trunc);
  // verify: the last acknowledged revision of each account, and what it held.
  std::map<std::string, std::pair<int64_t, std::string>> acked;
  if (a.mode == "verify") {
    std::ifstream in(a.acks);
    std::string id, data;
    int64_t rev;
    while (in >> id >> rev >> data)
      if (rev >= acked[id].first) acked[id] = {rev, data};
  }
  std::atomic<long> lost{0}, checked{0}, landedUnacknowledged{0};
  std::vector<std::string> verifyIds;
  for (const auto& [id, _] : acked) verifyIds.push_back(id);
  std::map<std::string, Account> byId;
  for (const auto& acc : accounts) byId[acc.id] = acc;

  const auto start = Clock::now();
  const auto until = start + std::chrono::milliseconds(static_cast<long>(a.seconds * 1000));
  std::vector<std::thread> threads;
  for (int t = 0; t < a.threads; ++t) {
    threads.emplace_back([&, t] {
      Connections conns(a.urls, static_cast<size_t>(t));
      // A paced thread's requests fall due every `interval`, the threads staggered.
      const auto interval = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(a.rate > 0 ? a.threads / a.rate : 0.0));
      auto due = start + interval * t / std::max(1, a.threads);
      auto timed = [&](auto&& send) {
        auto t0 = Clock::now();
        if (a.rate > 0) {
          std::this_thread::sleep_until(due);
          t0 = due;
          due += interval;
        }
        httplib::Result r = conns.Send(send);
        stats.Add(std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), r ? r->status : 0);
        return r;
      };
      if (a.mode == "create") {
        while (created.fetch_add(1) < a.count) {
          auto r = timed([](httplib::Client& c) { return c.Post("/v1/accounts", "", "application/json"); });
          if (!r || r->status != 201) continue;
          json j = json::parse(r->body);
          std::lock_guard lock(out);
          accountsOut << j["account"].get<std::string>() << " " << j["secret"].get<std::string>() << "\n";
        }
        return;
      }
      if (a.mode == "verify") {
        for (size_t i = static_cast<size_t>(t); i < verifyIds.size(); i += static_cast<size_t>(a.threads)) {
          const auto& [rev, data] = acked[verifyIds[i]];
          Account acc = byId[verifyIds[i]];
          auto r = timed([&](httplib::Client& c) { return c.Get("/v1/slots/KadrillBrimvale", Auth(acc)); });
          ++checked;
          if (!r || r->status != 200) {
            ++lost;
            continue;
          }
          json j = json::parse(r->body);
          int64_t have = j["revision"];
          std::string sha = service::crypto::Hex(service::crypto::Sha256(j["data"].get<std::string>()));
          if (have < rev || (have == rev && sha != data)) ++lost;
          if (have > rev) ++landedUnacknowledged;  // committed, but its answer never came
        }
        return;
      }
      // Each thread works on its own accounts: a slot has one writer, so every 409 is news.
      std::vector<Account> mine;
      for (size_t i = static_cast<size_t>(t); i < accounts.size(); i += static_cast<size_t>(a.threads)) mine.push_back(accounts[i]);
      if (mine.empty()) return;
      std::map<std::string, int64_t> revision;
      int64_t n = 0;
      while (Clock::now() < until) {
        const Account& acc = mine[static_cast<size_t>(n++) % mine.size()];
        if (a.mode == "report") {
          // Players hold different balances (spread over 50,000 … 150,000 by account) that
          // drift down a little each report: falls are always accepted, so the load measures
          // the store, not the bound. (With every player at the same balance at the same moment,
          // as a lockstep load would have them, each report waits on the commit of the one
          // before it in the same bucket of the board.)
          const int64_t base = 50'000 + static_cast<int64_t>(std::hash<std::string>{}(acc.id) % 100'000);
          std::string body = json{{"score", base - (n / static_cast<int64_t>(mine.size())) % 1'000}, {"name", "Load"}}.dump();
          timed([&](httplib::Client& c) { return c.Post("/v1/scores", Auth(acc), body, "application/json"); });
        } else if (a.mode == "rank") {
          timed([&](httplib::Client& c) { return c.Get("/v1/leaderboard?top=0", Auth(acc)); });
        } else if (a.mode == "top") {
          timed([&](httplib::Client& c) { return c.Get("/v1/leaderboard?top=100"); });
        } else if (a.mode == "slot") {
          int64_t base = revision[acc.id];
          std::string body = SlotBody(base, static_cast<int32_t>(base + 1));
          auto r = timed([&](httplib::Client& c) { return c.Put("/v1/slots/KadrillBrimvale", Auth(acc), body, "application/json"); });
          if (r && r->status == 200) {
            revision[acc.id] = json::parse(r->body)["revision"];
            std::string data = json::parse(body)["data"];
            std::lock_guard lock(out);
            acksOut << acc.id << " " << revision[acc.id] << " " << service::crypto::Hex(service::crypto::Sha256(data)) << "\n";
            acksOut.flush();
          } else if (r && r->status == 409) {
            revision[acc.id] = json::parse(r->body)["revision"];
          } else if (!r) {
            // Unknown outcome: read the revision again before the next write.
            auto g = conns.Send([&](httplib::Client& c) { return c.Get("/v1/slots/KadrillBrimvale", Auth(acc)); });
            if (g && g->status == 200) revision[acc.id] = json::parse(g->body)["revision"];
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  json statuses = json::object();
  long ok = 0;
  for (const auto& [s, n] : stats.statuses) {
    statuses[std::to_string(s)] = n;
    if (s >= 200 && s < 300) ok += n;
  }
  json result = {{"mode", a.mode},           {"threads", a.threads}, {"rate", a.rate},
                 {"seconds", elapsed},        {"requests", stats.ms.size()},
                 {"ok", ok},                  {"per_second", static_cast<double>(stats.ms.size()) / elapsed},
                 {"p50_ms", Percentile(stats.ms, 0.50)}, {"p99_ms", Percentile(stats.ms, 0.99)},
                 {"max_ms", Percentile(stats.ms, 1.0)},  {"statuses", statuses}};
  if (a.mode == "verify") {
    result["checked"] = checked.load();
    result["lost"] = lost.load();
    result["landed_unacknowledged"] = landedUnacknowledged.load();
  }
  std::printf("%s\n", result.dump().c_str());
  return a.mode == "verify" && lost > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: service_load URLS MODE [--accounts FILE] [--count N] [--threads N] [--seconds S] [--rate R] [--acks FILE]\n");
    return 2;
  }
  Args a;
  std::stringstream urls(argv[1]);
  for (std::string u; std::getline(urls, u, ',');) a.urls.push_back(u);
  a.mode = argv[2];
  for (int i = 3; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--accounts") a.accounts = v;
    else if (k == "--acks") a.acks = v;
    else if (k == "--count") a.count = std::stoi(v);
    else if (k == "--threads") a.threads = std::stoi(v);
    else if (k == "--seconds") a.seconds = std::stod(v);
    else if (k == "--rate") a.rate = std::stod(v);
    else {
      std::fprintf(stderr, "service_load: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  return Run(a);
}
