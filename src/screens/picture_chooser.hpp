#pragma once
// The game's own picture chooser, for a desktop without a picture chooser of its own: the PNG
// and JPEG files of the user's Pictures folder, one of which the user taps.
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "platform/image_picker.hpp"

class PictureChooser : public engine::Behaviour {
 public:
  static inline PictureChooser* Inst = nullptr;
  // Tests and a host may point it elsewhere; empty: the user's Pictures folder.
  static inline std::string folderOverride;
  static constexpr size_t kMaxFiles = 12;

  platform::ImagePicker::Done done;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnChooserClick(const std::string& str);  // "cancel", or "file<N>" for files[N]
  void Choose(const std::string& path);
  void Cancel();

  std::vector<std::string> files;

  // $XDG_PICTURES_DIR as the desktop's user-dirs.dirs names it, else ~/Pictures, else the home
  // folder; folderOverride first.
  static std::string PicturesFolder();
  // Regular files whose names end in .png, .jpg or .jpeg (any case), sorted by name, at most
  // `limit`; hidden files and anything that is not a regular file are left out.
  static std::vector<std::string> ListPictures(const std::string& folder, size_t limit);

 private:
  void Answer(const platform::PickAnswer& a);
  bool answered_ = false;
};
