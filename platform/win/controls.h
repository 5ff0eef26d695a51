// Registration of the basic control classes (each in its own source file).
#pragma once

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

} // namespace pm::win
