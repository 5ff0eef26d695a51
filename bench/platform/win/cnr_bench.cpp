// The container with the file list's load: 100,000 records with the file
// record's fields, five details columns, details view shown. Inserting at
// the end without redraw (then one CM_INVALIDATEDETAILFIELDINFO), inserting
// in random order with a comparator set, CM_SORTRECORD with a
// case-insensitive comparator, a CM_QUERYRECORD walk, and the container's
// own memory per record (peak RSS growth over the count).
// Run with QT_QPA_PLATFORM=offscreen; report medians with
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
#include "os2.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// core has to stay the first member: the container deals in PRECORDCORE pointers, and the
// comparators cast them straight to FILEREC.
struct FILEREC {
    RECORDCORE core;
    HPOINTER hptrFileIcon;
    PSZ pszFileName;
    PSZ pszDirectory;
    PSZ pszSubject;
    PSZ pszComments;
    PSZ pszKeyPhrases;
    ULONG cbFile;
    CDATE fileDate;
    CTIME fileTime;
};
// The bytes CM_ALLOCRECORD must add behind each RECORDCORE to make room for the fields above.
constexpr ULONG kExtra = sizeof(FILEREC) - sizeof(RECORDCORE);
constexpr int kCount = 100000;

HAB hab;
HWND client;
// Records point into these strings, so the vector must not grow or change while a list is filled.
// With short strings the characters sit inside the std::string itself, and a reallocation would
// move them.
std::vector<std::string> names; // the callers' strings, made once
std::vector<int> shuffled;

// Bytes are read as unsigned because tolower is undefined for negative values other than EOF. A
// shorter name sorts first: for "ab" and "ABC" the third step gives 0 - 'c' = -99, so the result
// is -1. Equal names end at the shared terminator with 0.
SHORT EXPENTRY ByName(PRECORDCORE p1, PRECORDCORE p2, PVOID)
{
    const unsigned char *a = reinterpret_cast<const unsigned char *>(reinterpret_cast<FILEREC *>(p1)->pszFileName);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(reinterpret_cast<FILEREC *>(p2)->pszFileName);
    for (;; ++a, ++b) {
        int d = std::tolower(*a) - std::tolower(*b);
        if (d || !*a)
            return SHORT(d < 0 ? -1 : d > 0 ? 1 : 0);
    }
}

SHORT EXPENTRY BySize(PRECORDCORE p1, PRECORDCORE p2, PVOID)
{
    // The sizes are compared, not subtracted, since an unsigned difference would wrap and lose its
    // sign.
    ULONG a = reinterpret_cast<FILEREC *>(p1)->cbFile, b = reinterpret_cast<FILEREC *>(p2)->cbFile;
    return SHORT(a < b ? -1 : a > b ? 1 : 0);
}

// Takes what is waiting and returns once the queue is empty, without blocking. Fill calls it, so
// the painting it dispatches counts in the timed part.
void Pump()
{
    QMSG qmsg;
    while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
        WinDispatchMsg(hab, &qmsg);
}

void AddColumn(HWND cnr, const char *title, ULONG fl, ULONG off)
{
    auto *fi = static_cast<PFIELDINFO>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(1), nullptr));
    fi->flData = fl | CFA_SEPARATOR | CFA_HORZSEPARATOR;
    fi->flTitle = CFA_CENTER;
    fi->pTitleData = const_cast<char *>(title);
    // The column finds its value at this offset from the start of the record, so fl must match the
    // field's type there: a PSZ for CFA_STRING, a CDATE for CFA_DATE.
    fi->offStruct = off;
    FIELDINFOINSERT fii{sizeof fii, (PFIELDINFO)CMA_END, FALSE, 1};
    WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, fi, &fii);
}

HWND NewList(PFNCNRSORT sort)
{
    RECTL rcl;
    WinQueryWindowRect(client, &rcl);
    HWND cnr = WinCreateWindow(client, WC_CONTAINER, nullptr, WS_VISIBLE | CCS_AUTOPOSITION | CCS_READONLY | CCS_EXTENDSEL,
                               0, 0, rcl.xRight, rcl.yTop, client, HWND_TOP, 258, nullptr, nullptr);
    CNRINFO ci{};
    ci.cb = sizeof ci;
    ci.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
    ci.pSortRecord = reinterpret_cast<PVOID>(sort);
    // Only the fields named by these flags are taken from ci; the zeros in the rest change
    // nothing. A null sort leaves the records in the order they are inserted.
    WinSendMsg(cnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_FLWINDOWATTR | CMA_PSORTRECORD));
    AddColumn(cnr, "File", CFA_STRING | CFA_LEFT, offsetof(FILEREC, pszFileName));
    AddColumn(cnr, "Directory", CFA_STRING | CFA_LEFT, offsetof(FILEREC, pszDirectory));
    AddColumn(cnr, "Size", CFA_ULONG | CFA_RIGHT, offsetof(FILEREC, cbFile));
    AddColumn(cnr, "Date", CFA_DATE | CFA_RIGHT, offsetof(FILEREC, fileDate));
    AddColumn(cnr, "Time", CFA_TIME | CFA_RIGHT, offsetof(FILEREC, fileTime));
    Pump();
    return cnr;
}

void AddRecord(HWND cnr, int i)
{
    auto *r = static_cast<FILEREC *>(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMSHORT(1)));
    PSZ name = names[size_t(i)].data();
    r->pszFileName = name;
    r->pszDirectory = const_cast<PSZ>("C:\\WORK\\LISTS\\");
    r->pszSubject = r->pszComments = r->pszKeyPhrases = const_cast<PSZ>("");
    r->core.pszIcon = r->core.pszText = r->core.pszName = name;
    // The unsigned product wraps modulo 2^32, and the odd factor keeps all sizes distinct yet
    // scattered: 1 gives 2654435761, 2 gives 1013904226. Sorting by size therefore breaks up an
    // order by name.
    r->cbFile = ULONG(i * 2654435761u);
    // Days stop at 28 so that every month accepts them. Years count from 1900: record 100 gets day
    // 17, month 5, year 100.
    r->fileDate = CDATE{UCHAR(1 + i % 28), UCHAR(1 + i % 12), USHORT(90 + i % 30)};
    r->fileTime = CTIME{UCHAR(i % 24), UCHAR(i % 60), UCHAR(i % 60), 0};
    // FALSE holds back the redraw for each record; Fill asks for one when all are in.
    RECORDINSERT ri{sizeof ri, (PRECORDCORE)CMA_END, nullptr, FALSE, CMA_TOP, 1};
    WinSendMsg(cnr, CM_INSERTRECORD, r, &ri);
}

void Fill(HWND cnr, const std::vector<int> &order)
{
    for (int i : order)
        AddRecord(cnr, i);
    WinSendMsg(cnr, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    Pump();
}

std::vector<int> InOrder()
{
    std::vector<int> v(kCount);
    for (int i = 0; i < kCount; ++i)
        v[size_t(i)] = i;
    return v;
}

void Discard(HWND cnr)
{
    WinDestroyWindow(cnr);
    Pump();
    // Hands freed heap pages back to the system, so the next list does not start with this one's
    // memory still resident.
    malloc_trim(0);
}

long ProcStatus(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    // The key must start the line. stol then skips the blanks before the number and stops at the
    // unit, so the result is in kB; a missing key gives 0.
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// The container's own memory: the growth of the peak resident size while a
// list is filled and shown, over the record count.
void MemoryPerRecord(benchmark::State &state)
{
    double perRecord = 0;
    for (auto _ : state) {
        malloc_trim(0);
        // The temporary stream closes at the end of this statement, so the reset has reached the
        // kernel before the first reading is taken.
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak restarts from here
        long before = ProcStatus("VmHWM:");
        HWND cnr = NewList(nullptr);
        Fill(cnr, InOrder());
        long after = ProcStatus("VmHWM:");
        // Growth of 50,000 kB would be 51,200,000 bytes, or 512 for each of the 100,000 records.
        perRecord = double(after - before) * 1024.0 / kCount;
        state.PauseTiming();
        Discard(cnr);
        state.ResumeTiming();
    }
    state.counters["bytes_per_record"] = perRecord;
}
BENCHMARK(MemoryPerRecord)->Unit(benchmark::kMillisecond)->Iterations(1);

void InsertAtEnd(benchmark::State &state)
{
    auto order = InOrder();
    for (auto _ : state) {
        // Creating and destroying the window stay off the clock; the inserts, the single
        // invalidation and the painting in Fill are on it.
        state.PauseTiming();
        HWND cnr = NewList(nullptr);
        state.ResumeTiming();
        Fill(cnr, order);
        state.PauseTiming();
        Discard(cnr);
        state.ResumeTiming();
    }
}
BENCHMARK(InsertAtEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

void InsertWithComparator(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The comparator is set before the first record arrives, so each insert has to find its
        // place among those already there.
        HWND cnr = NewList(ByName);
        state.ResumeTiming();
        Fill(cnr, shuffled);
        state.PauseTiming();
        Discard(cnr);
        state.ResumeTiming();
    }
}
BENCHMARK(InsertWithComparator)->Unit(benchmark::kMillisecond)->Iterations(1);

void SortRecord(benchmark::State &state)
{
    HWND cnr = NewList(nullptr);
    Fill(cnr, InOrder());
    for (auto _ : state) {
        state.PauseTiming();
        // Without this untimed sort, any pass after the first would sort a list already in name
        // order.
        WinSendMsg(cnr, CM_SORTRECORD, reinterpret_cast<PVOID>(BySize), nullptr); // names out of order again
        state.ResumeTiming();
        WinSendMsg(cnr, CM_SORTRECORD, reinterpret_cast<PVOID>(ByName), nullptr);
    }
    Discard(cnr);
}
BENCHMARK(SortRecord)->Unit(benchmark::kMillisecond)->Iterations(1);

void WalkRecords(benchmark::State &state)
{
    HWND cnr = NewList(nullptr);
    Fill(cnr, InOrder());
    for (auto _ : state) {
        int n = 0;
        // Each step sends one message with the previous record as the starting point; a null
        // result ends the walk.
        for (PVOID r = WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)); r;
             r = WinSendMsg(cnr, CM_QUERYRECORD, r, MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    Discard(cnr);
}
BENCHMARK(WalkRecords)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "CnrBench", WinDefWindowProc, 0, 0);
    ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "CnrBench", "Container", 0, NULLHANDLE, 0, &client);
    // The size must be set before any list is made, because NewList fills the client's rectangle
    // as it is then.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 800, 600, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    // A fixed seed gives the same names on each run, which keeps results comparable.
    std::mt19937 rng(1994);
    names.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        std::string s;
        int len = 6 + int(rng() % 14);
        for (int k = 0; k < len; ++k) {
            unsigned v = rng() % 38;
            // Values 0 to 25 give a letter, with a second draw for its case, 26 to 35 a digit (27
            // is '1'), 36 an underscore and 37 a dot.
            s += v < 26 ? char((rng() & 1 ? 'a' : 'A') + v) : v < 36 ? char('0' + v - 26) : v == 36 ? '_' : '.';
        }
        names.push_back(s);
    }
    shuffled.resize(kCount);
    for (int i = 0; i < kCount; ++i)
        shuffled[size_t(i)] = i;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);

    // Qt's first paint (backing store, font and glyph caches) is paid here,
    // not by the first list measured.
    {
        HWND warm = NewList(nullptr);
        Fill(warm, std::vector<int>(shuffled.begin(), shuffled.begin() + 1000));
        Discard(warm);
    }

    benchmark::Initialize(&argc, argv);
    // The benchmarks read client, names and shuffled, so all of these must be ready by now.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WinDestroyWindow(frame);
    return 0;
}
