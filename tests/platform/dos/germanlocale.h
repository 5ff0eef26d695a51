// A German locale for tests, compiled into a temporary folder so that it
// does not depend on what the machine has generated.
#pragma once

#include <locale.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testlocale {

// Makes de_DE.UTF-8 the process locale. FALSE with the reason in *pWhy
// when localedef or the locale sources (Debian package locales) are
// missing, or the locale cannot be set.
inline bool SetGermanLocale(std::string *pWhy)
{
    std::string dir = std::filesystem::temp_directory_path().string() + "/quorvane-locale-XXXXXX";
    if (!mkdtemp(dir.data())) {
        *pWhy = "no temporary folder";
        return false;
    }
    std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (system(command.c_str()) != 0 || !std::filesystem::exists(dir + "/de_DE.UTF-8")) {
        std::filesystem::remove_all(dir);
        *pWhy = "localedef or the de_DE locale sources (Debian package locales) are missing";
        return false;
    }
    setenv("LOCPATH", dir.c_str(), 1);
    bool set = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
    if (!set)
        *pWhy = "the compiled de_DE.UTF-8 locale could not be set";
    return set;
}

} // namespace testlocale
