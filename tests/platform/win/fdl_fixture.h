// Shared set-up of the file dialog tests: a main window to own the dialog
// over a temporary root whose drives C: and D: hold a few files.
#pragma once

#include "ctl_support.h"
#include "platform/dos/rootfixture.h"

#include "win/filedlg.h"
#include "win/testhooks.h"

#include <cstring>
#include <string>

namespace fdltest {

inline PSZ Text(const char *s)
{
    return const_cast<PSZ>(s);
}

// A FILEDLG as the program fills it: the 32-bit size, a title, OK.
inline FILEDLG Record(ULONG fl, const std::string &fullFile)
{
    FILEDLG fd{};
    fd.cbSize = FILEDLG_CB_32BIT;
    fd.fl = fl;
    fd.pszTitle = Text("Add File");
    fd.pszOKButton = Text("OK");
    std::strncpy(fd.szFullFile, fullFile.c_str(), CCHMAXPATH - 1);
    return fd;
}

// Cancels a dialog that a broken test would leave open for ever.
inline void Watchdog(HWND hwndDlg)
{
    QTimer::singleShot(pmtest::kHang, ctltest::Peer(hwndDlg),
                       [hwndDlg] { WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr); });
}

class FileDialogTest : public ctltest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        pm::test::ClearHandlers();
        pm::test::ClearMessageBoxLog();
        pm::test::ForgetFileDialogFolders();
        std::filesystem::create_directories(root.c + "/LISTS/sub");
        std::filesystem::create_directories(root.c + "/OS2");
        for (const char *name : {"a.txt", "b.txt", "LISTS/work.twk", "LISTS/old.twk", "LISTS/notes.txt",
                                 "OS2/CMD.EXE"})
            testroot::WriteFile(root.c + "/" + name, "x");
    }
    void TearDown() override
    {
        pm::test::ClearHandlers();
        MainWindowTest::TearDown();
    }

    testroot::TempRoot root;
};

} // namespace fdltest
