// Registration of the basic control classes (each in its own source file).
#pragma once

#include "win/internal.h"

namespace pm::win {

void RegisterStaticClass();
void RegisterButtonClass();
void RegisterEntryFieldClass();
void RegisterScrollBarClass();
void RegisterContainerClass();
void RegisterNotebookClass();
void RegisterSpinButtonClass();
void RegisterListBoxClass();
void RegisterSliderClass();
void RegisterComboBoxClass();
void RegisterMleClass();

// The height of a combination box's field, at the top of its rectangle:
// the rest is room for its list.
LONG ComboFieldHeight(Window *w);

} // namespace pm::win
