#include "engine/log.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Card decks and art are drawn on worker threads that may log while the frame logs: no line
// may be lost, torn or reordered within its thread.
TEST(Log, LinesFromSeveralThreadsAreAllKeptWhole) {
  engine::Log::SetEchoEnabled(false);
  engine::Log::Clear();
  constexpr int kThreads = 4, kEach = 400;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) engine::Log::Info("w" + std::to_string(t) + " " + std::to_string(i));
    });
  for (int i = 0; i < kEach; ++i) (void)engine::Log::Contains("w0 " + std::to_string(i));
  for (auto& w : workers) w.join();

  const auto lines = engine::Log::Lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (const auto& line : lines) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "[info] w%d %d", &t, &i), 2) << line;
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(i, next[static_cast<size_t>(t)]++) << "thread " << t << " out of order";
  }
  engine::Log::Clear();
  engine::Log::SetEchoEnabled(true);
}

}  // namespace
