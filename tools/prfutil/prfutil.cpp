// prfutil: the users' way to look into a profile and repair it, and the
// tests' way to read what the program stored. Writes go through the same
// locked, atomic path as the program's own, so it is safe to use while the
// program runs.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/drives.h"
#include "prf/profile.h"

namespace {

// Turns the PROFILE argument into a Linux path, opens that profile, and then either prints from it
// or makes a single change to it. The reading commands, list and get, return as soon as they have
// printed. The writing commands set, set-hex and delete first check their arguments and prepare a
// value, then meet in one Write call at the end of main, where null pointers stand for deletion.
// The helpers report errors on stderr and return the exit status, so main can return their result
// directly.
constexpr int kOk = 0;
// Kept apart from kFailed so that a script can tell an absent application or key from a profile
// that could not be used.
constexpr int kNotFound = 1;
constexpr int kFailed = 2;

const char kUsage[] =
    "usage: prfutil PROFILE [list [APP [KEY]]]\n"
    "       prfutil PROFILE get APP KEY\n"
    "       prfutil PROFILE set APP KEY TEXT\n"
    "       prfutil PROFILE set-hex APP KEY HEXBYTES...\n"
    "       prfutil PROFILE delete APP [KEY]\n"
    "PROFILE is a file (a Linux path or a drive path such as C:\\OS2\\Tarnwick.ini),\n"
    "--user for the system user profile OS2.INI or --system for OS2SYS.INI.\n"
    "Values are shown as \"text\" (a string with its terminating NUL) or as hex bytes.\n"
    "Exit status: 0 done, 1 not found, 2 error.\n";

int Usage()
{
    fputs(kUsage, stderr);
    return kFailed;
}

int Fail(const std::string &what)
{
    fprintf(stderr, "prfutil: %s\n", what.c_str());
    return kFailed;
}

// Needs a letter, a colon and a slash of either kind. "C:\OS2" is a drive path, while "C:" and
// "C:name" are not and are taken as Linux paths.
bool IsDrivePath(std::string_view arg)
{
    return arg.size() >= 3 && ((arg[0] >= 'A' && arg[0] <= 'Z') || (arg[0] >= 'a' && arg[0] <= 'z')) &&
           arg[1] == ':' && (arg[2] == '\\' || arg[2] == '/');
}

// The Linux path of the PROFILE argument.
bool ProfilePath(std::string_view arg, std::string *path)
{
    if (arg == "--user") {
        *path = pm::prf::UserProfilePath();
    } else if (arg == "--system") {
        *path = pm::prf::SystemProfilePath();
    } else if (IsDrivePath(arg)) {
        auto linux = pm::dos::ToLinuxPath(arg);
        if (!linux) {
            // Fail's status is dropped because this function answers with a bool; main returns
            // kFailed itself once the message is out.
            Fail(std::string(arg) + ": no such drive or folder (error " + std::to_string(linux.error()) + ")");
            return false;
        }
        *path = *linux;
    } else {
        *path = arg;
    }
    return true;
}

// Joins the digits of all arguments before pairing them, so "41 0" and "0" make 4100 and give the
// bytes 41 00. An odd total or a character that is neither hex digit nor blank is refused. No
// digits at all give an empty value, which is accepted.
bool ParseHex(const std::vector<std::string> &args, std::string *bytes)
{
    std::string digits;
    for (const auto &arg : args) {
        for (char c : arg) {
            if (c == ' ' || c == '\t')
                continue;
            // The cast is needed because isxdigit is undefined for negative values, which a plain
            // char can hold for bytes above 127.
            if (!isxdigit((unsigned char)c))
                return false;
            digits += c;
        }
    }
    if (digits.size() % 2)
        return false;
    // stoi cannot throw here: the pairs are complete and hold nothing but hex digits.
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes->push_back(char(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return true;
}

// A null onlyKey prints the whole application.
void PrintApp(const pm::prf::ProfileApp &app, const char *onlyKey)
{
    printf("[%s]\n", pm::prf::QuoteText(app.name).c_str());
    for (const auto &key : app.keys) {
        if (onlyKey && key.name != onlyKey)
            continue;
        printf("%s = %s\n", pm::prf::QuoteText(key.name).c_str(), pm::prf::FormatValue(key.value).c_str());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)
        return Usage();
    std::string path;
    if (!ProfilePath(argv[1], &path))
        return kFailed;
    std::string command = argc > 2 ? argv[2] : "list";
    // With no command argc is 2, and argv + 3 would lie beyond the end of the range; the minimum
    // makes it argv + 2, an empty list.
    std::vector<std::string> args(argv + std::min(argc, 3), argv + argc);

    bool reads = command == "list" || command == "get";
    struct stat st {};
    // Stops list and get with the system's own message when the file is not there. The writing
    // commands are not held to this and go on to the open.
    if (reads && stat(path.c_str(), &st) != 0)
        return Fail(path + ": " + strerror(errno));

    std::string problem;
    auto file = pm::prf::OpenProfileFile(path, &problem);
    if (!file) {
        if (file.error() == ERROR_INVALID_DATA)
            return Fail(path + ": not a readable profile: " + problem);
        return Fail(path + ": cannot be read (error " + std::to_string(file.error()) + ")");
    }
    // A reference into what file holds, so file must stay alive until the last use of profile.
    auto &profile = **file;

    if (command == "list") {
        if (args.size() > 2)
            return Usage();
        pm::prf::ProfileData data = profile.Snapshot();
        if (args.empty()) {
            for (const auto &app : data.Apps())
                PrintApp(app, nullptr);
            return kOk;
        }
        const pm::prf::ProfileApp *app = data.FindApp(args[0]);
        // Both names are looked up before anything is printed, so a missing key gives status 1
        // without a lone application heading.
        if (!app || (args.size() == 2 && !data.Find(args[0], args[1])))
            return kNotFound;
        PrintApp(*app, args.size() == 2 ? args[1].c_str() : nullptr);
        return kOk;
    }
    if (command == "get") {
        if (args.size() != 2)
            return Usage();
        auto value = profile.Find(args[0], args[1]);
        if (!value)
            return kNotFound;
        printf("%s\n", pm::prf::FormatValue(*value).c_str());
        return kOk;
    }

    std::string value;
    if (command == "set") {
        if (args.size() != 3)
            return Usage();
        value = args[2];
        // The terminating NUL is part of the stored value: "abc" is stored as 4 bytes, and an
        // empty TEXT as one.
        value += '\0';
    } else if (command == "set-hex") {
        // HEXBYTES may be left out, which stores a value of no bytes; that is not a deletion,
        // since Write still gets a pointer to the data.
        if (args.size() < 2)
            return Usage();
        if (!ParseHex(std::vector<std::string>(args.begin() + 2, args.end()), &value))
            return Fail("set-hex: expected pairs of hex digits");
    } else if (command == "delete") {
        if (args.empty() || args.size() > 2)
            return Usage();
        pm::prf::ProfileData data = profile.Snapshot();
        // Looked up beforehand so that deleting something absent ends with status 1 and no write.
        if (args.size() == 1 ? !data.FindApp(args[0]) : !data.Find(args[0], args[1]))
            return kNotFound;
    } else {
        return Usage();
    }
    // The branches above leave at least one argument, so args[0] exists here.
    if (args[0].empty() || (args.size() > 1 && args[1].empty()))
        return Fail("application and key names must not be empty");

    std::string_view key = args.size() > 1 ? std::string_view(args[1]) : std::string_view();
    std::string_view data = value;
    // Without a key, delete passes a null key and so removes the whole application. The set
    // commands have been checked to have a key, so for them the pointer is never null.
    bool keyGiven = command != "delete" || args.size() == 2;
    APIRET rc = profile.Write(args[0], keyGiven ? &key : nullptr, command == "delete" ? nullptr : &data);
    if (rc == ERROR_INVALID_DATA)
        return Fail(path + ": changed on disk into something that is not a profile; left as it is");
    if (rc != NO_ERROR)
        return Fail(path + ": cannot be written (error " + std::to_string(rc) + ")");
    return kOk;
}
