#pragma once
// The profile popup: the user's picture, name, balance, level and statistics; renaming, and a
// new picture from the camera, the desktop's picture chooser or a file dropped on the window.
#include <functional>
#include <string>
#include <vector>

#include "app/popup_panel.hpp"
#include "engine/image.hpp"
#include "engine/node.hpp"
#include "platform/image_picker.hpp"

class ProfileScript : public PopupPanel {
 public:
  static inline ProfileScript* Inst = nullptr;

  engine::Ref<engine::Node> ProfilePic;
  engine::Ref<engine::Node> ProgressBar;
  engine::Ref<engine::Node> NameText;
  engine::Ref<engine::Node> ChipsText;
  engine::Ref<engine::Node> GamePlayText, GameWonText, HighestChipsLevel, HighestHandWon, SuccessRate, HintsUsedText;
  engine::Ref<engine::Node> NameInput;
  engine::Ref<engine::Node> EditBtnText;
  engine::Ref<engine::Node> levelText;
  engine::Ref<engine::Node> ProfileSelectPopup;
  // The History page ("history" opens it, "profile" comes back), what it stands in place of,
  // and the heading that names the page shown.
  engine::Ref<engine::Node> HistoryPage;
  std::vector<engine::Ref<engine::Node>> overviewNodes;
  engine::Ref<engine::Node> Title, TitleShadow;
  // Another computer on the account: the two buttons, and the code's entry that "join" opens.
  engine::Ref<engine::Node> LinkButtons, CodeEntry, CodeInput;

  // The game's own picture chooser, for a desktop without one; answers through `done` as a
  // picker does. Set by the layout.
  std::function<void(const platform::GalleryRequest&, platform::ImagePicker::Done done)> ownChooser;

  static constexpr const char* kGalleryTitle = "Select profile picture";
  static constexpr const char* kGalleryMime = "image/png";
  // Room for a code written with a dash or blanks ("K7PQ-2MXD").
  static constexpr int kCodeLimit = 12;
  static constexpr const char* kLinkTitle = "Link a computer";
  static constexpr const char* kLinkMessage =
      "On your other computer, open Profile, choose \"Join with a code\" and enter this code within 10 minutes:";
  static constexpr const char* kLinkFailed = "No code could be made now. Please try again later.";
  static constexpr const char* kJoinTitle = "Join with a code";
  static constexpr const char* kJoined = "This computer now shares your other computer's account.";
  static constexpr const char* kBadCode =
      "That code is unknown, used or expired. Make a new one on the other computer.";
  static constexpr const char* kJoinFailed = "The games service could not be reached. Please try again later.";

  ProfileScript() : PopupPanel(popup::kProfile) {}

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void SetProfiledata();
  void OnEditButtonClick(const std::string& str);
  void OnProfileSelectUIClick(const std::string& str);
  // The History page, filled from the history as it opens, or the profile's own page.
  void ShowHistory(bool shown);
  void TextureSetProfile(const engine::Image& texture);
  // A picture file from any source; false (and nothing changed) when it does not decode.
  bool TakePictureFile(const std::string& path);
  void CloseScreen() override;

  // Whole percent of games won, in 32-bit integer division; 0 before the first game.
  static int32_t SuccessPercent(int32_t won, int32_t played);

 private:
  void Tell(const std::string& title, const std::string& message);
  void Answered(const platform::PickAnswer& answer, bool gallery);
  int dropListener_ = 0;
};
