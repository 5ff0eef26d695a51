// The benchmarks' tree of 100,000 files in 5,051 directories (50 top
// folders of 100 folders of 20 files), each file carrying the three
// annotation EAs. Made once under $QUORVANE_BENCH_TREE (default
// /tmp/quorvane-bench-tree) and reused by later runs; delete it to rebuild.
#pragma once

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchtree {

constexpr int kTop = 50;
constexpr int kSub = 100;
constexpr int kFiles = 20; // per leaf directory: 50 * 100 * 20 = 100,000 files

inline const char kSubject[] = "\xFD\xFF\x0B\x00" "Budget 1994";
inline const char kComments[] = "\xDF\xFF\x00\x00\x02\x00\xFD\xFF\x09\x00" "line one\r\xFD\xFF\x08\x00" "line two";
inline const char kKeyPhrases[] = "\xDF\xFF\x00\x00\x01\x00\xFD\xFF\x00\x00";

inline std::string Root()
{
    const char *tree = getenv("QUORVANE_BENCH_TREE");
    return tree && *tree ? tree : "/tmp/quorvane-bench-tree";
}

inline void Build(const std::string &treeRoot)
{
    std::string marker = treeRoot + "/.complete";
    if (access(marker.c_str(), F_OK) == 0)
        return;
    std::filesystem::remove_all(treeRoot);
    std::string data(100, 'x');
    for (int t = 0; t < kTop; ++t) {
        for (int s = 0; s < kSub; ++s) {
            std::string dir = treeRoot + "/Top" + std::to_string(t) + "/sub" + std::to_string(s);
            std::filesystem::create_directories(dir);
            for (int f = 0; f < kFiles; ++f) {
                std::string path = dir + "/file" + std::to_string(f) + ".txt";
                int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0)
                    abort();
                if (write(fd, data.data(), size_t((t + s + f) % 100)) < 0)
                    abort();
                fsetxattr(fd, "user..SUBJECT", kSubject, sizeof kSubject - 1, 0);
                fsetxattr(fd, "user..COMMENTS", kComments, sizeof kComments - 1, 0);
                fsetxattr(fd, "user..KEYPHRASES", kKeyPhrases, sizeof kKeyPhrases - 1, 0);
                close(fd);
            }
        }
    }
    FILE *done = fopen(marker.c_str(), "w");
    if (done)
        fclose(done);
}

} // namespace benchtree
