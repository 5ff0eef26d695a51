// The pages the help window shows, as HTML for its text browser: library
// panels, the index, the generated contents, the built-in "using help" page
// and error pages. Links between panels are "panel:<id>".
// Thread-safety: pure functions.
#pragma once

#include "hm/helplib.h"

#include <string>

namespace pm::hm {

struct Page {
    std::string heading; // as shown above the text
    std::string html;
    USHORT panel = 0; // the library panel shown, else 0
};

Page PanelPage(const HelpLibrary &library, const Panel &panel, bool showPanelId);
Page IndexPage(const HelpLibrary &library);
// Every panel in library order.
Page ContentsPage(const HelpLibrary &library);
// What the help window offers and how to move around in it.
Page BuiltInUsingHelpPage();
Page ErrorPage(const std::string &heading, const std::string &message);

// The panel id a link of a page leads to, or 0.
USHORT PanelOfLink(std::string_view href);

} // namespace pm::hm
