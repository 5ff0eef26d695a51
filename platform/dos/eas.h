// Extended attributes as Linux user xattrs ("user." + EA name, the value's
// bytes unchanged), and the variable-length EA lists of the PM face
// (FEA2LIST, GEA2LIST, DENA2) read and written field by field within the
// sizes the caller gave. Thread-safety: the functions may run on any
// thread; each thread keeps its own last reading (see ReadEas).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/result.h"

namespace pm::dos {

struct Ea {
    std::string name;
    std::string value;
};

using EaList = std::vector<Ea>;

// All user EAs of a file, links followed. A file system without user
// xattrs has no EAs: an empty list. The reading is remembered for the
// thread under the path's drive form (see RecentEas).
// A caller that has just stat'ed linuxPath passes what it got (st), which
// the reading keeps with it (see RecentStat).
Result<std::shared_ptr<const EaList>> ReadEas(const std::string &linuxPath, std::string_view driveForm,
                                              const struct stat *st = nullptr);
Result<std::shared_ptr<const EaList>> ReadEasOfFd(int fd);

// This thread's last reading when it was of the same path, is less than
// 100 ms old and no EA or file was changed through this process since: the
// usual sequence (size, names, then each value) then costs one reading.
std::shared_ptr<const EaList> RecentEas(std::string_view driveForm);

// The Linux path and the stat (links followed) kept with this thread's
// recent reading of a drive-form path, by RecentEas's rule: a query of a
// file's information with its EA list size followed by its icon walks the
// path once. False when there is none.
bool RecentStat(std::string_view drivePath, std::string *linuxPath, struct stat *st);

// Bytes of an FEA2LIST that holds every EA of the list with its value.
ULONG FeaListSize(const EaList &list);

// Sets (or, for cbValue 0, removes) the EAs of the caller's FEA2LIST on a
// file given by path or, when path is null, by fd. *oError receives the
// offset of the entry that failed.
APIRET WriteEas(const char *path, int fd, const FEA2LIST *list, ULONG *oError);

// Sets one EA of a file by its Linux path; an empty value removes it.
APIRET SetEa(const std::string &linuxPath, std::string_view name, std::string_view value);

// Fills the caller's FEA2LIST (its cbList is the room) with the EAs that the
// GEA2LIST names; a name the file lacks comes back with cbValue 0.
APIRET FillFeaList(const EaList &eas, const GEA2LIST *names, FEA2LIST *out, ULONG *oError);

// DENA2 entries without values for eas[first ...], at most *count of them
// (-1: as many as fit); *count receives the number written.
APIRET FillDenaList(const EaList &eas, ULONG first, BYTE *buffer, ULONG cbBuffer, ULONG *count);

} // namespace pm::dos
