#pragma once
// The engine log: every diagnostic line goes through here so tests can read it back.
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Info(const std::string& message);
void Warning(const std::string& message);
void Error(const std::string& message);
void Write(LogLevel level, const std::string& message);

// Lines kept in memory (the most recent few thousand), oldest first.
std::vector<std::string> Lines();
bool Contains(const std::string& fragment);
void Clear();

// Echo to standard error from this level up (Warning by default; tests silence it).
void SetEchoLevel(LogLevel level);
void SetEchoEnabled(bool enabled);
// An extra sink, e.g. a log file; null removes it.
void SetSink(std::function<void(LogLevel, const std::string&)> sink);
}  // namespace Log

}  // namespace engine
