#include "screens/moregame_cell.hpp"

#include "platform/services.hpp"
#include "platform/url_opener.hpp"
#include "screens/img_loader.hpp"

void MoregameCell::Init() {
  if (_img) _img->LoadIMG(_game.icon);
  if (appName && appName->text()) appName->text()->text = _game.name;
}

void MoregameCell::OnAppBtnClick() {
  if (GameUtility* g = GameUtility::Inst) g->PlaySFX(0);
  // The opener takes http and https addresses only; anything else is refused there.
  platform::Current().urls->Open(_game.url);
}
