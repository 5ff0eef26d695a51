// What the recorder program wrote: one record per start, read back in the
// order the starts were made (process ids rise with each start, until they
// wrap around at pid_max).
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace recorder {

// The recorder program built with the tests.
inline const char *Program()
{
    return QUORVANE_RECORDER;
}

struct Record {
    pid_t pid = 0;
    std::string cwd;
    std::vector<std::string> argv; // argv[0] as the program got it
    // The arguments after argv[0].
    std::vector<std::string> Args() const { return {argv.begin() + (argv.empty() ? 0 : 1), argv.end()}; }
};

// The order of the starts by process id. Ids rise until they wrap at
// pid_max to small numbers again; the starts of one test lie close
// together, so ids that span more than half the range have wrapped, and
// the small ones came last.
inline void SortByStart(std::vector<Record> &records)
{
    long pidMax = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
    auto [low, high] = std::minmax_element(records.begin(), records.end(),
                                           [](const Record &a, const Record &b) { return a.pid < b.pid; });
    bool wrapped = !records.empty() && high->pid - low->pid > pidMax / 2;
    auto key = [&](const Record &r) { return wrapped && r.pid < pidMax / 2 ? r.pid + pidMax : long(r.pid); };
    std::sort(records.begin(), records.end(), [&](const Record &a, const Record &b) { return key(a) < key(b); });
}

inline std::vector<Record> Read(const std::filesystem::path &dir)
{
    std::vector<Record> records;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".rec")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Record r;
        r.pid = pid_t(std::stol(entry.path().stem().string()));
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t nul; (nul = data.find('\0', start)) != std::string::npos; start = nul + 1)
            parts.push_back(data.substr(start, nul - start));
        if (parts.empty())
            continue;
        r.cwd = parts[0];
        r.argv.assign(parts.begin() + 1, parts.end());
        records.push_back(std::move(r));
    }
    SortByStart(records);
    return records;
}

// Waits until count records are there (pump runs between looks, for tests
// that must keep a message loop going); the records found by the deadline,
// which only a program that never starts reaches.
inline std::vector<Record> WaitFor(const std::filesystem::path &dir, size_t count,
                                   const std::function<void()> &pump = {},
                                   std::chrono::milliseconds deadline = std::chrono::seconds(60))
{
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        std::vector<Record> records = Read(dir);
        if (records.size() >= count || std::chrono::steady_clock::now() >= end)
            return records;
        if (pump)
            pump();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The children of this process that have ended and not been collected.
inline int ZombieChildren()
{
    int zombies = 0;
    std::error_code ec;
    std::string self = std::to_string(getpid());
    for (const auto &entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size())
            continue;
        // After the name: " S ppid ..."
        char state = stat[close + 2];
        std::string rest = stat.substr(close + 4);
        std::string ppid = rest.substr(0, rest.find(' '));
        if (ppid == self && state == 'Z')
            ++zombies;
    }
    return zombies;
}

} // namespace recorder
