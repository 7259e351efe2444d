/*
 * Turns each action at an online table into one HTTP request to the games service and gives back
 * the raw answer together with the table parsed from it. The public methods choose only the verb,
 * path and JSON body; Ask sends them with the stored credential through exchange_ and reads the
 * result. A call blocks until that exchange returns. Codes are put into paths as given, so typed
 * text needs NormalizeCode first.
 */
#include "platform/desktop/online_tables.hpp"

#include <cctype>
#include <string_view>

namespace platform::desktop {

namespace {
using Json = nlohmann::json;

std::string TablePath(const std::string& code) { return "/v1/tables/" + code; }

void Settings(Json& body, std::optional<int> turnSeconds, const std::optional<std::string>& robots) {
  if (turnSeconds) body["turnSeconds"] = *turnSeconds;
  if (robots) body["robots"] = *robots;
}
}  // namespace

// Spaces and dashes are dropped and letters raised before the length is checked: with length 6, "
// ab-2c 3d" gives AB2C3D, while "ab-2c" comes out at four characters and gives nothing.
std::optional<std::string> NormalizeCode(const std::string& typed, size_t length) {
  std::string code;
  for (unsigned char c : typed)
    if (c != ' ' && c != '-') code += static_cast<char>(std::toupper(c));
  bool ok = code.size() == length;
  for (char c : code) ok = ok && std::string_view("23456789ABCDEFGHJKMNPQRSTUVWXYZ").find(c) != std::string_view::npos;
  if (!ok) return std::nullopt;
  return code;
}

OnlineTables::OnlineTables(std::string address, ServiceCredential credential, std::function<bool()> cancelled,
                           ExchangeFn exchange)
    : credential_(std::move(credential)), exchange_(std::move(exchange)) {
  if (!exchange_) {
    // curl is set up here, on the constructing thread, before a worker can reach Exchange.
    PrepareExchanges();
    exchange_ = [base = std::move(address), stop = std::move(cancelled)](
                    const std::string& method, const std::string& path, const std::string& body,
                    const std::optional<ServiceCredential>& as) { return Exchange(base, method, path, body, as, stop); };
  }
}

TableReply OnlineTables::Ask(const std::string& method, const std::string& path, const std::string& body) {
  TableReply r;
  r.answer = exchange_(method, path, body, credential_);
  if (r.answer.answered && r.answer.status >= 200 && r.answer.status < 300) {
    // Parsing without exceptions turns a broken body into a value that is no object, so the table
    // stays null and ok() is false even on a 200.
    Json j = Json::parse(r.answer.body, nullptr, false);
    if (j.is_object() && j.value("code", Json()).is_string()) r.table = std::move(j);
  }
  return r;
}

TableReply OnlineTables::Open(std::optional<int> turnSeconds, const std::optional<std::string>& robots) {
  Json body = Json::object();
  Settings(body, turnSeconds, robots);
  return Ask("POST", "/v1/tables", body.dump());
}

TableReply OnlineTables::Join(const std::string& code) { return Ask("POST", TablePath(code) + "/join", ""); }

TableReply OnlineTables::Seat(const std::string& code, const std::array<std::optional<int>, 4>& seats,
                              std::optional<int> turnSeconds, const std::optional<std::string>& robots) {
  Json list = Json::array();
  // A robot's seat is sent as null to keep the others in place: {0, none, 2, none} becomes
  // [0,null,2,null].
  for (const auto& s : seats) list.push_back(s ? Json(*s) : Json(nullptr));
  Json body = {{"seats", list}};
  Settings(body, turnSeconds, robots);
  return Ask("PUT", TablePath(code) + "/seats", body.dump());
}

TableReply OnlineTables::Deal(const std::string& code) { return Ask("POST", TablePath(code) + "/deal", ""); }

TableReply OnlineTables::Look(const std::string& code) { return Ask("GET", TablePath(code), ""); }

TableReply OnlineTables::Wait(const std::string& code, int64_t after, int seconds) {
  return Ask("GET", TablePath(code) + "?after=" + std::to_string(after) + "&wait=" + std::to_string(seconds), "");
}

TableReply OnlineTables::Move(const std::string& code, const Json& move) {
  return Ask("POST", TablePath(code) + "/moves", move.dump());
}

TableReply OnlineTables::Leave(const std::string& code) { return Ask("POST", TablePath(code) + "/leave", ""); }

}  // namespace platform::desktop
