// The queue list: CUPS destinations through libcups plus the built-in PDF
// queue, SplEnumQueue's level-3 buffer, and the default queue that the
// user profile answers for "PM_SPOOLER" "QUEUE".
#include "spl/queues.h"
#include "dos/dos.h"
#include "dos/dossystem.h"
#include "prf/profile.h"

#include <cups/cups.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <sys/stat.h>

namespace pm::spl {

namespace {

// A print server that does not answer within this time counts as none, so
// that start-up never waits on a dead network server.
constexpr int kConnectMs = 3000;

struct HttpCloser {
    void operator()(http_t *http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;

Http Connect()
{
    return Http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr));
}

struct Dests {
    cups_dest_t *list = nullptr;
    int count = 0;
    ~Dests() { cupsFreeDests(count, list); }
};

std::string Option(const cups_dest_t &d, const char *name)
{
    const char *v = cupsGetOption(name, d.num_options, d.options);
    return v ? v : "";
}

void ReadMedia(http_t *http, cups_dest_t *dest, Queue &q)
{
    cups_dinfo_t *info = cupsCopyDestInfo(http, dest);
    if (!info)
        return;
    int n = cupsGetDestMediaCount(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < n; ++i) {
        cups_size_t size;
        if (!cupsGetDestMediaByIndex(http, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            continue;
        q.media.push_back(Media{size.media, size.width, size.length, size.left, size.bottom, size.right, size.top});
    }
    cups_size_t def;
    if (cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &def))
        q.defaultMedia = def.media;
    q.duplex = cupsCheckDestSupported(http, dest, info, CUPS_SIDES, CUPS_SIDES_TWO_SIDED_PORTRAIT);
    cupsFreeDestInfo(info);
}

Queue FromDest(http_t *http, cups_dest_t &d, bool withMedia)
{
    Queue q;
    q.name = d.name;
    q.comment = Option(d, "printer-info");
    std::string model = Option(d, "printer-make-and-model");
    // The device part goes up to the end: a '.' in it is part of the model.
    q.driver = "CUPS." + (model.empty() ? q.name : model);
    q.isDefault = d.is_default;
    if (withMedia)
        ReadMedia(http, &d, q);
    return q;
}

Queue Builtin(const std::vector<Queue> &others)
{
    Queue q;
    q.name = SPL_PDFQUEUE;
    // A CUPS destination of the same name keeps it; ours steps aside.
    if (std::any_of(others.begin(), others.end(), [&](const Queue &o) { return o.name == q.name; }))
        q.name = SPL_PDFQUEUE "_FILE";
    q.comment = SPL_PDFQUEUE_COMMENT;
    q.driver = "PDF.PDF file";
    q.builtin = true;
    q.defaultMedia = LocalePaper();
    for (const char *name : {"iso_a4_210x297mm", "na_letter_8.5x11in", "na_legal_8.5x14in", "iso_a3_297x420mm",
                             "iso_a5_148x210mm"}) {
        Media m;
        if (StandardMedia(name, &m))
            q.media.push_back(m);
    }
    return q;
}

std::vector<Queue> List(bool withMedia, const std::string *only)
{
    std::vector<Queue> queues;
    if (Http http = Connect()) {
        Dests dests;
        dests.count = cupsGetDests2(http.get(), &dests.list);
        for (int i = 0; i < dests.count; ++i) {
            cups_dest_t &d = dests.list[i];
            if (d.instance)
                continue; // lpoptions instances share their printer's queue
            if (only && *only != d.name)
                continue;
            queues.push_back(FromDest(http.get(), d, withMedia));
        }
    }
    Queue builtin = Builtin(queues);
    if (!only || *only == builtin.name)
        queues.push_back(std::move(builtin));
    return queues;
}

std::string DefaultQueueName()
{
    std::vector<Queue> queues = List(false, nullptr);
    for (const Queue &q : queues)
        if (q.isDefault)
            return q.name;
    return queues.back().name; // the built-in queue, always last
}

// The user profile's "PM_SPOOLER" "QUEUE": "name;" as on PM. Registered
// when this file is linked, which every program that enumerates queues does.
const bool kProviderSet = [] {
    pm::prf::SetDefaultQueueProvider([] { return std::optional<std::string>(DefaultQueueName() + ";"); });
    return true;
}();

void CopyText(char *dst, size_t cb, const std::string &src)
{
    size_t n = std::min(cb - 1, src.size());
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

} // namespace

std::vector<Queue> ListQueues()
{
    return List(true, nullptr);
}

std::vector<Queue> ListQueuesQuickly()
{
    return List(false, nullptr);
}

bool FindQueue(const std::string &name, Queue *queue)
{
    std::vector<Queue> found = List(true, &name);
    if (found.empty())
        return false;
    *queue = std::move(found.front());
    return true;
}

std::string LocalePaper()
{
    // glibc's LC_PAPER height: 279 mm is Letter, anything else A4.
#ifdef _NL_PAPER_HEIGHT
    const char *locale = std::setlocale(LC_PAPER, nullptr);
    std::string saved = locale ? locale : "C";
    std::setlocale(LC_PAPER, "");
    int height = int(reinterpret_cast<intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
    std::setlocale(LC_PAPER, saved.c_str());
    if (height == 279)
        return "na_letter_8.5x11in";
#endif
    return "iso_a4_210x297mm";
}

bool StandardMedia(const std::string &name, Media *media)
{
    // The built-in queue leaves a quarter inch on every side, as most
    // desktop printers do. A self-describing name can give a size of
    // nothing ("iso_a4_210x_297mm") or one smaller than those margins.
    constexpr int kMargin = 635;
    pwg_media_t *pwg = pwgMediaForPWG(name.c_str());
    if (!pwg || !pwg->pwg || pwg->width <= 2 * kMargin || pwg->length <= 2 * kMargin)
        return false;
    *media = Media{pwg->pwg, pwg->width, pwg->length, kMargin, kMargin, kMargin, kMargin};
    return true;
}

bool UsableDriverData(const DRIVDATA *d)
{
    // The strings are read as C strings everywhere after this check.
    return d && d->cb == LONG(sizeof(DRIVDATA)) && d->lVersion == DRIVDATA_VERSION &&
           std::memchr(d->szDeviceName, '\0', sizeof d->szDeviceName) && std::memchr(d->szForm, '\0', sizeof d->szForm);
}

Media FormOf(const Queue &q, const DRIVDATA &d)
{
    std::string form = d.szForm[0] ? std::string(d.szForm) : q.defaultMedia;
    // A paper the print server lists without a name or a size is no paper.
    for (const Media &m : q.media)
        if (m.name == form && !form.empty() && m.width > 0 && m.length > 0)
            return m;
    Media m;
    if (StandardMedia(form, &m) || StandardMedia(LocalePaper(), &m))
        return m;
    return Media{"iso_a4_210x297mm", 21000, 29700, 635, 635, 635, 635};
}

DRIVDATA DefaultDriverData(const Queue &queue)
{
    DRIVDATA d{};
    d.cb = sizeof(DRIVDATA);
    d.lVersion = DRIVDATA_VERSION;
    size_t dot = queue.driver.find('.');
    CopyText(d.szDeviceName, sizeof d.szDeviceName, dot == std::string::npos ? "" : queue.driver.substr(dot + 1));
    d.cCopies = 1;
    d.lOrientation = DRIV_PORTRAIT;
    d.lDuplex = DRIV_SIMPLEX;
    d.fDuplexCapable = queue.duplex;
    // Empty: the printer's own default paper, looked up when it is used.
    CopyText(d.szForm, sizeof d.szForm, queue.defaultMedia);
    return d;
}

std::string PdfFolder()
{
    std::string folder = pm::dos::DosSystem::Instance().Drives().Root() + "/PDF";
    ::mkdir(folder.c_str(), 0777);
    return folder;
}

} // namespace pm::spl

using namespace pm::spl;

namespace {

// Level 3 layout: the records, then each queue's strings and driver data,
// DRIVDATA aligned for its LONGs.
struct Layout {
    size_t records = 0;
    size_t total = 0;
};

size_t StringsSize(const Queue &q)
{
    return q.name.size() * 2 + q.comment.size() + q.driver.size() + 7; // seven strings with their NULs
}

size_t AlignUp(size_t n)
{
    return (n + alignof(DRIVDATA) - 1) & ~(alignof(DRIVDATA) - 1);
}

} // namespace

SPLERR SplEnumQueue(PCSZ pszComputerName, ULONG ulLevel, PVOID pBuf, ULONG cbBuf, PULONG pcReturned,
                    PULONG pcTotal, PULONG pcbNeeded, PVOID)
{
    if (pszComputerName && *pszComputerName)
        return ERROR_INVALID_PARAMETER;
    if (ulLevel != 3)
        return ERROR_INVALID_LEVEL;
    if (!pcReturned || !pcTotal || !pcbNeeded || (cbBuf && !pBuf))
        return ERROR_INVALID_PARAMETER;
    // Without media: asking every printer for its papers could take long,
    // and a device context looks them up for its own queue.
    std::vector<Queue> queues = pm::spl::ListQueuesQuickly();
    size_t need = queues.size() * sizeof(PRQINFO3);
    for (const Queue &q : queues)
        need = AlignUp(need + StringsSize(q)) + sizeof(DRIVDATA);
    *pcTotal = ULONG(queues.size());
    *pcbNeeded = ULONG(need);
    *pcReturned = 0;
    if (cbBuf < need)
        return ERROR_MORE_DATA;

    auto *base = static_cast<char *>(pBuf);
    auto *records = reinterpret_cast<PPRQINFO3>(base);
    size_t at = queues.size() * sizeof(PRQINFO3);
    auto put = [&](const std::string &s) {
        char *p = base + at;
        std::memcpy(p, s.c_str(), s.size() + 1);
        at += s.size() + 1;
        return p;
    };
    for (size_t i = 0; i < queues.size(); ++i) {
        const Queue &q = queues[i];
        PRQINFO3 &r = records[i];
        r = PRQINFO3{};
        r.pszName = put(q.name);
        r.uPriority = 5;
        r.pszSepFile = put("");
        r.pszPrProc = put("");
        r.pszParms = put("");
        r.pszComment = put(q.comment);
        r.pszPrinters = put(q.name);
        r.pszDriverName = put(q.driver);
        at = AlignUp(at);
        DRIVDATA d = DefaultDriverData(q);
        std::memcpy(base + at, &d, sizeof d);
        r.pDriverData = reinterpret_cast<PDRIVDATA>(base + at);
        at += sizeof d;
    }
    *pcReturned = ULONG(queues.size());
    return 0;
}
