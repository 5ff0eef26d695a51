// Path translation over any bytes, both ways: drive-form paths (as a
// program, a profile or a files list names them) to Linux paths, and Linux
// paths (as a drop or the command line gives them) to drive form, over the
// root of fuzzroot.h.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dos/drives.h"
#include "dos/paths.h"
#include "fuzzroot.h"

namespace {

bool IsDriveForm(const std::string &path)
{
    return path.size() >= 3 && path.size() <= pm::dos::kMaxPath && path[0] >= 'A' && path[0] <= 'Z' &&
           path[1] == ':' && path[2] == '\\' && path.find('\0') == std::string::npos;
}

void CheckDriveForm(std::string_view input)
{
    auto full = pm::dos::FullDrivePath(input);
    if (!full)
        return;
    if (!IsDriveForm(*full))
        abort();
    // A full path is its own full form.
    auto again = pm::dos::FullDrivePath(*full);
    if (!again || *again != *full)
        abort();
    auto linux = pm::dos::ToLinuxPath(input);
    if (linux && (linux->empty() || (*linux)[0] != '/' || linux->find('\0') != std::string::npos))
        abort();
}

void CheckLinuxForm(std::string_view input)
{
    auto drive = pm::dos::ToDrivePath(input);
    if (!drive)
        return;
    if (!IsDriveForm(*drive))
        abort();
    // What a drop names on a drive can be found again there.
    if (!pm::dos::ToLinuxPath(*drive))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &base = fuzzroot::Make();
    std::string_view input(reinterpret_cast<const char *>(data), size);
    CheckDriveForm(input);
    CheckLinuxForm(input);
    // A Linux path inside the root's drives, as a drop gives it.
    if (!input.empty() && input[0] != '/')
        CheckLinuxForm(base + "/c/" + std::string(input));
    return 0;
}
