// Workplace objects, kept in one table of the process: program objects,
// whose opening starts their program through WinStartApp; files and
// folders, opened by the desktop's opener or in the properties notebook;
// and the system objects of the object ids.
#include "wp/wp.h"

#include "app/app.h"
#include "dos/drives.h"
#include "wp/locations.h"
#include "wp/properties.h"

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pm::wp {

namespace {

using Setup = std::vector<std::pair<std::string, std::string>>;

// "KEY=value;..." with "^;" and "^^" inside values; nullopt when a part has
// no "=" or a key is empty.
std::optional<Setup> ParseSetup(std::string_view text)
{
    Setup setup;
    std::string part;
    // Ends one part. Empty parts are accepted, so a trailing ";" or ";;" does no harm. The key is
    // folded to upper case for the comparisons in Apply and Set; the value stays as written and
    // may itself contain "=".
    auto finish = [&setup](std::string &p) {
        if (p.empty())
            return true;
        size_t eq = p.find('=');
        if (eq == std::string::npos || eq == 0)
            return false;
        std::string key = p.substr(0, eq);
        for (char &c : key)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        setup.emplace_back(std::move(key), p.substr(eq + 1));
        p.clear();
        return true;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // "PARAMETERS=a^;b;OPEN=DEFAULT" gives PARAMETERS "a;b" and OPEN "DEFAULT". A caret before
        // any other character, or at the end, is kept as it is.
        if (c == '^' && i + 1 < text.size() && (text[i + 1] == ';' || text[i + 1] == '^')) {
            part += text[++i];
        } else if (c == ';') {
            if (!finish(part))
                return std::nullopt;
        } else {
            part += c;
        }
    }
    // The last part need not end in ";", so it is finished here.
    if (!finish(part))
        return std::nullopt;
    return setup;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string Upper(std::string s)
{
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct ProgramType {
    const char *name;
    ULONG progc;
};

// Names must be in upper case here, since ProgramTypeOf folds only the name it is given. Two names
// may share a type, as SEPARATEWIN and ENHSEAMLESSVDM do.
const ProgramType kProgramTypes[] = {
    {"PROG_DEFAULT", PROG_DEFAULT},
    {"PM", PROG_PM},
    {"WINDOWABLEVIO", PROG_WINDOWABLEVIO},
    {"FULLSCREEN", PROG_FULLSCREEN},
    {"WINDOWEDVDM", PROG_WINDOWEDVDM},
    {"VDM", PROG_VDM},
    {"WIN", PROG_31_STD},
    {"WINDOWEDWIN", PROG_31_ENH},
    {"SEPARATEWIN", PROG_31_ENHSEAMLESSVDM},
    {"ENHSEAMLESSCOMMON", PROG_31_ENHSEAMLESSCOMMON},
    {"ENHSEAMLESSVDM", PROG_31_ENHSEAMLESSVDM},
    {"STDSEAMLESSCOMMON", PROG_31_STDSEAMLESSCOMMON},
    {"STDSEAMLESSVDM", PROG_31_STDSEAMLESSVDM},
};

// An unknown name gives no value rather than PROG_DEFAULT, and Apply then refuses the setup.
std::optional<ULONG> ProgramTypeOf(const std::string &name)
{
    std::string upper = Upper(name);
    for (const ProgramType &t : kProgramTypes)
        if (upper == t.name)
            return t.progc;
    return std::nullopt;
}

struct ProgramObject {
    std::string title;
    std::string location;
    // Empty when the setup named no OBJECTID; such an object is reached by its handle alone.
    std::string objectId;
    std::string exe;
    std::string params;
    std::string startupDir;
    ULONG progc = PROG_DEFAULT;
};

// A file or folder that existed when it was asked for.
struct PathObject {
    // The name with its drive, handed to the properties notebook.
    std::string driveForm;
    // What identifies the object: QueryPath compares it, and opening uses it.
    std::string linuxPath;
};

// A system object: its id as asked for and what it stands for.
struct SystemObject {
    std::string id;
    // A text of the form QueryLocation returns; QueryId renews it each time the id is asked for.
    std::string location;
};

using Object = std::variant<ProgramObject, PathObject, SystemObject>;

// What the last WinSetObjectData of each thread came to.
struct ObjectError {
    ULONG error = WPERR_NONE;
    // Has a meaning only together with WPERR_OPENER_FAILED.
    LONG exitStatus = 0;
};
// One for each thread, so a call in another thread cannot change the result between
// WinSetObjectData and WinQueryObjectError.
thread_local ObjectError lastError;

// Two empty ids compare equal, so callers must come with a non-empty one; otherwise objects
// without an OBJECTID would match.
bool SameId(const std::string &a, const std::string &b)
{
    return Upper(a) == Upper(b);
}

bool IsLocation(const std::string &location)
{
    // An id in angle brackets is accepted by its form alone and not looked up; "<>" is too short.
    // Anything else must be an existing folder.
    if (location.size() > 2 && location.front() == '<' && location.back() == '>')
        return true;
    auto linux = pm::dos::ToLinuxPath(location);
    struct stat st {};
    return linux && stat(linux->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Thread-safe: one lock over the table, never held while a program starts.
class Objects {
public:
    static Objects &Get()
    {
        static Objects objects;
        return objects;
    }

    HOBJECT Create(const std::string &title, const Setup &setup, const std::string &location, ULONG flags)
    {
        ProgramObject object;
        object.title = title;
        object.location = location;
        std::optional<std::string> open;
        // The setup is tried on a local object first, so a bad PROGTYPE leaves the table
        // unchanged.
        if (!Apply(object, setup, open))
            return NULLHANDLE;
        std::lock_guard lock(mu_);
        if (!object.objectId.empty()) {
            for (auto &[h, existing] : table_) {
                auto *program = std::get_if<ProgramObject>(&existing);
                if (!program || !SameId(program->objectId, object.objectId))
                    continue;
                if (flags == CO_FAILIFEXISTS)
                    return NULLHANDLE;
                if (flags == CO_UPDATEIFEXISTS) {
                    // The result needs no check: the same setup has just passed on the local
                    // object, and failure depends on the setup alone. The existing object keeps
                    // its handle, title and location.
                    Apply(*program, setup, open);
                    return h;
                }
                // With other flags the old object goes and the new one gets a new handle. h refers
                // into the erased entry, so the loop must end here without touching it again.
                table_.erase(h);
                break;
            }
        }
        return Add(std::move(object));
    }

    // The program object created with this OBJECTID, else the system object
    // of the id where this machine serves it.
    HOBJECT QueryId(const std::string &id)
    {
        {
            // Program objects are searched first, so one created with a system object's id takes
            // its place. The lock ends with this block, because QueryLocation reads the profile
            // and walks folders.
            std::lock_guard lock(mu_);
            for (auto &[h, existing] : table_)
                if (auto *program = std::get_if<ProgramObject>(&existing); program && SameId(program->objectId, id))
                    return h;
        }
        auto location = QueryLocation(id);
        if (!location)
            return NULLHANDLE;
        // The table is searched under the new lock because another thread may have added the same
        // id in the meantime.
        std::lock_guard lock(mu_);
        for (auto &[h, existing] : table_)
            if (auto *system = std::get_if<SystemObject>(&existing); system && SameId(system->id, id)) {
                system->location = *location;
                return h;
            }
        return Add(SystemObject{id, *location});
    }

    // One handle per file: asking again for the same file gives the same one.
    HOBJECT QueryPath(const std::string &driveForm, const std::string &linuxPath)
    {
        // Two spellings that lead to the same Linux path share a handle, and the object keeps the
        // drive form it was first asked with.
        std::lock_guard lock(mu_);
        for (auto &[h, existing] : table_)
            if (auto *path = std::get_if<PathObject>(&existing); path && path->linuxPath == linuxPath)
                return h;
        return Add(PathObject{driveForm, linuxPath});
    }

    // WPERR_NONE when done; the opener's exit status in *plExitStatus when
    // it failed.
    ULONG Set(HOBJECT h, const Setup &setup, LONG *plExitStatus)
    {
        // OPEN works on this copy after the lock is gone, so another thread may change or destroy
        // the object meanwhile.
        Object copy;
        std::optional<std::string> open;
        {
            std::lock_guard lock(mu_);
            auto it = table_.find(h);
            if (it == table_.end())
                return WPERR_NOT_OPENED;
            if (auto *program = std::get_if<ProgramObject>(&it->second)) {
                // Fields are set before anything is opened: "OPEN=DEFAULT;EXENAME=x" starts x,
                // whatever the order of the keys.
                if (!Apply(*program, setup, open))
                    return WPERR_NOT_OPENED;
            } else {
                // Files, folders and system objects have no fields to set, so keys other than OPEN
                // are passed over. The last OPEN counts.
                for (const auto &[key, value] : setup)
                    if (key == "OPEN")
                        open = value;
            }
            copy = it->second;
        }
        if (!open)
            return WPERR_NONE;
        return Open(copy, Upper(*open), plExitStatus);
    }

    // Forgets the handle and nothing more: the file on disk stays. An unknown handle gives FALSE.
    BOOL Destroy(HOBJECT h)
    {
        std::lock_guard lock(mu_);
        return table_.erase(h) ? TRUE : FALSE;
    }

private:
    // Sets the object's fields from the setup; OPEN is handed back rather
    // than done here.
    static bool Apply(ProgramObject &object, const Setup &setup, std::optional<std::string> &open)
    {
        // Keys are taken in order, so a later duplicate wins. Unknown keys are ignored; an unknown
        // PROGTYPE is the one thing that fails.
        for (const auto &[key, value] : setup) {
            if (key == "EXENAME")
                object.exe = value;
            else if (key == "PARAMETERS")
                object.params = value;
            else if (key == "STARTUPDIR")
                object.startupDir = value;
            else if (key == "OBJECTID")
                object.objectId = value;
            else if (key == "OPEN")
                open = value;
            else if (key == "PROGTYPE") {
                auto progc = ProgramTypeOf(value);
                if (!progc)
                    return false;
                object.progc = *progc;
            }
        }
        return true;
    }

    // The caller must hold mu_. Counting starts at 1, so NULLHANDLE stays free to mean failure,
    // and the handle of a destroyed object is not given to the next one.
    HOBJECT Add(Object object)
    {
        HOBJECT h = ++last_;
        table_.emplace(h, std::move(object));
        return h;
    }

    // Runs with no lock held: starting a program or opening a window may
    // take a while and may come back to the Workplace.
    static ULONG Open(Object &object, const std::string &view, LONG *plExitStatus)
    {
        bool opened = false;
        if (auto *program = std::get_if<ProgramObject>(&object))
            opened = view == "DEFAULT" && Start(*program);
        else if (auto *system = std::get_if<SystemObject>(&object))
            opened = view == "DEFAULT" && OpenLocation(system->location);
        else {
            auto &path = std::get<PathObject>(object);
            struct stat st {};
            // The file may have gone since WinQueryObject found it, so it is looked for again.
            if (stat(path.linuxPath.c_str(), &st) != 0)
                return WPERR_NOT_OPENED;
            // The opener's own error codes are passed on here; the other ways of opening know only
            // success or WPERR_NOT_OPENED.
            if (view == "DEFAULT")
                return OpenWithDesktop(path.linuxPath, plExitStatus);
            opened = view == "SETTINGS" && ShowProperties(path.linuxPath, path.driveForm);
        }
        return opened ? WPERR_NONE : WPERR_NOT_OPENED;
    }

    static bool Start(ProgramObject &object)
    {
        // The pointers lead into the strings of object, which must outlive the call; Set passes
        // its own copy. Fields not set below stay zero.
        PROGDETAILS details;
        std::memset(&details, 0, sizeof details);
        details.Length = sizeof details;
        details.progt.progc = object.progc;
        details.pszTitle = object.title.data();
        details.pszExecutable = object.exe.data();
        details.pszStartupDir = object.startupDir.data();
        return WinStartApp(NULLHANDLE, &details, object.params.c_str(), nullptr, 0) != NULLHANDLE;
    }

    // Guards table_ and last_.
    std::mutex mu_;
    std::map<HOBJECT, Object> table_;
    HOBJECT last_ = 0;
};

} // namespace

} // namespace pm::wp

HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation, ULONG ulFlags)
{
    // The class name is compared with regard to case. A missing title or setup counts as empty,
    // but a missing location is refused.
    if (!pszClassName || std::strcmp(pszClassName, "WPProgram") != 0 || !pszLocation ||
        !pm::wp::IsLocation(pszLocation))
        return NULLHANDLE;
    auto setup = pm::wp::ParseSetup(pszSetupString ? pszSetupString : "");
    if (!setup)
        return NULLHANDLE;
    return pm::wp::Objects::Get().Create(pszTitle ? pszTitle : "", *setup, pszLocation, ulFlags);
}

HOBJECT WinQueryObject(PCSZ pszObjectID)
{
    if (!pszObjectID || !*pszObjectID)
        return NULLHANDLE;
    std::string name = pszObjectID;
    // "<WP_GAMES>" is looked up as an id; any other name is taken as a path and must exist on
    // disk.
    if (name.size() > 2 && name.front() == '<' && name.back() == '>')
        return pm::wp::Objects::Get().QueryId(name);
    auto driveForm = pm::dos::FullDrivePath(name);
    // When there is no drive path, the empty optional is passed along, so the one test below
    // covers both failures.
    auto linux = driveForm ? pm::dos::ToLinuxPath(*driveForm) : driveForm;
    struct stat st {};
    if (!linux || stat(linux->c_str(), &st) != 0)
        return NULLHANDLE;
    return pm::wp::Objects::Get().QueryPath(*driveForm, *linux);
}

BOOL WinSetObjectData(HOBJECT hObject, PCSZ pszSetupString)
{
    auto setup = pm::wp::ParseSetup(pszSetupString ? pszSetupString : "");
    pm::wp::ObjectError outcome;
    outcome.error = setup ? pm::wp::Objects::Get().Set(hObject, *setup, &outcome.exitStatus) : WPERR_NOT_OPENED;
    // Stored last, because opening may come back into this function on the same thread; the outer
    // call's outcome is the one that remains.
    pm::wp::lastError = outcome;
    return outcome.error == WPERR_NONE ? TRUE : FALSE;
}

ULONG WinQueryObjectError(PLONG plExitStatus)
{
    // *plExitStatus is left alone unless the opener itself failed. Reading does not clear the
    // error, so asking twice gives the same answer.
    if (plExitStatus && pm::wp::lastError.error == WPERR_OPENER_FAILED)
        *plExitStatus = pm::wp::lastError.exitStatus;
    return pm::wp::lastError.error;
}

BOOL WinDestroyObject(HOBJECT hObject)
{
    return pm::wp::Objects::Get().Destroy(hObject);
}
