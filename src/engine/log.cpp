/*
 * Passes every message through Write, which prefixes it, keeps it in a bounded in-memory deque,
 * echoes it to standard error from a set level up and hands it to an optional sink. The lines, the
 * settings and the sink sit in one shared state, and each function that touches them holds its
 * mutex, so worker threads can log while another reads.
 */
#include "engine/log.hpp"

#include <cstdio>
#include <deque>
#include <mutex>

namespace engine::Log {

namespace {
constexpr size_t kKeep = 4096;
// Art and card decks are drawn on worker threads, and what they report comes through here too.
// Recursive, so a sink that logs cannot deadlock.
struct State {
  std::recursive_mutex mutex;
  std::deque<std::string> lines;
  LogLevel echoLevel = LogLevel::Warning;
  bool echo = true;
  std::function<void(LogLevel, const std::string&)> sink;
};
State& S() {
  static State s;
  return s;
}
const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "[info] ";
    case LogLevel::Warning: return "[warning] ";
    case LogLevel::Error: return "[error] ";
  }
  return "";
}
}  // namespace

void Write(LogLevel level, const std::string& message) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  std::string line = std::string(Prefix(level)) + message;
  s.lines.push_back(line);
  // One line goes in per call, so dropping one is enough: the 4097th push drops the oldest.
  if (s.lines.size() > kKeep) s.lines.pop_front();
  if (s.echo && level >= s.echoLevel) std::fprintf(stderr, "%s\n", line.c_str());
  // The sink gets the bare message without the prefix, and runs under the lock, so a slow one
  // holds up other threads' logging.
  if (s.sink) s.sink(level, message);
}

void Info(const std::string& m) { Write(LogLevel::Info, m); }
void Warning(const std::string& m) { Write(LogLevel::Warning, m); }
void Error(const std::string& m) { Write(LogLevel::Error, m); }

std::vector<std::string> Lines() {
  std::lock_guard lock(S().mutex);
  return {S().lines.begin(), S().lines.end()};
}
bool Contains(const std::string& fragment) {
  std::lock_guard lock(S().mutex);
  for (const auto& l : S().lines)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}
void Clear() {
  std::lock_guard lock(S().mutex);
  S().lines.clear();
}
void SetEchoLevel(LogLevel level) {
  std::lock_guard lock(S().mutex);
  S().echoLevel = level;
}
void SetEchoEnabled(bool enabled) {
  std::lock_guard lock(S().mutex);
  S().echo = enabled;
}
void SetSink(std::function<void(LogLevel, const std::string&)> sink) {
  std::lock_guard lock(S().mutex);
  S().sink = std::move(sink);
}

}  // namespace engine::Log
