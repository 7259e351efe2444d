#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Options {
  std::string command;  // "", "automate"
  std::string dataDir;
  std::optional<uint64_t> seed;
  std::string script;
  std::string screenshot;
  double screenshotAfter = -1;
  bool help = false;
  bool version = false;
  std::string error;  // set when the arguments cannot be used
};

Options Parse(const std::vector<std::string>& args);
std::string Usage();

}  // namespace cli
