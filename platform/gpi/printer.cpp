// Printer device contexts: a spooler queue's page drawn through QPainter on
// QPdfWriter, its forms, and the escapes that start, page, submit and
// abort a document.
#include "gpi/device.h"
#include "spl/queues.h"

#include <QPageLayout>
#include <QPdfWriter>

#include <cmath>
#include <cstdlib>
#include <cstring>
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

    LONG StartDoc(std::string title)
    {
        if (Type() != OD_QUEUED || writer_)
            return DEVESC_ERROR;
        std::string folder = queue_.builtin ? spl::PdfFolder() : std::string(P_tmpdir);
        std::string path = folder + "/.print-XXXXXX";
        int fd = ::mkstemp(path.data());
        if (fd < 0)
            return DEVESC_ERROR;
        ::close(fd);
        path_ = path;
        title_ = std::move(title);
        writer_ = std::make_unique<QPdfWriter>(QString::fromStdString(path_));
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

    // The job id, 0 for a document without a page, -1 when refused.
    int EndDoc()
    {
        if (!writer_)
            return -1;
        bool drawn = painter_ != nullptr;
        if (painter_)
            painter_->end();
        painter_.reset();
        writer_.reset();
        std::string path = std::exchange(path_, std::string());
        if (!drawn) {
            ::unlink(path.c_str());
            return 0;
        }
        int job = spl::SubmitJob(queue_.name, path, title_, props_);
        return job > 0 ? job : -1;
    }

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
        if (!path_.empty())
            ::unlink(path_.c_str());
        path_.clear();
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
    spl::Queue queue_;
    DRIVDATA props_;
    spl::Media form_;
    QPageLayout layout_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    std::thread::id drawer_;
    std::string path_;
    std::string title_;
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
