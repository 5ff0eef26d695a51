// Printer device contexts: a spooler queue's page drawn through QPainter on
// QPdfWriter, its forms, and the escapes that start, page, submit and
// abort a document.
#include "gpi/device.h"
#include "dos/drives.h"
#include "spl/queues.h"

#include <QIODevice>
#include <QPageLayout>
#include <QPdfWriter>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace pm::gpi {

namespace {

constexpr int kPrinterDpi = 300;

LONG Mm(int hundredths)
{
    return LONG(hundredths / 100);
}

HCINFO FormInfo(const spl::Media &m, bool landscape, bool current)
{
    HCINFO h{};
    std::strncpy(h.szFormname, m.name.c_str(), sizeof h.szFormname - 1);
    int w = m.width, l = m.length, left = m.left, bottom = m.bottom, right = m.right, top = m.top;
    if (landscape) {
        // Turned a quarter to the left: the old right edge is the new top.
        std::swap(w, l);
        int oldLeft = left, oldBottom = bottom, oldRight = right, oldTop = top;
        left = oldTop, bottom = oldLeft, right = oldBottom, top = oldRight;
    }
    h.cx = Mm(w);
    h.cy = Mm(l);
    h.xLeftClip = Mm(left);
    h.yBottomClip = Mm(bottom);
    h.xRightClip = Mm(w - right);
    h.yTopClip = Mm(l - top);
    h.xPels = LONG(std::lround(w / 2540.0 * kPrinterDpi));
    h.yPels = LONG(std::lround(l / 2540.0 * kPrinterDpi));
    h.flAttributes = HCAPS_SELECTABLE | (current ? HCAPS_CURRENT : 0);
    return h;
}

// The print file as the PDF writer sees it: its writes are gathered and
// go to the descriptor in large pieces, and the first write that fails is
// kept with its cause (QFile does not always keep the cause).
class PrintFile : public QIODevice {
public:
    explicit PrintFile(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    ~PrintFile() override
    {
        QIODevice::close();
        ::close(fd_);
    }

    // Writes out what is gathered and flushes it to the disk; the cause of
    // the first failure (an errno value), 0 when everything was written.
    int Sync()
    {
        Drain();
        if (error_ == 0 && ::fsync(fd_) != 0)
            error_ = errno;
        return error_;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        pending_.append(data, size_t(len));
        if (pending_.size() >= kChunk)
            Drain();
        return error_ == 0 ? len : -1;
    }

private:
    static constexpr size_t kChunk = 64 * 1024;

    void Drain()
    {
        for (size_t done = 0; error_ == 0 && done < pending_.size();) {
            ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
            if (n < 0 && errno != EINTR)
                error_ = errno;
            else if (n > 0)
                done += size_t(n);
        }
        pending_.clear();
    }

    int fd_;
    int error_ = 0;
    std::string pending_;
};

class PrinterDevice : public Device {
public:
    PrinterDevice(LONG type, spl::Queue queue, const DRIVDATA &props)
        : Device(type), queue_(std::move(queue)), props_(props), form_(spl::FormOf(queue_, props_))
    {
        layout_ = QPageLayout(QPageSize(QSizeF(form_.width / 100.0, form_.length / 100.0), QPageSize::Millimeter),
                              props_.lOrientation == DRIV_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait,
                              QMarginsF(0, 0, 0, 0));
    }
    ~PrinterDevice() override { Discard(); }

    QSize Size() override { return layout_.fullRectPixels(kPrinterDpi).size(); }
    bool PlainGlyphs() const override { return true; }
    int DpiX() override { return kPrinterDpi; }
    int DpiY() override { return kPrinterDpi; }
    QPainter *Painter() override
    {
        if (!writer_)
            return nullptr;
        if (!painter_) {
            painter_ = std::make_unique<QPainter>();
            drawer_ = std::this_thread::get_id();
            if (!painter_->begin(writer_.get())) {
                painter_.reset();
                return nullptr;
            }
        }
        return painter_.get();
    }

    // The print file is made where the document goes (the built-in queue's
    // folder, so that a full or read-only folder shows at once) under a
    // hidden temporary name.
    LONG StartDoc(std::string title)
    {
        if (Type() != OD_QUEUED || writer_)
            return DEVESC_ERROR;
        job_ = DEVJOBINFO{};
        title_ = std::move(title);
        if (queue_.builtin)
            Note(job_.szFile, ShownPath(spl::PdfFileFor(title_)));
        std::string folder = queue_.builtin ? spl::PdfFolder() : spl::SpoolFolder();
        std::string path = folder + "/.print-XXXXXX";
        int fd = ::mkstemp(path.data());
        if (fd < 0)
            return Fail(queue_.builtin ? std::strerror(errno)
                                       : "the print file cannot be made in " + folder + " (" + std::strerror(errno) + ")");
        path_ = path;
        file_ = std::make_unique<PrintFile>(fd);
        writer_ = std::make_unique<QPdfWriter>(file_.get());
        writer_->setResolution(kPrinterDpi);
        writer_->setPageLayout(layout_);
        writer_->setTitle(QString::fromUtf8(title_.c_str()));
        return DEV_OK;
    }

    LONG NewFrame()
    {
        if (!writer_ || !Painter())
            return DEVESC_ERROR;
        return writer_->newPage() ? DEV_OK : DEVESC_ERROR;
    }

    // The job id, 0 for a document without a page, -1 when it could not be
    // written whole or was refused; nothing of it is left then.
    int EndDoc()
    {
        if (!writer_)
            return Fail("no document was started");
        bool drawn = painter_ != nullptr;
        if (painter_)
            painter_->end();
        painter_.reset();
        writer_.reset();
        if (!drawn) {
            DropFile();
            return 0;
        }
        if (std::string error = CloseFile(); !error.empty()) {
            DropFile();
            return Fail(queue_.builtin ? error : "the print file cannot be written (" + error + ")");
        }
        std::string path = std::exchange(path_, std::string());
        spl::Submitted done = spl::SubmitJob(queue_.name, path, title_, props_);
        if (!done.file.empty())
            Note(job_.szFile, ShownPath(done.file));
        if (done.job <= 0)
            return Fail(done.error.empty() ? "the print server refused the job" : done.error);
        job_.ulJob = ULONG(done.job);
        return done.job;
    }

    const DEVJOBINFO &Job() const { return job_; }

    void Discard()
    {
        if (painter_ && drawer_ != std::this_thread::get_id()) {
            // Ending the painter writes the fonts of the thread that drew,
            // whose font caches may be gone with it: the half-written
            // document is given up unended, and only its file removed.
            (void)painter_.release();
            (void)writer_.release();
        }
        if (painter_)
            painter_->end();
        painter_.reset();
        writer_.reset();
        DropFile();
    }

    std::vector<HCINFO> Forms() const
    {
        bool landscape = props_.lOrientation == DRIV_LANDSCAPE;
        std::vector<HCINFO> forms;
        bool currentListed = false;
        for (const spl::Media &m : queue_.media) {
            bool current = m.name == form_.name;
            currentListed |= current;
            forms.push_back(FormInfo(m, landscape, current));
        }
        if (!currentListed)
            forms.push_back(FormInfo(form_, landscape, true));
        return forms;
    }

private:
    static void Note(char (&field)[CCHJOBTEXT], const std::string &text)
    {
        size_t n = std::min(text.size(), sizeof field - 1);
        std::memcpy(field, text.data(), n);
        field[n] = '\0';
    }

    // The drive form a user of the program knows, else the Linux path.
    static std::string ShownPath(const std::string &linuxPath)
    {
        auto drive = dos::ToDrivePath(linuxPath);
        return drive ? *drive : linuxPath;
    }

    int Fail(const std::string &why)
    {
        Note(job_.szError, why);
        return DEVESC_ERROR;
    }

    // Flushes the print file to the disk and closes it; the error that
    // kept it from being written whole, empty when it was.
    std::string CloseFile()
    {
        int error = file_->Sync();
        file_.reset();
        return error ? std::strerror(error) : std::string();
    }

    // Closes and removes the print file, whatever it holds.
    void DropFile()
    {
        file_.reset();
        if (!path_.empty())
            ::unlink(path_.c_str());
        path_.clear();
    }

    spl::Queue queue_;
    DRIVDATA props_;
    spl::Media form_;
    QPageLayout layout_;
    std::unique_ptr<PrintFile> file_; // outlives the writer, which writes into it
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    std::thread::id drawer_;
    std::string path_;
    std::string title_;
    DEVJOBINFO job_{};
};

PrinterDevice *PrinterOf(HDC hdc)
{
    return dynamic_cast<PrinterDevice *>(FindDevice(hdc));
}

} // namespace

std::unique_ptr<Device> OpenPrinterDevice(LONG type, LONG lCount, PDEVOPENDATA pdopData)
{
    if (!pdopData || lCount < 1 || !pdopData[0] || !*pdopData[0])
        return nullptr;
    spl::Queue queue;
    if (!spl::FindQueue(pdopData[0], &queue))
        return nullptr;
    const auto *given = lCount >= 3 ? reinterpret_cast<const DRIVDATA *>(pdopData[2]) : nullptr;
    if (given && !spl::UsableDriverData(given))
        return nullptr;
    DRIVDATA props = given ? *given : spl::DefaultDriverData(queue);
    return std::make_unique<PrinterDevice>(type, std::move(queue), props);
}

} // namespace pm::gpi

using namespace pm::gpi;

LONG DevEscape(HDC hdc, LONG lCode, LONG lInCount, PBYTE pbInData, PLONG plOutCount, PBYTE pbOutData)
{
    PrinterDevice *dev = PrinterOf(hdc);
    if (!dev)
        return DEVESC_ERROR;
    switch (lCode) {
    case DEVESC_STARTDOC: {
        std::string name;
        if (pbInData && lInCount > 0)
            name.assign(reinterpret_cast<const char *>(pbInData), strnlen(reinterpret_cast<const char *>(pbInData), size_t(lInCount)));
        return dev->StartDoc(std::move(name));
    }
    case DEVESC_NEWFRAME:
        return dev->NewFrame();
    case DEVESC_ENDDOC: {
        int job = dev->EndDoc();
        if (job < 0)
            return DEVESC_ERROR;
        if (plOutCount && pbOutData && *plOutCount >= LONG(sizeof(USHORT))) {
            USHORT id = USHORT(job);
            std::memcpy(pbOutData, &id, sizeof id);
            *plOutCount = sizeof id;
        }
        return DEV_OK;
    }
    case DEVESC_ABORTDOC:
        dev->Discard();
        return DEV_OK;
    case DEVESC_QUERYJOB:
        if (!plOutCount || !pbOutData || *plOutCount < LONG(sizeof(DEVJOBINFO)))
            return DEVESC_ERROR;
        std::memcpy(pbOutData, &dev->Job(), sizeof(DEVJOBINFO));
        *plOutCount = sizeof(DEVJOBINFO);
        return DEV_OK;
    default:
        return DEVESC_NOTIMPLEMENTED;
    }
}

LONG DevQueryHardcopyCaps(HDC hdc, LONG lStartForm, LONG lForms, PHCINFO phciHcInfo)
{
    PrinterDevice *dev = PrinterOf(hdc);
    if (!dev || lStartForm < 0 || lForms < 0 || (lForms > 0 && !phciHcInfo))
        return DEVESC_ERROR;
    std::vector<HCINFO> forms = dev->Forms();
    if (lForms == 0)
        return LONG(forms.size());
    LONG n = 0;
    for (size_t i = size_t(lStartForm); i < forms.size() && n < lForms; ++i)
        phciHcInfo[n++] = forms[i];
    return n;
}
