// The profile reader over any bytes: it must never crash, and whatever it
// accepts must survive writing and reading again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "prf/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    pm::prf::ParseResult parsed = pm::prf::ParseProfile(text);
    if (!parsed.data)
        return 0;
    std::string written = pm::prf::SerializeProfile(*parsed.data);
    pm::prf::ParseResult again = pm::prf::ParseProfile(written);
    if (!again.data || !(*again.data == *parsed.data))
        abort();
    if (pm::prf::SerializeProfile(*again.data) != written)
        abort();
    return 0;
}
