// The program's start-up code: command-line arguments that are absolute
// Linux paths of existing files or folders reach main() in drive form (the
// drive whose target is the longest prefix), so that a shell or a desktop
// entry can hand the program a file by its Linux name. Linked into the
// program only; tools and tests see their arguments unchanged.
#include "dos/drives.h"

#include <string>
#include <vector>

namespace {

void TranslateArguments(int argc, char **argv, char **)
{
    // The translated texts live as long as the process, like argv itself.
    static std::vector<std::string> translated;
    translated.reserve(size_t(argc > 0 ? argc : 0));
    for (int i = 1; i < argc; ++i) {
        std::string arg = pm::dos::ArgumentInDriveForm(argv[i]);
        if (!argv[i] || arg == argv[i])
            continue;
        translated.push_back(std::move(arg));
        pm::dos::RememberTranslatedArgument(argv[i], translated.back().data());
        argv[i] = translated.back().data();
    }
}

// glibc calls .init_array entries with the program's argc, argv and envp
// before main() runs.
[[gnu::used, gnu::section(".init_array")]] void (*const translateArguments)(int, char **, char **) =
    TranslateArguments;

} // namespace
