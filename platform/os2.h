// Everything an application of this platform includes: the base types and
// the public header of every service.
#pragma once

#include "os2def.h"

#include "win/win.h"
