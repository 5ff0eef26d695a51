// What screen readers see of PM windows (Qt's accessibility, over AT-SPI on
// Linux): the names of controls, and the parts of a painted window that
// its program describes with WinSetAccessiblePart. Window-system thread
// only.
#pragma once

#include "win/internal.h"

#include <QString>

namespace pm::win {

// Names a control for screen readers: its peer and the widget inside that
// takes its focus.
void NameForScreenReaders(QWidget *peer, const QString &name);

// Makes the painted parts of registered-class windows visible to screen
// readers. Called once the Qt application exists.
void InstallAccessibleParts();

// Tells screen readers that a part's text changed.
void NotifyPartChanged(Window *w, ULONG id);

} // namespace pm::win
