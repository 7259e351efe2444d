// One holder per data folder: a second lock on the same folder is refused until the first lets go.
#include "engine/folder_lock.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// Gives each test a fresh temporary folder, made before the body runs and deleted with its
// contents after it, so no lock file carries over between tests.
class FolderLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/tarnwick-lock-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(FolderLockTest, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  engine::FolderLock first, second;
  ASSERT_TRUE(first.Acquire(dir));
  std::string why;
  // Both locks live in one process, so the refusal has to work between objects, not just between
  // processes.
  EXPECT_FALSE(second.Acquire(dir, &why));
  EXPECT_NE(why.find("in use by another copy"), std::string::npos) << why;
  EXPECT_FALSE(second.held());
  first.Release();
  EXPECT_TRUE(second.Acquire(dir));
  engine::FolderLock other;
  char tmpl[] = "/tmp/tarnwick-lock-XXXXXX";
  const std::string elsewhere = mkdtemp(tmpl);
  EXPECT_TRUE(other.Acquire(elsewhere)) << "another folder is another profile";
  std::filesystem::remove_all(elsewhere);
}

TEST_F(FolderLockTest, ALinkInPlaceOfTheLockFileIsNotFollowed) {
  const std::string target = dir + "/elsewhere";
  // The text is a marker: if Acquire truncated or wrote through the link, the first line read back
  // below would differ.
  std::ofstream(target) << "keep me";
  std::filesystem::create_symlink(target, dir + "/" + engine::FolderLock::kFileName);
  engine::FolderLock lock;
  std::string why;
  EXPECT_FALSE(lock.Acquire(dir, &why));
  EXPECT_FALSE(why.empty());
  std::ifstream in(target);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "keep me");
}

}  // namespace
