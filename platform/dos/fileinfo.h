// File status in OS/2 terms: attributes from names and permissions, and
// local dates and times with two-second resolution. Thread-safe: pure
// functions.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string_view>

#include "dos/dos.h"

namespace pm::dos {

// True when the user cannot write the file by its permission bits. For root
// a file is read-only when no write bit is set at all, so that a read-only
// file stays protected from our own calls whoever runs them.
bool IsReadOnly(const struct stat &st);

// FILE_HIDDEN for names that begin with '.' (not "." and ".."),
// FILE_DIRECTORY, FILE_SYSTEM for what is neither file nor directory, and
// FILE_READONLY.
ULONG AttributesFor(std::string_view name, const struct stat &st);

// Local date and time of t; times before 1980 give 1 January 1980 and times
// after 2107 the last moment of 2107, the range the fields can hold.
void ToFileDateTime(time_t t, FDATE *date, FTIME *time);

// The FILESTATUS3 of a file with that status and those attributes.
FILESTATUS3 ToStatus3(const struct stat &st, ULONG attributes);

} // namespace pm::dos
