// Handing a finished PDF to a queue: a file in the built-in queue's folder,
// or a CUPS job with the job properties as IPP options.
#include "spl/queues.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
// The name it got, or the error that stopped it.
std::string MoveToFreeName(const std::string &from, const std::string &folder, const std::string &stem,
                           std::string *error)
{
    for (int n = 1; n < 10000; ++n) {
        std::string to = folder + "/" + stem + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".pdf";
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return to;
        }
        if (errno != EEXIST) {
            *error = std::strerror(errno);
            return {};
        }
    }
    *error = "every name for the file is taken";
    return {};
}

struct OptionsFree {
    int count = 0;
    cups_option_t *options = nullptr;
    ~OptionsFree() { cupsFreeOptions(count, options); }
};

// The job properties as IPP options.
void AddOptions(const DRIVDATA &props, OptionsFree &o)
{
    o.count = cupsAddIntegerOption("copies", std::clamp<int>(props.cCopies, 1, 999), o.count, &o.options);
    if (props.szForm[0])
        o.count = cupsAddOption("media", props.szForm, o.count, &o.options);
    const char *sides = props.lDuplex == DRIV_DUPLEX_LONG    ? CUPS_SIDES_TWO_SIDED_PORTRAIT
                        : props.lDuplex == DRIV_DUPLEX_SHORT ? CUPS_SIDES_TWO_SIDED_LANDSCAPE
                                                             : CUPS_SIDES_ONE_SIDED;
    o.count = cupsAddOption("sides", sides, o.count, &o.options);
}

// A job of one PDF document, both named by the title (cupsPrintFile would
// name the document by its file). The job id, or 0 with *error set.
int PrintWithCups(const std::string &queue, const std::string &path, const std::string &title,
                  const DRIVDATA &props, std::string *error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "the print file cannot be read";
        return 0;
    }
    OptionsFree o;
    AddOptions(props, o);
    int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), o.count, o.options);
    if (job <= 0) {
        *error = cupsLastErrorString();
        return 0;
    }
    bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) ==
                HTTP_STATUS_CONTINUE;
    char buffer[65536];
    while (sent && in) {
        in.read(buffer, sizeof buffer);
        if (in.gcount() > 0)
            sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer, size_t(in.gcount())) == HTTP_STATUS_CONTINUE;
    }
    sent = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) == IPP_STATUS_OK && sent;
    if (!sent) {
        *error = cupsLastErrorString();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
        return 0;
    }
    return job;
}

} // namespace

std::string PdfFileFor(const std::string &title)
{
    return PdfFolder() + "/" + FileStem(title) + ".pdf";
}

std::string SpoolFolder()
{
    const char *tmp = std::getenv("TMPDIR");
    return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

Submitted SubmitJob(const std::string &queue, const std::string &pdfPath, const std::string &title,
                    const DRIVDATA &props)
{
    Submitted result;
    Queue q;
    if (!FindQueue(queue, &q)) {
        result.error = "the queue " + queue + " is gone";
    } else if (q.builtin) {
        result.file = MoveToFreeName(pdfPath, PdfFolder(), FileStem(title), &result.error);
        if (!result.file.empty())
            result.job = 1;
        else
            result.file = PdfFileFor(title);
    } else {
        result.job = PrintWithCups(queue, pdfPath, title, props, &result.error);
    }
    ::unlink(pdfPath.c_str());
    return result;
}

} // namespace pm::spl
