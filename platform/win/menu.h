// Menus inside the window system: the WC_MENU class and the system menu.
#pragma once

#include "os2def.h"

namespace pm::win {

void RegisterMenuClass();
// Gives a frame its system menu (FID_SYSMENU) with the SC_ commands; the
// desktop's window manager draws it, the frame honours a disabled SC_CLOSE.
void CreateSystemMenu(HWND hwndFrame);

} // namespace pm::win
