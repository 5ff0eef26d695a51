// The readers of a stored "Winfo" and of a stored string list ("Hist",
// "Find") over any bytes: they must never read past the value nor write past
// a path buffer, and what they read must survive writing and reading again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "os2.h"

#include "shell/helpers.h"
#include "shell/settings.h"

static void CheckWinfo(const uint8_t *data, size_t size)
{
    WINFO w;
    UnpackWinfo(data, ULONG(size), &w);
    BYTE packed[CB_WINFO], again[CB_WINFO];
    PackWinfo(&w, packed);
    WINFO w2;
    UnpackWinfo(packed, sizeof packed, &w2);
    PackWinfo(&w2, again);
    if (memcmp(packed, again, CB_WINFO) != 0)
        abort();
    for (const FATTRS *f : {&w.fattrsList, &w.fattrsStatus, &w.fattrsPrint, &w.fattrsSpare})
        if (!memchr(f->szFacename, '\0', FACESIZE))
            abort();
}

static void CheckStringList(const uint8_t *data, size_t size)
{
    PSZ apsz[12] = {}, apszAgain[12] = {};
    if (!NewEmptyBuffers(apsz, 12, CCHMAXPATH) || !NewEmptyBuffers(apszAgain, 12, CCHMAXPATH))
        abort();
    UnpackStringList(apsz, 12, data, ULONG(size));
    for (PSZ psz : apsz)
        if (strlen(psz) >= CCHMAXPATH)
            abort();
    ULONG cb = 0;
    PBYTE pb = PackStringList(apsz, 12, &cb);
    UnpackStringList(apszAgain, 12, pb, cb);
    for (int i = 0; i < 12; i++)
        if (strcmp(apsz[i], apszAgain[i]) != 0)
            abort();
    free(pb);
    FreeBuffers(apsz, 12);
    FreeBuffers(apszAgain, 12);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CheckWinfo(data, size);
    CheckStringList(data, size);
    return 0;
}
