// What a help instance shows, for tests: nothing here is visible to the
// application. Call on the window-system thread.
#pragma once

#include "hm/hm.h"

#include <optional>
#include <string>

class QWidget;

namespace pm::hm {

struct HelpWindowState {
    bool visible = false;
    std::string windowTitle;
    std::string heading; // of the page shown
    std::string text;    // the page as plain text
    USHORT panel = 0;    // the library panel shown, else 0
    bool canGoBack = false;
};

// The state of the instance's help window; nothing when hwndHelp is not a
// help instance or its window has not been shown yet.
std::optional<HelpWindowState> QueryHelpWindow(HWND hwndHelp);

// The help window itself (for driving its buttons and links), or NULL.
QWidget *HelpWindowWidget(HWND hwndHelp);

} // namespace pm::hm
