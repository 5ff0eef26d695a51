// A queue's driver data as a program hands it to DevOpenDC and
// DevPostDeviceModes, over any bytes: the first bytes are the DRIVDATA (in
// a block of exactly the input's size, so that reading past what the
// program owns is caught), the rest describe the queue as the print server
// tells it (driver name, default paper, papers, one a line). The check
// must refuse what it cannot use, and the paper of what it accepts, or of
// the queue's own defaults, is always a real size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "spl/queues.h"

namespace {

pm::spl::Queue QueueFrom(std::string_view text)
{
    pm::spl::Queue q;
    q.name = "Fuzz";
    int line = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string field(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line == 0)
            q.driver = field;
        else if (line == 1)
            q.defaultMedia = field;
        else
            q.media.push_back(pm::spl::Media{field, field.size() > 1 ? 10000 + line : 0, 20000 + line, 0, 0, 0, 0});
        ++line;
    }
    return q;
}

void CheckForm(const pm::spl::Media &m)
{
    if (m.name.empty() || m.width <= 0 || m.length <= 0)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t cbGiven = size < sizeof(DRIVDATA) ? size : sizeof(DRIVDATA);
    pm::spl::Queue q = QueueFrom(std::string_view(reinterpret_cast<const char *>(data) + cbGiven, size - cbGiven));

    DRIVDATA defaults = pm::spl::DefaultDriverData(q);
    if (!pm::spl::UsableDriverData(&defaults))
        abort();
    CheckForm(pm::spl::FormOf(q, defaults));

    // The program owns cb bytes, at least the LONG that says so.
    if (cbGiven < sizeof(LONG))
        return 0;
    std::unique_ptr<char[]> block(new char[cbGiven]);
    std::memcpy(block.get(), data, cbGiven);
    const auto *given = reinterpret_cast<const DRIVDATA *>(block.get());
    LONG cb;
    std::memcpy(&cb, block.get(), sizeof cb);
    if (cb < LONG(sizeof(LONG)) || size_t(cb) > cbGiven)
        return 0;
    if (pm::spl::UsableDriverData(given))
        CheckForm(pm::spl::FormOf(q, *given));
    return 0;
}
