// Shared set-up of the launcher tests: the program started in-process over a
// fresh root, "Progs" written before the start or read after it, the
// recorder as C:\BIN\RECORD.EXE, and files for the list.
#pragma once

#include "app/shell/shelltest.h"
#include "recorder.h"

#include "filelist/addfile.h"
#include "filelist/filerec.h"
#include "ids.h"
#include "launcher/launch.h"
#include "launcher/progbutton.h"
#include "launcher/progentry.h"
#include "launcher/progstore.h"
#include "shell/helpers.h"
#include "shell/settings.h"
#include "win/internal.h"

#include <QTextDocumentFragment>

#include <cstring>
#include <string>
#include <vector>

namespace launchertest {

namespace fs = shelltest::fs;
using shelltest::Bytes;
using Words = std::vector<std::string>;

// What a window's tooltip says, as plain text.
inline std::string ToolTip(HWND hwnd)
{
    pm::win::Window *w = pm::win::Lookup(hwnd);
    if (!w || !w->peer)
        return "";
    return QTextDocumentFragment::fromHtml(w->peer->toolTip()).toPlainText().toStdString();
}

// One entry as "Progs" stores it.
struct StoredEntry {
    std::string title, exe, mask, params, workDir, openDir, iconFile;
    ULONG flEntry = PE_UTILITY;
    USHORT idSession = ID_SESSPM;
};

inline void PutString(Bytes &b, const std::string &s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

inline void PutLong(Bytes &b, ULONG v, int cb = 4)
{
    for (int i = 0; i < cb; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}

// A "Progs" record, written out field by field as the format lays it.
inline Bytes ProgsRecord(const std::vector<StoredEntry> &entries, const std::string &monitor = "C:\\LOG.TXT",
                         const std::string &format = "%H:%M", ULONG msRefresh = 5000, ULONG iDisk = 3,
                         BYTE bReserved = 0x5A)
{
    Bytes b;
    for (int i = 0; i < 24; ++i)
        b.push_back(bReserved ? BYTE(bReserved + i) : 0);
    PutString(b, monitor);
    PutString(b, format);
    PutLong(b, msRefresh);
    PutLong(b, iDisk);
    for (const StoredEntry &e : entries) {
        for (const std::string *s : {&e.title, &e.exe, &e.mask, &e.params, &e.workDir, &e.openDir, &e.iconFile})
            PutString(b, *s);
        PutLong(b, e.flEntry);
        PutLong(b, e.idSession, 2);
        PutLong(b, 0);
    }
    return b;
}

class LauncherTest : public shelltest::RootTest {
protected:
    void SetUp() override
    {
        RootTest::SetUp();
        fs::create_directories(DriveC() / "BIN");
        fs::copy_file(recorder::Program(), DriveC() / "BIN" / "RECORD.EXE");
        records = root / "records";
        fs::create_directories(records);
        setenv("QUORVANE_RECORDER_DIR", records.c_str(), 1);
        PrfWriteProfileString(HINI_USERPROFILE, PRF_APP, PRF_KEY_INILOC, "C:\\OS2");
    }

    void TearDown() override
    {
        Close();
        RootTest::TearDown();
    }

    void Start()
    {
        char name[] = "quorvane";
        char *argv[] = {name, nullptr};
        ULONG exitCode = 0;
        running = StartUp(1, argv, &exitCode);
        ASSERT_TRUE(running);
    }

    // Closes the main window as a person does, which saves the list.
    void Close()
    {
        if (!running)
            return;
        WinPostMsg(hwndClient, WM_CLOSE, 0, 0);
        RunMessageLoop();
        ShutDown();
        running = false;
    }

    fs::path Profile() const { return DriveC() / "OS2" / "Tarnwick.ini"; }

    void StoreProgs(const Bytes &record)
    {
        HINI hini = PrfOpenProfile(NULLHANDLE, "C:\\OS2\\Tarnwick.ini");
        ASSERT_NE(hini, NULLHANDLE);
        // An empty value is still a value: a null pointer would remove the key.
        static BYTE bNone;
        PVOID pv = record.empty() ? (PVOID)&bNone : (PVOID)record.data();
        ASSERT_TRUE(PrfWriteProfileData(hini, PRF_APP, PRF_KEY_PROGS, pv, ULONG(record.size())));
        PrfCloseProfile(hini);
    }

    std::optional<Bytes> StoredProgs() const
    {
        return shelltest::ProfileFileValue("C:\\OS2\\Tarnwick.ini", PRF_APP, PRF_KEY_PROGS);
    }

    static std::vector<PPROGENTRY> Entries()
    {
        std::vector<PPROGENTRY> v;
        for (PPROGENTRY p = NextProgramEntry(nullptr); p; p = NextProgramEntry(p))
            v.push_back(p);
        return v;
    }

    // A program entry of the recorder, made as the notebook's Add makes one.
    PPROGENTRY AddRecorder(ULONG flEntry, const char *params = "", USHORT idSession = ID_SESSPM,
                           const char *workDir = "")
    {
        PPROGENTRY p = CreateProgramEntry(hwndClient, USHORT(IDB_PROGRAM + cProgIds), "C:\\BIN\\RECORD.EXE", flEntry);
        EXPECT_NE(p, nullptr);
        if (!p)
            return nullptr;
        cProgIds++;
        SetProgramEntry(p, "Recorder", workDir, "C:\\", "*", params, "", idSession);
        return p;
    }

    // Files in the list, all selected, in list order.
    void SelectFiles(const std::vector<std::string> &relPaths)
    {
        for (const std::string &rel : relPaths) {
            fs::path path = DriveC() / rel;
            fs::create_directories(path.parent_path());
            std::ofstream(path) << rel;
            std::string drive = "C:\\" + rel;
            for (char &c : drive)
                if (c == '/')
                    c = '\\';
            ASSERT_TRUE(AddFileToList(drive.c_str(), TRUE)) << drive;
        }
        SetAllSelected(TRUE);
    }

    std::vector<recorder::Record> WaitForRecords(size_t count)
    {
        return recorder::WaitFor(records, count, [] { shelltest::RunUntil([] { return false; }, std::chrono::milliseconds(5)); });
    }

    std::string Linux(const std::string &rel) const { return (DriveC() / rel).string(); }

    fs::path records;
    bool running = false;
};

} // namespace launchertest
