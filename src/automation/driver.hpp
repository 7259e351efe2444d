#pragma once
// Drives the headless game one command line at a time, answering each with one line of JSON:
// the way scenario tests and outside checks play the game as a person would.
#include <functional>
#include <string>

namespace engine {
class Node;
}

namespace automation {

class Driver {
 public:
  // One command; returns its JSON answer. Blank lines and lines starting with '#' return "".
  std::string Execute(const std::string& line);
  bool quitRequested() const { return quit_; }
  // Renders the current frame to a PNG; set by a host that can draw.
  static inline std::function<bool(const std::string& path)> screenshot;

 private:
  std::string Tap(const std::string& path);
  bool quit_ = false;
};

// The node's centre on the canvas, where a finger would touch it.
bool NodeCentre(const std::string& path, float& x, float& y);
// A finger pressed and lifted on the node's centre now.
void TapNode(const engine::Node& node);

}  // namespace automation
