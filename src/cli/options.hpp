#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/clock.hpp"

namespace cli {

struct Options {
  std::string command;  // "", "automate", "simulate"
  std::string dataDir;
  std::optional<uint64_t> seed;
  std::optional<engine::LocalDateTime> now;  // --now: the local date and time the game starts at
  std::string script;
  std::string screenshot;
  double screenshotAfter = -1;
  int matches = 1;
  int64_t boot = 100;
  std::optional<int64_t> chips;
  std::string log;
  std::string user = "robot";
  std::string table = "full";
  bool help = false;
  bool version = false;
  std::string error;  // set when the arguments cannot be used
};

Options Parse(const std::vector<std::string>& args);
std::string Usage();

}  // namespace cli
