// The Prf* calls and the profile service's process-wide state.
#include "prf/prf.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/handles.h"
#include "prf/profile.h"

namespace pm::prf {

namespace {

// The open profiles, the handles of PrfOpenProfile and the spooler's hook.
// Thread-safe: every member locks.
class ProfileSystem {
public:
    // The function-local static is initialised once even when several threads arrive together. The
    // object is built in raw storage, so no destructor is registered for it.
    static ProfileSystem &Instance()
    {
        // Never destroyed: a worker thread may still write a profile while
        // the process runs its exit handlers.
        alignas(ProfileSystem) static unsigned char storage[sizeof(ProfileSystem)];
        static ProfileSystem *instance = ::new (storage) ProfileSystem();
        return *instance;
    }

    // pin keeps the file open for the life of the process: the system
    // profiles, which are asked for again and again without a handle.
    Result<std::shared_ptr<ProfileFile>> Open(const std::string &given, std::string *problem, bool pin = false)
    {
        // A profile that is a link to a file elsewhere is written there, so
        // that the rename of a write keeps the link.
        char real[PATH_MAX];
        // A file that does not exist yet has no real path, so its given path becomes the key.
        std::string path = realpath(given.c_str(), real) ? std::string(real) : given;
        // Held across Check and Load, which take the file's own mutex. The order is this mutex
        // first, then the file's; taking them the other way round could deadlock.
        std::lock_guard lock(mutex_);
        // This creates an empty entry when the path is new. An entry whose file was closed looks
        // the same, because its weak pointer no longer locks.
        auto &slot = files_[path];
        if (auto file = slot.lock()) {
            // Open already: the file must still be one that parses.
            if (APIRET rc = file->Check(problem))
                return Fail(rc);
            return file;
        }
        auto file = std::make_shared<ProfileFile>(path);
        if (APIRET rc = file->Load(problem)) {
            // Without this a refused file would leave a dead entry behind. It also ends the life
            // of slot, which must not be used afterwards.
            files_.erase(path);
            return Fail(rc);
        }
        slot = file;
        if (pin)
            pinned_.push_back(file);
        // The local shared pointer keeps the new entry alive through this sweep, which drops the
        // paths whose last user has gone.
        ForgetClosedLocked();
        return file;
    }

    dos::HandleTable<ProfileFile> &Handles() { return handles_; }

    void SetProvider(DefaultQueueProvider provider)
    {
        std::lock_guard lock(mutex_);
        provider_ = std::move(provider);
    }

    DefaultQueueProvider Provider()
    {
        std::lock_guard lock(mutex_);
        // Hands out a copy, so that the caller runs the provider without holding the mutex. A
        // provider that calls back into the profile service therefore does not block on it.
        return provider_;
    }

private:
    ProfileSystem() = default;

    void ForgetClosedLocked()
    {
        for (auto it = files_.begin(); it != files_.end();)
            it = it->second.expired() ? files_.erase(it) : std::next(it);
    }

    std::mutex mutex_;
    // Weak, so that the map finds open files without keeping them open. The handle table, pinned_
    // and running calls own them.
    std::map<std::string, std::weak_ptr<ProfileFile>> files_;
    std::vector<std::shared_ptr<ProfileFile>> pinned_;
    dos::HandleTable<ProfileFile> handles_{0x10, 4096};
    DefaultQueueProvider provider_;
};

// Goes through Open on each call, so a changed file is checked again each time. Null means that
// the file could not be read or parsed; a missing file is an empty profile and not null.
std::shared_ptr<ProfileFile> SystemFile(const std::string &path)
{
    auto file = ProfileSystem::Instance().Open(path, nullptr, true);
    return file ? *file : nullptr;
}

// The files a query reads, in order.
std::vector<std::shared_ptr<ProfileFile>> FilesToRead(HINI hini, bool *valid)
{
    *valid = true;
    // For HINI_PROFILE a file that failed to open stays in the list as null. Lookup relies on
    // this: index 1 must be the system profile even when the user profile is unreadable.
    std::vector<std::shared_ptr<ProfileFile>> files;
    if (hini == HINI_PROFILE || hini == HINI_USERPROFILE)
        files.push_back(SystemFile(UserProfilePath()));
    if (hini == HINI_PROFILE || hini == HINI_SYSTEMPROFILE)
        files.push_back(SystemFile(SystemProfilePath()));
    if (hini != HINI_PROFILE && hini != HINI_USERPROFILE && hini != HINI_SYSTEMPROFILE) {
        auto file = ProfileSystem::Instance().Handles().Get(hini);
        *valid = file != nullptr;
        files.push_back(std::move(file));
    }
    return files;
}

// Picks one file where a query through HINI_PROFILE reads two. A key deleted through HINI_PROFILE
// goes from the user profile only, and a query may then answer the system profile's value.
std::shared_ptr<ProfileFile> FileToWrite(HINI hini)
{
    if (hini == HINI_PROFILE || hini == HINI_USERPROFILE)
        return SystemFile(UserProfilePath());
    if (hini == HINI_SYSTEMPROFILE)
        return SystemFile(SystemProfilePath());
    return ProfileSystem::Instance().Handles().Get(hini);
}

void AppendName(std::string &list, const std::string &name)
{
    list += name;
    list += '\0';
}

// Adds the NUL that a value stored with PrfWriteProfileString would carry, so callers cannot tell
// the two apart. An empty answer counts as none and lets Lookup go on to the file.
std::optional<std::string> SpoolerAnswer()
{
    if (auto provider = ProfileSystem::Instance().Provider()) {
        if (auto queue = provider(); queue && !queue->empty())
            return *queue + '\0';
    }
    return std::nullopt;
}

// The value a query answers: a stored value, or for a null application or
// key the list of names. Nothing when it does not exist.
std::optional<std::string> Lookup(HINI hini, PCSZ pszApp, PCSZ pszKey)
{
    bool valid = false;
    auto files = FilesToRead(hini, &valid);
    if (!valid)
        return std::nullopt;

    if (pszApp && pszKey) {
        bool spoolerQuestion = strcmp(pszApp, "PM_SPOOLER") == 0 && strcmp(pszKey, "QUEUE") == 0;
        for (size_t i = 0; i < files.size(); ++i) {
            // Only the system profile's turn asks the spooler. Through HINI_PROFILE the user
            // profile comes first, so a queue stored there wins over the spooler's answer.
            bool systemProfile = hini == HINI_SYSTEMPROFILE || (hini == HINI_PROFILE && i == 1);
            if (systemProfile && spoolerQuestion) {
                if (auto answer = SpoolerAnswer())
                    return answer;
            }
            if (!files[i])
                continue;
            if (auto value = files[i]->Find(pszApp, pszKey))
                return value;
        }
        return std::nullopt;
    }

    std::vector<std::string> names;
    bool appFound = false;
    for (const auto &file : files) {
        if (!file)
            continue;
        // One copy serves the whole pass, so the names come from a single state of the file and
        // the app pointer below stays valid while other threads write.
        ProfileData data = file->Snapshot();
        auto add = [&](const std::string &name) {
            // A name in both profiles is listed once, at its first place. With A and B in the user
            // profile and B and C in the system profile the list is A, B, C.
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        };
        if (!pszApp) {
            for (const auto &app : data.Apps())
                add(app.name);
        } else if (const ProfileApp *app = data.FindApp(pszApp)) {
            appFound = true;
            for (const auto &key : app->keys)
                add(key.name);
        }
    }
    // A missing application differs from one without keys: the first gives nothing, the second a
    // list holding just the final NUL.
    if (pszApp && !appFound)
        return std::nullopt;
    std::string list;
    for (const auto &name : names)
        AppendName(list, name);
    // The second NUL in a row marks the end of the list. For the names A, B and C the result is 7
    // bytes: three letters, their three NULs and this one.
    list += '\0';
    return list;
}

// A null key removes the application whatever data is, and null data with a key removes that key.
// Data that is not null with size 0 stores an empty value instead. Removing something that is not
// there still returns TRUE, since the file reports no error.
BOOL Write(HINI hini, PCSZ pszApp, PCSZ pszKey, const char *data, size_t size)
{
    // Empty names are refused here because the text format has no place for them: a file holding
    // one would no longer parse.
    if (!pszApp || !*pszApp || (pszKey && !*pszKey))
        return FALSE;
    auto file = FileToWrite(hini);
    if (!file)
        return FALSE;
    std::string_view key = pszKey ? pszKey : "";
    std::string_view value = data ? std::string_view(data, size) : std::string_view();
    APIRET rc = file->Write(pszApp, pszKey ? &key : nullptr, data ? &value : nullptr);
    return rc == NO_ERROR ? TRUE : FALSE;
}

} // namespace

// Does not pin the file, so it is forgotten once the last holder of the returned pointer lets go.
Result<std::shared_ptr<ProfileFile>> OpenProfileFile(const std::string &linuxPath, std::string *problem)
{
    return ProfileSystem::Instance().Open(linuxPath, problem);
}

std::string UserProfilePath()
{
    return pm::dos::RootFolder() + "/drive_c/OS2/OS2.INI";
}

std::string SystemProfilePath()
{
    return pm::dos::RootFolder() + "/drive_c/OS2/OS2SYS.INI";
}

void SetDefaultQueueProvider(DefaultQueueProvider provider)
{
    ProfileSystem::Instance().SetProvider(std::move(provider));
}

} // namespace pm::prf

using namespace pm::prf;

HINI PrfOpenProfile(HAB, PCSZ pszFileName)
{
    if (!pszFileName)
        return NULLHANDLE;
    auto path = pm::dos::ToLinuxPath(pszFileName);
    if (!path)
        return NULLHANDLE;
    struct stat st {};
    // ENOENT is let through, since a missing file is created by the first write. A folder, a
    // device or another stat error, such as a path component that is not a folder, is refused.
    if (stat(path->c_str(), &st) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT)
        return NULLHANDLE;
    auto file = OpenProfileFile(*path);
    if (!file)
        return NULLHANDLE;
    // The handle now shares ownership of the file. Opening the same path again gives a second
    // handle to the same ProfileFile, so a change through one is seen through the other.
    auto handle = ProfileSystem::Instance().Handles().Add(std::move(*file));
    return handle ? *handle : NULLHANDLE;
}

BOOL PrfCloseProfile(HINI hini)
{
    if (hini == HINI_PROFILE || hini == HINI_USERPROFILE || hini == HINI_SYSTEMPROFILE)
        return FALSE;
    // Drops only this handle's share. Nothing needs flushing, because each write has already
    // reached the file.
    return ProfileSystem::Instance().Handles().Remove(hini) ? TRUE : FALSE;
}

ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer, ULONG cchBufferMax)
{
    if (!pBuffer || cchBufferMax == 0)
        return 0;
    auto *out = static_cast<char *>(pBuffer);
    auto value = Lookup(hini, pszApp, pszKey);
    if (value && pszApp && pszKey) {
        // A string ends at its first NUL.
        size_t length = strnlen(value->data(), value->size());
        value->resize(length);
    }
    if (!value) {
        if (!pszDefault) {
            out[0] = 0;
            return 0;
        }
        // The default takes the same path as a stored value and is cut to the buffer in the same
        // way.
        value = pszDefault;
    }
    if (!pszApp || !pszKey) {
        // A list keeps its NULs; cut to the buffer, it still ends in one.
        size_t n = std::min<size_t>(value->size(), cchBufferMax);
        memcpy(out, value->data(), n);
        out[n - 1] = 0;
        return ULONG(n);
    }
    // One byte is kept back for the NUL. The value "Hi" returns 3 in a large buffer; in a buffer
    // of 2 it becomes "H" and returns 2.
    size_t n = std::min<size_t>(value->size(), cchBufferMax - 1);
    memcpy(out, value->data(), n);
    out[n] = 0;
    return ULONG(n + 1);
}

LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault)
{
    if (!pszApp || !pszKey)
        return sDefault;
    auto value = Lookup(hini, pszApp, pszKey);
    if (!value)
        return sDefault;
    std::string_view text(*value);
    // Removes the NUL that string values are stored with. A NUL between digits stays and makes the
    // text no number.
    while (!text.empty() && text.back() == '\0')
        text.remove_suffix(1);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Reached for an empty value, blanks alone or a bare sign, none of which has a digit.
    if (i == text.size())
        return sDefault;
    long long number = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return sDefault;
        number = number * 10 + (text[i] - '0');
        // Stops long before overflow: a number that passes is at most a twentieth of the range, so
        // the next step of times ten plus a digit still fits.
        if (number > LLONG_MAX / 20)
            return sDefault;
    }
    if (negative)
        number = -number;
    // Checked after the sign is applied, so that -2147483648 is accepted while 2147483648 gives
    // the default.
    if (number < LONG(INT32_MIN) || number > LONG(INT32_MAX))
        return sDefault;
    return LONG(number);
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen)
{
    if (!pulReqLen)
        return FALSE;
    // Counts the stored bytes, so "Hi" written as a string gives 3. On failure *pulReqLen is left
    // as it was.
    auto value = Lookup(hini, pszApp, pszKey);
    if (!value)
        return FALSE;
    *pulReqLen = ULONG(value->size());
    return TRUE;
}

BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferLength)
{
    if (!pulBufferLength)
        return FALSE;
    auto value = Lookup(hini, pszApp, pszKey);
    // A null buffer is accepted only for an empty value. When the buffer is too small the length
    // is left unchanged, so the needed size has to come from PrfQueryProfileSize.
    if (!value || value->size() > *pulBufferLength || (!pBuffer && !value->empty()))
        return FALSE;
    if (!value->empty())
        memcpy(pBuffer, value->data(), value->size());
    *pulBufferLength = ULONG(value->size());
    return TRUE;
}

BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData)
{
    // The added 1 stores the NUL too. An empty string is thus a value of one byte and does not
    // delete the key.
    return Write(hini, pszApp, pszKey, pszData, pszData ? strlen(pszData) + 1 : 0);
}

BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG cchDataLen)
{
    return Write(hini, pszApp, pszKey, static_cast<const char *>(pData), cchDataLen);
}
