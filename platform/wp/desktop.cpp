// The XDG folders, application entries and default applications.
#include "wp/desktop.h"

#include <cstdlib>
#include <fstream>
#include <set>

namespace pm::wp {

namespace {

// 256 << 10 is 262144 bytes. ReadHead reserves this much for a read and ignores what lies beyond
// it, so a huge file cannot fill memory.
constexpr std::streamsize kMaxEntryBytes = 256 << 10;

// An unset variable and one set to nothing both come back empty, so callers fall back to their
// defaults in either case.
std::string Env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Empty pieces are dropped: "a;;b;" gives "a" and "b". Callers rely on this when they look at the
// first character of a piece without a length check.
std::vector<std::string> Split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(sep, start);
        if (end == std::string::npos)
            end = s.size();
        if (end > start)
            out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The order is precedence: the user's folder comes first, then the system list as written. A
// relative home variable counts as unset and falls back to $HOME plus homeDefault. Relative
// entries of the system list are skipped; listDefault steps in only when the list variable is
// empty, not when its entries were all skipped.
std::vector<std::string> XdgDirs(const char *homeVar, const char *homeDefault, const char *listVar,
                                 const char *listDefault)
{
    std::vector<std::string> dirs;
    std::string home = Env(homeVar);
    if (!home.empty() && home[0] == '/')
        dirs.push_back(home);
    else if (std::string h = Env("HOME"); !h.empty())
        dirs.push_back(h + homeDefault);
    std::string system = Env(listVar);
    for (const std::string &d : Split(system.empty() ? listDefault : system, ':'))
        if (d[0] == '/')
            dirs.push_back(d);
    return dirs;
}

std::string ReadHead(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::string text(size_t(kMaxEntryBytes), '\0');
    // Reading a file shorter than the buffer sets the stream's fail state, so the length comes
    // from gcount and not from the stream's success.
    in.read(text.data(), kMaxEntryBytes);
    text.resize(size_t(in.gcount()));
    return text;
}

// The keys of one group of an ini-style file.
std::map<std::string, std::string> ReadGroup(const std::filesystem::path &file, const std::string &group)
{
    std::map<std::string, std::string> keys;
    bool inGroup = false;
    for (std::string line : Split(ReadHead(file), '\n')) {
        // The carriage return goes first, so that a blank line of a CRLF file counts as empty and
        // a group header still compares equal.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inGroup = line == "[" + group + "]";
            continue;
        }
        size_t eq = line.find('=');
        if (!inGroup || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        // Spaces around "=" are not part of key or value: "Name = Foo" gives "Name" and "Foo".
        // Spaces at the end of the value stay.
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        size_t v = line.find_first_not_of(' ', eq + 1);
        // emplace keeps the first value when a key is repeated within the group.
        keys.emplace(key, v == std::string::npos ? std::string() : line.substr(v));
    }
    return keys;
}

} // namespace

std::vector<std::string> DataDirs()
{
    return XdgDirs("XDG_DATA_HOME", "/.local/share", "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<std::string> ConfigDirs()
{
    return XdgDirs("XDG_CONFIG_HOME", "/.config", "XDG_CONFIG_DIRS", "/etc/xdg");
}

void ForEachDesktopEntry(const std::function<void(const std::filesystem::path &, const std::string &)> &fn)
{
    namespace fs = std::filesystem;
    std::set<std::string> seen;
    for (const std::string &dir : DataDirs()) {
        fs::path apps = fs::path(dir) / "applications";
        std::error_code ec;
        // A missing applications folder sets ec, which ends the loop before its first pass and
        // moves on to the next data folder.
        for (auto it = fs::recursive_directory_iterator(apps, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().extension() != ".desktop" || !it->is_regular_file(ec))
                continue;
            // The id is the path below applications with "/" turned into "-": kde/foo.desktop
            // becomes "kde-foo.desktop".
            std::string id = it->path().lexically_relative(apps).string();
            for (char &c : id)
                if (c == '/')
                    c = '-';
            // The id is taken before fn looks at the entry, so a user's entry marked as hidden
            // still covers the system's entry of the same id.
            if (seen.insert(id).second)
                fn(it->path(), id);
        }
    }
}

std::map<std::string, std::string> ReadDesktopEntry(const std::filesystem::path &file)
{
    return ReadGroup(file, "Desktop Entry");
}

std::filesystem::path FindDesktopEntry(const std::string &id)
{
    namespace fs = std::filesystem;
    for (const std::string &dir : DataDirs()) {
        // "a-b-c.desktop" may live as applications/a/b-c.desktop: try each split.
        std::string rel = id;
        // For "a-b-c.desktop" the passes try a-b-c.desktop, a/b-c.desktop and a/b/c.desktop. Each
        // search starts after the dash just replaced, and the loop ends when no dash is left.
        for (size_t i = 0;; ++i) {
            std::error_code ec;
            fs::path candidate = fs::path(dir) / "applications" / rel;
            if (fs::is_regular_file(candidate, ec))
                return candidate;
            size_t dash = rel.find('-', i);
            if (dash == std::string::npos)
                break;
            rel[dash] = '/';
            i = dash;
        }
    }
    return {};
}

std::vector<std::string> ListValue(const std::string &value)
{
    return Split(value, ';');
}

// Configuration folders are asked before data folders, and the caches only when no list gave an
// answer. An id whose entry file is not found is passed over, so the next id or list gets its
// turn.
std::string DefaultApplication(const std::string &mimeType)
{
    std::vector<std::string> lists;
    for (const std::string &dir : ConfigDirs())
        lists.push_back(dir + "/mimeapps.list");
    for (const std::string &dir : DataDirs())
        lists.push_back(dir + "/applications/mimeapps.list");
    for (const std::string &list : lists) {
        auto keys = ReadGroup(list, "Default Applications");
        if (auto it = keys.find(mimeType); it != keys.end())
            for (const std::string &id : ListValue(it->second))
                if (!FindDesktopEntry(id).empty())
                    return id;
    }
    for (const std::string &dir : DataDirs()) {
        auto keys = ReadGroup(dir + "/applications/mimeinfo.cache", "MIME Cache");
        if (auto it = keys.find(mimeType); it != keys.end())
            for (const std::string &id : ListValue(it->second))
                if (!FindDesktopEntry(id).empty())
                    return id;
    }
    return {};
}

} // namespace pm::wp
