// The terminal emulators that text sessions and the system's command window
// are started in, in the order they are tried, each with the option after
// which the command and its arguments follow as separate words ("" when
// they follow at once). Shared by the program starter and the system
// programs that the root is given.
#pragma once

namespace pm::app {

struct TerminalEmulator {
    const char *name;
    const char *commandOption;
};

inline constexpr TerminalEmulator kTerminalEmulators[] = {
    {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},  {"xfce4-terminal", "-x"},
    {"mate-terminal", "-x"},       {"terminator", "-x"},     {"alacritty", "-e"}, {"kitty", ""},
    {"foot", ""},                  {"xterm", "-e"},          {"urxvt", "-e"},
};

} // namespace pm::app
