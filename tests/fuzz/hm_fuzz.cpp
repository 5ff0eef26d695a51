// Help libraries come from files beside the program that anyone may edit:
// the reader, and the pages made from whatever it accepts, must stay within
// their input whatever the bytes.
#include "hm/helplib.h"
#include "hm/pages.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    pm::hm::ParseResult parsed = pm::hm::ParseHelpLibrary(text);
    if (!parsed.library)
        return 0;
    const pm::hm::HelpLibrary &lib = *parsed.library;
    for (const pm::hm::Panel &p : lib.panels)
        (void)pm::hm::PanelPage(lib, p, true);
    (void)pm::hm::IndexPage(lib);
    (void)pm::hm::ContentsPage(lib);
    return 0;
}
