// Directory walks and EA reading through the control-program calls against
// the same work done with plain Linux calls, over a tree of 100,000 files in
// 5,051 directories, each file carrying the three annotation EAs.
//
// The tree is made once under $QUORVANE_BENCH_TREE (default
// /tmp/quorvane-bench-tree) and reused by later runs; delete it to rebuild.
// Compare the medians: Dos* / Posix* of the same pair; on a shared machine
// run with --benchmark_enable_random_interleaving=true so that both sides
// see the same load.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/drives.h"

#include "benchtree.h"

namespace {

using benchtree::kFiles;
using benchtree::kSub;
using benchtree::kTop;

// Measures the same two jobs, walking a tree and reading every file's EAs, once through Dos calls
// and once through Linux calls. main sets treeRoot, makes the tree if needed and lists its files
// under both kinds of path, then links drive C: of a temporary root to the tree, so that both
// sides read the same files. The walks recurse and add into a Totals that CheckTotals compares
// with the tree's known size; the EA benchmarks go over driveFiles or linuxFiles instead, so
// finding the files is not part of their time.
std::string treeRoot;
std::vector<std::string> linuxFiles;
std::vector<std::string> driveFiles;

struct Totals {
    size_t files = 0;
    uint64_t bytes = 0;
};

void BuildTree()
{
    benchtree::Build(treeRoot);
}

// Adds both spellings of a file in the same step, so equal indexes name the same file:
// Top3/sub7/file2.txt lands at 3 * 2000 + 7 * 20 + 2 = 6142 in each. The names follow
// benchtree::Build and must change with it.
void ListFiles()
{
    for (int t = 0; t < kTop; ++t) {
        for (int s = 0; s < kSub; ++s) {
            for (int f = 0; f < kFiles; ++f) {
                std::string rel = "Top" + std::to_string(t) + "/sub" + std::to_string(s) + "/file" +
                                  std::to_string(f) + ".txt";
                linuxFiles.push_back(treeRoot + "/" + rel);
                std::string drive = "C:\\" + rel;
                for (char &c : drive) {
                    if (c == '/')
                        c = '\\';
                }
                driveFiles.push_back(drive);
            }
        }
    }
}

// The walk as the program's search does it: DosFindFirst/Next one entry at
// a time, DosQueryPathInfo for every file found.
void WalkDos(const std::string &dir, Totals &totals)
{
    // Subfolders are only noted here and entered after the search is closed, so one search handle
    // is open at a time however deep the tree goes.
    std::vector<std::string> subdirs;
    std::string spec = dir + "\\*";
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 entry;
    ULONG count = 1;
    APIRET rc = DosFindFirst(spec.c_str(), &hdir, FILE_DIRECTORY, &entry, sizeof entry, &count, FIL_STANDARD);
    while (rc == NO_ERROR) {
        if (entry.attrFile & FILE_DIRECTORY) {
            if (entry.achName[0] != '.')
                subdirs.emplace_back(entry.achName);
        } else {
            std::string path = dir + "\\" + entry.achName;
            FILESTATUS3 fs;
            if (DosQueryPathInfo(path.c_str(), FIL_STANDARD, &fs, sizeof fs) == NO_ERROR) {
                ++totals.files;
                totals.bytes += fs.cbFile;
            }
        }
        // count is both input and output: the entries wanted going in, the entries found coming
        // back. It is set again because the last call may have overwritten it, and the buffer is
        // meant for just one.
        count = 1;
        rc = DosFindNext(hdir, &entry, sizeof entry, &count);
    }
    // Running out of entries is the normal end; another code means an incomplete walk and stops
    // the program.
    if (rc != ERROR_NO_MORE_FILES || DosFindClose(hdir) != NO_ERROR)
        abort();
    for (const auto &sub : subdirs)
        WalkDos(dir + "\\" + sub, totals);
}

void WalkPosix(const std::string &dir, Totals &totals)
{
    std::vector<std::string> subdirs;
    DIR *d = opendir(dir.c_str());
    if (!d)
        abort();
    while (struct dirent *entry = readdir(d)) {
        // Leaves out . and .., which would make the recursion endless, and the .complete marker
        // that benchtree::Build puts in the top folder.
        if (entry->d_name[0] == '.')
            continue;
        std::string path = dir + "/" + entry->d_name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            subdirs.emplace_back(entry->d_name);
        } else {
            ++totals.files;
            totals.bytes += uint64_t(st.st_size);
        }
    }
    closedir(d);
    for (const auto &sub : subdirs)
        WalkPosix(dir + "/" + sub, totals);
}

// Checks the last pass only, against 50 * 100 * 20 = 100,000 files; the byte sum is not compared.
void CheckTotals(benchmark::State &state, const Totals &totals)
{
    if (totals.files != size_t(kTop) * kSub * kFiles)
        state.SkipWithError("the walk did not find every file");
    state.counters["files"] = double(totals.files);
}

void DosWalkTree(benchmark::State &state)
{
    Totals totals;
    for (auto _ : state) {
        totals = Totals();
        WalkDos("C:", totals);
    }
    CheckTotals(state, totals);
}

void PosixWalkTree(benchmark::State &state)
{
    Totals totals;
    for (auto _ : state) {
        totals = Totals();
        WalkPosix(treeRoot, totals);
    }
    CheckTotals(state, totals);
}

// The program's annotation reading: the EA list size, the names, then
// each value through a one-name GEA2LIST into a buffer of name + value + 14.
size_t ReadEasDos(const std::string &path)
{
    FILESTATUS4 fs4;
    if (DosQueryPathInfo(path.c_str(), FIL_QUERYEASIZE, &fs4, sizeof fs4) != NO_ERROR)
        abort();
    std::vector<BYTE> names(fs4.cbList);
    // All bits set asks for as many entries as there are; the call puts the number returned here.
    ULONG count = ULONG(-1);
    if (DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char *>(path.c_str()), 1, names.data(), fs4.cbList, &count,
                         ENUMEA_LEVEL_NO_VALUE) != NO_ERROR)
        abort();
    size_t total = 0;
    size_t offset = 0;
    for (ULONG i = 0; i < count; ++i) {
        DENA2 entry;
        memcpy(&entry, &names[offset], offsetof(FEA2, szName));
        const char *name = reinterpret_cast<const char *>(&names[offset + offsetof(FEA2, szName)]);
        // Room for the list size, one entry header, the name and its zero: 4 + 5 + 8 + 1 = 18
        // bytes for .SUBJECT. The vector starts as zeros, so the offset to a next entry is 0 and
        // marks this one as the last.
        std::vector<BYTE> gea(offsetof(GEA2LIST, list) + offsetof(GEA2, szName) + entry.cbName + 1);
        ULONG cbGea = ULONG(gea.size());
        memcpy(gea.data(), &cbGea, sizeof cbGea);
        gea[offsetof(GEA2LIST, list) + offsetof(GEA2, cbName)] = entry.cbName;
        memcpy(&gea[offsetof(GEA2LIST, list) + offsetof(GEA2, szName)], name, size_t(entry.cbName) + 1);
        // List size, entry header and the name's zero take 4 + 8 + 1 = 13 bytes, so 14 leaves one
        // to spare; .SUBJECT with its 15-byte value gets 8 + 15 + 14 = 37.
        std::vector<BYTE> fea(size_t(entry.cbName) + entry.cbValue + 14);
        ULONG cbFea = ULONG(fea.size());
        memcpy(fea.data(), &cbFea, sizeof cbFea);
        EAOP2 op {reinterpret_cast<PGEA2LIST>(gea.data()), reinterpret_cast<PFEA2LIST>(fea.data()), 0};
        if (DosQueryPathInfo(path.c_str(), FIL_QUERYEASFROMLIST, &op, sizeof op) != NO_ERROR)
            abort();
        total += entry.cbValue;
        offset += entry.oNextEntryOffset;
    }
    return total;
}

// The same with the Linux calls: the names in one call, each value in one
// call, into buffers large enough for anything.
size_t ReadEasPosix(const std::string &path)
{
    // Kept between calls, so the large buffers are allocated once and not for each file.
    static thread_local std::vector<char> names(XATTR_LIST_MAX);
    static thread_local std::vector<char> value(XATTR_SIZE_MAX);
    ssize_t n = listxattr(path.c_str(), names.data(), names.size());
    if (n < 0)
        abort();
    size_t total = 0;
    // The names lie one after another, each ended by a zero: user..SUBJECT is 13 characters, so
    // the next name starts 14 further on.
    for (ssize_t pos = 0; pos < n; pos += ssize_t(strlen(&names[size_t(pos)])) + 1) {
        const char *name = &names[size_t(pos)];
        if (strncmp(name, "user.", 5) != 0)
            continue;
        ssize_t v = getxattr(path.c_str(), name, value.data(), value.size());
        if (v < 0)
            abort();
        total += size_t(v);
    }
    return total;
}

void DosReadEas(benchmark::State &state)
{
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const auto &path : driveFiles)
            total += ReadEasDos(path);
    }
    benchmark::DoNotOptimize(total);
    state.counters["files"] = double(driveFiles.size());
}

void PosixReadEas(benchmark::State &state)
{
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const auto &path : linuxFiles)
            total += ReadEasPosix(path);
    }
    benchmark::DoNotOptimize(total);
    state.counters["files"] = double(linuxFiles.size());
}

BENCHMARK(DosWalkTree)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PosixWalkTree)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(DosReadEas)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PosixReadEas)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    const char *tree = getenv("QUORVANE_BENCH_TREE");
    treeRoot = tree && *tree ? tree : "/tmp/quorvane-bench-tree";
    BuildTree();
    ListFiles();

    // A root of its own whose C: is the tree.
    std::string root = std::filesystem::temp_directory_path().string() + "/quorvane-bench-root-XXXXXX";
    if (!mkdtemp(root.data()))
        return 1;
    std::filesystem::create_directories(root + "/dosdevices");
    if (symlink(treeRoot.c_str(), (root + "/dosdevices/c:").c_str()) != 0)
        return 1;
    // The link and the variable must be in place before the first Dos call, for C: to lead to the
    // tree.
    setenv("QUORVANE_ROOT", root.c_str(), 1);
    pm::dos::ResetForTests();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // remove_all deletes the link itself and does not follow it, so the tree stays for later runs.
    std::filesystem::remove_all(root);
    return 0;
}
