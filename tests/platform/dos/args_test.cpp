// The program's start-up code hands absolute Linux paths of existing files
// to main() in drive form and leaves other arguments alone. Run by ctest as
//   dos_args_test <existing folder> <missing path> plain-word
#include "dos/drives.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: dos_args_test EXISTING MISSING WORD\n");
        return 2;
    }
    const char *existing = argv[1];
    bool driveForm = std::strlen(existing) >= 3 && existing[1] == ':' && existing[2] == '\\';
    auto back = pm::dos::ToLinuxPath(existing);
    if (!driveForm || !back) {
        std::fprintf(stderr, "existing folder arrived as '%s'\n", existing);
        return 1;
    }
    if (argv[2][0] != '/' || std::strcmp(argv[3], "plain-word") != 0) {
        std::fprintf(stderr, "other arguments changed: '%s' '%s'\n", argv[2], argv[3]);
        return 1;
    }
    std::printf("%s -> %s\n", existing, back->c_str());
    return 0;
}
