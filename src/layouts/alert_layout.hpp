#pragma once
// The message dialog's template.
#include "app/game_utility.hpp"
#include "engine/node.hpp"

class AlertUI;

namespace layouts {

// Builds the dialog under `parent`, drawn above its siblings, with the buttons the request
// asks for: "Alert" holding "Backdrop" and "Panel" with "Title", "Message", "Ok", "Cancel",
// "Yes", "FreeChips" and "Close". Buttons not asked for are there but inactive.
AlertUI* ShowAlert(engine::Node& parent, const AlertRequest& request);

}  // namespace layouts
