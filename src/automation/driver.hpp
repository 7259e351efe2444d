#pragma once
// Drives the headless game one command line at a time, answering each with one line of JSON:
// the way scenario tests and outside checks play the game as a person would.
#include <cstddef>
#include <functional>
#include <istream>
#include <string>

namespace engine {
class Node;
}

namespace automation {

class Driver {
 public:
  // Longer lines are refused: no command needs more, and a script is outside input.
  static constexpr size_t kMaxLineBytes = 4096;

  // One command; returns its JSON answer, always valid UTF-8 and never an exception: a line that
  // is too long, not UTF-8 or cannot be carried out is answered with {"ok":false,"error":...}.
  // Blank lines and lines starting with '#' return "".
  std::string Execute(const std::string& line);
  bool quitRequested() const { return quit_; }
  // Renders the current frame to a PNG; set by a host that can draw.
  static inline std::function<bool(const std::string& path)> screenshot;

 private:
  std::string Run(const std::string& line);
  bool quit_ = false;
};

// Reads one line as std::getline does, but keeps at most Driver::kMaxLineBytes + 1 bytes of it
// (the rest is skipped): a line of any length costs little memory, and Execute refuses it as too
// long. False once the input is exhausted.
bool ReadLine(std::istream& in, std::string& line);

// The node's centre on the canvas, where a finger would touch it.
bool NodeCentre(const std::string& path, float& x, float& y);
// A finger pressed and lifted on the node's centre now.
void TapNode(const engine::Node& node);

}  // namespace automation
