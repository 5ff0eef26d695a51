// The small system programs that a root's drive C holds in OS2\, so that
// the programs a first start lists work on a Linux desktop: CMD.EXE (a
// terminal with the user's shell), E.EXE (the desktop's text editor on its
// files) and ICONEDIT.EXE (the desktop's image editor or viewer on its
// files). They are shell scripts. Thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pm::dos {

// Writes each system program that folder (a Linux path) lacks; programs
// already there, whoever changed them, are left alone. A missing folder is
// left missing. Returns "" when the folder has them all (or is missing),
// else which program could not be written and why; the programs after it
// are not tried.
std::string InstallSystemPrograms(const std::string &folder);

// The desktop icon theme's names, best first, of the icon that fits the
// system program of that file name (any case): a terminal for CMD.EXE, a
// text editor for E.EXE, an image editor for ICONEDIT.EXE. Empty for any
// other name.
std::vector<std::string> SystemProgramIcons(std::string_view name);

} // namespace pm::dos
