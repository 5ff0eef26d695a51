// Handing a finished PDF to a queue: a file in the built-in queue's folder,
// or a CUPS job with the job properties as IPP options.
#include "spl/queues.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pm::spl {

namespace {

// The title as a file name: characters a file name cannot hold, and
// leading dots, become '_'; an empty title is "document".
std::string FileStem(const std::string &title)
{
    std::string stem;
    for (char c : title)
        stem += (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    while (!stem.empty() && stem.front() == '.')
        stem.front() = '_';
    if (stem.size() > 200)
        stem.resize(200); // room for " (n).pdf" within a file-name limit
    return stem.empty() ? "document" : stem;
}

// Moves the file to "<stem>.pdf", or "<stem> (2).pdf" and on when that is
// taken; link() fails rather than replacing a file that appeared meanwhile.
bool MoveToFreeName(const std::string &from, const std::string &folder, const std::string &stem)
{
    for (int n = 1; n < 10000; ++n) {
        std::string to = folder + "/" + stem + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".pdf";
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

int PrintWithCups(const std::string &queue, const std::string &path, const std::string &title,
                  const DRIVDATA &props)
{
    cups_option_t *options = nullptr;
    int n = 0;
    n = cupsAddIntegerOption("copies", std::clamp<int>(props.cCopies, 1, 999), n, &options);
    if (props.szForm[0])
        n = cupsAddOption("media", props.szForm, n, &options);
    const char *sides = props.lDuplex == DRIV_DUPLEX_LONG    ? CUPS_SIDES_TWO_SIDED_PORTRAIT
                        : props.lDuplex == DRIV_DUPLEX_SHORT ? CUPS_SIDES_TWO_SIDED_LANDSCAPE
                                                             : CUPS_SIDES_ONE_SIDED;
    n = cupsAddOption("sides", sides, n, &options);
    int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), path.c_str(), title.c_str(), n, options);
    cupsFreeOptions(n, options);
    return job;
}

} // namespace

int SubmitJob(const std::string &queue, const std::string &pdfPath, const std::string &title,
              const DRIVDATA &props)
{
    Queue q;
    if (!FindQueue(queue, &q)) {
        ::unlink(pdfPath.c_str());
        return 0;
    }
    if (q.builtin)
        return MoveToFreeName(pdfPath, PdfFolder(), FileStem(title)) ? 1 : 0;
    int job = PrintWithCups(queue, pdfPath, title, props);
    ::unlink(pdfPath.c_str());
    return job;
}

} // namespace pm::spl
