// Everything an application of this platform includes: the base types and
// the public header of every service.
#pragma once

#include "os2def.h"

#include "gpi/gpi.h"
#include "win/win.h"
#include "win/container.h"
#include "win/notebook.h"
#include "win/spinbutton.h"
#include "win/listbox.h"
#include "win/slider.h"
#include "win/combobox.h"
#include "win/mle.h"
#include "win/filedlg.h"
#include "wp/wp.h"
#include "drg/drg.h"
#include "app/app.h"
#include "hm/hm.h"
#include "dos/dos.h"
#include "prf/prf.h"
#include "spl/spl.h"
