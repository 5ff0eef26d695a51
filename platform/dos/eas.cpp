/*
 * Moves extended attributes between Linux user xattrs and the packed, variable-length lists of the
 * OS/2 calls. Both readers go through ReadWith, which lists the names, fetches the values and
 * returns a shared, immutable EaList. ReadEas also keeps that list in a thread-local record, which
 * RecentEas and RecentStat hand out again as long as the time window and the change counter of
 * DosSystem allow. Writing checks the caller's whole list before it touches the first xattr, then
 * raises the counter so that kept readings no longer match.
 */
#include "dos/eas.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

#include "dos/dossystem.h"
#include "dos/paths.h"
#include "dos/wildcard.h"

namespace pm::dos {

namespace {

// Five bytes, which leaves 250 for the EA name itself.
constexpr std::string_view kPrefix = "user.";
// Linux limits an xattr name to 255 bytes, prefix included.
constexpr size_t kMaxEaName = 255 - kPrefix.size();
// cbValue is stored as a USHORT, so 65535 is the longest value a record can state.
constexpr size_t kMaxValue = 0xFFFF;
// Bounds how long a change made by another process, which the change counter cannot see, may go
// unnoticed.
constexpr auto kReuseWindow = std::chrono::milliseconds(100);

// Field positions of the list records, in the layout the PM face declares.
constexpr size_t kListHead = offsetof(FEA2LIST, list);
constexpr size_t kFeaNext = offsetof(FEA2, oNextEntryOffset);
constexpr size_t kFeaFlags = offsetof(FEA2, fEA);
constexpr size_t kFeaCbName = offsetof(FEA2, cbName);
constexpr size_t kFeaCbValue = offsetof(FEA2, cbValue);
constexpr size_t kFeaName = offsetof(FEA2, szName);
constexpr size_t kGeaNext = offsetof(GEA2, oNextEntryOffset);
constexpr size_t kGeaCbName = offsetof(GEA2, cbName);
constexpr size_t kGeaName = offsetof(GEA2, szName);
static_assert(offsetof(GEA2LIST, list) == kListHead);

// Copies instead of casting the pointer, because records in a caller's buffer may lie at any
// address and a misaligned access is undefined.
template <class T>
T Load(const BYTE *p)
{
    T value;
    memcpy(&value, p, sizeof value);
    return value;
}

template <class T>
void Store(BYTE *p, T value)
{
    memcpy(p, &value, sizeof value);
}

// Rounds up to the next multiple of 4: 13 becomes 16, while 16 stays 16.
size_t AlignUp(size_t n)
{
    return (n + 3) & ~size_t(3);
}

// The extra 1 is the NUL after the name, which cbName does not count. A 4-byte name with a 10-byte
// value takes kFeaName + 15 bytes.
size_t FeaSize(size_t cbName, size_t cbValue)
{
    return kFeaName + cbName + 1 + cbValue;
}

// Writes one FEA2 (or DENA2 when value is null) at p; oNextEntryOffset 0.
void StoreFea(BYTE *p, std::string_view name, size_t cbValue, const std::string *value)
{
    Store<ULONG>(p + kFeaNext, 0);
    p[kFeaFlags] = 0;
    p[kFeaCbName] = BYTE(name.size());
    // Written even when no value follows: a DENA2 entry tells the size of the value without
    // carrying its bytes.
    Store<USHORT>(p + kFeaCbValue, USHORT(cbValue));
    memcpy(p + kFeaName, name.data(), name.size());
    p[kFeaName + name.size()] = 0;
    if (value)
        memcpy(p + kFeaName + name.size() + 1, value->data(), value->size());
}

// What ReadEas last read on this thread. The list is null until a first reading succeeds, and st
// means something only while haveStat is true.
struct ThreadReading {
    std::string driveForm;
    uint64_t changes = 0;
    std::chrono::steady_clock::time_point taken;
    std::shared_ptr<const EaList> list;
    std::string linuxPath;
    bool haveStat = false;
    struct stat st {};
};

thread_local ThreadReading lastReading;

// Scratch buffers of the largest name list and value Linux allows, one set
// per thread, so that each xattr is read with one call.
std::vector<char> &NameBuffer()
{
    thread_local std::vector<char> buffer(XATTR_LIST_MAX);
    return buffer;
}

// The next reading on the same thread overwrites the contents, so whatever must outlive it has to
// be copied out.
std::vector<char> &ValueBuffer()
{
    thread_local std::vector<char> buffer(XATTR_SIZE_MAX);
    return buffer;
}

APIRET ApiretForXattr(int err)
{
    switch (err) {
    case ENOTSUP:
        return ERROR_EAS_NOT_SUPPORTED;
    case ENOSPC:
    case E2BIG:
    case EDQUOT:
        return ERROR_EAS_DIDNT_FIT;
    // A read gets here only when the full buffer was too small as well, since CallWithRoom answers
    // the first ERANGE with a second try.
    case ERANGE:
        return ERROR_EAS_DIDNT_FIT;
    default:
        return ApiretFromErrno(err);
    }
}

// The kernel allocates (and for values clears) as much as the size it is
// given on every call, so a call asks for a little first and for the most
// Linux allows only when that was too little (ERANGE).
constexpr size_t kFirstTry = 4096;

template <class Call> ssize_t CallWithRoom(Call call, std::vector<char> &buffer)
{
    ssize_t n = call(buffer.data(), std::min(kFirstTry, buffer.size()));
    // A 6000-byte value fails the 4096-byte try with ERANGE and is then read with the whole
    // buffer. Any other error goes back to the caller with errno untouched.
    if (n < 0 && errno == ERANGE && buffer.size() > kFirstTry)
        n = call(buffer.data(), buffer.size());
    return n;
}

// The two callables hide whether a path or a descriptor is read. A failure on one value, other
// than its having vanished, gives up the whole reading, so callers never take a partial list for a
// full one.
template <class List, class Get>
Result<std::shared_ptr<const EaList>> ReadWith(List listNames, Get getValue)
{
    auto &names = NameBuffer();
    ssize_t n = CallWithRoom(listNames, names);
    auto list = std::make_shared<EaList>();
    if (n < 0) {
        if (errno == ENOTSUP)
            return std::shared_ptr<const EaList>(std::move(list));
        return Fail(ApiretForXattr(errno));
    }
    auto &value = ValueBuffer();
    // The kernel returns the names back to back, each ended by a NUL. For "user.A" the length is
    // 6, so the next name starts at 7.
    for (size_t pos = 0; pos < size_t(n);) {
        const char *name = names.data() + pos;
        size_t length = strnlen(name, size_t(n) - pos);
        pos += length + 1;
        std::string_view full(name, length);
        // Skips the other namespaces, such as "security.", and with <= also a bare "user." that
        // would give an empty EA name.
        if (full.size() <= kPrefix.size() || full.substr(0, kPrefix.size()) != kPrefix)
            continue;
        ssize_t cb = CallWithRoom([&](char *buf, size_t size) { return getValue(name, buf, size); }, value);
        if (cb < 0) {
            if (errno == ENODATA)
                continue; // removed since the names were listed
            return Fail(ApiretForXattr(errno));
        }
        // Linux allows a value of 65536 bytes, one more than cbValue can express.
        if (size_t(cb) > kMaxValue)
            return Fail(ERROR_EAS_DIDNT_FIT);
        list->push_back({std::string(full.substr(kPrefix.size())), std::string(value.data(), size_t(cb))});
    }
    return std::shared_ptr<const EaList>(std::move(list));
}

// Linux can hold "Type" and "TYPE" side by side on one file, so an exact match is looked for first
// and the case-blind pass runs only when there is none.
const Ea *FindEa(const EaList &eas, std::string_view name)
{
    for (const auto &ea : eas) {
        if (ea.name == name)
            return &ea;
    }
    // EA names are not case-sensitive on OS/2.
    for (const auto &ea : eas) {
        if (EqualNoCase(ea.name, name))
            return &ea;
    }
    return nullptr;
}

// A NUL inside the name would cut it short once it is passed on as a C string, and a different
// attribute would be changed.
bool IsValidName(std::string_view name)
{
    return !name.empty() && name.size() <= kMaxEaName && name.find('\0') == std::string_view::npos;
}

// Sets or, for an empty value, removes the EA name of a path or, when path
// is null, of fd. 0 or the errno of the failure.
int SetXattr(const char *path, int fd, std::string_view name, std::string_view value)
{
    std::string xattr = std::string(kPrefix) + std::string(name);
    int result;
    if (value.empty()) {
        result = path ? removexattr(path, xattr.c_str()) : fremovexattr(fd, xattr.c_str());
        // Removing an EA that is not there counts as success, because the file is already in the
        // state asked for.
        if (result != 0 && errno == ENODATA)
            return 0;
    } else {
        result = path ? setxattr(path, xattr.c_str(), value.data(), value.size(), 0)
                      : fsetxattr(fd, xattr.c_str(), value.data(), value.size(), 0);
    }
    return result == 0 ? 0 : errno;
}

// One parsed record. Name and value point into the caller's list, so they are valid only as long
// as that buffer is; offset is kept for reporting through oError.
struct FeaIn {
    std::string_view name;
    const BYTE *value;
    size_t cbValue;
    ULONG offset;
};

// The entries of a caller's FEA2LIST, each checked to lie within cbList.
Result<std::vector<FeaIn>> ParseFeaList(const BYTE *base, ULONG *oError)
{
    ULONG cbList = Load<ULONG>(base);
    std::vector<FeaIn> entries;
    // cbList counts its own field, so a list of just that size is empty and not an error.
    if (cbList <= kListHead)
        return entries;
    for (size_t pos = kListHead;;) {
        *oError = ULONG(pos);
        // The fixed fields must lie within the list before they are read; the check after FeaSize
        // then covers the name and value they announce.
        if (pos + kFeaName > cbList)
            return Fail(ERROR_EA_LIST_INCONSISTENT);
        ULONG next = Load<ULONG>(base + pos + kFeaNext);
        size_t cbName = base[pos + kFeaCbName];
        size_t cbValue = Load<USHORT>(base + pos + kFeaCbValue);
        size_t size = FeaSize(cbName, cbValue);
        if (pos + size > cbList)
            return Fail(ERROR_EA_LIST_INCONSISTENT);
        const char *name = reinterpret_cast<const char *>(base + pos + kFeaName);
        entries.push_back({std::string_view(name, cbName), base + pos + kFeaName + cbName + 1, cbValue,
                           ULONG(pos)});
        if (next == 0)
            break;
        // A step shorter than the record would make the next one overlap it. The check also
        // guarantees that pos advances, so a damaged list cannot loop forever.
        if (next < size)
            return Fail(ERROR_EA_LIST_INCONSISTENT);
        pos += next;
    }
    return entries;
}

// Works like ParseFeaList for records that hold only a name. An empty name is refused here,
// whereas ParseFeaList leaves the names to WriteEas.
Result<std::vector<std::string_view>> ParseGeaList(const BYTE *base, ULONG *oError)
{
    ULONG cbList = Load<ULONG>(base);
    std::vector<std::string_view> names;
    if (cbList <= kListHead)
        return names;
    for (size_t pos = kListHead;;) {
        *oError = ULONG(pos);
        if (pos + kGeaName > cbList)
            return Fail(ERROR_EA_LIST_INCONSISTENT);
        ULONG next = Load<ULONG>(base + pos + kGeaNext);
        size_t cbName = base[pos + kGeaCbName];
        // Only cbName bytes are ever read, so the NUL behind the name need not lie within the
        // list.
        if (pos + kGeaName + cbName > cbList)
            return Fail(ERROR_EA_LIST_INCONSISTENT);
        if (cbName == 0)
            return Fail(ERROR_INVALID_EA_NAME);
        names.emplace_back(reinterpret_cast<const char *>(base + pos + kGeaName), cbName);
        if (next == 0)
            break;
        if (next < kGeaName + cbName)
            return Fail(ERROR_EA_LIST_INCONSISTENT);
        pos += next;
    }
    return names;
}

} // namespace

Result<std::shared_ptr<const EaList>> ReadEas(const std::string &linuxPath, std::string_view driveForm,
                                              const struct stat *st)
{
    // Taken before the reading starts: a change noted while it runs leaves this count behind the
    // current one, and the list is not reused.
    uint64_t changes = DosSystem::Instance().Changes();
    const char *path = linuxPath.c_str();
    auto read = ReadWith([&](char *buf, size_t size) { return listxattr(path, buf, size); },
                         [&](const char *name, char *buf, size_t size) { return getxattr(path, name, buf, size); });
    // A failed reading leaves the previous record as it was.
    if (read) {
        lastReading.driveForm.assign(driveForm);
        lastReading.changes = changes;
        lastReading.taken = std::chrono::steady_clock::now();
        lastReading.list = *read;
        lastReading.linuxPath = linuxPath;
        // Cleared when no stat was passed, so that RecentStat cannot hand out the one of an
        // earlier file.
        lastReading.haveStat = st != nullptr;
        if (st)
            lastReading.st = *st;
    }
    return read;
}

bool RecentStat(std::string_view drivePath, std::string *linuxPath, struct stat *st)
{
    // Tested first because it spares the path work of Locate when nothing could be returned
    // anyway.
    if (!lastReading.haveStat)
        return false;
    auto loc = Locate(drivePath);
    if (!loc || !RecentEas(loc->DriveForm()))
        return false;
    *linuxPath = lastReading.linuxPath;
    *st = lastReading.st;
    return true;
}

std::shared_ptr<const EaList> RecentEas(std::string_view driveForm)
{
    // The drive form is compared byte for byte, so another spelling of the same path costs a new
    // reading. The steady clock keeps the window right when the system time is set.
    if (!lastReading.list || lastReading.driveForm != driveForm ||
        lastReading.changes != DosSystem::Instance().Changes() ||
        std::chrono::steady_clock::now() - lastReading.taken >= kReuseWindow)
        return nullptr;
    return lastReading.list;
}

// Not remembered for RecentEas, since a descriptor brings no drive form to file it under.
Result<std::shared_ptr<const EaList>> ReadEasOfFd(int fd)
{
    return ReadWith([&](char *buf, size_t size) { return flistxattr(fd, buf, size); },
                    [&](const char *name, char *buf, size_t size) { return fgetxattr(fd, name, buf, size); });
}

// Padding goes between records but not after the last. Records of 13 and 14 bytes give kListHead +
// 16 + 14, and an empty list gives kListHead.
ULONG FeaListSize(const EaList &list)
{
    size_t size = kListHead;
    for (size_t i = 0; i < list.size(); ++i) {
        size_t entry = FeaSize(list[i].name.size(), list[i].value.size());
        size += i + 1 < list.size() ? AlignUp(entry) : entry;
    }
    return ULONG(size);
}

APIRET WriteEas(const char *path, int fd, const FEA2LIST *list, ULONG *oError)
{
    if (!list)
        return ERROR_INVALID_PARAMETER;
    auto entries = ParseFeaList(reinterpret_cast<const BYTE *>(list), oError);
    if (!entries)
        return entries.error();
    // All names are checked before anything is set, so a bad name in the last record leaves the
    // file unchanged.
    for (const auto &entry : *entries) {
        if (!IsValidName(entry.name)) {
            *oError = entry.offset;
            return ERROR_INVALID_EA_NAME;
        }
    }

    APIRET rc = NO_ERROR;
    for (const auto &entry : *entries) {
        int err = SetXattr(path, fd, entry.name,
                           std::string_view(reinterpret_cast<const char *>(entry.value), entry.cbValue));
        // Stops at the first failure; the entries set before it stay set.
        if (err != 0) {
            *oError = entry.offset;
            rc = ApiretForXattr(err);
            break;
        }
    }
    // Noted after a failure too, because earlier entries may already have changed the file.
    DosSystem::Instance().NoteChange();
    return rc;
}

APIRET SetEa(const std::string &linuxPath, std::string_view name, std::string_view value)
{
    if (!IsValidName(name))
        return ERROR_INVALID_EA_NAME;
    if (value.size() > kMaxValue)
        return ERROR_EAS_DIDNT_FIT;
    int err = SetXattr(linuxPath.c_str(), -1, name, value);
    DosSystem::Instance().NoteChange();
    return err ? ApiretForXattr(err) : NO_ERROR;
}

// Works in two passes: the first looks up each name and adds up the size, the second writes. The
// entries of found run parallel to those of wanted, with null for an EA the file lacks.
APIRET FillFeaList(const EaList &eas, const GEA2LIST *names, FEA2LIST *out, ULONG *oError)
{
    if (!names || !out)
        return ERROR_INVALID_PARAMETER;
    auto wanted = ParseGeaList(reinterpret_cast<const BYTE *>(names), oError);
    if (!wanted)
        return wanted.error();

    BYTE *base = reinterpret_cast<BYTE *>(out);
    ULONG room = Load<ULONG>(base);
    std::vector<const Ea *> found;
    size_t size = kListHead;
    for (size_t i = 0; i < wanted->size(); ++i) {
        const Ea *ea = FindEa(eas, (*wanted)[i]);
        found.push_back(ea);
        size_t entry = FeaSize((*wanted)[i].size(), ea ? ea->value.size() : 0);
        size += i + 1 < wanted->size() ? AlignUp(entry) : entry;
    }
    // Nothing has been stored yet, so the caller gets its buffer back untouched, with cbList still
    // giving the room.
    if (size > room)
        return ERROR_BUFFER_OVERFLOW;

    size_t pos = kListHead;
    for (size_t i = 0; i < wanted->size(); ++i) {
        // The name as the caller asked for it, the value as the file has it.
        const Ea *ea = found[i];
        StoreFea(base + pos, (*wanted)[i], ea ? ea->value.size() : 0, ea ? &ea->value : nullptr);
        size_t entry = AlignUp(FeaSize((*wanted)[i].size(), ea ? ea->value.size() : 0));
        // The last record keeps the 0 that StoreFea wrote, which marks the end of the list.
        if (i + 1 < wanted->size())
            Store<ULONG>(base + pos + kFeaNext, ULONG(entry));
        pos += entry;
    }
    // Replaces the room with the bytes used, so the room had to be read from this field
    // beforehand.
    Store<ULONG>(base, ULONG(size));
    return NO_ERROR;
}

// The index first counts from 1. One beyond the end of the list is no error and gives a count of
// 0.
APIRET FillDenaList(const EaList &eas, ULONG first, BYTE *buffer, ULONG cbBuffer, ULONG *count)
{
    if (!buffer || !count || first == 0)
        return ERROR_INVALID_PARAMETER;
    // A count of -1 arrives as the largest ULONG, so only the buffer and the list limit the loop.
    ULONG wanted = *count;
    ULONG written = 0;
    size_t pos = 0;
    size_t previous = 0;
    for (size_t i = first - 1; i < eas.size() && written < wanted; ++i) {
        size_t start = AlignUp(pos);
        size_t entry = FeaSize(eas[i].name.size(), 0);
        if (start + entry > cbBuffer) {
            // Running out of room is an error only when not even one entry fits; otherwise the
            // caller gets those that did and can go on from there.
            if (written == 0)
                return ERROR_BUFFER_OVERFLOW;
            break;
        }
        StoreFea(buffer + start, eas[i].name, eas[i].value.size(), nullptr);
        // The entry before is linked only once this one is known to fit, so the last entry written
        // always ends the chain with 0.
        if (written > 0)
            Store<ULONG>(buffer + previous + kFeaNext, ULONG(start - previous));
        previous = start;
        pos = start + entry;
        ++written;
    }
    *count = written;
    return NO_ERROR;
}

} // namespace pm::dos
