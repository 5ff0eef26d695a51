// Session kinds: which command line starts a program of each kind. Text
// sessions get a terminal emulator, DOS programs dosbox and Windows programs
// wine; everything else starts as it is.
#include "app/app.h"
#include "app/start.h"
#include "app/terminals.h"
#include "dos/drives.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <iterator>

namespace pm::app {

namespace {

// A bare "C:", "C:\DIR" and "C:/DIR" count as drive paths. "C:FILE" does not, as its third
// character is no slash, so such a word reaches the program unchanged.
bool IsDrivePath(std::string_view word)
{
    return word.size() >= 2 && std::isalpha(static_cast<unsigned char>(word[0])) && word[1] == ':' &&
           (word.size() == 2 || word[2] == '\\' || word[2] == '/');
}

// A drive path as Linux programs need it; a letter that no drive has stays
// as it was.
std::string LinuxWord(const std::string &word)
{
    if (!IsDrivePath(word))
        return word;
    auto linux = pm::dos::ToLinuxPath(word);
    return linux ? *linux : word;
}

// Wine's own Z: drive is the Linux root, so a file keeps its place.
std::string WineWord(const std::string &word)
{
    if (!IsDrivePath(word))
        return word;
    auto linux = pm::dos::ToLinuxPath(word);
    if (!linux)
        return word;
    // Slashes are turned only after the prefix is on: "/home/a.txt" becomes "Z:/home/a.txt" and
    // then "Z:\home\a.txt".
    std::string out = "Z:" + *linux;
    for (char &c : out)
        if (c == '/')
            c = '\\';
    return out;
}

std::vector<std::string> Translated(const std::vector<std::string> &words, std::string (*translate)(const std::string &))
{
    std::vector<std::string> out;
    out.reserve(words.size());
    for (const std::string &word : words)
        out.push_back(translate(word));
    return out;
}

// The table's order decides: the first emulator found on PATH wins. The answer is empty only when
// none is found, which WinStartApp reports with MissingHelperText.
std::optional<std::vector<std::string>> InTerminal(const std::string &exe, const std::vector<std::string> &words)
{
    for (const TerminalEmulator &t : kTerminalEmulators) {
        std::string found = FindProgram(t.name);
        if (found.empty())
            continue;
        std::vector<std::string> argv{found};
        // An emulator with an empty option gets no argument for it; pushing the empty string would
        // hand it an empty word ahead of the program.
        if (*t.commandOption)
            argv.push_back(t.commandOption);
        argv.push_back(exe);
        for (const std::string &word : words)
            argv.push_back(LinuxWord(word));
        return argv;
    }
    return std::nullopt;
}

// dosbox mounts the program's folder as its drive C and runs the program
// there with its parameters as the DOS program expects them.
std::optional<std::vector<std::string>> InDosBox(const std::string &exe, const std::vector<std::string> &words)
{
    std::string dosbox = FindProgram("dosbox");
    if (dosbox.empty())
        return std::nullopt;
    size_t slash = exe.find_last_of('/');
    // "/games/RUN.EXE" gives the folder "/games" and the line "RUN.EXE". For "/RUN.EXE" the slash
    // is at 0, and one character is kept so that the folder is "/" and not empty.
    std::string folder = exe.substr(0, slash == 0 ? 1 : slash);
    std::string line = exe.substr(slash + 1);
    for (const std::string &word : words)
        line += " " + word;
    // The commands run in this order: the mount must come before the change to C:, and the
    // program's line after both. The quotes keep a folder name with blanks in one piece.
    return std::vector<std::string>{dosbox, "-c", "mount c \"" + folder + "\"", "-c", "c:", "-c", line, "-c", "exit"};
}

std::optional<std::vector<std::string>> InWine(const std::string &exe, const std::vector<std::string> &words)
{
    std::string wine = FindProgram("wine");
    if (wine.empty())
        return std::nullopt;
    // The executable stays a Linux path; only the parameters are put into Z: form.
    std::vector<std::string> argv{wine, exe};
    for (const std::string &word : Translated(words, WineWord))
        argv.push_back(word);
    return argv;
}

} // namespace

// Tries the folders of PATH in order and returns the full path of the first match, or an empty
// string. Empty and relative entries are skipped, so the result does not depend on the current
// directory: with "/usr/bin:bin:/bin", only "/usr/bin" and "/bin" are searched.
std::string FindProgram(std::string_view name)
{
    const char *path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty() || dir[0] != '/')
            continue;
        std::string candidate = std::string(dir) + "/" + std::string(name);
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// WinStartApp asks this for the command window in the default session, where SessionCommand starts
// the program directly and so would not notice that an emulator is missing.
bool HaveTerminalEmulator()
{
    for (const TerminalEmulator &t : kTerminalEmulators)
        if (!FindProgram(t.name).empty())
            return true;
    return false;
}

// The cases must group the kinds as SessionCommand does, or the user is told of the wrong helper.
// PROG_DEFAULT is listed with the text sessions because of the command window.
std::string MissingHelperText(ULONG progc)
{
    switch (progc) {
    case PROG_VDM:
    case PROG_WINDOWEDVDM:
        return "DOS programs run in DOSBox, which was not found: looked for dosbox on the PATH.";
    case PROG_FULLSCREEN:
    case PROG_WINDOWABLEVIO:
    case PROG_DEFAULT: {
        std::string text = "No terminal emulator was found to run it in: looked for ";
        size_t n = std::size(kTerminalEmulators);
        // Three names come out as "a, b and c".
        for (size_t i = 0; i < n; ++i)
            text += std::string(i == 0 ? "" : i + 1 == n ? " and " : ", ") + kTerminalEmulators[i].name;
        return text + " on the PATH.";
    }
    default:
        return "Windows programs run in Wine, which was not found: looked for wine on the PATH.";
    }
}

// The first element is what Spawn executes, without a PATH search, so it has to be a path already.
// No value means that the kind's helper was not found.
std::optional<std::vector<std::string>> SessionCommand(ULONG progc, const std::string &exe,
                                                       const std::vector<std::string> &words)
{
    switch (progc) {
    case PROG_FULLSCREEN:
    case PROG_WINDOWABLEVIO:
        return InTerminal(exe, words);
    case PROG_VDM:
    case PROG_WINDOWEDVDM:
        return InDosBox(exe, words);
    case PROG_31_STDSEAMLESSVDM:
    case PROG_31_STDSEAMLESSCOMMON:
    case PROG_31_ENHSEAMLESSVDM:
    case PROG_31_ENHSEAMLESSCOMMON:
    case PROG_31_ENH:
    case PROG_31_STD:
        return InWine(exe, words);
    // PROG_DEFAULT, PROG_PM and any unknown kind land here, and this branch always yields a
    // command.
    default: {
        std::vector<std::string> argv{exe};
        for (const std::string &word : Translated(words, LinuxWord))
            argv.push_back(word);
        return argv;
    }
    }
}

} // namespace pm::app
