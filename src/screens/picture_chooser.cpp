/*
 * Finds the user's picture files and reports the one tapped, or a cancel, to the `done` callback.
 * The static functions choose the folder and list it; the instance turns button commands and the
 * Escape key into Choose or Cancel. Both answer first and then destroy the node, and OnDestroy
 * answers once more as a cancel for a chooser that is closed from outside. Answer lets the first
 * of these through and ignores the rest, so the caller hears back once.
 */
#include "screens/picture_chooser.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/table_services.hpp"
#include "engine/files.hpp"
#include "engine/input.hpp"

namespace {
bool HasPictureSuffix(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* s : {".png", ".jpg", ".jpeg"}) {
    const std::string suffix = s;
    // The name has to be longer than the suffix, so a file called just ".png" does not count.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return true;
  }
  return false;
}

std::string Home() {
  const char* h = std::getenv("HOME");
  // A relative or unset HOME counts as no home folder.
  return h && h[0] == '/' ? h : "";
}

// XDG_PICTURES_DIR="$HOME/Pictures" from ~/.config/user-dirs.dirs (or $XDG_CONFIG_HOME's).
std::string UserDirsPictures(const std::string& home) {
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  const std::string folder = cfg && cfg[0] == '/' ? cfg : (home.empty() ? "" : home + "/.config");
  if (folder.empty()) return "";
  auto text = engine::Files::ReadText(folder + "/user-dirs.dirs", 64 * 1024);
  if (!text) return "";
  const std::string key = "XDG_PICTURES_DIR=\"";
  // The key counts only at the start of a line, which passes over a commented-out entry such as
  // #XDG_PICTURES_DIR.
  size_t at = text->find(key);
  while (at != std::string::npos && at != 0 && (*text)[at - 1] != '\n') at = text->find(key, at + 1);
  if (at == std::string::npos) return "";
  const size_t start = at + key.size(), end = text->find('"', start);
  if (end == std::string::npos) return "";
  std::string value = text->substr(start, end - start);
  // Skips the five characters of $HOME: with the home /home/u, "$HOME/Pictures" becomes
  // /home/u/Pictures. A result that is not absolute is refused below.
  if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
  return !value.empty() && value[0] == '/' ? value : "";
}

bool IsFolder(const std::string& p) {
  struct stat st {};
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::string PictureChooser::PicturesFolder() {
  if (!folderOverride.empty()) return folderOverride;
  const std::string home = Home();
  // The first candidate that exists as a folder wins; empty ones fail IsFolder.
  for (const std::string& candidate : {UserDirsPictures(home), home.empty() ? std::string() : home + "/Pictures", home})
    if (IsFolder(candidate)) return candidate;
  return "";
}

std::vector<std::string> PictureChooser::ListPictures(const std::string& folder, size_t limit) {
  std::vector<std::string> out;
  if (folder.empty()) return out;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  // A folder of thousands of files is read only so far.
  for (size_t seen = 0; !ec && it != end && seen < 10000; it.increment(ec), ++seen) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || !HasPictureSuffix(name)) continue;
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a picture is left out too.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    out.push_back(it->path().string());
  }
  std::sort(out.begin(), out.end());
  // Cut after sorting, so the names kept are the first in order, not the first the directory
  // happened to return.
  if (out.size() > limit) out.resize(limit);
  return out;
}

void PictureChooser::Awake() {
  Inst = this;
  node().takesAllInput = true;
}

void PictureChooser::OnDestroy() {
  if (Inst == this) Inst = nullptr;
  // Gone without a choice (the screen under it closed): that is a cancel.
  Answer(platform::PickAnswer::Cancelled());
}

void PictureChooser::Update() {
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape, node())) OnChooserClick("cancel");
}

void PictureChooser::OnChooserClick(const std::string& str) {
  if (TableServices::Inst) TableServices::Inst->PlaySFX(0);
  if (str == "cancel") {
    Cancel();
  } else if (str.rfind("file", 0) == 0) {
    const std::string digits = str.substr(4);
    // At most three digits keeps stoi within range. "file12" asks for index 12, and an index past
    // the list is ignored below.
    if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return;
    const size_t i = static_cast<size_t>(std::stoi(digits));
    if (i < files.size()) Choose(files[i]);
  }
}

void PictureChooser::Choose(const std::string& path) {
  // Answered before the node is destroyed, so the cancel from OnDestroy comes too late to count.
  Answer(platform::PickAnswer::Picked(path));
  engine::Destroy(&node());
}

void PictureChooser::Cancel() {
  Answer(platform::PickAnswer::Cancelled());
  engine::Destroy(&node());
}

// The flag is set and the callback moved out before it runs, so a callback that leads back here
// cannot be answered a second time.
void PictureChooser::Answer(const platform::PickAnswer& a) {
  if (answered_) return;
  answered_ = true;
  auto d = std::move(done);
  done = nullptr;
  if (d) d(a);
}
