#include "automation/driver.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "game/app.hpp"
#include "app/game_utility.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/language.hpp"
#include "engine/node.hpp"
#include "engine/prefs.hpp"
#include "engine/scenes.hpp"
#include "engine/time.hpp"
#include "platform/image_picker.hpp"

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

// Past a day of game time a wait is a typing mistake; and seconds beyond about 2^63
// microseconds cannot even be counted on the clock.
constexpr double kMaxWaitSeconds = 24 * 60 * 60;
// Far beyond the canvas, yet small enough that every step of a drag is a finite position.
constexpr double kMaxDragUnits = 100000;
// Beyond any slider's range, yet exact as a float.
constexpr double kMaxSlideValue = 1e9;

bool ParseNumber(const std::string& s, double lo, double hi, double& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out) && out >= lo && out <= hi;
}

bool ParseSeconds(const std::string& s, double& out) { return ParseNumber(s, 0, kMaxWaitSeconds, out); }

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. The JSON writer refuses
// the same, and a node path or typed text with such bytes would otherwise reach it.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07u;
    } else {
      return false;
    }
    if (s.size() - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
    if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
    i += len;
  }
  return true;
}

// Text that reached the game some other way (a name, an exception's message) may still hold bad
// bytes: they become U+FFFD rather than an exception, so every answer is one line of JSON.
std::string Answer(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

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

// What a player sees of each shown node: where, how big, how opaque, in which colour,
// whether it takes a finger, and which one has the keyboard's focus. Never which sprite an
// image shows: a card lying face down must not tell its face.
void DumpNode(const engine::Node& n, const engine::Node* focused, Json& out) {
  if (!n.activeSelf()) return;
  if (n.parent()) {
    Json e;
    e["path"] = n.Path();
    if (const engine::ui::Text* t = n.text()) {
      e["text"] = t->shown();
      // A text the player would read in English while the game speaks another language.
      const bool words = std::any_of(t->text.begin(), t->text.end(),
                                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
      if (t->translate && words && !engine::language::Translated(t->text))
        e["untranslated"] = true;
    }
    if (n.inputField()) e["text"] = n.inputField()->text;
    if (n.button()) e["interactable"] = n.button()->interactable;
    if (n.slider()) e["value"] = n.slider()->value();
    const engine::Vec2 centre = n.WorldCentre(), scale = n.WorldScale();
    e["x"] = Rounded(centre.x);
    e["y"] = Rounded(centre.y);
    e["w"] = Rounded(n.size.x * scale.x);
    e["h"] = Rounded(n.size.y * scale.y);
    e["alpha"] = Rounded(n.WorldOpacity());
    e["tint"] = Tint(n);
    e["enabled"] = TakesInput(n);
    if (&n == focused) e["focused"] = true;
    out.push_back(e);
  }
  for (auto& c : n.children()) DumpNode(*c, focused, out);
}

Json Dump() {
  Json j = Ok();
  j["scene"] = engine::Scenes::activeScene();
  Json nodes = Json::array();
  const engine::Node* focused = engine::Input::Focused();
  DumpNode(engine::Engine::SceneRoot(), focused, nodes);
  DumpNode(engine::Engine::PersistentRoot(), focused, nodes);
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

namespace {
// A finger on the node at `path`, answered with the node it hit.
std::string TapPath(const std::string& path) {
  engine::Node* n = engine::Engine::Find(path);
  if (!n) return Answer(Error("no node at " + path));
  if (!n->activeInHierarchy()) return Answer(Error(path + " is not active"));
  engine::Node* hit = engine::Input::Raycast(n->WorldCentre());
  const engine::Ref<engine::Node> alive(hit);
  // Where the node hit lies once the tap has settled (a card moves to the table), or where it
  // was when the tap took it away (a close control).
  const std::string before = hit ? hit->Path() : "";
  TapNode(*n);
  Settle();
  Json j = Ok();
  j["hit"] = alive ? alive->Path() : before;
  return Answer(j);
}

// One command line, taken apart: its word, the words after it, and the whole line for the
// commands whose last argument is the rest of it.
struct Call {
  const std::string& cmd;
  const std::vector<std::string>& args;
  const std::string& line;
  bool& quit;
};

std::string Wait(const Call& c) {
  double s = 0;
  if (c.args.size() != 1 || !ParseSeconds(c.args[0], s)) return Answer(Error("usage: wait SECONDS (0 to 86400)"));
  engine::Engine::FastForward(s);
  return Answer(Ok());
}

std::string WaitFor(const Call& c) {
  double s = 0;
  if (c.args.size() != 2 || !ParseSeconds(c.args[1], s)) return Answer(Error("usage: wait_for PATH SECONDS (0 to 86400)"));
  double end = engine::Time::realtimeSinceStartup + s;
  for (;;) {
    engine::Node* n = engine::Engine::Find(c.args[0]);
    if (n && n->activeInHierarchy()) return Answer(Ok());
    double left = end - engine::Time::realtimeSinceStartup;
    if (left <= 1e-9) break;
    double next = engine::Engine::NextEventIn();
    engine::Engine::FastForward(std::min(next, left));
  }
  return Answer(Error("timed out waiting for " + c.args[0]));
}

std::string Tap(const Call& c) {
  if (c.args.size() != 1) return Answer(Error("usage: tap PATH"));
  return TapPath(c.args[0]);
}

// The mouse: it hovers, holds a press for a look at the pressed state, and clicks.
std::string Mouse(const Call& c) {
  if (c.args.size() != 1) return Answer(Error("usage: " + c.cmd + " PATH"));
  engine::Node* n = engine::Engine::Find(c.args[0]);
  if (!n) return Answer(Error("no node at " + c.args[0]));
  if (!n->activeInHierarchy()) return Answer(Error(c.args[0] + " is not active"));
  const engine::Vec2 p = n->WorldCentre();
  const double t = engine::Time::realtimeSinceStartup;
  constexpr auto kMouse = engine::PointerKind::Mouse;
  engine::Node* hit = engine::Input::Raycast(p);
  const engine::Ref<engine::Node> alive(hit);
  const std::string before = hit ? hit->Path() : "";
  engine::Input::QueuePointerMove(p, t, kMouse);
  if (c.cmd != "hover") engine::Input::QueuePointerDown(p, t, kMouse);
  if (c.cmd == "click") engine::Input::QueuePointerUp(p, t, kMouse);
  Settle();
  Json j = Ok();
  j["hit"] = alive ? alive->Path() : before;
  return Answer(j);
}

std::string Release(const Call&) {
  engine::Input::QueuePointerUp(engine::Input::mousePosition(), engine::Time::realtimeSinceStartup,
                                engine::PointerKind::Mouse);
  Settle();
  return Answer(Ok());
}

std::string DoubleTap(const Call& c) {
  if (c.args.size() != 1) return Answer(Error("usage: doubletap PATH"));
  std::string first = TapPath(c.args[0]);
  if (!Json::parse(first)["ok"].get<bool>()) return first;
  engine::Engine::FastForward(0.1);
  return TapPath(c.args[0]);
}

std::string Drag(const Call& c) {
  double dx = 0, dy = 0;
  if (c.args.size() != 3 || !ParseNumber(c.args[1], -kMaxDragUnits, kMaxDragUnits, dx) ||
      !ParseNumber(c.args[2], -kMaxDragUnits, kMaxDragUnits, dy))
    return Answer(Error("usage: drag PATH DX DY (each within 100000 canvas units)"));
  engine::Node* n = engine::Engine::Find(c.args[0]);
  if (!n) return Answer(Error("no node at " + c.args[0]));
  if (!n->activeInHierarchy()) return Answer(Error(c.args[0] + " is not active"));
  float x = 0, y = 0;
  NodeCentre(c.args[0], x, y);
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
  return Answer(Ok());
}

std::string Back(const Call&) {
  engine::Input::QueueKey(engine::KeyCode::Escape);
  Settle();
  return Answer(Ok());
}

std::string Key(const Call& c) {
  if (c.args.size() != 1) return Answer(Error("usage: key NAME"));
  engine::KeyCode k = engine::KeyFromName(c.args[0]);
  if (k == engine::KeyCode::None) return Answer(Error("unknown key " + c.args[0]));
  engine::Input::QueueKey(k);
  Settle();
  return Answer(Ok());
}

std::string Type(const Call& c) {
  // `type PATH TEXT` fills the field at PATH as clearing it and pasting TEXT would, through its
  // limit and filter; `type TEXT` types into whichever field has the focus.
  if (engine::Node* n = c.args.empty() ? nullptr : engine::Engine::Find(c.args[0])) {
    engine::ui::InputField* field = n->inputField();
    if (!field) return Answer(Error(c.args[0] + " is not a text field"));
    if (!n->activeInHierarchy()) return Answer(Error(c.args[0] + " is not active"));
    if (!field->interactable) return Answer(Error(c.args[0] + " does not take input"));
    const size_t pathAt = c.line.find(c.args[0], 4);
    const size_t textAt = pathAt + c.args[0].size() + 1;
    field->text.clear();
    if (textAt < c.line.size()) field->Append(c.line.substr(textAt));
    if (field->text.empty() && field->onValueChanged) field->onValueChanged(field->text);
    Settle();
    Json j = Ok();
    j["text"] = field->text;
    return Answer(j);
  }
  std::string text = c.line.size() > 5 ? c.line.substr(5) : "";
  engine::Input::QueueText(text);
  Settle();
  return Answer(Ok());
}

std::string Slide(const Call& c) {
  // As far as a finger could push it: the slider clamps (and rounds) the value itself.
  double v = 0;
  if (c.args.size() != 2 || !ParseNumber(c.args[1], -kMaxSlideValue, kMaxSlideValue, v))
    return Answer(Error("usage: slide PATH VALUE (a number within 1e9)"));
  engine::Node* n = engine::Engine::Find(c.args[0]);
  if (!n) return Answer(Error("no node at " + c.args[0]));
  engine::ui::Slider* slider = n->slider();
  if (!slider) return Answer(Error(c.args[0] + " is not a slider"));
  if (!n->activeInHierarchy()) return Answer(Error(c.args[0] + " is not active"));
  if (!slider->interactable) return Answer(Error(c.args[0] + " does not take input"));
  slider->SetValue(static_cast<float>(v));
  Settle();
  Json j = Ok();
  j["value"] = slider->value();
  return Answer(j);
}

std::string Drop(const Call& c) {
  // A file dropped on the window: the rest of the line is its path, spaces and all.
  const std::string path = c.line.size() > 5 ? c.line.substr(5) : "";
  if (path.empty()) return Answer(Error("usage: drop FILE"));
  const bool taken = platform::DropFile(path);
  Settle();
  if (!taken) return Answer(Error("nothing took " + path + " (open the profile; a PNG or JPEG picture)"));
  Json j = Ok();
  j["dropped"] = path;
  return Answer(j);
}

std::string DumpAll(const Call&) { return Answer(Dump()); }

std::string Screenshot(const Call& c) {
  if (c.args.size() != 1) return Answer(Error("usage: screenshot FILE"));
  if (!Driver::screenshot) return Answer(Error("this build cannot draw"));
  if (!Driver::screenshot(c.args[0])) return Answer(Error("the screenshot could not be written to " + c.args[0]));
  Json j = Ok();
  j["file"] = c.args[0];
  return Answer(j);
}

std::string Pref(const Call& c) {
  if (c.args.size() != 1) return Answer(Error("usage: pref KEY"));
  Json j = Ok();
  j["key"] = c.args[0];
  auto raw = engine::PlayerPrefs::RawJson(c.args[0]);
  j["value"] = raw ? Json::parse(*raw) : Json(nullptr);
  return Answer(j);
}

std::string Quit(const Call& c) {
  app::Quit();
  c.quit = true;
  Json j = Ok();
  j["quit"] = true;
  return Answer(j);
}

// Every command the driver takes, and what carries it out.
struct CommandRule {
  std::string_view name;
  std::string (*run)(const Call&);
};
constexpr CommandRule kCommands[] = {
    {"wait", Wait},           {"wait_for", WaitFor},  {"tap", Tap},     {"hover", Mouse},
    {"press", Mouse},         {"click", Mouse},       {"release", Release}, {"doubletap", DoubleTap},
    {"drag", Drag},           {"back", Back},         {"key", Key},     {"type", Type},
    {"slide", Slide},         {"drop", Drop},         {"dump", DumpAll}, {"screenshot", Screenshot},
    {"pref", Pref},           {"quit", Quit},
};
}  // namespace

std::string Driver::Execute(const std::string& raw) {
  // A session outlives any one line: whatever the line holds or a command runs into, the answer
  // is an error and the next line is read.
  try {
    if (raw.size() > kMaxLineBytes)
      return Answer(Error("the line is longer than " + std::to_string(kMaxLineBytes) + " bytes"));
    if (!ValidUtf8(raw)) return Answer(Error("the line is not valid UTF-8"));
    return Run(raw);
  } catch (const std::exception& e) {
    return Answer(Error(std::string("the command failed: ") + e.what()));
  } catch (...) {
    return Answer(Error("the command failed"));
  }
}

bool ReadLine(std::istream& in, std::string& line) {
  line.clear();
  bool any = false;
  for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
    any = true;
    if (c == '\n') return true;
    if (line.size() <= Driver::kMaxLineBytes) line.push_back(static_cast<char>(c));
  }
  return any;
}

std::string Driver::Run(const std::string& raw) {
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

  if (quit_) return Answer(Error("the game has quit"));
  for (const CommandRule& rule : kCommands)
    if (rule.name == cmd) return rule.run(Call{cmd, args, line, quit_});
  return Answer(Error("unknown command \"" + cmd + "\""));
}

}  // namespace automation
