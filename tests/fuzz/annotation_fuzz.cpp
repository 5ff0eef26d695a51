// The decoding of annotation EA values over any bytes, in both forms: it
// must never read past the value, and what it gives can be no longer than
// the value's text with one line feed between entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "os2.h"

#include "filelist/addfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0xFFFF)
        return 0; // no EA value is longer
    for (BOOL fMulti : {FALSE, TRUE}) {
        PSZ psz = static_cast<PSZ>(malloc(1));
        if (!psz)
            return 0;
        psz[0] = '\0';
        if (DecodeAnnotation(data, ULONG(size), fMulti, &psz)) {
            size_t cch = strlen(psz);
            size_t head = fMulti ? 6 : 4;
            if (size < head ? cch != 0 : cch > size - head)
                abort();
        }
        free(psz);
    }
    return 0;
}
