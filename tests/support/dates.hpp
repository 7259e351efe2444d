#pragma once
// A local date and time from its stored text, for tests that set the clock.
#include <gtest/gtest.h>

#include "engine/clock.hpp"

namespace testsupport {

inline engine::LocalDateTime At(const char* text) {
  auto t = engine::ParseDateTime(text);
  EXPECT_TRUE(t.has_value()) << text;
  return t.value_or(engine::LocalDateTime{});
}

}  // namespace testsupport
