// Shared set-up of the tests of adding files, sorting and files-list files:
// the main window with its file list over the test root, the path buffers
// and file dialog record start-up makes, a fresh folder of files on drive C:
// for every test, and the message boxes answered and read back.
#pragma once

#include "app/layout/mainwin.h"

#include "filelist/addfile.h"
#include "filelist/listfile.h"
#include "filelist/sort.h"
#include "shell/helpers.h"
#include "win/testhooks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace filestest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

// A stored EAT_ASCII value.
inline Bytes AsciiValue(const std::string &text)
{
    Bytes v = {0xFD, 0xFF, uint8_t(text.size()), uint8_t(text.size() >> 8)};
    v.insert(v.end(), text.begin(), text.end());
    return v;
}

// A stored EAT_MVMT value: entries of (type, text).
inline Bytes MvmtValue(const std::vector<std::pair<USHORT, std::string>> &entries)
{
    Bytes v = {0xDF, 0xFF, 0, 0, uint8_t(entries.size()), uint8_t(entries.size() >> 8)};
    for (const auto &[type, text] : entries) {
        v.insert(v.end(), {uint8_t(type), uint8_t(type >> 8), uint8_t(text.size()), uint8_t(text.size() >> 8)});
        v.insert(v.end(), text.begin(), text.end());
    }
    return v;
}

class FilesTest : public apptest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        listFileCount = listTotalBytes = 0;
        AllocateBuffers();
        memset(&fdlgShared, 0, sizeof fdlgShared);
        fdlgShared.cbSize = FILEDLG_CB_32BIT;
        fdlgShared.fl = FDS_OPEN_DIALOG | FDS_CENTER;
        pm::test::ClearHandlers();
        pm::test::ClearMessageBoxLog();
        pm::test::ForgetFileDialogFolders();
        driveC = fs::path(getenv("QUORVANE_ROOT")) / "drive_c";
        work = "T" + std::to_string(++counter);
        fs::remove_all(driveC / work);
        fs::create_directories(driveC / work);
        ShowFrame(640, 480);
    }

    void TearDown() override
    {
        EXPECT_EQ(pm::test::PendingDialogHandlers(), 0u) << "a dialog that was expected did not show";
        EXPECT_EQ(pm::test::PendingMessageBoxHandlers(), 0u) << "a message box that was expected did not show";
        pm::test::ClearHandlers();
        MainWindowTest::TearDown();
        fs::remove_all(driveC / work);
    }

    static void AllocateBuffers()
    {
        for (PSZ *ppsz : {&szListFile, &szAddPath}) {
            if (!*ppsz)
                *ppsz = NewPathBuffer(NULL);
            **ppsz = '\0';
        }
        strcpy(szAddPath, "*");
        if (!apszHistory[0]) {
            ASSERT_TRUE(NewEmptyBuffers(apszHistory, CHISTORY, CCHPATHBUF));
        }
        for (PSZ psz : apszHistory)
            psz[0] = '\0';
    }

    // The drive form and the Linux path of a name in this test's folder.
    std::string Drive(const std::string &rel) const
    {
        std::string s = "C:\\" + work + "\\" + rel;
        for (char &c : s)
            if (c == '/')
                c = '\\';
        return s;
    }
    fs::path Linux(const std::string &rel) const { return driveC / work / rel; }

    // Makes a file of the given content; returns its drive path.
    std::string MakeFile(const std::string &rel, const std::string &content = "")
    {
        fs::create_directories(Linux(rel).parent_path());
        std::ofstream(Linux(rel), std::ios::binary) << content;
        return Drive(rel);
    }

    void SetEa(const std::string &rel, const char *name, const Bytes &value)
    {
        std::string xattr = std::string("user.") + name;
        ASSERT_EQ(setxattr(Linux(rel).c_str(), xattr.c_str(), value.data(), value.size(), 0), 0) << name;
    }

    // Sets the last-write time to a local date and time.
    void SetTime(const std::string &rel, int year, int month, int day, int hour, int minute, int second)
    {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        tm.tm_isdst = -1;
        timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Linux(rel).c_str(), times, 0), 0);
    }

    static std::string ReadBytes(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Answers the next n message boxes with OK.
    static void AnswerBoxes(int n)
    {
        for (int i = 0; i < n; ++i)
            pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_OK); });
    }

    // The box of a file that cannot be got while a list is opened or
    // refreshed: a question whose No stops the boxes for the other files.
    static std::string MissingQuestion(const std::string &path)
    {
        return "Couldn't get file " + path +
               ".\n\nReport each further file that cannot be got? No leaves them out without a message.";
    }

    // Answers the next boxes: Yes to the first yes boxes, then No, and
    // counts them; handlers left over are dropped by Boxes().
    void AnswerMissingBoxes(int yes, int most)
    {
        boxesAnswered = 0;
        for (int i = 0; i < most; ++i)
            pm::test::AnswerNextMessageBox([this, yes](const pm::test::MessageBoxRecord &) {
                return ULONG(boxesAnswered++ < yes ? MBID_YES : MBID_NO);
            });
    }
    int Boxes()
    {
        pm::test::ClearHandlers();
        return boxesAnswered;
    }

    static std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const auto &box : pm::test::MessageBoxLog())
            texts.push_back(box.text);
        return texts;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (PFILEREC p = NextRecord(hwndList, nullptr); p; p = NextRecord(hwndList, p))
            names.emplace_back(p->pszFileName);
        return names;
    }

    // The full paths of the records in item order.
    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (PFILEREC p = NextRecord(hwndList, nullptr); p; p = NextRecord(hwndList, p))
            paths.push_back(std::string(p->pszDirectory) + p->pszFileName);
        return paths;
    }

    PFILEREC Find(const std::string &name) const
    {
        for (PFILEREC p = NextRecord(hwndList, nullptr); p; p = NextRecord(hwndList, p))
            if (name == p->pszFileName)
                return p;
        return nullptr;
    }

    // A record of the list without a file behind it.
    PFILEREC Insert(const char *dir, const char *name, ULONG cb = 0)
    {
        PFILEREC prec = NewFileRecord(hwndList, dir, name);
        EXPECT_NE(prec, nullptr);
        prec->cbFile = cb;
        EXPECT_TRUE(InsertFileRecord(hwndList, prec, FALSE));
        return prec;
    }

    void Command(USHORT id)
    {
        WinSendMsg(hwndClient, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, 0));
    }

    BOOL MenuAttr(USHORT id, USHORT attr) const
    {
        HWND menu = WinWindowFromID(frame, FID_MENU);
        return (SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(attr))) & attr) !=
               0;
    }

    std::string MenuText(USHORT id) const
    {
        HWND menu = WinWindowFromID(frame, FID_MENU);
        char text[400] = "";
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
        return text;
    }

    fs::path driveC;
    std::string work;
    int boxesAnswered = 0;
    static inline int counter = 0;
};

} // namespace filestest
