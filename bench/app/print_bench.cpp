// Printing the list from the Print dialog's OK to the job handed to its
// queue: 10,000 records to the built-in PDF queue (pages per second and
// the peak memory while printing), and 100 records to a CUPS queue (the
// time from OK to the job in the queue; run under
// tests/app/print/print_cups.sh, which starts a private cupsd). Run with
// QT_QPA_PLATFORM=offscreen.
#include "os2.h"

#include "filelist/filerec.h"
#include "ids.h"
#include "print/queue.h"
#include "shell/settings.h"
#include "app/globals.h"
#include "shell/helpers.h"
#include "shell/startup.h"
#include "win/testhooks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Env(const char *name)
{
    const char *v = getenv(name);
    return v ? v : "";
}

void Fill(int c)
{
    RemoveFileRecords(TRUE);
    for (int i = 0; i < c; ++i) {
        std::string name = "FILE" + std::to_string(i) + ".TXT";
        PFILEREC prec = NewFileRecord(hwndList, "C:\\WORK\\LISTS\\", name.c_str());
        prec->cbFile = ULONG(i) * 37u;
        prec->fileDate = CDATE{UCHAR(1 + i % 28), UCHAR(1 + i % 12), USHORT(90 + i % 30)};
        prec->fileTime = CTIME{UCHAR(i % 24), UCHAR(i % 60), UCHAR(i % 60), 0};
        if (i % 3 == 0)
            ReplaceString(&prec->pszComments, "A comment long enough to wrap once or twice in its column of the "
                                                "printed table, as annotations often are.");
        InsertFileRecord(hwndList, prec, FALSE);
    }
}

// The peak resident size since the last reset, in MB.
double PeakMb()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

int Pages(const fs::path &pdf)
{
    std::string out;
    FILE *p = popen(("pdfinfo '" + pdf.string() + "' 2>/dev/null").c_str(), "r");
    if (!p)
        return 0;
    char buf[4096];
    for (size_t k; (k = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, k);
    pclose(p);
    size_t at = out.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 6);
}

// Presses OK on the Print dialog with the queue selected; returns the
// seconds from OK to the dialog's end (the job handed to the queue).
double PrintOnce(const std::string &queue)
{
    strncpy(szPrintQueue, queue.c_str(), CCHQUEUENAME - 1);
    auto start = std::make_shared<std::chrono::steady_clock::time_point>();
    pm::test::AnswerNextDialog([start](HWND hwndDlg) {
        *start = std::chrono::steady_clock::now();
        WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
    });
    WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(IDM_PRINT), 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - *start).count();
}

void PrintToPdf10k(benchmark::State &state)
{
    Fill(10000);
    fs::path folder = fs::path(Env("QUORVANE_ROOT")) / "PDF";
    for (auto _ : state) {
        fs::remove_all(folder);
        ResetPeak();
        double seconds = PrintOnce(SPL_PDFQUEUE);
        state.SetIterationTime(seconds);
        int pages = 0;
        for (const auto &e : fs::directory_iterator(folder))
            pages += Pages(e.path());
        if (pages == 0)
            state.SkipWithError("nothing was printed");
        state.counters["pages"] = pages;
        state.counters["pages_per_s"] = pages / seconds;
        state.counters["peak_MB"] = PeakMb();
    }
}
BENCHMARK(PrintToPdf10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void PrintToCups100(benchmark::State &state)
{
    std::string queue = Env("QUORVANE_TEST_QUEUE");
    if (queue.empty()) {
        state.SkipWithError("needs a CUPS queue: run under tests/app/print/print_cups.sh");
        return;
    }
    Fill(100);
    for (auto _ : state)
        state.SetIterationTime(PrintOnce(queue));
}
BENCHMARK(PrintToCups100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    fs::path root = fs::temp_directory_path() / ("quorvane-print-bench-" + std::to_string(getpid()));
    fs::create_directories(root);
    setenv("QUORVANE_ROOT", root.c_str(), 1);
    if (Env("QUORVANE_TEST_QUEUE").empty())
        setenv("CUPS_SERVER", (root / "no-cups.sock").c_str(), 1);
    PrfWriteProfileString(HINI_USERPROFILE, PRF_APP, PRF_KEY_INILOC, "C:\\OS2");
    char arg0[] = "quorvane";
    char *args[] = {arg0, nullptr};
    ULONG exitCode = 0;
    if (!StartUp(1, args, &exitCode))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WinPostMsg(hwndClient, WM_CLOSE, 0, 0);
    RunMessageLoop();
    ShutDown();
    fs::remove_all(root);
    return 0;
}
