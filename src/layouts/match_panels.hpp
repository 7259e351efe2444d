#pragma once
// The match screen's result popup and in-match menu. Both draw above whatever the screen holds
// when they are built, so they are built after the rest of the screen.
#include "engine/node.hpp"

class WinnerPopupScript;
class BackToLobby;

namespace layouts {

// "WinnerPopup" under `playingRoot`: backdrop, four result rows and the "Next match" and
// "Lobby" buttons. Inactive until its SetWinner.
WinnerPopupScript* BuildWinnerPopup(engine::Node& playingRoot);

// "MenuButton" in the header strip, and "Menu" with its backdrop and the panel that slides in
// from the left edge.
BackToLobby* BuildBackToLobby(engine::Node& playingRoot);

}  // namespace layouts
