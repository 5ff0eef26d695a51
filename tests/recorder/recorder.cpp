// The recorder: a program that tests start in place of a real one. It writes
// its working directory and its argument vector, each followed by a NUL, to
// <pid>.rec in the folder $QUORVANE_RECORDER_DIR, under a temporary name
// renamed when complete, and exits 0.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

int main(int argc, char **argv)
{
    const char *dir = getenv("QUORVANE_RECORDER_DIR");
    if (!dir)
        return 2;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return 2;
    std::string record(cwd, strlen(cwd) + 1);
    for (int i = 0; i < argc; ++i)
        record.append(argv[i], strlen(argv[i]) + 1);
    std::string path = std::string(dir) + "/" + std::to_string(getpid()) + ".rec";
    std::string temp = path + ".part";
    FILE *f = fopen(temp.c_str(), "wb");
    if (!f)
        return 2;
    bool ok = fwrite(record.data(), 1, record.size(), f) == record.size();
    ok = fclose(f) == 0 && ok;
    return ok && rename(temp.c_str(), path.c_str()) == 0 ? 0 : 2;
}
