// Shared set-up of the layout and file-list tests: the program's main
// window (frame, menu 256, the real client procedure) over a temporary
// root, the file list created in it as start-up creates it, and program
// entries with icon push buttons linked into the program list the way the
// launcher links them.
#pragma once

#include "platform/win/pmtest.h"

#include "os2.h"

#include "shell/client.h"
#include "filelist/filerec.h"
#include "ids.h"
#include "launcher/progentry.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "app/globals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

// A folder removed with everything in it when the process ends (links are
// removed, never followed).
class ProcessTempFolder {
public:
    explicit ProcessTempFolder(std::string path) : path_(std::move(path)) {}
    ~ProcessTempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ProcessTempFolder(const ProcessTempFolder &) = delete;
    ProcessTempFolder &operator=(const ProcessTempFolder &) = delete;

private:
    std::string path_;
};

// The window system over a root of our own, once per process.
inline HAB StartApp()
{
    static HAB hab = [] {
        std::string tmpl = ::testing::TempDir() + "quorvane-root-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) {
            setenv("QUORVANE_ROOT", buf.data(), 1);
            static ProcessTempFolder root(buf.data());
        }
        HAB h = pmtest::StartWindowSystem();
        WinRegisterClass(h, "TarnwickClient", MainClientProc, CS_SIZEREDRAW, 4);
        return h;
    }();
    return hab;
}

// The settings a first start uses, where these tests look.
inline void DefaultSettings()
{
    winfo = WINFO{};
    winfo.flOptions = 0x01FE0232;
    winfo.flView = 0x0001FE08;
    winfo.idSplitAfter = SPLIT_DIRECTORY;
    winfo.cxSplitBar = 200;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hab = StartApp();
        DefaultSettings();
        SetUpWindow();
    }

    void TearDown() override
    {
        if (frame)
            WinDestroyWindow(frame);
        frame = hwndClient = hwndList = NULLHANDLE;
        progHead = PROGENTRY{};
        progTail = &progHead;
        entries.clear();
        cUtilities = cBrowsers = iFirstUtility = iFirstBrowser = 0;
        Pump(1);
    }

    // The main window hidden, as start-up makes it, with the file list and
    // the two row scroll bars.
    void SetUpWindow()
    {
        ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                    FCF_NOBYTEALIGN;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TarnwickClient", "", 0, NULLHANDLE, ID_MAINWND,
                                   &hwndClient);
        ASSERT_NE(frame, NULLHANDLE);
        for (ULONG id : {ID_BROWSESCROLL, ID_UTILSCROLL})
            if (!WinWindowFromID(hwndClient, id))
                WinCreateWindow(hwndClient, WC_SCROLLBAR, nullptr, SBS_HORZ, 0, 0, 0, 0, hwndClient, HWND_TOP, id,
                                nullptr, nullptr);
        cyHScroll = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
        cyStatusLine = 20;
        hwndList = CreateFileList(hwndClient);
        ASSERT_NE(hwndList, NULLHANDLE);
    }

    // Shows the frame at a size; the client gets WM_SIZE and lays out.
    void ShowFrame(LONG cx, LONG cy)
    {
        WinSetWindowPos(frame, HWND_TOP, 10, 10, cx, cy, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        Pump(1);
    }

    RECTL Client()
    {
        RECTL rcl;
        WinQueryWindowRect(hwndClient, &rcl);
        return rcl;
    }

    // Appends a program entry of one kind with its button, as the launcher
    // does, and counts it in its row.
    PPROGENTRY AddEntry(ULONG flKind)
    {
        auto entry = std::make_unique<PROGENTRY>();
        entry->flEntry = flKind;
        entry->idButton = USHORT(IDB_PROGRAM + entries.size());
        BTNCDATA bd{10, 0, 0, NULLHANDLE};
        entry->hwndButton = WinCreateWindow(hwndClient, WC_BUTTON, " ", WS_VISIBLE | BS_PUSHBUTTON | BS_ICON, 0, 0,
                                            0, 0, hwndClient, HWND_TOP, entry->idButton, &bd, nullptr);
        entry->pPrev = progTail;
        progTail->pNext = entry.get();
        progTail = entry.get();
        if (flKind & PE_UTILITY)
            ++cUtilities;
        else
            ++cBrowsers;
        entries.push_back(std::move(entry));
        return progTail;
    }

    void AddEntries(ULONG flKind, LONG c)
    {
        for (LONG i = 0; i < c; ++i)
            AddEntry(flKind);
    }

    std::vector<PPROGENTRY> Row(ULONG flKind)
    {
        std::vector<PPROGENTRY> row;
        for (PPROGENTRY p = NextProgramEntry(nullptr); p; p = NextProgramEntry(p))
            if (p->flEntry & flKind)
                row.push_back(p);
        return row;
    }

    static SWP Pos(HWND hwnd)
    {
        SWP swp;
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }

    // Lets queued work run: messages, Qt's events and what falls due within ms.
    static void Pump(int ms) { EXPECT_TRUE(pmtest::Settle(std::chrono::milliseconds(ms))); }

    // The base size of a program button: an icon with a dialog border on
    // each side.
    static LONG BaseCx()
    {
        return 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME) + WinQuerySysValue(HWND_DESKTOP, SV_CXICON);
    }
    static LONG BaseCy()
    {
        return 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME) + WinQuerySysValue(HWND_DESKTOP, SV_CYICON);
    }

    HAB hab = NULLHANDLE;
    HWND frame = NULLHANDLE;
    std::vector<std::unique_ptr<PROGENTRY>> entries;
};

} // namespace apptest
