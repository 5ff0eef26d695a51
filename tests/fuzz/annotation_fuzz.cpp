// The decoding of annotation values over any bytes, in every form (EAT_ASCII,
// EAT_MVMT, a desktop comment, desktop tags): it must never read past the
// value, and what it gives can be no longer than the value's text with one
// line feed between entries.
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
    for (ULONG ulForm : {ANN_ASCII, ANN_MVMT, ANN_DESKTOP, ANN_TAGS}) {
        PSZ psz = static_cast<PSZ>(malloc(1));
        if (!psz)
            return 0;
        psz[0] = '\0';
        if (DecodeAnnotation(data, ULONG(size), ulForm, &psz)) {
            size_t cch = strnlen(psz, size + 1);
            size_t head = ulForm == ANN_ASCII ? 4 : ulForm == ANN_MVMT ? 6 : 0;
            if (size < head ? cch != 0 : cch > size - head)
                abort();
        }
        free(psz);
    }
    return 0;
}
