// Workplace objects of files and of object ids: one handle per file, the
// desktop's opener (the recorder here) given the file as one argument, the
// properties notebook with a file's annotations, and the system objects
// that this machine's programs serve, kept in the system user profile.
#include "platform/dos/rootfixture.h"
#include "platform/win/pmtest.h"
#include "platform/wp/envvar.h"
#include "recorder.h"

#include "prf/prf.h"
#include "wp/wp.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <sys/xattr.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Drives the Workplace calls WinQueryObject, WinSetObjectData and WinQueryObjectError against a
// private root folder and checks what reached the outside: a started process, a visible Qt
// notebook or a profile entry. Started programs are links to the recorder, so a test reads their
// arguments back from record files, while notebooks are searched for among the application's
// top-level widgets. The fixture builds the folders, and a test then calls UseTestDirs to point
// the environment at them before it asks for an object. Helpers at the top build extended
// attribute values byte by byte, in the layout the notebook has to decode.
#define LOCATIONS "PM_Workplace:Location"

// Lays out one value as a type word, a length word and the text, both words low byte first. With
// EAT_ASCII, which is 0xFFFD, "draft" becomes FD FF 05 00 and then its five letters. The length
// has two bytes, so text must stay below 65536 bytes.
std::string Ea(uint16_t type, const std::string &text)
{
    std::string v;
    v += char(type & 0xFF);
    v += char(type >> 8);
    v += char(text.size() & 0xFF);
    v += char(text.size() >> 8);
    return v + text;
}

// An EAT_MVMT value of ASCII entries.
std::string MultiEa(const std::vector<std::string> &entries)
{
    // The header is the type word 0xFFDF low byte first, a zero code page word and the entry
    // count. The count's high byte is fixed at 0, so at most 255 entries fit. For {"finance",
    // "draft"} it reads DF FF 00 00 02 00, and the two typed entries follow.
    std::string v = {char(0xDF), char(0xFF), 0, 0, char(entries.size()), 0};
    for (const std::string &e : entries)
        v += Ea(EAT_ASCII, e);
    return v;
}

// The stored entry of an object id in the user profile. An id without an entry gives an empty
// string, which tests compare with to show that nothing was registered.
std::string Location(const char *id)
{
    char buffer[1024] = "";
    return PrfQueryProfileString(HINI_USERPROFILE, LOCATIONS, id, "", buffer, sizeof buffer) ? buffer : "";
}

// The open properties notebook of a file, found by its path.
QWidget *Notebook(const std::string &linuxPath)
{
    // The widget list belongs to the whole process and may still hold a notebook that was closed,
    // so visibility counts as well as name and path. The path compared is the Linux one, not the
    // drive path the object was queried with.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "quorvane-properties" && w->isVisible() &&
            w->property("path").toString() == QString::fromStdString(linuxPath))
            return w;
    return nullptr;
}

// Looks for a one-line field first and a multi-line one second. A field that does not exist gives
// "<missing>", so it cannot pass for one that is there but empty.
QString FieldText(QWidget *notebook, const char *name)
{
    if (auto *line = notebook->findChild<QLineEdit *>(name))
        return line->text();
    if (auto *text = notebook->findChild<QPlainTextEdit *>(name))
        return text->toPlainText();
    return "<missing>";
}

// SetUp makes the folders but leaves the environment alone. A test calls UseTestDirs before
// Install, AddMenuEntry or a Workplace call matter, since until then PATH and the XDG variables do
// not name the test's folders.
class WorkplaceTest : public testroot::RootTest {
protected:
    void SetUp() override
    {
        pmtest::StartWindowSystem();
        fs::create_directories(root.root + "/drive_c/OS2");
        records = root.base + "/records";
        bin = root.base + "/bin";
        data = root.base + "/data";
        fs::create_directories(records);
        fs::create_directories(bin);
        fs::create_directories(data + "/applications");
    }

    void TearDown() override
    {
        // Notebooks are top-level widgets of the process, so one left open here would still be
        // found, and counted, by a later test in the same run.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "quorvane-properties")
                w->close();
    }

    // A program of this machine, on the test's PATH: the recorder under
    // another name.
    void Install(const std::string &name) { fs::create_symlink(recorder::Program(), bin + "/" + name); }

    void AddMenuEntry(const std::string &id, const std::string &categories)
    {
        testroot::WriteFile(data + "/applications/" + id, "[Desktop Entry]\nType=Application\nName=" + id +
                                                              "\nExec=true\nCategories=" + categories + "\n");
    }

    std::vector<recorder::Record> WaitForRecords(size_t count)
    {
        // The pump runs the message loop for about 5 milliseconds between looks, because its
        // condition is never true. On a timeout the list comes back shorter than count, so callers
        // check the size before they index it.
        return recorder::WaitFor(records, count, [] { pmtest::RunUntil([] { return false; }, std::chrono::milliseconds(5)); });
    }

    // Assigned in SetUp, which runs after the members below are constructed; that is why
    // UseTestDirs fills in the variables later with setenv.
    std::string records, bin, data;
    EnvVar recorderDir{"QUORVANE_RECORDER_DIR", ""};
    // The recorder is the opener from the start and UseTestDirs leaves this variable alone, so
    // just the tests about the opener itself set another.
    EnvVar opener{"QUORVANE_OPENER", recorder::Program()};
    EnvVar path{"PATH", ""};
    EnvVar dataHome{"XDG_DATA_HOME", ""};
    EnvVar dataDirs{"XDG_DATA_DIRS", ""};
    EnvVar configHome{"XDG_CONFIG_HOME", ""};

    void UseTestDirs()
    {
        setenv("QUORVANE_RECORDER_DIR", records.c_str(), 1);
        // PATH holds nothing but the test's bin folder, so a program counts as installed here when
        // Install has linked it. Scripts in these tests must therefore use shell built-ins or full
        // paths.
        setenv("PATH", bin.c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        // The system's data folder with its file types and nothing more: no
        // application of this machine may serve what a test looks for.
        std::string system = root.base + "/system";
        fs::create_directories(system);
        std::error_code ec;
        // The error code overload does not throw, so a machine without this folder, or a second
        // call that finds the link in place, does not end the test here.
        fs::create_directory_symlink("/usr/share/mime", system + "/mime", ec);
        setenv("XDG_DATA_DIRS", system.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root.base + "/config").c_str(), 1);
    }
};

TEST_F(WorkplaceTest, EveryExistingFileIsOneObject)
{
    UseTestDirs();
    testroot::WriteFile(root.c + "/a.txt", "a");
    fs::create_directories(root.c + "/Folder");
    HOBJECT file = WinQueryObject("C:\\a.txt");
    ASSERT_NE(file, NULLHANDLE);
    // Handles are compared by value, so this holds only if both spellings lead to one and the same
    // object, not to two objects of one file.
    EXPECT_EQ(WinQueryObject("c:\\A.TXT"), file) << "the same file, named in another case";
    EXPECT_NE(WinQueryObject("C:\\Folder"), NULLHANDLE);
    EXPECT_NE(WinQueryObject("C:\\Folder"), file);
    // Four ways to name nothing: a missing file, a drive that is not there, an empty name and a
    // null pointer. They give the null handle rather than a handle that fails later.
    EXPECT_EQ(WinQueryObject("C:\\gone.txt"), NULLHANDLE);
    EXPECT_EQ(WinQueryObject("Q:\\a.txt"), NULLHANDLE);
    EXPECT_EQ(WinQueryObject(""), NULLHANDLE);
    EXPECT_EQ(WinQueryObject(nullptr), NULLHANDLE);
    // A valid handle with an unknown view fails, and so does a known view with a handle that no
    // query returned.
    EXPECT_FALSE(WinSetObjectData(file, "OPEN=NOSUCHVIEW"));
    EXPECT_FALSE(WinSetObjectData(0x7fffffff, "OPEN=DEFAULT"));
}

TEST_F(WorkplaceTest, OpenDefaultHandsTheFileToTheOpenerAsOneArgument)
{
    UseTestDirs();
    // A shell would split this name at the blank and the semicolon, strip the quotes and expand
    // $HOME. Finding it unchanged as one argument shows that no shell has read it.
    std::string name = "two words; \"quoted\" $HOME.txt";
    testroot::WriteFile(root.c + "/" + name, "x");
    HOBJECT h = WinQueryObject(("C:\\" + name).c_str());
    ASSERT_NE(h, NULLHANDLE);
    ASSERT_TRUE(WinSetObjectData(h, "OPEN=DEFAULT"));
    auto got = WaitForRecords(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Args(), std::vector<std::string>{root.c + "/" + name});

    // The handle was good when it was queried, so the failure must come from looking for the file
    // again at the time of opening.
    fs::remove(root.c + "/" + name);
    EXPECT_FALSE(WinSetObjectData(h, "OPEN=DEFAULT")) << "the file is gone";

    // The variable changes in the middle of the test, so an opener remembered from the first
    // opening would make the last check fail.
    setenv("QUORVANE_OPENER", (root.base + "/no-such-opener").c_str(), 1);
    testroot::WriteFile(root.c + "/b.txt", "b");
    EXPECT_FALSE(WinSetObjectData(WinQueryObject("C:\\b.txt"), "OPEN=DEFAULT"));
}

// Why opening failed: the opener's own failure with its status, no opener,
// a file that is gone; an opener still running after its verdict time is
// the program showing the file, and counts as opened.
TEST_F(WorkplaceTest, OpeningTellsWhyItFailed)
{
    UseTestDirs();
    testroot::WriteFile(root.c + "/f.txt", "f");
    const HOBJECT h = WinQueryObject("C:\\f.txt");
    ASSERT_NE(h, NULLHANDLE);
    const struct {
        std::string script; // the opener's body, or empty for none installed
        BOOL opened;
        ULONG error;
        // The opener's exit status, or -1 where there is none to report. A script killed by signal
        // 9 is expected as 128 + 9 = 137, the way shells count it.
        LONG status;
    } cases[] = {
        {"exit 4", FALSE, WPERR_OPENER_FAILED, 4},
        {"kill -KILL $$", FALSE, WPERR_OPENER_FAILED, 128 + 9},
        {"", FALSE, WPERR_NO_OPENER, -1},
        {"exit 0", TRUE, WPERR_NONE, -1},
        {"exec /bin/sleep 60 >/dev/null 2>&1", TRUE, WPERR_NONE, -1},
    };
    for (const auto &c : cases) {
        const std::string opener = root.base + "/opener";
        // The script of the round before must go first, or the case with an empty body would still
        // find an opener installed.
        fs::remove(opener);
        if (!c.script.empty()) {
            testroot::WriteFile(opener, "#!/bin/sh\n" + c.script + "\n");
            fs::permissions(opener, fs::perms::owner_all);
        }
        setenv("QUORVANE_OPENER", opener.c_str(), 1);
        // Set anew in each round, so a status from an earlier failure cannot satisfy a later case;
        // -1 is also what the cases without a failing opener expect.
        LONG status = -1;
        EXPECT_EQ(WinSetObjectData(h, "OPEN=DEFAULT"), c.opened) << c.script;
        EXPECT_EQ(WinQueryObjectError(&status), c.error) << c.script;
        EXPECT_EQ(status, c.status) << c.script;
    }
    fs::remove(root.c + "/f.txt");
    EXPECT_FALSE(WinSetObjectData(h, "OPEN=DEFAULT"));
    // A missing file has its own error, apart from those of the opener, and the status pointer may
    // be null when the caller does not want it.
    EXPECT_EQ(WinQueryObjectError(nullptr), ULONG(WPERR_NOT_OPENED));
}

TEST_F(WorkplaceTest, OpenerCommandLineKeepsItsOwnArguments)
{
    UseTestDirs();
    // The variable holds a command line, not just a path. The quotes keep the program's path in
    // one piece if it has blanks, and the file is expected after the opener's own arguments.
    setenv("QUORVANE_OPENER", ("\"" + std::string(recorder::Program()) + "\" --new-window").c_str(), 1);
    testroot::WriteFile(root.c + "/a.txt", "a");
    ASSERT_TRUE(WinSetObjectData(WinQueryObject("C:\\a.txt"), "OPEN=DEFAULT"));
    auto got = WaitForRecords(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Args(), (std::vector<std::string>{"--new-window", root.c + "/a.txt"}));
}

TEST_F(WorkplaceTest, SettingsShowTheFilesPropertiesAndAnnotations)
{
    UseTestDirs();
    std::string file = root.c + "/report.txt";
    testroot::WriteFile(file, "12345");
    std::string subject = Ea(EAT_ASCII, "Quarterly report");
    std::string keys = MultiEa({"finance", "draft"});
    std::string comments = MultiEa({"First line", "second line"});
    // The doubled dot is the Linux "user." namespace followed by the attribute's own name,
    // .SUBJECT. A file system that refuses user attributes skips the test rather than failing it;
    // once this call has worked, the next two must work as well.
    if (setxattr(file.c_str(), "user..SUBJECT", subject.data(), subject.size(), 0) != 0)
        GTEST_SKIP() << "no user extended attributes here";
    ASSERT_EQ(setxattr(file.c_str(), "user..KEYPHRASES", keys.data(), keys.size(), 0), 0);
    ASSERT_EQ(setxattr(file.c_str(), "user..COMMENTS", comments.data(), comments.size(), 0), 0);

    HOBJECT h = WinQueryObject("C:\\report.txt");
    ASSERT_TRUE(WinSetObjectData(h, "OPEN=SETTINGS"));
    QWidget *notebook = Notebook(file);
    ASSERT_NE(notebook, nullptr);
    EXPECT_EQ(FieldText(notebook, "name"), "report.txt");
    EXPECT_EQ(FieldText(notebook, "folder"), "C:\\");
    // Only the start is compared: the five bytes written above must show as "5 " followed by more
    // text, whose wording this test leaves open.
    EXPECT_TRUE(FieldText(notebook, "size").startsWith("5 ")) << FieldText(notebook, "size").toStdString();
    EXPECT_EQ(FieldText(notebook, "subject"), "Quarterly report");
    EXPECT_EQ(FieldText(notebook, "keyphrases"), "finance\ndraft");
    EXPECT_EQ(FieldText(notebook, "comments"), "First line\nsecond line");
    EXPECT_EQ(FieldText(notebook, "mimetype"), "text/plain");
    EXPECT_TRUE(FieldText(notebook, "permissions").startsWith("rw"));

    ASSERT_TRUE(WinSetObjectData(h, "OPEN=SETTINGS"));
    int open = 0;
    // Hidden notebooks are left out, so the sum is the number a user would see; a second one for
    // the same file would make it 2.
    for (QWidget *w : QApplication::topLevelWidgets())
        open += w->objectName() == "quorvane-properties" && w->isVisible();
    EXPECT_EQ(open, 1) << "a second request raises the open notebook";
}

// Every field of the General page shows its text whole: the dates and the
// other short texts fit, and a path too long for the notebook's width is
// there whole on hover.
TEST_F(WorkplaceTest, SettingsFieldsFitTheirTextOrShowItWholeOnHover)
{
    UseTestDirs();
    std::string name = std::string(132, 'n') + ".txt"; // 136 characters
    std::string file = root.c + "/" + name;
    testroot::WriteFile(file, "12345");
    ASSERT_TRUE(WinSetObjectData(WinQueryObject(("C:\\" + name).c_str()), "OPEN=SETTINGS"));
    QWidget *notebook = Notebook(file);
    ASSERT_NE(notebook, nullptr);
    // As the notebook opens, and made as narrow as a small screen makes it.
    for (int cx : {0, 260}) {
        // The first round keeps the width the notebook opened with. The second asks for 260 pixels
        // but never goes below the layout's own minimum, so the fields are measured at a width the
        // notebook can really have.
        if (cx)
            notebook->resize(std::max(cx, notebook->minimumSizeHint().width()), notebook->height());
        // Applies the new geometry at once; without it the fields could still report their widths
        // from before the resize.
        notebook->layout()->activate();
        int cut = 0;
        for (const char *field : {"name", "folder", "linuxpath", "size", "created", "modified", "accessed",
                                  "owner", "permissions"}) {
            auto *edit = notebook->findChild<QLineEdit *>(field);
            ASSERT_NE(edit, nullptr) << field;
            // Qt's size hint for a line edit is 17 widths of 'x' plus frame and margins, so taking
            // the 17 away leaves the margins alone. With an 'x' of 7 pixels and a hint of 131, the
            // margins are 131 - 119 = 12, and a field 200 wide has 188 for text.
            int cxShown =
                edit->width() - (edit->sizeHint().width() - 17 * edit->fontMetrics().horizontalAdvance('x'));
            bool fits = edit->fontMetrics().horizontalAdvance(edit->text()) <= cxShown;
            EXPECT_TRUE(fits || edit->toolTip() == edit->text()) << field << ": " << edit->text().toStdString();
            cut += !fits;
        }
        // Keeps the loop from passing for nothing: if every text fitted, the hover rule would not
        // have been tried at all.
        EXPECT_GT(cut, 0) << "the 136-character name does not fit";
    }
    notebook->close();
}

// What the file list shows, the notebook shows: a desktop copy that differs
// from the copy of its annotation was changed since by another program.
TEST_F(WorkplaceTest, TheAnnotationsPageReadsTheDesktopCopiesAsTheListDoes)
{
    UseTestDirs();
    // In same.txt the two copies agree once the carriage return is dropped. In edited.txt the
    // comments differ and the desktop's wins, while "a,b" matches the two key phrases. In
    // desktop.txt there is no annotation to compare with, and "red, blue,," gives two entries:
    // blanks trimmed, empty pieces dropped.
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, std::string>> xattrs;
        QString comments, keyphrases;
    } cases[] = {
        {"same.txt",
         {{"user..COMMENTS", MultiEa({"first\r", "second"})}, {"user.xdg.comment", "first\nsecond"}},
         "first\nsecond", ""},
        {"edited.txt",
         {{"user..COMMENTS", MultiEa({"old"})},
          {"user.xdg.comment", "edited on the desktop"},
          {"user..KEYPHRASES", MultiEa({"a\r", "b"})},
          {"user.xdg.tags", "a,b"}},
         "edited on the desktop", "a\nb"},
        {"desktop.txt", {{"user.xdg.comment", "only here"}, {"user.xdg.tags", "red, blue,,"}}, "only here",
         "red\nblue"},
    };
    for (const Case &c : cases) {
        std::string file = root.c + "/" + c.name;
        testroot::WriteFile(file, "x");
        for (const auto &[name, value] : c.xattrs)
            if (setxattr(file.c_str(), name, value.data(), value.size(), 0) != 0)
                GTEST_SKIP() << "no user extended attributes here";
        ASSERT_TRUE(WinSetObjectData(WinQueryObject(("C:\\" + std::string(c.name)).c_str()), "OPEN=SETTINGS"));
        QWidget *notebook = Notebook(file);
        ASSERT_NE(notebook, nullptr) << c.name;
        EXPECT_EQ(FieldText(notebook, "comments").toStdString(), c.comments.toStdString()) << c.name;
        EXPECT_EQ(FieldText(notebook, "keyphrases").toStdString(), c.keyphrases.toStdString()) << c.name;
    }
}

TEST_F(WorkplaceTest, TheNotebookNamesTheApplicationThatOpensTheType)
{
    UseTestDirs();
    testroot::WriteFile(data + "/applications/reader.desktop",
                        "[Desktop Entry]\nType=Application\nName=Text Reader\nExec=reader %f\n");
    fs::create_directories(root.base + "/config");
    // The first default, gone.desktop, has no entry file, so the lookup must pass over it and take
    // reader.desktop. The notebook shows that entry's Name, not its file name.
    testroot::WriteFile(root.base + "/config/mimeapps.list", "[Default Applications]\ntext/plain=gone.desktop;reader.desktop;\n");
    testroot::WriteFile(root.c + "/a.txt", "a");
    ASSERT_TRUE(WinSetObjectData(WinQueryObject("C:\\a.txt"), "OPEN=SETTINGS"));
    QWidget *notebook = Notebook(root.c + "/a.txt");
    ASSERT_NE(notebook, nullptr);
    EXPECT_EQ(FieldText(notebook, "application"), "Text Reader");
}

TEST_F(WorkplaceTest, WorkerThreadsQueryAndOpenObjects)
{
    UseTestDirs();
    testroot::WriteFile(root.c + "/a.txt", "a");
    BOOL shown = FALSE, opened = FALSE;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        HOBJECT h = WinQueryObject("C:\\a.txt");
        shown = WinSetObjectData(h, "OPEN=SETTINGS");
        opened = WinSetObjectData(h, "OPEN=DEFAULT");
        done = true;
    });
    // Qt widgets belong to the main thread, so that thread must keep its loop running while the
    // worker asks for a notebook. Joining first would stop the loop and could leave both waiting.
    // The two plain BOOLs are read after the join, when the worker can no longer write them.
    EXPECT_TRUE(pmtest::RunUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(opened);
    EXPECT_NE(Notebook(root.c + "/a.txt"), nullptr);
    EXPECT_EQ(WaitForRecords(1).size(), 1u);
}

TEST_F(WorkplaceTest, OnlyIdsThisMachineServesAreRegistered)
{
    UseTestDirs();
    Install("xterm");
    Install("gnome-font-viewer");
    AddMenuEntry("chess.desktop", "Game;BoardGame;");
    AddMenuEntry("hidden.desktop", "Office;");
    testroot::WriteFile(data + "/applications/hidden.desktop",
                        "[Desktop Entry]\nType=Application\nName=x\nExec=true\nNoDisplay=true\nCategories=Office;\n");

    EXPECT_NE(WinQueryObject("<WP_DRIVES>"), NULLHANDLE);
    // An entry begins with the kind of its target: FOLDER= with a Linux path, PROGRAM= with a
    // command, or MENU= with a menu category.
    EXPECT_EQ(Location("<WP_DRIVES>"), "FOLDER=" + root.root + "/dosdevices");
    EXPECT_EQ(Location("<WP_PROMPTS>"), "PROGRAM=xterm");
    EXPECT_EQ(Location("<WP_FNTPAL>"), "PROGRAM=gnome-font-viewer");
    EXPECT_EQ(Location("<WP_GAMES>"), "MENU=Game");
    // Nothing in the test's folders serves these ids, so they must have neither a profile entry
    // nor a handle.
    for (const char *id : {"<WP_TOOLS>", "<WP_CONFIG>", "<WP_CLRPAL>", "<WP_SCHPAL>", "<WP_START>"}) {
        EXPECT_EQ(Location(id), "") << id;
        EXPECT_EQ(WinQueryObject(id), NULLHANDLE) << id;
    }
    EXPECT_EQ(WinQueryObject("<wp_prompts>"), WinQueryObject("<WP_PROMPTS>")) << "ids compare without case";
    EXPECT_EQ(WinQueryObject("<WP_NOSUCHTHING>"), NULLHANDLE);
}

TEST_F(WorkplaceTest, SystemObjectsOpenTheirFolderOrProgram)
{
    UseTestDirs();
    Install("xterm");
    AddMenuEntry("chess.desktop", "Game;");
    ASSERT_TRUE(WinSetObjectData(WinQueryObject("<WP_DRIVES>"), "OPEN=DEFAULT"));
    // Waiting for the record before the next opening keeps the starts one after another. The
    // records are sorted by process id, so got[0], got[1] and got[2] can then be matched to the
    // three openings.
    ASSERT_EQ(WaitForRecords(1).size(), 1u);
    ASSERT_TRUE(WinSetObjectData(WinQueryObject("<WP_PROMPTS>"), "OPEN=DEFAULT"));
    ASSERT_EQ(WaitForRecords(2).size(), 2u);
    ASSERT_TRUE(WinSetObjectData(WinQueryObject("<WP_GAMES>"), "OPEN=DEFAULT"));
    auto got = WaitForRecords(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].Args(), std::vector<std::string>{root.root + "/dosdevices"});
    // The program behind both names is the recorder; the name it was started by, in argv[0], tells
    // that the terminal was run directly and not handed to the opener.
    EXPECT_EQ(fs::path(got[1].argv[0]).filename(), "xterm");
    EXPECT_TRUE(got[1].Args().empty());
    ASSERT_EQ(got[2].Args().size(), 1u);
    // A menu category is opened as a folder holding links to its desktop entries, and the opener
    // gets that folder as its one argument.
    fs::path games = got[2].Args()[0];
    EXPECT_TRUE(fs::is_symlink(games / "chess.desktop")) << games;
}

TEST_F(WorkplaceTest, StoredEntriesAreKeptAndCheckedWhenAskedFor)
{
    UseTestDirs();
    Install("xterm");
    // xterm is installed and could serve this id, but the stored choice stands: the query fails
    // rather than falling back to it.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, LOCATIONS, "<WP_PROMPTS>", "PROGRAM=myterm --big"));
    EXPECT_EQ(WinQueryObject("<WP_PROMPTS>"), NULLHANDLE) << "the stored program is not on this machine";
    EXPECT_EQ(Location("<WP_PROMPTS>"), "PROGRAM=myterm --big") << "a stored entry is never replaced";
    // Installing the program is enough to make the same entry work, so the earlier failure must
    // not be remembered.
    Install("myterm");
    HOBJECT h = WinQueryObject("<WP_PROMPTS>");
    ASSERT_NE(h, NULLHANDLE);
    ASSERT_TRUE(WinSetObjectData(h, "OPEN=DEFAULT"));
    auto got = WaitForRecords(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Args(), std::vector<std::string>{"--big"});
}

} // namespace
