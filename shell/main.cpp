// Quorvane's entry point: start-up, the message loop until WM_QUIT, and
// shutdown.
#include "os2.h"

#include "startup.h"

int main(int argc, char **argv)
{
    ULONG ulExitCode = 0;
    if (!StartUp(argc, argv, &ulExitCode))
        DosExit(EXIT_PROCESS, ulExitCode);
    RunMessageLoop();
    DosExit(EXIT_PROCESS, ShutDown());
}
