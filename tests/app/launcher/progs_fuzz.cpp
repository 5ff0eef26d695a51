// The reader of "Progs" over outside bytes: the header and every entry it
// finds, never a byte past the record; and the status area's use of the
// header's strings (the clock's format, the monitored file cut to a panel).
#include "launcher/progstore.h"
#include "status/status.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<BYTE> copy(data, data + size);
    PROGSREADER reader = {copy.data(), ULONG(copy.size()), 0};
    PROGSHEADER header;
    if (!ReadProgsHeader(&reader, &header))
        return 0;
    size_t cch = std::strlen(header.pszMonitorFile) + std::strlen(header.pszDateTimeFormat);
    (void)FormatShowsSeconds(header.pszDateTimeFormat);
    CHAR szPanel[CCHSTATUSTEXT];
    CopyCutText(szPanel, sizeof szPanel, header.pszMonitorFile);
    if (std::strlen(szPanel) >= sizeof szPanel)
        __builtin_trap();
    PROGFIELDS fields;
    while (ReadProgsEntry(&reader, &fields))
        cch += std::strlen(fields.pszTitle) + std::strlen(fields.pszIconFile);
    // Every string lies inside the record, so their lengths stay within it.
    if (cch > size)
        __builtin_trap();
    return 0;
}
