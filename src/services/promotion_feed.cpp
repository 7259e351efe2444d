/*
 * Fetches the list of other games to promote and keeps it in GameUtility. moreGameURL builds the
 * request from the configuration, DataSendToServer posts it, and OnDataSplit reads the answer,
 * which replaces _moreGames only if accepted. The answer is gone over twice: a JSON parser checks
 * its form, then RawJson walks the same text to take the values as written. The walker relies on
 * that check and must not be given unchecked text.
 */
#include "services/promotion_feed.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/log.hpp"
#include "platform/http.hpp"
#include "platform/services.hpp"

namespace promotion {

namespace {
namespace Log = engine::Log;

void RemoveAll(std::string& s, std::string_view what) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

// Walks JSON text already known to be valid, giving each value's span as written: the feed's
// names are taken with their escapes undecoded, which a parsed value no longer has.
class RawJson {
 public:
  explicit RawJson(std::string_view text) : t_(text) {}
  void Space() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
  }
  bool Eat(char c) {
    Space();
    if (p_ < t_.size() && t_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  char Peek() {
    Space();
    return p_ < t_.size() ? t_[p_] : '\0';
  }
  // The span of the next value, which is skipped.
  std::string_view Value(int depth = 0) {
    Space();
    size_t start = p_;
    if (p_ >= t_.size() || depth > 256) return {};
    char c = t_[p_];
    if (c == '"') {
      // An escape is passed as a pair, so an escaped quote does not end the string: "a\"b" is one
      // span of six characters. The minimum keeps the position within the text.
      ++p_;
      while (p_ < t_.size() && t_[p_] != '"') p_ += (t_[p_] == '\\') ? 2 : 1;
      p_ = std::min(p_ + 1, t_.size());
    } else if (c == '{' || c == '[') {
      char close = c == '{' ? '}' : ']';
      ++p_;
      // An empty container closes here; otherwise each turn takes one member, and the comma
      // decides whether another follows.
      if (!Eat(close)) {
        do {
          if (c == '{') {
            Value(depth + 1);
            Eat(':');
          }
          Value(depth + 1);
        } while (Eat(','));
        Eat(close);
      }
    } else {
      while (p_ < t_.size() && !std::strchr(",]} \t\r\n", t_[p_])) ++p_;
    }
    // The span keeps its quotes or brackets and points into the caller's text, which must outlive
    // it.
    return t_.substr(start, p_ - start);
  }

 private:
  std::string_view t_;
  size_t p_ = 0;
};

std::string Unquoted(std::string_view raw) {
  // A number, true or null has no quotes and is kept as its text.
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') raw = raw.substr(1, raw.size() - 2);
  return std::string(raw);
}

std::string WithoutBackslashes(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\\'), s.end());
  return s;
}

bool ReadsTrue(const nlohmann::json& v) {
  if (v.is_boolean()) return v.get<bool>();
  // Other types read as false, a number 1 included; the string " True " reads as true.
  if (!v.is_string()) return false;
  std::string s = v.get<std::string>();
  // Read as a boolean is: "true" in any case, with surrounding blanks.
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s == "true";
}
}  // namespace

std::string RequestBody(const std::string& gameName, const std::string& token) {
  // The ordered type sends the keys in the order set here; the plain one would sort them.
  nlohmann::ordered_json js;
  js["keyword"] = gameName;
  js["device_type"] = 11;
  js["token"] = token;
  // The replace handler substitutes invalid UTF-8, on which dump would otherwise throw.
  return js.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void moreGameURL(GameUtility& g, const Config& config) {
  if (config.serviceURL.empty() || config.token.empty()) return;
  g.serviceURL = config.serviceURL;
  DataSendToServer(g.serviceURL, RequestBody(g.gameName, config.token));
}

void DataSendToServer(const std::string& url, const std::string& js) {
  if (!GameUtility::Inst || !GameUtility::Inst->internetAvail()) return;
  platform::Current().http->Post(url, "application/json", js, [](const platform::HttpResponse& r) {
    // Looked up again, as the object present at sending may be gone when the answer comes.
    GameUtility* g = GameUtility::Inst;
    if (!g) return;
    if (!r.ok || r.status < 200 || r.status >= 300) {
      Log::Warning("promotion feed: no list (" + (r.ok ? "status " + std::to_string(r.status) : r.error) + ")");
      return;
    }
    std::vector<MoreGames> games;
    if (OnDataSplit(r.body, games)) g->_moreGames = std::move(games);
  });
}

bool OnDataSplit(const std::string& answer, std::vector<MoreGames>& out) {
  std::string text = answer;
  // The wrapper goes first, since the parser would reject it.
  RemoveAll(text, "<pre>");
  RemoveAll(text, "</pre>");
  auto data = nlohmann::json::parse(text, nullptr, false);
  if (data.is_discarded()) {
    Log::Warning("promotion feed: the answer is not JSON; the list stays as it was");
    return false;
  }
  if (data.is_null()) return false;
  if (data.is_object()) {
    if (auto it = data.find("error"); it != data.end() && ReadsTrue(*it))
      Log::Warning("promotion feed: the service refused the request");
    else
      Log::Warning("promotion feed: the answer is not a list of games; the list stays as it was");
    return false;
  }
  // One element that is not an object refuses the whole list, so the walk below can expect a brace
  // at each.
  if (!data.is_array() || !std::all_of(data.begin(), data.end(), [](const auto& e) { return e.is_object(); })) {
    Log::Warning("promotion feed: the answer is not a list of games; the list stays as it was");
    return false;
  }
  // Cleared only after the checks, so a refused answer leaves `out` untouched. An empty array is
  // accepted and empties the list.
  out.clear();
  RawJson raw(text);
  raw.Eat('[');
  if (raw.Peek() == ']') return true;
  do {
    std::string_view name, icon, link;
    bool hasName = false, hasIcon = false, hasLink = false;
    raw.Eat('{');
    if (raw.Peek() != '}') {
      do {
        // Keys are decoded, unlike the values, so one written with escapes still matches.
        auto parsedKey = nlohmann::json::parse(raw.Value(), nullptr, false);
        std::string key = parsedKey.is_string() ? parsedKey.get<std::string>() : std::string();
        raw.Eat(':');
        std::string_view v = raw.Value();
        // The last of duplicated keys wins, as it does for the parsed value.
        if (key == "name") name = v, hasName = true;
        else if (key == "icon") icon = v, hasIcon = true;
        else if (key == "link") link = v, hasLink = true;
      } while (raw.Eat(','));
    }
    raw.Eat('}');
    // An incomplete entry is dropped; `continue` in a do-while goes to the condition, which still
    // eats the comma.
    if (!hasName || !hasIcon || !hasLink) continue;
    MoreGames m;
    // The name keeps its backslashes; icon and link lose theirs, so a\/b becomes a/b.
    m.name = Unquoted(name);
    m.icon = WithoutBackslashes(Unquoted(icon));
    m.url = WithoutBackslashes(Unquoted(link));
    out.push_back(std::move(m));
  } while (raw.Eat(','));
  return true;
}

}  // namespace promotion
