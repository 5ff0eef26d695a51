// The spooler's queues and printer device contexts on the built-in PDF
// queue: enumeration in two calls, the default queue, forms and
// resolutions, documents ended, aborted and empty, job properties.
#include "platform/win/pmtest.h"

#include "os2.h"
#include "dos/drives.h"
#include "win/testhooks.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QSpinBox>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh root folder and no print server, so only the built-in PDF queue is left
// and its output can be counted.
class SplTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hab = pmtest::StartWindowSystem();
        // The process id keeps parallel runs apart, and the counter keeps apart the tests of one
        // run.
        root = fs::temp_directory_path() / ("quorvane-spl-" + std::to_string(getpid()) + "-" + std::to_string(++n));
        fs::remove_all(root);
        fs::create_directories(root);
        setenv("QUORVANE_ROOT", root.c_str(), 1);
        // Nothing creates this socket, so printers set up on the machine running the tests cannot
        // appear in the list.
        setenv("CUPS_SERVER", (root / "no-cups.sock").c_str(), 1);
        pm::dos::ResetForTests();
    }
    void TearDown() override { fs::remove_all(root); }

    // The first call has no buffer and must fail with the size needed; the second fills a buffer
    // of exactly that size. The entries point into the buffer, so the caller has to keep the
    // returned vector while using them.
    std::vector<BYTE> Enumerate(ULONG *pcReturned)
    {
        ULONG cTotal = 0, cbNeeded = 0;
        EXPECT_EQ(SplEnumQueue(nullptr, 3, nullptr, 0, pcReturned, &cTotal, &cbNeeded, nullptr), ERROR_MORE_DATA);
        std::vector<BYTE> buf(cbNeeded);
        EXPECT_EQ(SplEnumQueue(nullptr, 3, buf.data(), cbNeeded, pcReturned, &cTotal, &cbNeeded, nullptr), 0u);
        EXPECT_EQ(*pcReturned, cTotal);
        return buf;
    }

    // Without driver data the queue's own settings apply. The 4 is the number of leading fields of
    // dop that are filled in.
    HDC OpenPrinter(LONG type, PDRIVDATA pdriv = nullptr, const char *queue = SPL_PDFQUEUE)
    {
        DEVOPENSTRUC dop{};
        dop.pszLogAddress = const_cast<PSZ>(queue);
        dop.pszDriverName = const_cast<PSZ>("PDF");
        dop.pdriv = pdriv;
        dop.pszDataType = const_cast<PSZ>("PM_Q_STD");
        return DevOpenDC(hab, type, "*", 4, reinterpret_cast<PDEVOPENDATA>(&dop), NULLHANDLE);
    }

    // Lists every file whatever its ending, so a temporary file left behind is counted too. The
    // folder may not exist before the first document, which gives an empty list.
    std::vector<fs::path> Pdfs() const
    {
        std::vector<fs::path> all;
        if (fs::exists(root / "PDF"))
            for (const auto &e : fs::directory_iterator(root / "PDF"))
                all.push_back(e.path());
        return all;
    }

    // Relies on the pdftotext program, which ends each page with a form feed. If it cannot run,
    // the result is empty.
    static std::string Text(const fs::path &pdf)
    {
        std::string out;
        FILE *p = popen(("pdftotext '" + pdf.string() + "' - 2>/dev/null").c_str(), "r");
        char buf[4096];
        if (!p)
            return out;
        for (size_t k; (k = fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, k);
        pclose(p);
        return out;
    }

    // A document of the given pages, each with one text; the job id.
    LONG PrintPages(const char *title, std::vector<std::string> pages, bool end = true)
    {
        HDC hdc = OpenPrinter(OD_QUEUED);
        EXPECT_NE(hdc, DEV_ERROR);
        SIZEL page{0, 0};
        // GPIA_ASSOC ties the presentation space to the device at once, and the 0 by 0 page asks
        // for the device's own size.
        HPS hps = GpiCreatePS(hab, hdc, &page, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
        EXPECT_EQ(DevEscape(hdc, DEVESC_STARTDOC, LONG(strlen(title)), (PBYTE)title, nullptr, nullptr), DEV_OK);
        for (size_t i = 0; i < pages.size(); ++i) {
            // A new frame is asked for only between pages: two texts need one, and an empty list
            // draws nothing at all.
            if (i > 0) {
                EXPECT_EQ(DevEscape(hdc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr), DEV_OK);
            }
            POINTL at{300, 3000};
            GpiCharStringAt(hps, &at, LONG(pages[i].size()), pages[i].c_str());
        }
        // Starts as a value no test expects, so a job id of 0 must have been written by the call.
        USHORT job = 0xFFFF;
        LONG cb = sizeof job;
        LONG rc = DevEscape(hdc, end ? DEVESC_ENDDOC : DEVESC_ABORTDOC, 0, nullptr, &cb, (PBYTE)&job);
        EXPECT_EQ(rc, DEV_OK);
        // Undone in reverse order: the presentation space is released from the device and
        // destroyed before the device context is closed.
        GpiAssociate(hps, NULLHANDLE);
        GpiDestroyPS(hps);
        EXPECT_EQ(DevCloseDC(hdc), DEV_OK);
        return end ? job : 0;
    }

    HAB hab = NULLHANDLE;
    fs::path root;
    // Shared by all tests of the class, since the fixture object is new for each one.
    static inline int n = 0;
};

TEST_F(SplTest, WithoutAPrintServerTheBuiltInQueueAloneIsListed)
{
    ULONG c = 0;
    std::vector<BYTE> buf = Enumerate(&c);
    ASSERT_EQ(c, 1u);
    auto *q = reinterpret_cast<PPRQINFO3>(buf.data());
    EXPECT_STREQ(q->pszName, "PDF");
    EXPECT_STREQ(q->pszComment, "Print to PDF file");
    EXPECT_STREQ(q->pszDriverName, "PDF.PDF file");
    EXPECT_STREQ(q->pszPrinters, "PDF");
    ASSERT_NE(q->pDriverData, nullptr);
    EXPECT_EQ(q->pDriverData->cb, LONG(sizeof(DRIVDATA)));
    EXPECT_EQ(q->pDriverData->cCopies, 1);
    EXPECT_STREQ(q->pDriverData->szDeviceName, "PDF file");
    // Everything lies inside the buffer the first call asked for.
    for (PCSZ s : {(PCSZ)q->pszName, (PCSZ)q->pszComment, (PCSZ)q->pszDriverName, (PCSZ)q->pDriverData})
        EXPECT_TRUE(s >= (PCSZ)buf.data() && s < (PCSZ)buf.data() + buf.size());

    ULONG ret, total, need;
    // Level 1 is refused outright, even though the call only asks for a size.
    EXPECT_EQ(SplEnumQueue(nullptr, 1, nullptr, 0, &ret, &total, &need, nullptr), ULONG(ERROR_INVALID_LEVEL));
    CHAR sz[64] = "";
    PrfQueryProfileString(HINI_PROFILE, "PM_SPOOLER", "QUEUE", "", sz, sizeof sz);
    // The queue name is stored with a semicolon after it.
    EXPECT_STREQ(sz, "PDF;") << "the default queue";
}

TEST_F(SplTest, APrinterAnswersItsResolutionAndCurrentForm)
{
    DRIVDATA d{};
    d.cb = sizeof d;
    d.lVersion = DRIVDATA_VERSION;
    d.cCopies = 1;
    strcpy(d.szForm, "na_letter_8.5x11in");
    HDC hdc = OpenPrinter(OD_INFO, &d);
    ASSERT_NE(hdc, DEV_ERROR);
    LONG res[2];
    ASSERT_TRUE(DevQueryCaps(hdc, CAPS_HORIZONTAL_RESOLUTION, 2, res));
    // 300 dots per inch is about 11811 pels per metre; 11811 * 254 / 10000 is 299.9994, which
    // integer division cuts to 299.
    EXPECT_EQ(res[0] * 254 / 10000, 299) << "300 dots per inch, in pels per metre";
    // With a count of 0 the call returns how many forms there are, which sizes the vector for the
    // second call.
    LONG cForms = DevQueryHardcopyCaps(hdc, 0, 0, nullptr);
    ASSERT_GT(cForms, 1);
    std::vector<HCINFO> forms(static_cast<size_t>(cForms));
    EXPECT_EQ(DevQueryHardcopyCaps(hdc, 0, cForms, forms.data()), cForms);
    auto current = std::find_if(forms.begin(), forms.end(), [](const HCINFO &h) { return h.flAttributes & HCAPS_CURRENT; });
    ASSERT_NE(current, forms.end());
    EXPECT_STREQ(current->szFormname, "na_letter_8.5x11in");
    // Sizes are whole millimetres, cut off: 8.5 inches is 215.9 mm and 11 inches is 279.4 mm. The
    // pels are 8.5 * 300 and 11 * 300.
    EXPECT_EQ(current->cx, 215);
    EXPECT_EQ(current->cy, 279);
    EXPECT_EQ(current->xLeftClip, 6);
    // The clip limits are measured from the lower left corner, so the top one is the height less
    // the 6 mm margin.
    EXPECT_EQ(current->yTopClip, 279 - 6);
    EXPECT_EQ(current->xPels, 2550);
    EXPECT_EQ(current->yPels, 3300);
    EXPECT_EQ(DevCloseDC(hdc), DEV_OK);

    // Foreign driver data, a form without its end and unknown queues are
    // refused.
    DRIVDATA unended = d;
    // Fills the whole array, leaving no NUL to end the name. Everything else in the copy is valid,
    // so the form alone causes the refusal.
    memset(unended.szForm, 'a', sizeof unended.szForm);
    EXPECT_EQ(OpenPrinter(OD_INFO, &unended), DEV_ERROR);
    EXPECT_EQ(DevPostDeviceModes(hab, &unended, "PDF", "PDF file", "PDF", DPDM_QUERYJOBPROP), DPDM_ERROR);
    // A size that does not match the structure marks the data as not this driver's.
    d.cb = 12;
    EXPECT_EQ(OpenPrinter(OD_INFO, &d), DEV_ERROR);
    EXPECT_EQ(OpenPrinter(OD_QUEUED, nullptr, "Nowhere"), DEV_ERROR);
}

TEST_F(SplTest, AnEndedDocumentIsAPdfNamedForItsTitleAndAnAbortedOneLeavesNothing)
{
    EXPECT_EQ(PrintPages("Report: May", {"one page", "two page"}), 1);
    auto files = Pdfs();
    ASSERT_EQ(files.size(), 1u);
    // The colon of the title is replaced by an underscore in the file name.
    EXPECT_EQ(files[0].filename(), "Report_ May.pdf");
    std::string text = Text(files[0]);
    // Two pages: the form feed of the first one's end between the texts.
    size_t one = text.find("one page"), feed = text.find('\f'), two = text.find("two page");
    EXPECT_TRUE(one < feed && feed < two && two != std::string::npos) << text;
    // The last page ends with a form feed as well, hence two for two pages.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2);

    // The same title again takes the next free name.
    PrintPages("Report: May", {"again"});
    EXPECT_TRUE(fs::exists(root / "PDF" / "Report_ May (2).pdf"));

    PrintPages("Aborted", {"gone"}, false);
    EXPECT_EQ(Pdfs().size(), 2u) << "no file, not even a temporary one";
    EXPECT_EQ(PrintPages("Empty", {}), 0) << "a document without a page is no job";
    EXPECT_EQ(Pdfs().size(), 2u);
}

TEST_F(SplTest, JobPropertiesEditTheDriverData)
{
    ULONG c = 0;
    std::vector<BYTE> buf = Enumerate(&c);
    // Copied out of the buffer, so the dialog edits this copy and not the enumerated entry.
    DRIVDATA d = *reinterpret_cast<PPRQINFO3>(buf.data())->pDriverData;
    // Without a buffer the call returns the size of the driver data and shows no dialog, so no
    // answer has to be prepared for it.
    EXPECT_EQ(DevPostDeviceModes(hab, nullptr, "PDF", "PDF file", "PDF", DPDM_POSTJOBPROP), LONG(sizeof(DRIVDATA)));
    // Set up before the call, because DevPostDeviceModes does not return until the dialog has been
    // dismissed.
    pm::test::AnswerNextDialog([](HWND hwnd) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<QDialog *>(w);
            // Other top-level windows may be open; the job dialog is known by being visible and
            // having a "copies" box.
            if (!d || !d->isVisible() || !d->findChild<QSpinBox *>("copies"))
                continue;
            d->findChild<QSpinBox *>("copies")->setValue(3);
            QComboBox *o = d->findChild<QComboBox *>("orientation");
            // Entries are chosen by the value they carry, so their order and wording can change
            // freely.
            o->setCurrentIndex(o->findData(DRIV_LANDSCAPE));
            QComboBox *p = d->findChild<QComboBox *>("paper");
            p->setCurrentIndex(p->findData(QString("iso_a5_148x210mm")));
            EXPECT_EQ(d->findChild<QComboBox *>("duplex"), nullptr) << "a PDF file has one side";
        }
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
    });
    EXPECT_EQ(DevPostDeviceModes(hab, &d, "PDF", "PDF file", "PDF", DPDM_POSTJOBPROP), DEV_OK);
    EXPECT_EQ(d.cCopies, 3);
    EXPECT_EQ(d.lOrientation, DRIV_LANDSCAPE);
    EXPECT_STREQ(d.szForm, "iso_a5_148x210mm");
    // The form follows: A5 turned a quarter.
    HDC hdc = OpenPrinter(OD_INFO, &d);
    HCINFO forms[8];
    LONG n = DevQueryHardcopyCaps(hdc, 0, 8, forms);
    auto current = std::find_if(forms, forms + n, [](const HCINFO &h) { return h.flAttributes & HCAPS_CURRENT; });
    ASSERT_NE(current, forms + n);
    // A5 is 148 by 210 mm; landscape swaps the two, so the width is now 210.
    EXPECT_EQ(current->cx, 210);
    EXPECT_EQ(current->cy, 148);
    DevCloseDC(hdc);

    // Cancel leaves the data as it was.
    DRIVDATA before = d;
    pm::test::AnswerNextDialog([](HWND hwnd) { WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0); });
    EXPECT_EQ(DevPostDeviceModes(hab, &d, "PDF", "PDF file", "PDF", DPDM_POSTJOBPROP), DPDM_NONE);
    // Compares every byte, so a change in a field not checked above is caught too.
    EXPECT_EQ(memcmp(&before, &d, sizeof d), 0);
}

} // namespace
