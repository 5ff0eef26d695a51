// Printing the file list: queue choice at start-up and in the Print
// dialog, and jobs printed for real and read back with pdftotext. Without
// QUORVANE_TEST_QUEUE the jobs go to the built-in PDF queue and no print
// server is consulted; print_cups.sh sets it (with CUPS_SERVER and
// QUORVANE_TEST_OUTPUT, the folder cups-pdf writes into) to print the same
// jobs through a private cupsd (and QUORVANE_TEST_SPOOL, where it keeps
// the documents it received).
#include "app/shell/lockedfs.h"
#include "app/shell/shelltest.h"

#include "filelist/addfile.h"
#include "filelist/filerec.h"
#include "ids.h"
#include "print/dialog.h"
#include "print/queue.h"
#include "print/render.h"
#include "shell/settings.h"
#include "status/country.h"
#include "win/internal.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cups/cups.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <thread>

namespace {

using shelltest::RootTest;
namespace fs = shelltest::fs;

std::string Shell(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

std::string Quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Pages of a PDF as text, in their layout.
std::vector<std::string> PdfPages(const fs::path &pdf)
{
    std::string text = Shell("pdftotext -layout " + Quote(pdf.string()) + " - 2>/dev/null");
    std::vector<std::string> pages;
    size_t start = 0;
    for (size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
        pages.push_back(text.substr(start, ff - start));
    return pages;
}

// Lines of a page holding a word.
std::vector<std::string> LinesWith(const std::string &page, const std::string &word)
{
    std::vector<std::string> lines;
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);)
        if (line.find(word) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// "-  n  -" as pdftotext lays it out (runs of blanks may shrink).
bool HasPageNumber(const std::string &page, int n)
{
    return std::regex_search(page, std::regex("-\\s+" + std::to_string(n) + "\\s+-"));
}

// A word of a PDF's first page and its box, in points from the top left.
struct PdfWord {
    std::string text;
    double xMin, yMin, xMax, yMax;
};

std::vector<PdfWord> PdfWords(const fs::path &pdf)
{
    std::string xhtml = Shell("pdftotext -bbox -f 1 -l 1 " + Quote(pdf.string()) + " - 2>/dev/null");
    std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::vector<PdfWord> words;
    for (auto it = std::sregex_iterator(xhtml.begin(), xhtml.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back(PdfWord{(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                                std::stod((*it)[4])});
    return words;
}

// The ruled table of a PDF's first page, drawn at kTableDpi without
// smoothing, so that a rule of one printer pel is one dark pixel: the top
// and bottom of the lines that run across the page (the column titles' top
// and the body's bottom) and the x of every vertical rule, taken just above
// the body's bottom, where a short list leaves nothing else.
constexpr double kTableDpi = 150;

struct PdfTable {
    int top = -1, bottom = -1;
    std::vector<int> rules;
};

PdfTable FindTable(const fs::path &pdf, const fs::path &scratch)
{
    Shell("pdftoppm -r " + std::to_string(int(kTableDpi)) + " -gray -aa no -aaVector no -f 1 -l 1 -singlefile " +
          Quote(pdf.string()) + " " + Quote(scratch.string()));
    std::ifstream in(scratch.string() + ".pgm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    std::vector<unsigned char> pels(size_t(width) * size_t(height));
    in.read(reinterpret_cast<char *>(pels.data()), std::streamsize(pels.size()));
    auto dark = [&](int x, int y) { return pels[size_t(y) * size_t(width) + size_t(x)] < 128; };
    PdfTable table;
    for (int y = 0; y < height; ++y) {
        int n = 0;
        for (int x = 0; x < width; ++x)
            n += dark(x, y);
        if (n > width / 3) {
            if (table.top < 0)
                table.top = y;
            table.bottom = y;
        }
    }
    if (table.bottom < 3)
        return table;
    for (int x = 0, y = table.bottom - 3; x < width; ++x)
        if (dark(x, y) && (x == 0 || !dark(x - 1, y)))
            table.rules.push_back(x);
    return table;
}

// The words of the table that a column rule runs through: text that its
// cell cuts off.
std::vector<std::string> WordsAcrossRules(const fs::path &pdf, const fs::path &scratch)
{
    PdfTable table = FindTable(pdf, scratch);
    EXPECT_GE(table.rules.size(), 2u) << "no ruled table found";
    const double px = kTableDpi / 72;
    std::vector<std::string> cut;
    for (const PdfWord &w : PdfWords(pdf)) {
        double yMid = (w.yMin + w.yMax) / 2 * px;
        if (yMid < table.top || yMid > table.bottom)
            continue;
        for (int x : table.rules)
            if (w.xMin * px + 1 < x && x < w.xMax * px - 1)
                cut.push_back(w.text);
    }
    return cut;
}

// The name of the newest job of a print server's queue and the name of
// the document it holds, as the server keeps them.
std::pair<std::string, std::string> NewestJobNames(const std::string &queue)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
    std::string uri = "ipp://localhost/printers/" + queue;
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    const char *wanted[] = {"job-id", "job-name", "document-name-supplied"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    int newest = -1, id = -1;
    std::pair<std::string, std::string> names, job;
    auto endJob = [&] {
        if (id > newest) {
            newest = id;
            names = job;
        }
        id = -1;
        job = {};
    };
    for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char *name = ippGetName(a);
        if (!name) {
            endJob();
            continue;
        }
        if (ippGetGroupTag(a) != IPP_TAG_JOB)
            continue;
        if (!strcmp(name, "job-id"))
            id = ippGetInteger(a, 0);
        else if (!strcmp(name, "job-name"))
            job.first = ippGetString(a, 0, nullptr);
        else if (!strcmp(name, "document-name-supplied"))
            job.second = ippGetString(a, 0, nullptr);
    }
    endJob();
    ippDelete(response);
    return names;
}

std::string Env(const char *name)
{
    const char *v = getenv(name);
    return v ? v : "";
}

class PrintTest : public RootTest {
protected:
    void SetUp() override
    {
        RootTest::SetUp();
        queue = Env("QUORVANE_TEST_QUEUE");
        if (queue.empty()) {
            // No print server at all: the built-in queue alone.
            setenv("CUPS_SERVER", (root / "no-cups.sock").c_str(), 1);
            queue = SPL_PDFQUEUE;
            output = root / "PDF";
        } else {
            output = Env("QUORVANE_TEST_OUTPUT");
        }
        Start();
    }

    void TearDown() override
    {
        if (running) {
            WinPostMsg(hwndClient, WM_CLOSE, 0, 0);
            RunMessageLoop();
            ShutDown();
        }
        RootTest::TearDown();
    }

    void Start()
    {
        PrfWriteProfileString(HINI_USERPROFILE, PRF_APP, PRF_KEY_INILOC, "C:\\OS2");
        char arg0[] = "quorvane";
        char *argv[] = {arg0, nullptr};
        ULONG exitCode = 0;
        running = StartUp(1, argv, &exitCode);
        ASSERT_TRUE(running);
    }

    std::string AddFile(const std::string &name, const std::string &content = "x", const std::string &comments = "",
                        const std::string &keyPhrases = "", const std::string &subject = "")
    {
        fs::path path = DriveC() / name;
        std::ofstream(path) << content;
        auto setEa = [&](const char *ea, const std::vector<std::string> &lines) {
            // EAT_MVMT of EAT_ASCII lines, as the annotation editor writes.
            std::vector<uint8_t> v = {0xDF, 0xFF, 0, 0, uint8_t(lines.size()), uint8_t(lines.size() >> 8)};
            for (const std::string &l : lines) {
                v.insert(v.end(), {0xFD, 0xFF, uint8_t(l.size()), uint8_t(l.size() >> 8)});
                v.insert(v.end(), l.begin(), l.end());
            }
            EXPECT_EQ(setxattr(path.c_str(), ea, v.data(), v.size(), 0), 0) << ea;
        };
        auto split = [](const std::string &s) {
            std::vector<std::string> lines;
            std::istringstream in(s);
            for (std::string l; std::getline(in, l);)
                lines.push_back(l);
            return lines;
        };
        if (!subject.empty()) {
            std::vector<uint8_t> v = {0xFD, 0xFF, uint8_t(subject.size()), uint8_t(subject.size() >> 8)};
            v.insert(v.end(), subject.begin(), subject.end());
            EXPECT_EQ(setxattr(path.c_str(), "user..SUBJECT", v.data(), v.size(), 0), 0);
        }
        if (!comments.empty())
            setEa("user..COMMENTS", split(comments));
        if (!keyPhrases.empty())
            setEa("user..KEYPHRASES", split(keyPhrases));
        std::string drive = "C:\\" + name;
        EXPECT_TRUE(AddFileToList(drive.c_str(), TRUE)) << name;
        return drive;
    }

    // The output folder's files with their times: cups-pdf names a file by
    // the title and the job number, which every private server counts from
    // 1, so a new job may rewrite a file that an earlier run left.
    using OutputState = std::map<fs::path, fs::file_time_type>;
    OutputState OutputFiles() const
    {
        OutputState files;
        std::error_code ec;
        if (fs::exists(output))
            for (const auto &e : fs::directory_iterator(output))
                if (e.is_regular_file() && e.path().extension() == ".pdf")
                    files[e.path()] = fs::last_write_time(e.path(), ec);
        return files;
    }

    // The PDFs written since before was taken.
    std::vector<fs::path> NewOutputFiles(const OutputState &before) const
    {
        std::vector<fs::path> fresh;
        for (const auto &[path, time] : OutputFiles()) {
            auto it = before.find(path);
            if (it == before.end() || it->second != time)
                fresh.push_back(path);
        }
        return fresh;
    }

    // The newest PDF written since before, waited for.
    fs::path WaitForOutput(const OutputState &before)
    {
        fs::path newest;
        shelltest::RunUntil([&] {
            auto files = NewOutputFiles(before);
            if (files.empty())
                return false;
            std::error_code ec;
            newest = *std::max_element(files.begin(), files.end(), [&](const fs::path &a, const fs::path &b) {
                return fs::last_write_time(a, ec) < fs::last_write_time(b, ec);
            });
            // cups-pdf writes in place: wait until the file is a whole PDF.
            return !PdfPages(newest).empty();
        }, std::chrono::seconds(60));
        return newest;
    }

    // Selects the test's queue and the title in the dialog and presses OK.
    static void ChooseAndPrint(HWND hwndDlg, const std::string &queueName, const std::string &title)
    {
        HWND hwndQueues = WinWindowFromID(hwndDlg, ID_PRINTQUEUE);
        LONG n = LONGFROMMR(WinSendMsg(hwndQueues, LM_QUERYITEMCOUNT, 0, 0));
        for (LONG i = 0; i < n; ++i) {
            ULONG q = LONGFROMMR(WinSendMsg(hwndQueues, LM_QUERYITEMHANDLE, MPFROMLONG(i), 0));
            ULONG cQueues = 0;
            PPRQINFO3 all = EnumQueues(&cQueues);
            if (q < cQueues && queueName == all[q].pszName)
                WinSendMsg(hwndQueues, LM_SELECTITEM, MPFROMLONG(i), MPFROMLONG(TRUE));
            FreeQueueList(all);
        }
        WinSetDlgItemText(hwndDlg, ID_PRINTTITLE, title.c_str());
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    }

    static bool Builtin() { return Env("QUORVANE_TEST_QUEUE").empty(); }

    // Answers the message box that says where the built-in queue put the
    // PDF file, and keeps its text.
    void AnswerPrintedNote()
    {
        printNote.clear();
        if (Builtin())
            pm::test::AnswerNextMessageBox([this](const pm::test::MessageBoxRecord &box) {
                printNote = box.text;
                printNoteStyle = box.flStyle;
                return ULONG(MBID_OK);
            });
    }

    // Prints the list through the dialog and returns the pages printed.
    // watch, when given, is called with the dialog before OK is pressed.
    std::vector<std::string> PrintList(const std::string &title = "Quorvane",
                                       std::function<void(HWND)> watch = nullptr)
    {
        OutputState before = OutputFiles();
        std::string q = queue;
        pm::test::AnswerNextDialog([q, title, watch](HWND hwndDlg) {
            if (watch)
                watch(hwndDlg);
            ChooseAndPrint(hwndDlg, q, title);
        });
        AnswerPrintedNote();
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_PRINT), MPFROM2SHORT(CMDSRC_MENU, 0));
        pdf = WaitForOutput(before);
        EXPECT_FALSE(pdf.empty()) << "no PDF was printed";
        if (pdf.empty())
            return {};
        std::vector<std::string> pages = PdfPages(pdf);
        std::string spool = Env("QUORVANE_TEST_SPOOL");
        if (spool.empty())
            return pages;
        // The document as the spooler received it: the newest job file.
        fs::path newest;
        for (const auto &e : fs::directory_iterator(spool))
            if (e.path().filename().string().rfind("d", 0) == 0 &&
                (newest.empty() || fs::last_write_time(e.path()) > fs::last_write_time(newest)))
                newest = e.path();
        EXPECT_FALSE(newest.empty()) << "no job document in the spool";
        std::vector<std::string> sent = newest.empty() ? std::vector<std::string>{} : PdfPages(newest);
        EXPECT_EQ(sent.size(), pages.size()) << "pages sent and printed";
        return sent;
    }

    static std::string Today()
    {
        DATETIME dt;
        DosGetDateTime(&dt);
        CHAR sz[CCHFORMATDATE];
        FormatDate(&ctryInfo, sz, dt.year, dt.month, dt.day);
        return sz;
    }

    std::string queue;
    fs::path output;
    fs::path pdf;
    std::string printNote;
    ULONG printNoteStyle = 0;
    bool running = false;
};

TEST_F(PrintTest, ThreeShortRecordsPrintOnOnePageWithEveryColumn)
{
    AddFile("ALPHA.TXT", std::string(12345, 'a'));
    AddFile("BETA.TXT");
    AddFile("GAMMA.TXT");
    auto pages = PrintList("Monthly list");
    ASSERT_EQ(pages.size(), 1u);
    const std::string &p = pages[0];
    for (const char *text : {"Monthly list", "File", "Directory", "Subject", "Key Phrases", "Comments", "Size", "Date",
                             "Time", "ALPHA.TXT", "BETA.TXT", "GAMMA.TXT"})
        EXPECT_NE(p.find(text), std::string::npos) << text << "\n" << p;
    EXPECT_NE(p.find(Today()), std::string::npos) << Today();
    EXPECT_TRUE(HasPageNumber(p, 1)) << p;
    // The title stands at the top left and the date at the top right of one line.
    auto head = LinesWith(p, "Monthly list");
    ASSERT_EQ(head.size(), 1u);
    EXPECT_GT(head[0].find(Today()), head[0].find("Monthly list"));
    // The size is grouped and right-aligned after the directory.
    auto row = LinesWith(p, "ALPHA.TXT");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_NE(row[0].find("C:\\"), std::string::npos);
    EXPECT_NE(row[0].find("12,345"), std::string::npos) << row[0];
    // The page is kept as a picture beside the end-to-end screenshots.
    if (Env("QUORVANE_TEST_QUEUE").empty()) {
        fs::create_directories(fs::path(QUORVANE_BUILD_DIR) / "e2e");
        Shell("pdftoppm -png -r 50 -singlefile " + Quote(pdf.string()) + " " +
            Quote((fs::path(QUORVANE_BUILD_DIR) / "e2e" / "print-page").string()));
        EXPECT_TRUE(fs::exists(fs::path(QUORVANE_BUILD_DIR) / "e2e" / "print-page.png"));
    }
}

// Long annotations widen their columns in the list; the size, date and
// time still show whole, and no text runs past the rules of its cell.
TEST_F(PrintTest, EveryCellsTextStaysInsideItsCell)
{
    std::string comments;
    for (int i = 0; i < 40; ++i)
        comments += "remark" + std::to_string(i) + " ";
    AddFile("REPORT.TXT", std::string(123456, 'r'), comments, "alpha beta gamma delta epsilon zeta eta theta",
            "A subject that is rather long for its column in the list");
    AddFile("SHORT.TXT");
    auto pages = PrintList("Annotated");
    ASSERT_EQ(pages.size(), 1u);
    FILESTATUS3 fs3{};
    ASSERT_EQ(DosQueryPathInfo("C:\\REPORT.TXT", FIL_STANDARD, &fs3, sizeof fs3), NO_ERROR);
    CHAR szDate[CCHFORMATDATE], szTime[CCHFORMATDATE];
    FormatDate(&ctryInfo, szDate, fs3.fdateLastWrite.year + 1980, fs3.fdateLastWrite.month, fs3.fdateLastWrite.day);
    FormatTime(&ctryInfo, szTime, fs3.ftimeLastWrite.hours, fs3.ftimeLastWrite.minutes,
               fs3.ftimeLastWrite.twosecs * 2);
    auto row = LinesWith(pages[0], "123,456");
    ASSERT_EQ(row.size(), 1u) << pages[0];
    for (PCSZ value : {(PCSZ) "123,456", (PCSZ)szDate, (PCSZ)szTime})
        EXPECT_NE(row[0].find(value), std::string::npos) << value << "\n" << row[0];
    EXPECT_EQ(WordsAcrossRules(pdf, root / "page"), std::vector<std::string>{});
}

// Printed text is found by a search of the PDF: "fi" and "fl" are two
// letters each, not one joined glyph.
TEST_F(PrintTest, PrintedTextIsSearchable)
{
    AddFile("file0.txt");
    AddFile("office flow.txt");
    auto pages = PrintList("Official figures");
    ASSERT_EQ(pages.size(), 1u);
    for (const char *text : {"file0.txt", "office flow.txt", "Official figures", "File"})
        EXPECT_NE(pages[0].find(text), std::string::npos) << text << "\n" << pages[0];
}

TEST_F(PrintTest, CommentsFlowAsOneParagraphAndKeyPhrasesKeepTheirLines)
{
    winfo.flView &= ~(WV_PRINT_DIRECTORY | WV_PRINT_SUBJECT | WV_PRINT_DATE | WV_PRINT_TIME);
    AddFile("NOTES.TXT", "x", "opening words\nclosing words", "red\ngreen\nblue");
    auto pages = PrintList();
    ASSERT_EQ(pages.size(), 1u);
    const std::string &p = pages[0];
    // The comments' two lines are one paragraph: the second follows on the same line.
    auto first = LinesWith(p, "opening words");
    ASSERT_EQ(first.size(), 1u) << p;
    EXPECT_NE(first[0].find("opening words closing words"), std::string::npos) << first[0];
    // Each key phrase is a line of its own.
    for (const char *phrase : {"red", "green", "blue"})
        EXPECT_EQ(LinesWith(p, phrase).size(), 1u) << phrase << "\n" << p;
    EXPECT_NE(LinesWith(p, "red")[0], LinesWith(p, "green")[0]);
    EXPECT_NE(LinesWith(p, "green")[0], LinesWith(p, "blue")[0]);
}

TEST_F(PrintTest, ALongRecordContinuesOnTheNextPageUnderTheTitles)
{
    winfo.flView = (winfo.flView & ~0x1FE00u) | WV_PRINT_FILE | WV_PRINT_COMMENTS;
    // A large print font, so that comments within a file system's limit
    // for one attribute (4 KB on ext4) fill more than a page.
    winfo.fxPrintPointSize = 28 << 16;
    std::string comments;
    for (int i = 1; i <= 500; ++i)
        comments += "w" + std::to_string(1000 + i) + (i % 30 ? " " : "\n");
    AddFile("LG.TXT", "x", comments);
    AddFile("NX.TXT");
    auto pages = PrintList();
    ASSERT_GE(pages.size(), 2u) << (pages.empty() ? "" : pages[0]);
    const std::string &last = pages.back();
    EXPECT_NE(last.find("Comments"), std::string::npos) << "column titles on the continued page";
    EXPECT_NE(last.find("NX.TXT"), std::string::npos) << "the next record follows on the last page\n" << last;
    EXPECT_TRUE(HasPageNumber(last, int(pages.size())));
    EXPECT_EQ(pages[0].find("NX.TXT"), std::string::npos);
    // Every word arrives once and in order: nothing is lost at the breaks.
    std::string all;
    for (const auto &p : pages)
        all += p;
    std::regex word("w[0-9]{4}");
    int expected = 1001;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), word); it != std::sregex_iterator(); ++it)
        EXPECT_EQ(it->str(), "w" + std::to_string(expected++));
    EXPECT_EQ(expected, 1501);
}

TEST_F(PrintTest, OnlySizePrintsOneLinePerRecord)
{
    winfo.flView = (winfo.flView & ~0x1FE00u) | WV_PRINT_SIZE;
    AddFile("ONE.TXT", std::string(1500, 'a'), "a comment that is not printed");
    AddFile("TWO.TXT", std::string(2500, 'b'));
    auto pages = PrintList();
    ASSERT_EQ(pages.size(), 1u);
    const std::string &p = pages[0];
    EXPECT_NE(p.find("Size"), std::string::npos);
    for (const char *absent : {"File", "ONE.TXT", "Comments", "comment"})
        EXPECT_EQ(p.find(absent), std::string::npos) << absent;
    auto one = LinesWith(p, "1,500"), two = LinesWith(p, "2,500");
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
}

// Annotation columns that no printed record fills keep only their titles'
// room, however wide the list shows them (here for a record taken out of
// the list), and the others share the rest: the file name prints whole and
// the directory breaks only between its folders.
TEST_F(PrintTest, EmptyColumnsGiveTheirRoomToTheOthers)
{
    fs::create_directories(DriveC() / "Quarterly reports" / "North");
    std::ofstream(DriveC() / "Quarterly reports" / "North" / "SUMMARY.TXT") << "x";
    ASSERT_TRUE(AddFileToList("C:\\Quarterly reports\\North\\SUMMARY.TXT", TRUE));
    AddFile("NOTES.TXT", "x", "comments that make their column wide in the list",
            "key phrases that make their column wide", "a subject that makes its column wide in the list");
    PRECORDCORE notes = (PRECORDCORE)WinSendMsg(hwndList, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_LAST, CMA_ITEMORDER));
    WinSendMsg(hwndList, CM_SETRECORDEMPHASIS, notes, MPFROM2SHORT(TRUE, CRA_SELECTED));
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_REMOVEFILES), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    ASSERT_EQ(listFileCount, 1u);
    auto pages = PrintList("Room");
    ASSERT_EQ(pages.size(), 1u);
    const std::string &p = pages[0];
    for (const char *title : {"Subject", "Key Phrases", "Comments"})
        EXPECT_NE(p.find(title), std::string::npos) << title << "\n" << p;
    EXPECT_EQ(LinesWith(p, "SUMMARY.TXT").size(), 1u) << p;
    EXPECT_EQ(LinesWith(p, "reports\\North\\").size(), 1u) << p;
}

TEST_F(PrintTest, NoPrintColumnPrintsTheFrameOnly)
{
    winfo.flView &= ~0x1FE00u;
    AddFile("ONE.TXT");
    auto pages = PrintList("Frame only");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Frame only"), std::string::npos);
    EXPECT_TRUE(HasPageNumber(pages[0], 1));
    EXPECT_EQ(pages[0].find("ONE.TXT"), std::string::npos);
}

TEST_F(PrintTest, ANonAsciiFileNamePrintsAsItself)
{
    AddFile("Größe – Ωμέγα №5.txt");
    auto pages = PrintList("Überblick");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Größe – Ωμέγα №5.txt"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("Überblick"), std::string::npos);
}

// Names a shell would read print as they are, and nothing in them is run;
// a line feed or bytes that are not UTF-8 do not stop the job or cost the
// other rows.
TEST_F(PrintTest, NamesWithShellSignsPrintAsThemselves)
{
    const std::vector<std::string> plain = {"semi;colon & more.txt", "$(touch PWNED).txt", "-dash.txt",
                                            "say \"hi\" it's `x`.txt"};
    for (const std::string &name : plain)
        AddFile(name);
    AddFile("line\nfeed.txt");
    AddFile("bad\xff\xfe.txt");
    auto pages = PrintList();
    ASSERT_EQ(pages.size(), 1u);
    for (const std::string &name : plain)
        EXPECT_NE(pages[0].find(name), std::string::npos) << name << "\n" << pages[0];
    EXPECT_NE(pages[0].find("feed.txt"), std::string::npos) << pages[0];
    EXPECT_FALSE(fs::exists(fs::current_path() / "PWNED"));
}

// Watches the dialog: the slider's position after each progress message,
// and a Cancel pressed after the second one when asked.
PFNWP pfnPrintDlg;
std::vector<LONG> positions;
bool cancelAfterTwo = false;
ULONG closeCount;

MRESULT EXPENTRY WatchPrintDialog(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    MRESULT mr = pfnPrintDlg(hwnd, msg, mp1, mp2);
    if (msg == WM_PRINTPROGRESS) {
        positions.push_back(LONG(LONGFROMMR(WinSendDlgItemMsg(
            hwnd, ID_PRINTPROGRESS, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0))));
        if (cancelAfterTwo && positions.size() == 2)
            WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    }
    return mr;
}

TEST_F(PrintTest, TheSliderAdvancesTenIncrementsPerRecordOfTen)
{
    for (int i = 0; i < 10; ++i)
        AddFile("F" + std::to_string(i) + ".TXT");
    positions.clear();
    cancelAfterTwo = false;
    std::string q = queue;
    pm::test::AnswerNextDialog([q](HWND hwndDlg) {
        pfnPrintDlg = WinSubclassWindow(hwndDlg, WatchPrintDialog);
        ChooseAndPrint(hwndDlg, q, "Ten");
    });
    AnswerPrintedNote();
    OutputState before = OutputFiles();
    ULONG result = LONGFROMMR(WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_PRINT), 0));
    (void)result;
    EXPECT_EQ(positions, (std::vector<LONG>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_FALSE(WaitForOutput(before).empty());
}

TEST_F(PrintTest, CancelAfterTheSecondRecordLeavesNoJobAndNoFile)
{
    std::string comments;
    for (int i = 0; i < 120; ++i)
        comments += "word" + std::to_string(i) + " ";
    for (int i = 0; i < 150; ++i)
        AddFile("C" + std::to_string(i) + ".TXT", "x", comments);
    positions.clear();
    cancelAfterTwo = true;
    OutputState before = OutputFiles();
    std::string q = queue;
    pm::test::AnswerNextDialog([q](HWND hwndDlg) {
        pfnPrintDlg = WinSubclassWindow(hwndDlg, WatchPrintDialog);
        ChooseAndPrint(hwndDlg, q, "Cancelled");
    });
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_PRINT), 0);
    cancelAfterTwo = false;
    ASSERT_GE(positions.size(), 2u);
    EXPECT_LT(positions.size(), 150u) << "the job ran to its end before Cancel";
    // Nothing arrives, even from a queue that prints slowly: a queue prints
    // its jobs in turn, and a job printed afterwards comes out alone.
    winfo.flView &= ~0x1FE00u; // a short job: the frame only
    PrintList("After the cancel");
    EXPECT_EQ(NewOutputFiles(before), std::vector<fs::path>{pdf});
    if (!Env("QUORVANE_TEST_QUEUE").empty()) {
        EXPECT_EQ(Shell("lpstat -o " + queue + " 2>/dev/null"), "");
    }
}

TEST_F(PrintTest, TheRememberedQueueFollowsTheDialogAndTheTitleIsKept)
{
    AddFile("ONE.TXT");
    PrintList("Kept title");
    auto stored = shelltest::ProfileFileValue("C:\\OS2\\Tarnwick.ini", "Tarnwick", "PrtQueue");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()).c_str(), queue);
    // The next dialog starts with the last title.
    std::string shown;
    pm::test::AnswerNextDialog([&shown](HWND hwndDlg) {
        CHAR sz[128];
        WinQueryDlgItemText(hwndDlg, ID_PRINTTITLE, sizeof sz, sz);
        shown = sz;
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
    });
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_PRINT), 0);
    EXPECT_EQ(shown, "Kept title");
}

// Job Properties opens over the Print dialog, centred on it and wholly on
// the screen (Qt's offscreen screen is 800 by 600), wide enough for a title
// bar to show its title, which names the queue.
TEST_F(PrintTest, JobPropertiesOpenCentredOnThePrintDialog)
{
    AddFile("ONE.TXT");
    QString title;
    QRect print, job, screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWindow *jobParent = nullptr, *printWindow = nullptr;
    pm::test::AnswerNextDialog([&](HWND hwndDlg) {
        pm::test::AnswerNextDialog([&](HWND hwndJob) {
            job = pm::win::Lookup(hwndJob)->peer->frameGeometry();
            title = pm::win::Lookup(hwndJob)->peer->windowTitle();
            jobParent = pm::win::Lookup(hwndJob)->peer->windowHandle()->transientParent();
            WinPostMsg(hwndJob, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
        });
        // The button is pressed in the active Print dialog, as by a user.
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [&, timer, hwndDlg] {
            QWidget *peer = pm::win::Lookup(hwndDlg)->peer;
            if (QApplication::activeWindow() != peer)
                return;
            timer->stop();
            timer->deleteLater();
            print = peer->frameGeometry();
            printWindow = peer->windowHandle();
            WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(ID_PRINTJOBPROPS), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
        });
        timer->start(10);
    });
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_PRINT), 0);
    ASSERT_FALSE(job.isEmpty());
    EXPECT_TRUE(screen.contains(job)) << job.x() << "," << job.y() << " " << job.width() << "x" << job.height();
    EXPECT_LE((job.center() - print.center()).manhattanLength(), 2);
    EXPECT_EQ(jobParent, printWindow);
    QFont bold = QGuiApplication::font();
    bold.setBold(true);
    EXPECT_GT(job.width(), QFontMetrics(bold).horizontalAdvance(title) + 4 * QFontMetrics(bold).height())
        << title.toStdString();
}

// Threads of this process under the main thread's name: those it and the
// program started (the libraries name their own threads). A sanitizer's
// runtime starts a helper thread of that name with the first thread made;
// one thread started and joined first has it counted from the start on.
size_t ProgramThreads()
{
    static bool helpersStarted = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)helpersStarted;
    auto name = [](const fs::path &task) {
        std::string comm;
        std::getline(std::ifstream(task / "comm"), comm);
        return comm;
    };
    std::string main = name("/proc/self");
    size_t n = 0;
    for (const auto &e : fs::directory_iterator("/proc/self/task"))
        n += name(e.path()) == main;
    return n;
}

// The program closed while it prints: the main window closed, a signal to
// end (as from a logout), or the window closed just as the job has ended.
// The print thread is stopped and waited for before anything it uses is
// freed; a job cut short is discarded and leaves no file at all.
TEST_F(PrintTest, ClosingTheProgramWhilePrintingStopsTheJobFirst)
{
    std::string comments;
    for (int i = 0; i < 120; ++i)
        comments += "word" + std::to_string(i) + " ";
    static int closeAt;
    struct Case {
        const char *what;
        int closeAfter; // progress messages; 0: once the dialog has gone
        void (*close)();
    } cases[] = {
        {"the main window closed", 2, [] { WinPostMsg(hwndClient, WM_CLOSE, 0, 0); }},
        {"a signal to end", 2, [] { raise(SIGTERM); }},
        {"closed as the job ended", 0, [] { WinPostMsg(hwndClient, WM_CLOSE, 0, 0); }},
    };
    for (const Case &c : cases) {
        if (!running)
            Start();
        for (int i = 0; i < 150; ++i)
            AddFile("C" + std::to_string(i) + ".TXT", "x", c.closeAfter ? comments : "");
        size_t threadsBefore = ProgramThreads();
        positions.clear();
        closeAt = c.closeAfter;
        static void (*close)();
        close = c.close;
        std::string q = queue;
        pm::test::AnswerNextDialog([q](HWND hwndDlg) {
            pfnPrintDlg = WinSubclassWindow(hwndDlg, [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
                MRESULT mr = pfnPrintDlg(hwnd, msg, mp1, mp2);
                if (msg == WM_PRINTPROGRESS && int(++closeCount) == closeAt)
                    close();
                return mr;
            });
            closeCount = 0;
            ChooseAndPrint(hwndDlg, q, "Closing");
        });
        if (!c.closeAfter)
            AnswerPrintedNote();
        OutputState before = OutputFiles();
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_PRINT), 0);
        if (!c.closeAfter)
            close();
        RunMessageLoop();
        EXPECT_EQ(ShutDown(), 0u) << c.what;
        running = false;
        EXPECT_LE(ProgramThreads(), threadsBefore) << c.what << ": the print thread outlived the program";
        std::vector<std::string> left;
        if (fs::exists(root / "PDF"))
            for (const auto &e : fs::directory_iterator(root / "PDF"))
                left.push_back(e.path().filename());
        if (!Builtin())
            EXPECT_EQ(left, std::vector<std::string>{}) << c.what;
        else if (c.closeAfter)
            EXPECT_EQ(left, std::vector<std::string>{}) << c.what;
        else
            EXPECT_EQ(left, std::vector<std::string>{"Closing.pdf"}) << c.what;
        if (!Builtin() && c.closeAfter) {
            EXPECT_TRUE(NewOutputFiles(before).empty()) << c.what;
            EXPECT_EQ(Shell("lpstat -o " + queue + " 2>/dev/null"), "") << c.what;
        } else if (!Builtin()) {
            EXPECT_FALSE(WaitForOutput(before).empty()) << c.what;
        }
        fs::remove_all(root / "PDF");
    }
}

// Files deleted from the disk while their list prints are printed as the
// list holds them.
TEST_F(PrintTest, FilesDeletedWhileTheyPrintArePrintedAsListed)
{
    for (int i = 0; i < 30; ++i)
        AddFile("D" + std::to_string(i) + ".TXT");
    static fs::path drive;
    drive = DriveC();
    auto pages = PrintList("Deleted", [](HWND hwndDlg) {
        pfnPrintDlg = WinSubclassWindow(hwndDlg, [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
            if (msg == WM_PRINTPROGRESS && ++closeCount == 1)
                for (int i = 0; i < 30; ++i)
                    fs::remove(drive / ("D" + std::to_string(i) + ".TXT"));
            return pfnPrintDlg(hwnd, msg, mp1, mp2);
        });
        closeCount = 0;
    });
    std::string all;
    for (const std::string &page : pages)
        all += page;
    for (int i = 0; i < 30; ++i)
        EXPECT_NE(all.find("D" + std::to_string(i) + ".TXT"), std::string::npos) << i;
}

// The built-in queue's file is named once the job is done; a print
// server's job, and the document in it, carry the print title.
TEST_F(PrintTest, TheJobIsNamedByItsTitleAndThePdfFileIsNamedToTheUser)
{
    AddFile("ONE.TXT");
    PrintList("Quarterly list");
    if (Builtin()) {
        EXPECT_EQ(pdf.filename(), "Quarterly list.pdf");
        auto drive = pm::dos::ToDrivePath(pdf.string());
        ASSERT_TRUE(drive);
        EXPECT_EQ(printNote, "The list was printed to the file " + *drive + ".");
        EXPECT_EQ(printNoteStyle & MB_ICONASTERISK, ULONG(MB_INFORMATION)) << "a note, not a warning";
        return;
    }
    auto [name, document] = NewestJobNames(queue);
    EXPECT_EQ(name, "Quarterly list");
    EXPECT_EQ(document, "Quarterly list");
}

// Where the print file cannot be written whole (a full disk, one with
// 8 KB free, a read-only folder) the print fails and says so, naming the
// built-in queue's file, and leaves nothing behind: no PDF cut short, no
// half-written temporary file. A print server's queue writes its print file
// into TMPDIR, where the same happens.
TEST_F(PrintTest, APrintFileThatCannotBeWrittenFailsAndSaysSo)
{
    const fs::path folder = Builtin() ? root / "PDF" : root / "tmp";
    if (!Builtin())
        setenv("TMPDIR", folder.c_str(), 1);
    for (int i = 0; i < 40; ++i)
        AddFile("F" + std::to_string(i) + ".TXT", "x", "a comment long enough to take a few lines in its column");
    struct Case {
        const char *what;
        size_t cbFree;
        bool readOnly;
        const char *reason;
    } cases[] = {{"a full disk", 0, false, "No space left on device"},
                 {"8 KB free", 8192, false, "No space left on device"},
                 {"a read-only folder", 0, true, "Read-only file system"}};
    for (const Case &c : cases) {
        shelltest::SmallFileSystem small(folder, c.cbFree, c.readOnly);
        if (!small.Mounted()) {
            unsetenv("TMPDIR");
            GTEST_SKIP() << "mounting a small file system needs root";
        }
        OutputState before = OutputFiles();
        std::string q = queue;
        pm::test::AnswerNextDialog([q](HWND hwndDlg) { ChooseAndPrint(hwndDlg, q, "Full"); });
        std::vector<std::string> texts;
        pm::test::AnswerNextMessageBox([&texts](const pm::test::MessageBoxRecord &box) {
            texts.push_back(box.text);
            return ULONG(MBID_OK);
        });
        ULONG result = LONGFROMMR(WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_PRINT), 0));
        (void)result;
        ASSERT_EQ(texts.size(), 1u) << c.what;
        std::string expected = "The list could not be printed";
        if (Builtin()) {
            auto drive = pm::dos::ToDrivePath((folder / "Full.pdf").string());
            ASSERT_TRUE(drive);
            expected += " to the file " + *drive;
        }
        EXPECT_EQ(texts[0].rfind(expected, 0), 0u) << c.what << ": " << texts[0];
        EXPECT_NE(texts[0].find(c.reason), std::string::npos) << c.what << ": " << texts[0];
        std::vector<std::string> left;
        for (const auto &e : fs::directory_iterator(folder))
            if (e.path().filename() != "filler")
                left.push_back(e.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{}) << c.what;
        EXPECT_TRUE(NewOutputFiles(before).empty()) << c.what;
    }
    unsetenv("TMPDIR");
    // With room again the same job prints.
    auto pages = PrintList("Full");
    EXPECT_FALSE(pages.empty());
}

// A print whose title and queue cannot be remembered says so and prints.
TEST_F(PrintTest, ATitleThatCannotBeStoredIsReportedAndTheJobPrints)
{
    AddFile("ONE.TXT");
    shelltest::Immutable locked(DriveC() / "OS2");
    if (!locked.IsSet())
        GTEST_SKIP() << "the file system cannot make folders immutable";
    std::vector<std::string> texts;
    pm::test::AnswerNextMessageBox([&texts](const pm::test::MessageBoxRecord &box) {
        texts.push_back(box.text);
        return ULONG(MBID_OK);
    });
    auto pages = PrintList("Not kept");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "The settings file C:\\OS2\\Tarnwick.ini cannot be written: the print title and queue were "
                        "not saved.");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Not kept"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Queue choice (built-in queue only)

class QueueTest : public PrintTest {};

TEST_F(QueueTest, StartUpChoosesTheStoredQueueElseTheDefaultAndRemembersIt)
{
    if (!Env("QUORVANE_TEST_QUEUE").empty())
        GTEST_SKIP() << "the built-in queue's own cases";
    // Nothing stored: the default queue, which with no print server is the built-in one.
    EXPECT_STREQ(szPrintQueue, SPL_PDFQUEUE);
    ASSERT_NE(prqCurrent.pDriverData, nullptr);
    EXPECT_STREQ(prqCurrent.pszComment, SPL_PDFQUEUE_COMMENT);

    CHAR szName[CCHQUEUENAME] = "Gone";
    PRQINFO3 prq{};
    EXPECT_FALSE(ResolvePrintQueue(szName, &prq));
    EXPECT_STREQ(szName, SPL_PDFQUEUE) << "a queue that is gone is replaced by the default";
    FreeQueueInfo(&prq);
    EXPECT_TRUE(ResolvePrintQueue(szName, &prq));
    EXPECT_EQ(prq.pDriverData->cb, LONG(sizeof(DRIVDATA)));
    EXPECT_NE(prq.pDriverData, nullptr);
    FreeQueueInfo(&prq);
}

TEST_F(QueueTest, WithoutAQueuePrintIsDisabled)
{
    AddFile("ONE.TXT");
    MENUITEM mi{};
    ASSERT_TRUE(WinSendMsg(hwndMenu, MM_QUERYITEM, MPFROM2SHORT(IDM_LIST, FALSE), &mi));
    auto printEnabled = [&] {
        WinSendMsg(hwndClient, WM_INITMENU, MPFROMSHORT(IDM_LIST), MPFROMHWND(mi.hwndSubMenu));
        return !(SHORT1FROMMR(WinSendMsg(hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(IDM_PRINT, TRUE),
                                         MPFROMSHORT(MIA_DISABLED))) &
                 MIA_DISABLED);
    };
    EXPECT_TRUE(printEnabled());
    // What start-up leaves when the spooler has no queue at all.
    FreeQueueInfo(&prqCurrent);
    EXPECT_FALSE(printEnabled());
    // Ctrl+P then opens nothing either.
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_PRINT), 0);
}

} // namespace
