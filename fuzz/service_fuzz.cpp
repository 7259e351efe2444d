// The games service's request handling from any bytes, over an in-memory SQLite store. Input:
// a request line ("METHOD TARGET"; "{code}" in the target stands for the code of an online
// table the real account opened and dealt), an Authorization line ("@" for a real account's own
// credential, empty for none, else the header as it is), then the body. Every answer has one
// of the documented statuses (never a 500: the store refused nothing it was given), is JSON
// when it has a body, and never holds the real account's secret.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "service/api.hpp"
#include "service/crypto.hpp"
#include "service/log.hpp"

namespace {

struct World {
  service::Store store{{service::db::Dialect::Sqlite, ":memory:"}, 1};
  int64_t now = 1'800'000'000'000;
  service::Api api{store, Unlimited(), [this] { return now; }};
  std::string secret, authorization, code;

  static service::ApiLimits Unlimited() {
    service::ApiLimits l;
    l.addressRate = l.accountRate = 0;
    l.accountsPerAddress = l.joinsPerAddress = INT64_MAX / 2;
    return l;
  }
  World() {
    service::SetLogging(false);
    service::NewCredential c = store.CreateAccount(now);
    secret = c.secret;
    authorization = "Basic " + service::crypto::Base64(c.account + ":" + c.secret);
    const service::Caller caller{c.account, ""};
    code = api.tables().Open(caller, {}, now).body.value("code", "");
    api.tables().Deal(caller, code, now);
  }
};

World& world() {
  static World* w = new World;
  return *w;
}

std::string Line(std::string_view& in) {
  size_t nl = in.find('\n');
  std::string line(in.substr(0, nl));
  in.remove_prefix(nl == std::string_view::npos ? in.size() : nl + 1);
  return line;
}

bool Documented(int status) {
  for (int s : {200, 201, 204, 400, 401, 403, 404, 405, 409, 413, 422, 429, 503})
    if (status == s) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string first = Line(in);
  size_t sp = first.find(' ');
  std::string target = sp == std::string::npos ? "" : first.substr(sp + 1);
  for (size_t at; (at = target.find("{code}")) != std::string::npos;) target.replace(at, 6, w.code);
  service::Request r = service::RequestFor(first.substr(0, sp), target);
  std::string auth = Line(in);
  r.authorization = auth == "@" ? w.authorization : auth;
  r.body = std::string(in.substr(0, service::Api::kMaxBody));
  r.peer = "127.0.0.1";
  w.now += 1000;
  service::Response answer = w.api.Handle(r);
  if (answer.waiting) answer = answer.waiting->answer();
  FUZZ_CHECK(Documented(answer.status));
  FUZZ_CHECK(answer.status != 204 || answer.body.empty());
  if (!answer.body.empty()) FUZZ_CHECK(nlohmann::json::parse(answer.body, nullptr, false).is_object());
  FUZZ_CHECK(answer.body.find(w.secret) == std::string::npos);
  return 0;
}
