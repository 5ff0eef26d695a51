// Disk space, system values, date and time, process exit and memory.
#include <pthread.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>

#include "dos/dos.h"
#include "dos/dossystem.h"

namespace pm::dos {

namespace {

// Saturates instead of truncating: exactly 4 GiB would otherwise be reported as 0 bytes.
ULONG Cap32(uint64_t value)
{
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : ULONG(value);
}

// An index without a case gives nullopt, which makes DosQuerySysInfo fail the whole request.
std::optional<ULONG> SystemValue(ULONG index)
{
    long page = sysconf(_SC_PAGESIZE);
    switch (index) {
    case QSV_MAX_PATH_LENGTH:
        return CCHMAXPATH;
    case QSV_BOOT_DRIVE:
        // Drives count from 1 for A, as in DosQueryFSInfo, so this is C.
        return 3;
    case QSV_PAGE_SIZE:
        return ULONG(page);
    case QSV_VERSION_MAJOR:
        return 20;
    case QSV_VERSION_MINOR:
        return 45;
    case QSV_VERSION_REVISION:
        return 0;
    case QSV_MS_COUNT: {
        struct timespec ts {};
        // This clock also counts the time the machine was suspended.
        clock_gettime(CLOCK_BOOTTIME, &ts);
        // Wraps after 49.7 days, as the counter it stands for does.
        return ULONG(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000);
    }
    case QSV_TIME_LOW:
        return ULONG(uint64_t(time(nullptr)) & 0xFFFFFFFFu);
    case QSV_TIME_HIGH:
        return ULONG(uint64_t(time(nullptr)) >> 32);
    case QSV_TOTPHYSMEM:
        return Cap32(uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(page));
    case QSV_TOTAVAILMEM:
        return Cap32(uint64_t(sysconf(_SC_AVPHYS_PAGES)) * uint64_t(page));
    case QSV_MAX_COMP_LENGTH:
        return CCHMAXPATHCOMP - 1;
    default:
        return std::nullopt;
    }
}

} // namespace

// The table owns each block under its start address, and Free looks it up there. Allocation and
// zero-filling happen before the lock is taken, so a large request does not hold up other threads.
void *MemoryBlocks::Allocate(size_t cb)
{
    std::unique_ptr<std::byte[]> block;
    try {
        block = std::make_unique<std::byte[]>(cb); // zero-filled
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    // Taken before the move below, which leaves block empty.
    void *p = block.get();
    std::lock_guard lock(mutex_);
    blocks_.emplace(p, std::move(block));
    return p;
}

// Erasing the entry releases the memory. Only the exact start address matches: null, an address
// inside a block or one already freed gives false.
bool MemoryBlocks::Free(void *p)
{
    std::lock_guard lock(mutex_);
    return blocks_.erase(p) == 1;
}

} // namespace pm::dos

using namespace pm::dos;

APIRET DosQueryFSInfo(ULONG ulDisk, ULONG ulInfoLevel, PVOID pBuf, ULONG cbBuf)
{
    if (ulInfoLevel != FSIL_ALLOC)
        return ERROR_INVALID_LEVEL;
    if (!pBuf)
        return ERROR_INVALID_PARAMETER;
    // Ends after the last field, so a caller's buffer need not have room for padding at the end of
    // the structure.
    constexpr size_t kFields = offsetof(FSALLOCATE, cbSector) + sizeof(USHORT);
    if (cbBuf < kFields)
        return ERROR_BUFFER_OVERFLOW;
    if (ulDisk > 26)
        return ERROR_INVALID_DRIVE;
    // Disk 0 is passed on as letter 0, the form Locate uses for a path without a drive; 1 to 26
    // become A to Z.
    auto view = DosSystem::Instance().Drives().Get(ulDisk == 0 ? 0 : char('A' + ulDisk - 1));
    if (!view)
        return ERROR_INVALID_DRIVE;
    struct statvfs vfs {};
    if (statvfs(view->target->c_str(), &vfs) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_NOT_READY : ApiretFromErrno(errno);

    // statvfs counts blocks in f_frsize units; f_bsize only stands in when that is zero.
    uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    uint64_t totalBytes = uint64_t(vfs.f_blocks) * unit;
    uint64_t availBytes = uint64_t(vfs.f_bavail) * unit;
    USHORT cbSector = 512;
    // A 4096-byte unit becomes 8 sectors of 512. A unit that is not a multiple of 512 falls back
    // to one sector per unit, which is why the counts below are computed from bytes.
    uint64_t sectorsPerUnit = unit >= 512 && unit % 512 == 0 ? unit / 512 : 1;
    if (sectorsPerUnit == 1 && unit != 512)
        cbSector = USHORT(unit < 512 ? unit : 512);
    // Large volumes get larger units, so that the unit counts fit 32 bits.
    while (totalBytes / (sectorsPerUnit * cbSector) > 0xFFFFFFFFu)
        sectorsPerUnit *= 2;
    // Must follow the doubling. A 32 TiB volume with 4096-byte units has 2^33 of them; two
    // doublings give 16384-byte units and a count of 2^31.
    uint64_t bytesPerUnit = sectorsPerUnit * cbSector;

    FSALLOCATE fs {};
    fs.idFileSystem = ULONG(vfs.f_fsid);
    fs.cSectorUnit = ULONG(sectorsPerUnit);
    fs.cUnit = ULONG(totalBytes / bytesPerUnit);
    fs.cUnitAvail = ULONG(availBytes / bytesPerUnit);
    fs.cbSector = cbSector;
    memcpy(pBuf, &fs, kFields);
    return NO_ERROR;
}

APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf)
{
    if (!pBuf || iStart == 0 || iLast < iStart)
        return ERROR_INVALID_PARAMETER;
    // Computed in 64 bits, since iLast - iStart + 1 can reach 2^32 or its byte count can pass it,
    // and a wrapped size would let a small buffer through.
    if (uint64_t(cbBuf) < (uint64_t(iLast) - iStart + 1) * sizeof(ULONG))
        return ERROR_BUFFER_OVERFLOW;
    auto *out = static_cast<BYTE *>(pBuf);
    for (ULONG i = iStart; i <= iLast; ++i) {
        auto value = SystemValue(i);
        // Values stored before the unsupported index stay in the buffer.
        if (!value)
            return ERROR_INVALID_PARAMETER;
        memcpy(out + (i - iStart) * sizeof(ULONG), &*value, sizeof(ULONG));
    }
    return NO_ERROR;
}

APIRET DosGetDateTime(PDATETIME pdt)
{
    if (!pdt)
        return ERROR_INVALID_PARAMETER;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm tm {};
    localtime_r(&now.tv_sec, &tm);
    pdt->hours = UCHAR(tm.tm_hour);
    pdt->minutes = UCHAR(tm.tm_min);
    pdt->seconds = UCHAR(tm.tm_sec);
    // A hundredth of a second is 10,000,000 ns.
    pdt->hundredths = UCHAR(now.tv_nsec / 10000000);
    pdt->day = UCHAR(tm.tm_mday);
    pdt->month = UCHAR(tm.tm_mon + 1);
    pdt->year = USHORT(tm.tm_year + 1900);
    // Minutes west of UTC, whereas tm_gmtoff is seconds east: UTC+2 has 7200 and gives -120.
    pdt->timezone = SHORT(-tm.tm_gmtoff / 60);
    pdt->weekday = UCHAR(tm.tm_wday);
    return NO_ERROR;
}

void DosExit(ULONG ulAction, ULONG ulResult)
{
    // On Linux the main thread's id equals the process id. EXIT_THREAD there ends the whole
    // process through std::exit, which runs exit handlers and static destructors.
    bool mainThread = syscall(SYS_gettid) == getpid();
    if (ulAction == EXIT_THREAD && !mainThread)
        pthread_exit(nullptr);
    std::exit(int(ulResult));
}

APIRET DosGetInfoBlocks(PTIB *pptib, PPIB *pppib)
{
    // One per thread, so the returned pointer outlives the call; the next call on the same thread
    // that asks for it overwrites the contents.
    thread_local PIB pib;
    if (pptib)
        *pptib = nullptr;
    if (pppib) {
        pib = PIB{};
        pib.pib_ulpid = PID(getpid());
        pib.pib_ulppid = PID(getppid());
        *pppib = &pib;
    }
    return NO_ERROR;
}

// Signal 0 delivers nothing and only tests whether the process exists. Zero and values above
// INT32_MAX are refused first, because kill would take 0 or a negative number as a process group.
// The thread id is not examined.
APIRET DosVerifyPidTid(PID pid, TID)
{
    // A process that runs under another user still exists: EPERM.
    if (pid == 0 || pid > PID(INT32_MAX) || (kill(pid_t(pid), 0) != 0 && errno != EPERM))
        return ERROR_INVALID_PROCID;
    return NO_ERROR;
}

APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag)
{
    constexpr ULONG kAccess = PAG_READ | PAG_WRITE | PAG_EXECUTE;
    // At least one access flag is required and unknown bits are refused. The flags are not passed
    // to Allocate, so they do not change the block returned.
    if (!ppb || cb == 0 || (flag & ~(kAccess | PAG_GUARD | PAG_COMMIT | OBJ_TILE)) || !(flag & kAccess))
        return ERROR_INVALID_PARAMETER;
    void *p = DosSystem::Instance().Memory().Allocate(cb);
    if (!p)
        return ERROR_NOT_ENOUGH_MEMORY;
    *ppb = p;
    return NO_ERROR;
}

APIRET DosFreeMem(PVOID pb)
{
    return DosSystem::Instance().Memory().Free(pb) ? NO_ERROR : ERROR_INVALID_ADDRESS;
}
