/*
 * Turns a Linux stat into OS/2 file status. ToStatus3 takes attributes already worked out by
 * AttributesFor, which relies on IsReadOnly, and adds packed dates and capped sizes. Besides their
 * arguments the functions use the user and group ids, read once per process, and a per-thread
 * memory of the last converted time.
 */
#include "dos/fileinfo.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pm::dos {

namespace {

// The effective group is added because getgroups may leave it out. If getgroups fails, it is the
// only one in the list.
bool InGroup(gid_t gid)
{
    static const std::vector<gid_t> groups = [] {
        std::vector<gid_t> list(size_t(std::max(getgroups(0, nullptr), 0)));
        int n = getgroups(int(list.size()), list.data());
        list.resize(size_t(std::max(n, 0)));
        list.push_back(getegid());
        return list;
    }();
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// A file of 5 GB is reported as 0xFFFFFFFF instead of wrapping to a small size.
ULONG CapToUlong(int64_t value)
{
    return value < 0 ? 0 : value > int64_t(0xFFFFFFFF) ? 0xFFFFFFFFu : ULONG(value);
}

} // namespace

bool IsReadOnly(const struct stat &st)
{
    // Read once: the program never changes its user.
    static const uid_t euid = geteuid();
    if (euid == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    // Only the first class that matches counts, as in the kernel: with mode 0464 the owner is
    // refused although the group may write.
    if (st.st_uid == euid)
        return (st.st_mode & S_IWUSR) == 0;
    if (InGroup(st.st_gid))
        return (st.st_mode & S_IWGRP) == 0;
    return (st.st_mode & S_IWOTH) == 0;
}

ULONG AttributesFor(std::string_view name, const struct stat &st)
{
    ULONG attributes = FILE_NORMAL;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        attributes |= FILE_HIDDEN;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_DIRECTORY;
    else if (!S_ISREG(st.st_mode))
        attributes |= FILE_SYSTEM;
    if (IsReadOnly(st))
        attributes |= FILE_READONLY;
    return attributes;
}

void ToFileDateTime(time_t t, FDATE *date, FTIME *time)
{
    // Files of one folder often share their times; the zone conversion is
    // the dearest part of a file's status.
    thread_local bool cached = false;
    thread_local time_t lastTime = 0;
    thread_local struct tm lastTm {};
    struct tm tm {};
    if (cached && t == lastTime) {
        tm = lastTm;
    } else {
        localtime_r(&t, &tm);
        cached = true;
        lastTime = t;
        lastTm = tm;
    }
    int year = tm.tm_year + 1900;
    if (year < 1980) {
        tm = {};
        tm.tm_mday = 1;
        year = 1980;
    } else if (year > 2107) {
        tm = {};
        tm.tm_mon = 11;
        tm.tm_mday = 31;
        tm.tm_hour = 23;
        tm.tm_min = 59;
        tm.tm_sec = 59;
        year = 2107;
    }
    // The year is stored as an offset, so the clamped range 1980 to 2107 gives 0 to 127.
    date->year = USHORT(year - 1980);
    date->month = USHORT(tm.tm_mon + 1);
    date->day = USHORT(tm.tm_mday);
    time->hours = USHORT(tm.tm_hour);
    time->minutes = USHORT(tm.tm_min);
    // A leap second (60) still fits the field as 30.
    time->twosecs = USHORT(tm.tm_sec / 2);
}

FILESTATUS3 ToStatus3(const struct stat &st, ULONG attributes)
{
    FILESTATUS3 fs {};
    ToFileDateTime(st.st_mtim.tv_sec, &fs.fdateLastWrite, &fs.ftimeLastWrite);
    ToFileDateTime(st.st_atim.tv_sec, &fs.fdateLastAccess, &fs.ftimeLastAccess);
    // struct stat has no creation time, so the last write stands in for it.
    fs.fdateCreation = fs.fdateLastWrite;
    fs.ftimeCreation = fs.ftimeLastWrite;
    bool directory = (attributes & FILE_DIRECTORY) != 0;
    fs.cbFile = directory ? 0 : CapToUlong(st.st_size);
    // st_blocks counts units of 512 bytes whatever the block size of the file system.
    fs.cbFileAlloc = directory ? 0 : CapToUlong(int64_t(st.st_blocks) * 512);
    fs.attrFile = attributes;
    return fs;
}

} // namespace pm::dos
