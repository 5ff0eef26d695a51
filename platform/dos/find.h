// What the directory search offers the other file calls. Thread-safe.
#pragma once

#include <sys/stat.h>

#include "dos/paths.h"

namespace pm::dos {

// A search holds its folder open. A name in the folder of the search this
// thread used last is looked up there (one component instead of the whole
// path), which is what makes reading each found file cheap. False when the
// path lies elsewhere or the name is not there as given; the caller then
// looks the whole path up.
bool StatInOpenSearch(const Located &loc, struct stat *st);

} // namespace pm::dos
