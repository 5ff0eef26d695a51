// Annotating files: the stored values byte for byte, read back with
// getfattr; the dialog's changed-flags rule; one dialog per selected file;
// the desktop copies written beside the annotations and read in their place
// when another program changed them; saves that fail whole or in part, and
// refreshes, leaving the list showing what the files hold; the path shown
// whole.
#include "filestest.h"

#include "dos/annotations.h"
#include "filelist/annotate.h"
#include "win/mle.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <cctype>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using filestest::AsciiValue;
using filestest::Bytes;
using filestest::FilesTest;
using filestest::MvmtValue;
using filestest::ToBytes;
using pm::dos::DecodeAnnotation;
namespace fs = filestest::fs;

Bytes Encode(const char *text, BOOL fMulti)
{
    Bytes value(0x10000);
    ULONG cb = EncodeAnnotation(text, fMulti, value.data(), ULONG(value.size()));
    value.resize(cb);
    return value;
}

TEST(AnnotationWrite, TextsSplitIntoEntriesAtLineEnds)
{
    struct Case {
        const char *text;
        BOOL fMulti;
        Bytes value;
    } cases[] = {
        {"", FALSE, AsciiValue("")},
        {"Budget 2024", FALSE, AsciiValue("Budget 2024")},
        {"", TRUE, MvmtValue({{EAT_ASCII, ""}})},
        {"one", TRUE, MvmtValue({{EAT_ASCII, "one"}})},
        {"one\r\ntwo", TRUE, MvmtValue({{EAT_ASCII, "one\r"}, {EAT_ASCII, "two"}})},
        {"one\r\n\r\nthree", TRUE, MvmtValue({{EAT_ASCII, "one\r"}, {EAT_ASCII, "three"}})},
        {"one\r\n", TRUE, MvmtValue({{EAT_ASCII, "one\r"}})},
        {"lf\nonly", TRUE, MvmtValue({{EAT_ASCII, "lf"}, {EAT_ASCII, "only"}})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Encode(c.text, c.fMulti), c.value) << c.text;
    // The value of a text too long for an EA is not made.
    std::string huge(70000, 'x');
    EXPECT_TRUE(Encode(huge.c_str(), FALSE).empty());
}

class AnnotateTest : public FilesTest {
protected:
    // An attribute's value as getfattr prints it; "(none)" when it is absent.
    std::string Getfattr(const std::string &rel, const std::string &name)
    {
        std::string cmd = "getfattr --only-values --absolute-names -n '" + name + "' '" + Linux(rel).string() +
                          "' 2>/dev/null";
        FILE *p = popen(cmd.c_str(), "r");
        if (!p)
            return "(popen failed)";
        std::string out;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        return pclose(p) == 0 ? out : "(none)";
    }

    std::vector<std::string> XattrNames(const std::string &rel)
    {
        char list[4096];
        ssize_t n = listxattr(Linux(rel).c_str(), list, sizeof list);
        std::vector<std::string> names;
        for (ssize_t off = 0; off < n; off += ssize_t(strlen(list + off)) + 1)
            names.emplace_back(list + off);
        return names;
    }

    PFILEREC AddSelected(const std::string &rel)
    {
        AddFileToList(Drive(rel).c_str(), TRUE);
        PFILEREC prec = Find(fs::path(rel).filename().string());
        EXPECT_NE(prec, nullptr);
        WinSendMsg(hwndList, CM_SETRECORDEMPHASIS, prec, MPFROM2SHORT(TRUE, CRA_SELECTED));
        return prec;
    }

    // Answers the next Annotate File dialog: edit runs on it, then OK (or
    // Cancel) is pressed. The path it shows is noted.
    void AnswerAnnotate(std::function<void(HWND)> edit, USHORT idButton = DID_OK)
    {
        pm::test::AnswerNextDialog([this, edit, idButton](HWND hwndDlg) {
            char path[CCHMAXPATH];
            WinQueryDlgItemText(hwndDlg, ID_ANNOTPATH, sizeof path, path);
            shown.push_back(path);
            if (edit)
                edit(hwndDlg);
            WinPostMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(idButton), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        });
    }

    static std::string DlgText(HWND hwndDlg, ULONG id)
    {
        char text[1024];
        WinQueryDlgItemText(hwndDlg, id, sizeof text, text);
        return text;
    }

    std::vector<std::string> shown;
};

TEST_F(AnnotateTest, OkWritesTheChangedAnnotationsByteForByte)
{
    MakeFile("A.TXT", "x");
    SetEa("A.TXT", EA_SUBJECT, AsciiValue("Old"));
    SetEa("A.TXT", EA_COMMENTS, MvmtValue({{EAT_ASCII, "first\r"}, {EAT_ASCII, "second"}}));
    PFILEREC prec = AddSelected("A.TXT");

    std::string shownSubject, shownComments;
    AnswerAnnotate([&](HWND hwndDlg) {
        shownSubject = DlgText(hwndDlg, ID_ANNOTSUBJECT);
        shownComments = DlgText(hwndDlg, ID_ANNOTCOMMENTS);
        WinSetDlgItemText(hwndDlg, ID_ANNOTSUBJECT, "");
        WinSetDlgItemText(hwndDlg, ID_ANNOTCOMMENTS, "first\n\nthird");
        WinSetDlgItemText(hwndDlg, ID_ANNOTKEYPHRASES, "tax\n2024\n");
    });
    AnnotateSelectedFiles(hwndClient);

    EXPECT_EQ(shown, std::vector<std::string>{Drive("A.TXT")});
    EXPECT_EQ(shownSubject, "Old");
    EXPECT_EQ(shownComments, "first\nsecond"); // the editor holds lines
    auto bytes = [](const Bytes &b) { return std::string(b.begin(), b.end()); };
    EXPECT_EQ(Getfattr("A.TXT", "user..SUBJECT"), bytes(AsciiValue("")));
    EXPECT_EQ(Getfattr("A.TXT", "user..COMMENTS"), bytes(MvmtValue({{EAT_ASCII, "first\r"}, {EAT_ASCII, "third"}})));
    EXPECT_EQ(Getfattr("A.TXT", "user..KEYPHRASES"),
              bytes(MvmtValue({{EAT_ASCII, "tax\r"}, {EAT_ASCII, "2024\r"}})));
    EXPECT_EQ(Getfattr("A.TXT", "user.xdg.comment"), "first\nthird");
    EXPECT_EQ(Getfattr("A.TXT", "user.xdg.tags"), "tax,2024");
    // The record shows what the file now holds: the empty line is no entry.
    EXPECT_STREQ(prec->pszSubject, "");
    EXPECT_STREQ(prec->pszComments, "first\r\nthird");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(AnnotateTest, OkWithNothingChangedWritesNothing)
{
    MakeFile("PLAIN.TXT", "x");
    MakeFile("NOTED.TXT", "x");
    SetEa("NOTED.TXT", EA_KEYPHRASES, MvmtValue({{EAT_ASCII, "kept\r"}, {EAT_ASCII, "as is"}}));
    AddSelected("PLAIN.TXT");
    AddSelected("NOTED.TXT");
    AnswerAnnotate(nullptr);
    AnswerAnnotate(nullptr);
    AnnotateSelectedFiles(hwndClient);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_TRUE(XattrNames("PLAIN.TXT").empty());
    EXPECT_EQ(XattrNames("NOTED.TXT"), std::vector<std::string>{"user..KEYPHRASES"});
}

TEST_F(AnnotateTest, CancelOnTheSecondOfThreeStillOpensTheThird)
{
    for (const char *name : {"1.TXT", "2.TXT", "3.TXT"}) {
        MakeFile(name, "x");
        AddSelected(name);
    }
    auto setSubject = [](HWND hwndDlg) { WinSetDlgItemText(hwndDlg, ID_ANNOTSUBJECT, "done"); };
    AnswerAnnotate(setSubject);
    AnswerAnnotate(setSubject, DID_CANCEL);
    AnswerAnnotate(setSubject);
    AnnotateSelectedFiles(hwndClient);
    EXPECT_EQ(shown, (std::vector<std::string>{Drive("1.TXT"), Drive("2.TXT"), Drive("3.TXT")}));
    EXPECT_EQ(Getfattr("1.TXT", "user..SUBJECT"), std::string("\xfd\xff\x04\x00", 4) + "done");
    EXPECT_EQ(Getfattr("2.TXT", "user..SUBJECT"), "(none)");
    EXPECT_STREQ(Find("2.TXT")->pszSubject, "");
    EXPECT_EQ(Getfattr("3.TXT", "user..SUBJECT"), std::string("\xfd\xff\x04\x00", 4) + "done");

    // With nothing selected no dialog opens.
    SetAllSelected(FALSE);
    AnnotateSelectedFiles(hwndClient);
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(AnnotateTest, DesktopAttributesStandInForMissingAnnotationsNotForTheirOwnCopies)
{
    MakeFile("D.TXT", "x");
    std::string comment = "from the desktop\nsecond line";
    setxattr(Linux("D.TXT").c_str(), "user.xdg.comment", comment.data(), comment.size(), 0);
    setxattr(Linux("D.TXT").c_str(), "user.xdg.tags", "red, blue,,green ", 17, 0);
    MakeFile("E.TXT", "x");
    SetEa("E.TXT", EA_KEYPHRASES, MvmtValue({{EAT_ASCII, "own\r"}, {EAT_ASCII, "second"}}));
    setxattr(Linux("E.TXT").c_str(), "user.xdg.tags", "own,second", 10, 0);
    AddFileToList(Drive("D.TXT").c_str(), TRUE);
    AddFileToList(Drive("E.TXT").c_str(), TRUE);
    EXPECT_STREQ(Find("D.TXT")->pszComments, "from the desktop\nsecond line");
    EXPECT_STREQ(Find("D.TXT")->pszKeyPhrases, "red\nblue\ngreen");
    EXPECT_STREQ(Find("E.TXT")->pszKeyPhrases, "own\r\nsecond");
    // Reading never writes: the annotation EAs stay as they were.
    EXPECT_EQ(Getfattr("D.TXT", "user..COMMENTS"), "(none)");
}

// A drive P: on procfs, which keeps no user extended attributes.
class NoEaDriveTest : public AnnotateTest {
protected:
    void SetUp() override
    {
        AnnotateTest::SetUp();
        FILESTATUS3 fs3; // the root and its drives exist once a path was asked for
        ASSERT_EQ(DosQueryPathInfo(Drive("").c_str(), FIL_STANDARD, &fs3, sizeof fs3), NO_ERROR);
        link = fs::path(getenv("QUORVANE_ROOT")) / "dosdevices" / "p:";
        fs::remove(link);
        fs::create_symlink("/proc/self", link);
    }

    void TearDown() override
    {
        fs::remove(link);
        AnnotateTest::TearDown();
    }

    fs::path link;
};

TEST_F(NoEaDriveTest, AFailedSaveLeavesTheRowShowingWhatTheFileHolds)
{
    AddFileToList("P:\\status", TRUE);
    PFILEREC prec = Find("status");
    ASSERT_NE(prec, nullptr);
    WinSendMsg(hwndList, CM_SETRECORDEMPHASIS, prec, MPFROM2SHORT(TRUE, CRA_SELECTED));
    AnswerAnnotate([](HWND hwndDlg) {
        WinSetDlgItemText(hwndDlg, ID_ANNOTSUBJECT, "lost?");
        WinSetDlgItemText(hwndDlg, ID_ANNOTKEYPHRASES, "kept\nnowhere");
        WinSetDlgItemText(hwndDlg, ID_ANNOTCOMMENTS, "typed");
    });
    AnswerBoxes(1);
    AnnotateSelectedFiles(hwndClient);
    EXPECT_EQ(Messages(), std::vector<std::string>{"The annotations of P:\\status were not saved: its file system "
                                                   "does not keep extended attributes."});
    EXPECT_STREQ(prec->pszSubject, "");
    EXPECT_STREQ(prec->pszKeyPhrases, "");
    EXPECT_STREQ(prec->pszComments, "");

    Command(IDM_REFRESH);
    EXPECT_STREQ(Find("status")->pszSubject, "");
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(AnnotateTest, RefreshClearsAnnotationsRemovedFromTheFile)
{
    MakeFile("R.TXT", "x");
    PFILEREC prec = AddSelected("R.TXT");
    AnswerAnnotate([](HWND hwndDlg) {
        WinSetDlgItemText(hwndDlg, ID_ANNOTSUBJECT, "subject");
        WinSetDlgItemText(hwndDlg, ID_ANNOTKEYPHRASES, "tag");
        WinSetDlgItemText(hwndDlg, ID_ANNOTCOMMENTS, "comment");
    });
    AnnotateSelectedFiles(hwndClient);
    ASSERT_STREQ(prec->pszSubject, "subject");

    // Another program takes them away again, the desktop copies too.
    for (const char *name : {"user..SUBJECT", "user..KEYPHRASES", "user..COMMENTS", "user.xdg.comment",
                             "user.xdg.tags"})
        ASSERT_EQ(removexattr(Linux("R.TXT").c_str(), name), 0) << name;
    Command(IDM_REFRESH);
    EXPECT_STREQ(prec->pszSubject, "");
    EXPECT_STREQ(prec->pszKeyPhrases, "");
    EXPECT_STREQ(prec->pszComments, "");
    EXPECT_TRUE(Messages().empty());
}

// Whether one file of the test folder takes two attributes of cb bytes
// each: ext4 keeps all of a file's attributes in one block.
bool TakesTwoAttributesOf(const fs::path &file, size_t cb)
{
    std::string value(cb, 'p');
    bool both = setxattr(file.c_str(), "user.probe1", value.data(), cb, 0) == 0 &&
                setxattr(file.c_str(), "user.probe2", value.data(), cb, 0) == 0;
    removexattr(file.c_str(), "user.probe1");
    removexattr(file.c_str(), "user.probe2");
    return both;
}

TEST_F(AnnotateTest, ADesktopCopyThatCannotBeWrittenIsNamedAndTheAnnotationStands)
{
    MakeFile("ROOM.TXT", "x");
    if (TakesTwoAttributesOf(Linux("ROOM.TXT"), 2600))
        GTEST_SKIP() << "this file system has room for the copy: ext4 keeps a file's attributes in one 4 KB block";
    PFILEREC prec = AddSelected("ROOM.TXT");
    // A first save leaves a short copy beside the comments.
    AnswerAnnotate([](HWND hwndDlg) { WinSetDlgItemText(hwndDlg, ID_ANNOTCOMMENTS, "short"); });
    AnnotateSelectedFiles(hwndClient);
    ASSERT_EQ(Getfattr("ROOM.TXT", "user.xdg.comment"), "short");

    // Comments of 2500 bytes fit beside the subject, their copy does not.
    std::string comments(2500, 'c');
    AnswerAnnotate([&](HWND hwndDlg) {
        WinSetDlgItemText(hwndDlg, ID_ANNOTSUBJECT, "kept");
        WinSetDlgItemText(hwndDlg, ID_ANNOTCOMMENTS, comments.c_str());
    });
    AnswerBoxes(1);
    AnnotateSelectedFiles(hwndClient);

    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Not all annotations of " + Drive("ROOM.TXT") +
                              " were saved.\nSubject: saved.\nComments: saved, but not their copy for the desktop "
                              "(user.xdg.comment): the file has no room left for extended attributes."});
    auto bytes = [](const Bytes &b) { return std::string(b.begin(), b.end()); };
    EXPECT_EQ(Getfattr("ROOM.TXT", "user..SUBJECT"), bytes(AsciiValue("kept")));
    EXPECT_EQ(Getfattr("ROOM.TXT", "user..COMMENTS"), bytes(MvmtValue({{EAT_ASCII, comments}})));
    // The old copy is gone, so that no one takes it for the comments.
    EXPECT_EQ(Getfattr("ROOM.TXT", "user.xdg.comment"), "(none)");
    EXPECT_EQ(prec->pszComments, comments);
    Command(IDM_REFRESH);
    EXPECT_EQ(Find("ROOM.TXT")->pszComments, comments);
}

TEST_F(AnnotateTest, ADesktopEditOfTheCopiesIsShownAndSavedToBothStores)
{
    MakeFile("DESK.TXT", "x");
    PFILEREC prec = AddSelected("DESK.TXT");
    AnswerAnnotate([](HWND hwndDlg) {
        WinSetDlgItemText(hwndDlg, ID_ANNOTCOMMENTS, "written here");
        WinSetDlgItemText(hwndDlg, ID_ANNOTKEYPHRASES, "a\nb");
    });
    AnnotateSelectedFiles(hwndClient);
    ASSERT_STREQ(prec->pszComments, "written here");

    // A file manager changes the comment and the tags.
    std::string comment = "changed in the file manager";
    ASSERT_EQ(setxattr(Linux("DESK.TXT").c_str(), "user.xdg.comment", comment.data(), comment.size(), 0), 0);
    ASSERT_EQ(setxattr(Linux("DESK.TXT").c_str(), "user.xdg.tags", "x, y", 4, 0), 0);
    Command(IDM_REFRESH);
    EXPECT_STREQ(prec->pszComments, "changed in the file manager");
    EXPECT_STREQ(prec->pszKeyPhrases, "x\ny");

    // The dialog starts from them; the comments edited are saved to both.
    std::string shownComments, shownKeys;
    AnswerAnnotate([&](HWND hwndDlg) {
        shownComments = DlgText(hwndDlg, ID_ANNOTCOMMENTS);
        shownKeys = DlgText(hwndDlg, ID_ANNOTKEYPHRASES);
        WinSetDlgItemText(hwndDlg, ID_ANNOTCOMMENTS, (shownComments + "\nand here").c_str());
    });
    AnnotateSelectedFiles(hwndClient);
    EXPECT_EQ(shownComments, "changed in the file manager");
    EXPECT_EQ(shownKeys, "x\ny");
    auto bytes = [](const Bytes &b) { return std::string(b.begin(), b.end()); };
    EXPECT_EQ(Getfattr("DESK.TXT", "user..COMMENTS"),
              bytes(MvmtValue({{EAT_ASCII, "changed in the file manager\r"}, {EAT_ASCII, "and here"}})));
    EXPECT_EQ(Getfattr("DESK.TXT", "user.xdg.comment"), "changed in the file manager\nand here");
    EXPECT_STREQ(prec->pszComments, "changed in the file manager\r\nand here");
    // The tags were not edited: nothing of them was written.
    EXPECT_EQ(Getfattr("DESK.TXT", "user..KEYPHRASES"), bytes(MvmtValue({{EAT_ASCII, "a\r"}, {EAT_ASCII, "b"}})));
    EXPECT_EQ(Getfattr("DESK.TXT", "user.xdg.tags"), "x, y");
    EXPECT_STREQ(prec->pszKeyPhrases, "x\ny");
    EXPECT_TRUE(Messages().empty());
}

// A text written with its copy reads back from its annotation, whatever its
// lines: the program's own copy is never taken for another program's edit.
TEST_F(AnnotateTest, AnAnnotationWrittenWithItsCopyReadsBackFromTheEa)
{
    MakeFile("RT.TXT", "x");
    for (const char *text : {"", "one", "one\r\n", "\r\nlead", "a\r\n\r\nb", "lf\nonly", "x\r\r\ny", " tag , b "}) {
        for (PCSZ pszEAName : {EA_COMMENTS, EA_KEYPHRASES}) {
            ASSERT_EQ(WriteAnnotation(Drive("RT.TXT").c_str(), pszEAName, text, nullptr), NO_ERROR);
            PSZ apsz[3] = {strdup(""), strdup(""), strdup("")};
            ASSERT_TRUE(ReadAnnotations(Drive("RT.TXT").c_str(), &apsz[0], &apsz[1], &apsz[2]));
            std::string value = Getfattr("RT.TXT", std::string("user.") + pszEAName);
            PSZ pszRead = apsz[strcmp(pszEAName, EA_COMMENTS) == 0 ? 1 : 2];
            EXPECT_EQ(pszRead, DecodeAnnotation(value, pm::dos::AnnotationForm::Mvmt)) << pszEAName << " " << text;
            for (PSZ psz : apsz)
                free(psz);
        }
    }
}

TEST_F(AnnotateTest, TheDialogShowsAWholeNameWithControlCharactersVisible)
{
    MakeFile("two\nlines\t.TXT", "x");
    AddSelected("two\nlines\t.TXT");
    AnswerAnnotate(nullptr, DID_CANCEL);
    AnnotateSelectedFiles(hwndClient);
    EXPECT_EQ(shown, std::vector<std::string>{Drive("two\\nlines\\t.TXT")});
}

// A Samba server of our own on loopback: its configuration, private, lock
// and state folders in a temporary folder, one share on a folder with EA
// support on, started for the test and stopped with it.
class SambaServer {
public:
    explicit SambaServer(const fs::path &share) : share_(share)
    {
        char tmpl[] = "/tmp/quorvane-smb-XXXXXX";
        dir_ = mkdtemp(tmpl);
        for (const char *sub : {"private", "lock", "state", "cache", "pid", "ncalrpc", "log"})
            fs::create_directories(dir_ / sub);
        port_ = 20000 + int(getpid() % 20000);
        std::ofstream conf(dir_ / "smb.conf");
        conf << "[global]\n"
             << "  smb ports = " << port_ << "\n"
             << "  interfaces = lo\n  bind interfaces only = yes\n"
             << "  server role = standalone server\n"
             << "  map to guest = Bad User\n  guest account = root\n"
             << "  load printers = no\n  printing = bsd\n  printcap name = /dev/null\n  disable spoolss = yes\n"
             << "  ea support = yes\n";
        for (const char *sub : {"private dir", "lock directory", "state directory", "cache directory",
                                "pid directory", "ncalrpc dir"}) {
            std::string name = sub;
            std::string folder = name.substr(0, name.find(' '));
            conf << "  " << name << " = " << (dir_ / folder).string() << "\n";
        }
        conf << "  log file = " << (dir_ / "log" / "smbd.log").string() << "\n"
             << "[notes]\n  path = " << share_.string() << "\n"
             << "  guest ok = yes\n  read only = no\n  force user = root\n  ea support = yes\n";
        conf.close();
        pid_ = fork();
        if (pid_ == 0) {
            // smbd ends its whole process group when it stops: a group of
            // its own keeps the test's out of that.
            setsid();
            std::string confArg = "--configfile=" + (dir_ / "smb.conf").string();
            execlp("smbd", "smbd", "--foreground", "--no-process-group", confArg.c_str(), (char *)nullptr);
            _exit(127);
        }
    }

    ~SambaServer()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // What smbclient prints for a command on the share, once the server
    // answers; a server that has not answered within a minute never will.
    std::string Client(const std::string &command) const
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string out;
        for (;;) {
            std::string cmd = "smbclient //127.0.0.1/notes -p " + std::to_string(port_) + " -N -s " +
                              (dir_ / "smb.conf").string() + " -c '" + command + "' 2>&1";
            FILE *p = popen(cmd.c_str(), "r");
            out.clear();
            char buffer[4096];
            size_t n;
            while (p && (n = fread(buffer, 1, sizeof buffer, p)) > 0)
                out.append(buffer, n);
            int rc = p ? pclose(p) : -1;
            if (rc == 0 || std::chrono::steady_clock::now() > deadline)
                return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

private:
    fs::path share_;
    fs::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// The EA values in smbclient's "geteas" listing: a line "NAME (flags) ="
// then hexdump lines "[0000] FD FF ...".
std::map<std::string, Bytes> ParseGeteas(const std::string &listing)
{
    std::map<std::string, Bytes> eas;
    std::istringstream in(listing);
    std::string line, name;
    while (std::getline(in, line)) {
        if (line.size() > 2 && line.compare(line.size() - 2, 2, " =") == 0) {
            name = line.substr(0, line.find(' '));
            eas[name];
        } else if (!name.empty() && line.rfind("[", 0) == 0 && line.find(']') != std::string::npos) {
            // Sixteen bytes a line from column 7, three columns each, two
            // more blanks after the eighth; the text column follows.
            for (size_t i = 0; i < 16; ++i) {
                size_t col = 7 + 3 * i + (i >= 8 ? 2 : 0);
                if (col + 2 > line.size() || !isxdigit(uint8_t(line[col])) || !isxdigit(uint8_t(line[col + 1])))
                    break;
                eas[name].push_back(uint8_t(std::stoul(line.substr(col, 2), nullptr, 16)));
            }
        }
    }
    return eas;
}

TEST_F(AnnotateTest, AnnotationsReadBackThroughSambaAsTheOriginalEas)
{
    if (system("command -v smbd >/dev/null && command -v smbclient >/dev/null") != 0)
        GTEST_SKIP() << "smbd and smbclient are installed by scripts/install-deps.sh";
    MakeFile("SHARED.TXT", "x");
    ASSERT_EQ(WriteAnnotation(Drive("SHARED.TXT").c_str(), EA_SUBJECT, "Quarterly \xc3\xa9t\xc3\xa9", nullptr),
              NO_ERROR);
    ASSERT_EQ(WriteAnnotation(Drive("SHARED.TXT").c_str(), EA_COMMENTS, "first\r\n\r\nthird", nullptr), NO_ERROR);
    ASSERT_EQ(WriteAnnotation(Drive("SHARED.TXT").c_str(), EA_KEYPHRASES, "", nullptr), NO_ERROR);

    SambaServer server(Linux(""));
    std::string listing = server.Client("geteas SHARED.TXT");
    std::map<std::string, Bytes> eas = ParseGeteas(listing);
    EXPECT_EQ(eas[".SUBJECT"], AsciiValue("Quarterly \xc3\xa9t\xc3\xa9")) << listing;
    EXPECT_EQ(eas[".COMMENTS"], MvmtValue({{EAT_ASCII, "first\r"}, {EAT_ASCII, "third"}})) << listing;
    EXPECT_EQ(eas[".KEYPHRASES"], MvmtValue({{EAT_ASCII, ""}})) << listing;
}

} // namespace
