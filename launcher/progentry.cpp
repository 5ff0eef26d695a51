// The program list's head and its walk.
#include "progentry.h"

PROGENTRY progHead;
PPROGENTRY progTail = &progHead;
LONG cUtilities, cBrowsers;

PPROGENTRY NextProgramEntry(PPROGENTRY pPrev)
{
    return pPrev ? pPrev->pNext : progHead.pNext;
}
