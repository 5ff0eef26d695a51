// The files-list reader over any bytes: it must never read past the data,
// hand on only paths that lie inside it and fit a path buffer, and read back
// what a well-formed file of the same paths holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os2.h"

#include "filelist/listfile.h"

namespace {

struct Seen {
    const uint8_t *data;
    size_t size;
    std::vector<std::string> paths;
};

void Collect(PCSZ pszPath, PVOID pv)
{
    auto *seen = static_cast<Seen *>(pv);
    const auto *p = reinterpret_cast<const uint8_t *>(pszPath);
    if (p < seen->data || p >= seen->data + seen->size)
        abort();
    size_t cch = strnlen(pszPath, size_t(seen->data + seen->size - p));
    if (cch == 0 || cch >= CCHMAXPATH || p + cch >= seen->data + seen->size)
        abort();
    seen->paths.emplace_back(pszPath, cch);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Seen seen{data, size, {}};
    ULONG tooLong = 0;
    ULONG result = ParseFilesList(data, ULONG(size), Collect, &seen, &tooLong);
    if (result != LISTFILE_READ && result != LISTFILE_DAMAGED && result != LISTFILE_NOTALIST)
        abort();
    if (result == LISTFILE_NOTALIST && (!seen.paths.empty() || tooLong != 0))
        abort();

    // The same paths written as a sound file read back the same.
    std::string sound("Tarnwick\x01\x00\x01\x00", 12);
    sound.append(16, '\0');
    for (const std::string &path : seen.paths) {
        sound.append(4, '\0');
        sound.append(path);
        sound.push_back('\0');
    }
    sound.append(4, '\0');
    std::vector<uint8_t> bytes(sound.begin(), sound.end());
    Seen again{bytes.data(), bytes.size(), {}};
    if (ParseFilesList(bytes.data(), ULONG(bytes.size()), Collect, &again, nullptr) != LISTFILE_READ ||
        again.paths != seen.paths)
        abort();
    return 0;
}
