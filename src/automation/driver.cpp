#include "automation/driver.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/app.hpp"
#include "app/game_utility.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "engine/prefs.hpp"
#include "engine/scenes.hpp"
#include "engine/time.hpp"

namespace automation {

using Json = nlohmann::ordered_json;

namespace {
Json Error(const std::string& message) {
  Json j;
  j["ok"] = false;
  j["error"] = message;
  return j;
}

Json Ok() {
  Json j;
  j["ok"] = true;
  j["time"] = engine::Time::time;
  return j;
}

bool ParseSeconds(const std::string& s, double& out) {
  try {
    size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size() && std::isfinite(out) && out >= 0;
  } catch (...) {
    return false;
  }
}

void Settle() { engine::Engine::Step(0); }

// To the thousandth of a canvas unit or of full opacity: finer differences are invisible, and
// the dump stays short.
double Rounded(float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; }

// As the renderer colours the node: its own part's colour, under the disabled tint of a button
// that is not interactable. Opacity is apart, as "alpha".
std::string Tint(const engine::Node& n) {
  engine::Color c = n.image() ? n.image()->color
                    : n.rawImage() ? n.rawImage()->color
                    : n.text()     ? n.text()->color
                                   : engine::Color::White();
  if (n.button() && !n.button()->interactable) c = c * n.button()->disabledTint;
  std::string hex;
  for (float channel : {c.r, c.g, c.b, c.a}) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const int v = static_cast<int>(std::lround(std::clamp(std::isfinite(channel) ? channel : 0.0f, 0.0f, 1.0f) * 255));
    hex += kDigits[v >> 4];
    hex += kDigits[v & 15];
  }
  return hex;
}

// Whether a press could land on the node now, as the input's raycast finds its targets: shown
// in the tree, not collapsed to nothing, hit by pointers, and any control it is interactable.
// What lies above it is another matter: a tap's answer names what it hit.
bool TakesInput(const engine::Node& n) {
  if (!n.activeInHierarchy() || n.IsDestroying() || !n.IsRaycastTarget()) return false;
  engine::Affine inverse;
  if (!n.WorldMatrix().Invert(inverse)) return false;
  if (n.button() && !n.button()->interactable) return false;
  if (n.slider() && !n.slider()->interactable) return false;
  if (n.scrollbar() && !n.scrollbar()->interactable) return false;
  return !n.inputField() || n.inputField()->interactable;
}

// What a player sees of each shown node: where, how big, how opaque, in which colour, and
// whether it takes a finger. Never which sprite an image shows: a card lying face down must not
// tell its face.
void DumpNode(const engine::Node& n, Json& out) {
  if (!n.activeSelf()) return;
  if (n.parent()) {
    Json e;
    e["path"] = n.Path();
    if (n.text()) e["text"] = n.text()->text;
    if (n.inputField()) e["text"] = n.inputField()->text;
    if (n.button()) e["interactable"] = n.button()->interactable;
    const engine::Vec2 centre = n.WorldCentre(), scale = n.WorldScale();
    e["x"] = Rounded(centre.x);
    e["y"] = Rounded(centre.y);
    e["w"] = Rounded(n.size.x * scale.x);
    e["h"] = Rounded(n.size.y * scale.y);
    e["alpha"] = Rounded(n.WorldOpacity());
    e["tint"] = Tint(n);
    e["enabled"] = TakesInput(n);
    out.push_back(e);
  }
  for (auto& c : n.children()) DumpNode(*c, out);
}

Json Dump() {
  Json j = Ok();
  j["scene"] = engine::Scenes::activeScene();
  Json nodes = Json::array();
  DumpNode(engine::Engine::SceneRoot(), nodes);
  DumpNode(engine::Engine::PersistentRoot(), nodes);
  j["nodes"] = nodes;
  if (GameUtility::Inst)
    j["profile"] = Json::parse(profile_json::Write(GameUtility::Inst->_profileInfo));
  else
    j["profile"] = nullptr;
  j["prefs"] = Json::parse(engine::PlayerPrefs::DumpJson());
  return j;
}
}  // namespace

bool NodeCentre(const std::string& path, float& x, float& y) {
  engine::Node* n = engine::Engine::Find(path);
  if (!n) return false;
  engine::Vec2 w = n->WorldCentre();
  x = w.x;
  y = w.y;
  return true;
}

void TapNode(const engine::Node& node) {
  engine::Vec2 p = node.WorldCentre();
  double t = engine::Time::realtimeSinceStartup;
  engine::Input::QueuePointerDown(p, t);
  engine::Input::QueuePointerUp(p, t);
}

std::string Driver::Tap(const std::string& path) {
  engine::Node* n = engine::Engine::Find(path);
  if (!n) return Error("no node at " + path).dump();
  if (!n->activeInHierarchy()) return Error(path + " is not active").dump();
  engine::Node* hit = engine::Input::Raycast(n->WorldCentre());
  TapNode(*n);
  Settle();
  Json j = Ok();
  j["hit"] = hit ? hit->Path() : "";
  return j.dump();
}

std::string Driver::Execute(const std::string& raw) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos || line[start] == '#') return "";
  line = line.substr(start);
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  std::vector<std::string> args;
  for (std::string a; in >> a;) args.push_back(a);

  if (quit_) return Error("the game has quit").dump();
  if (cmd == "wait") {
    double s = 0;
    if (args.size() != 1 || !ParseSeconds(args[0], s)) return Error("usage: wait SECONDS").dump();
    engine::Engine::FastForward(s);
    return Ok().dump();
  }
  if (cmd == "wait_for") {
    double s = 0;
    if (args.size() != 2 || !ParseSeconds(args[1], s)) return Error("usage: wait_for PATH SECONDS").dump();
    double end = engine::Time::realtimeSinceStartup + s;
    for (;;) {
      engine::Node* n = engine::Engine::Find(args[0]);
      if (n && n->activeInHierarchy()) return Ok().dump();
      double left = end - engine::Time::realtimeSinceStartup;
      if (left <= 1e-9) break;
      double next = engine::Engine::NextEventIn();
      engine::Engine::FastForward(std::min(next, left));
    }
    return Error("timed out waiting for " + args[0]).dump();
  }
  if (cmd == "tap") {
    if (args.size() != 1) return Error("usage: tap PATH").dump();
    return Tap(args[0]);
  }
  if (cmd == "doubletap") {
    if (args.size() != 1) return Error("usage: doubletap PATH").dump();
    std::string first = Tap(args[0]);
    if (!Json::parse(first)["ok"].get<bool>()) return first;
    engine::Engine::FastForward(0.1);
    return Tap(args[0]);
  }
  if (cmd == "drag") {
    double dx = 0, dy = 0;
    try {
      if (args.size() != 3) throw std::invalid_argument("args");
      dx = std::stod(args[1]);
      dy = std::stod(args[2]);
    } catch (...) {
      return Error("usage: drag PATH DX DY").dump();
    }
    engine::Node* n = engine::Engine::Find(args[0]);
    if (!n) return Error("no node at " + args[0]).dump();
    if (!n->activeInHierarchy()) return Error(args[0] + " is not active").dump();
    float x = 0, y = 0;
    NodeCentre(args[0], x, y);
    double t = engine::Time::realtimeSinceStartup;
    engine::Input::QueuePointerDown({x, y}, t);
    Settle();
    constexpr int kSteps = 6;
    for (int i = 1; i <= kSteps; ++i) {
      engine::Engine::FastForward(0.02);
      engine::Vec2 p{x + static_cast<float>(dx * i / kSteps), y + static_cast<float>(dy * i / kSteps)};
      t = engine::Time::realtimeSinceStartup;
      if (i < kSteps)
        engine::Input::QueuePointerMove(p, t);
      else
        engine::Input::QueuePointerUp(p, t);
      Settle();
    }
    return Ok().dump();
  }
  if (cmd == "back") {
    engine::Input::QueueKey(engine::KeyCode::Escape);
    Settle();
    return Ok().dump();
  }
  if (cmd == "key") {
    if (args.size() != 1) return Error("usage: key NAME").dump();
    engine::KeyCode k = engine::KeyFromName(args[0]);
    if (k == engine::KeyCode::None) return Error("unknown key " + args[0]).dump();
    engine::Input::QueueKey(k);
    Settle();
    return Ok().dump();
  }
  if (cmd == "type") {
    std::string text = line.size() > 5 ? line.substr(5) : "";
    engine::Input::QueueText(text);
    Settle();
    return Ok().dump();
  }
  if (cmd == "dump") return Dump().dump();
  if (cmd == "screenshot") {
    if (args.size() != 1) return Error("usage: screenshot FILE").dump();
    if (!screenshot) return Error("this build cannot draw").dump();
    if (!screenshot(args[0])) return Error("the screenshot could not be written to " + args[0]).dump();
    Json j = Ok();
    j["file"] = args[0];
    return j.dump();
  }
  if (cmd == "pref") {
    if (args.size() != 1) return Error("usage: pref KEY").dump();
    Json j = Ok();
    j["key"] = args[0];
    auto raw = engine::PlayerPrefs::RawJson(args[0]);
    j["value"] = raw ? Json::parse(*raw) : Json(nullptr);
    return j.dump();
  }
  if (cmd == "quit") {
    app::Quit();
    quit_ = true;
    Json j = Ok();
    j["quit"] = true;
    return j.dump();
  }
  return Error("unknown command \"" + cmd + "\"").dump();
}

}  // namespace automation
