// The system programs as script texts; the terminal emulators they try are
// the program starter's own list.
#include "dos/sysprogs.h"

#include "app/terminals.h"
#include "dos/posix.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pm::dos {

namespace {

// A shell function that runs its arguments in the first terminal emulator
// found, or at once when standard input already is a terminal.
std::string TerminalFunction()
{
    std::string text = "in_terminal() {\n"
                       "    if [ -t 0 ]; then exec \"$@\"; fi\n";
    for (const auto &t : pm::app::kTerminalEmulators) {
        std::string name = t.name;
        text += "    if command -v " + name + " >/dev/null 2>&1; then exec " + name;
        if (*t.commandOption)
            text += std::string(" ") + t.commandOption;
        text += " \"$@\"; fi\n";
    }
    text += "    echo \"$PROGRAM: no terminal emulator found\" >&2\n"
            "    exit 127\n"
            "}\n";
    return text;
}

const char kCmd[] = R"(# A command window: a terminal with the user's shell. "/C command" runs
# the command and closes, "/K command" runs it and keeps the shell open.
shell=${SHELL:-/bin/sh}
mode=keep
case "$1" in
/[Kk]) shift ;;
/[Cc]) mode=close; shift ;;
esac
if [ $# -eq 0 ]; then
    in_terminal "$shell"
elif [ "$mode" = close ]; then
    in_terminal "$shell" -c "$*"
else
    in_terminal "$shell" -c "$*; exec \"\$0\"" "$shell"
fi
)";

const char kEditor[] = R"(# The desktop's text editor on the files given; a terminal editor in a
# terminal where the desktop has none.
for editor in gnome-text-editor gedit kate kwrite mousepad pluma xed featherpad geany leafpad; do
    if command -v "$editor" >/dev/null 2>&1; then exec "$editor" "$@"; fi
done
editor=${VISUAL:-${EDITOR:-}}
if [ -z "$editor" ]; then
    for candidate in nano vim vi; do
        if command -v "$candidate" >/dev/null 2>&1; then editor=$candidate; break; fi
    done
fi
if [ -z "$editor" ]; then
    echo "$PROGRAM: no text editor found" >&2
    exit 127
fi
in_terminal $editor "$@"
)";

const char kIconEditor[] = R"(# The desktop's image editor, or else an image viewer, on the files given.
for editor in kolourpaint pinta gimp gwenview eog ristretto gpicview feh display; do
    if command -v "$editor" >/dev/null 2>&1; then exec "$editor" "$@"; fi
done
if [ $# -eq 1 ] && command -v xdg-open >/dev/null 2>&1; then exec xdg-open "$1"; fi
echo "$PROGRAM: no image editor or viewer found" >&2
exit 127
)";

// Constant-initialized: the program's start-up code can reach this table
// (through the drives) before any dynamic initialization has run.
struct SystemProgram {
    const char *name;
    const char *body;
    const char *icons[3]; // best first; unused places are null
};

constexpr SystemProgram kPrograms[] = {
    {"CMD.EXE", kCmd, {"utilities-terminal", "terminal", "xterm"}},
    {"E.EXE", kEditor, {"accessories-text-editor", "text-editor", "text-x-generic"}},
    {"ICONEDIT.EXE", kIconEditor, {"applications-graphics", "image-x-generic"}},
};

// The error of the first write that failed, or 0. A short write goes on
// with the rest, whose write then says why it stopped.
int WriteAll(int fd, const std::string &text)
{
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += size_t(n);
    }
    return 0;
}

// Written whole under a temporary name and renamed, so that a program is
// never seen half-written, and never over one already there. The error that
// kept it from being written, or 0.
int Install(const std::string &folder, const SystemProgram &program)
{
    std::string path = folder + "/" + program.name;
    if (access(path.c_str(), F_OK) == 0)
        return 0;
    std::string text = std::string("#!/bin/sh\n") + "PROGRAM=" + program.name + "\n" + TerminalFunction() + program.body;
    std::string temp = folder + "/." + program.name + ".XXXXXX";
    UniqueFd fd(mkostemp(temp.data(), O_CLOEXEC));
    if (!fd)
        return errno;
    int err = WriteAll(fd.get(), text);
    if (!err && fchmod(fd.get(), 0755) != 0)
        err = errno;
    if (!err && fsync(fd.get()) != 0)
        err = errno;
    fd.reset();
    // Another process may have written the same program meanwhile.
    if (!err && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST)
        err = errno;
    unlink(temp.c_str());
    return err;
}

} // namespace

std::vector<std::string> SystemProgramIcons(std::string_view name)
{
    for (const SystemProgram &program : kPrograms)
        if (std::string_view(program.name).size() == name.size() && strncasecmp(program.name, name.data(), name.size()) == 0) {
            std::vector<std::string> icons;
            for (const char *icon : program.icons)
                if (icon)
                    icons.emplace_back(icon);
            return icons;
        }
    return {};
}

std::string InstallSystemPrograms(const std::string &folder)
{
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "";
    for (const SystemProgram &program : kPrograms) {
        if (int err = Install(folder, program))
            return "the system program " + std::string(program.name) + " cannot be written into " + folder + ": " +
                   strerror(err);
    }
    return "";
}

} // namespace pm::dos
