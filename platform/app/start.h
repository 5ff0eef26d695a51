// Inside the program starter: the parts WinStartApp is made of, for the
// Workplace's program objects and for tests. Thread-safe: plain functions.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os2def.h"

namespace pm::app {

// The words of a parameter string: split at blanks and tabs; double quotes
// group blanks into a word and are removed ("" is an empty word); inside
// quotes, a doubled quote stands for one.
std::vector<std::string> SplitParameters(std::string_view params);

// The full path of an executable named without a folder, searched on PATH;
// empty when there is none.
std::string FindProgram(std::string_view name);

// The command that starts the Linux executable exe with its words in
// session kind progc: the executable itself or a terminal, dosbox or wine
// around it, with drive-path words translated for what runs. nullopt when
// the kind needs a helper that is not installed.
std::optional<std::vector<std::string>> SessionCommand(ULONG progc, const std::string &exe,
                                                       const std::vector<std::string> &words);

// Whether one of the terminal emulators is on PATH.
bool HaveTerminalEmulator();

// For the user, what a start in session kind progc lacked when
// SessionCommand gave nullopt: the helpers looked for on PATH.
std::string MissingHelperText(ULONG progc);

// What the reaper calls, on its own thread, with a child's wait status
// (as waitpid gives it) once the child has ended.
using OnExit = std::function<void(int waitStatus)>;

// Starts argv (argv[0] a full path) in the folder cwd, in a session of its
// own with stdin from /dev/null; the process id, or 0 when it cannot start.
// The reaper takes the child and calls onExit, when given, as it ends.
pid_t Spawn(const std::vector<std::string> &argv, const std::string &cwd, OnExit onExit = {});

// Hands a started child to the reaper, which collects it when it ends and
// then calls onExit, when given.
void Reap(pid_t pid, OnExit onExit = {});

} // namespace pm::app
