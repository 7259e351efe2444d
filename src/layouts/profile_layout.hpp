#pragma once
#include "engine/node.hpp"
#include "platform/image_picker.hpp"

namespace layouts {
// The profile popup "Profile" under `parent`: the picture with "picEdit", the name with
// "nameEdit" and its field "NameInput", the balance, the level and its bar, the five
// statistics, the chooser "ProfileSelectPopup" with "camera" and "gallery", and "close".
engine::Node* BuildProfile(engine::Node& parent);

// The game's own picture chooser "PictureChooser" under `parent`: the Pictures folder's
// pictures as "file0" … and "cancel".
engine::Node* BuildPictureChooser(engine::Node& parent, platform::ImagePicker::Done done);
}  // namespace layouts
