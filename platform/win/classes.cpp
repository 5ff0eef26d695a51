// The system window classes, registered once the Qt application exists.
#include "win/controls.h"
#include "win/frame.h"
#include "win/menu.h"
#include "win/peer.h"

namespace pm::win {

void RegisterControlClasses()
{
    RegisterFrameClass();
    RegisterMenuClass();
    RegisterStaticClass();
    RegisterButtonClass();
    RegisterEntryFieldClass();
    RegisterScrollBarClass();
    RegisterSliderClass();
    RegisterContainerClass();
    RegisterNotebookClass();
    RegisterSpinButtonClass();
    RegisterListBoxClass();
    RegisterComboBoxClass();
    RegisterMleClass();
}

} // namespace pm::win
