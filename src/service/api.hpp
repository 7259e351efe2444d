#pragma once
// The service's requests and answers, apart from any HTTP library: a request is a method, a
// path, its query arguments, the Authorization header, the body and the peer's address; an
// answer is a status, JSON text and headers. docs/service-api.md describes every one.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/limits.hpp"
#include "service/store.hpp"
#include "service/tables.hpp"

namespace service {

struct Request {
  std::string method;
  std::string path;
  std::map<std::string, std::string> query;
  std::string authorization;  // the header's value, empty when there is none
  std::string body;
  std::string peer;  // the address the limits count
};

// A request from a target as written on a request line ("/v1/leaderboard?top=5": the path and
// "&"-separated arguments, taken as they are), for callers that hold no HTTP library's request.
Request RequestFor(const std::string& method, const std::string& target);

struct Response;

// A request that waits for a table to change (a long poll): the HTTP layer holds it, without a
// thread, until the table's version passes `after`, its awaited decision falls due, or the
// wait is over, and then sends what `answer` gives.
struct Waiting {
  std::string table;  // the table's id
  int64_t after = 0;
  std::chrono::steady_clock::time_point until;
  std::function<Response()> answer;
};

struct Response {
  int status = 200;
  std::string body;  // JSON, or empty
  std::vector<std::pair<std::string, std::string>> headers;
  std::shared_ptr<Waiting> waiting;  // set: no answer yet
};

struct ApiLimits {
  // Per process, requests a second and the burst above that.
  double addressRate = 20, addressBurst = 60;
  double accountRate = 10, accountBurst = 30;
  // Shared by every process through the store.
  int64_t accountsPerAddress = 30;  // per hour
  int64_t joinsPerAddress = 20;     // attempts per ten minutes
};

class Api {
 public:
  static constexpr size_t kMaxBody = 128 * 1024;  // a whole slot in base64 with its metadata
  static constexpr size_t kMaxSlot = 64 * 1024;
  static constexpr int kMaxTop = 100;
  static constexpr const char* kSlotName = "KadrillBrimvale";

  // `now` gives ms since the epoch (tests pass a clock of their own).
  Api(Store& store, ApiLimits limits = {}, std::function<int64_t()> now = {});
  Response Handle(const Request& request);

  // For the HTTP layer's waiting requests: the marks of these tables, and the time tables are
  // judged by (the store's clock, or the one the Api was given).
  std::map<std::string, TableMark> TableMarks(const std::vector<std::string>& ids);
  int64_t TableNow();
  // Called after every change this process makes to a table, so that its waiting requests
  // need not wait for the next look at the store.
  void OnTableChange(std::function<void()> notify) { tableChanged_ = std::move(notify); }
  Tables& tables() { return tables_; }

 private:
  Response Route(const Request& request);
  std::optional<Caller> Authenticated(const Request& request, Response* refusal);

  Response CreateAccount(const Request& request);
  Response Me(const Request& request);
  Response DeleteMe(const Request& request);
  Response LinkCode(const Request& request);
  Response Join(const Request& request);
  Response ReportScore(const Request& request);
  // A board's arguments: `top` (left as it is when not given) and the caller, who is optional;
  // the refusal when either is wrong.
  std::optional<Response> BoardRequest(const Request& request, int* top, std::optional<Caller>* caller);
  Response Leaderboard(const Request& request);
  Response ReadSlot(const Request& request, const std::string& name);
  Response WriteSlot(const Request& request, const std::string& name);
  Response OpenTable(const Request& request);
  Response Table(const Request& request, const std::string& code, const std::string& action);
  Response Ratings(const Request& request);
  Response Answer(const TableAnswer& a);

  Store& store_;
  ApiLimits limits_;
  std::function<int64_t()> now_;
  RateLimiter byAddress_, byAccount_;
  bool ownClock_ = false;  // `now_` was given: tables are judged by it too
  std::atomic<int64_t> clockOffset_{0};  // the store's clock less this host's, ms
  std::atomic<int64_t> clockMeasuredAt_{INT64_MIN / 2};  // steady ms
  Tables tables_;
  std::function<void()> tableChanged_;
};

}  // namespace service
