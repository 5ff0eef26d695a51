// File icons: one shared icon per type from the desktop's icon theme, the
// picture itself for image files, a folder icon, an application entry's icon
// for a program, and private copies that their owner frees.
#include "platform/dos/rootfixture.h"
#include "platform/win/pmtest.h"
#include "platform/wp/envvar.h"

#include "dos/sysprogs.h"
#include "win/icons.h"
#include "wp/wp.h"

#include <QIcon>
#include <QImage>
#include <QRandomGenerator>

#include <sys/stat.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

// Gives the theme name that the handle's QIcon carries, so a test can tell which theme icon was
// chosen without comparing pixels. An icon built from a picture has no such name to check; those
// tests look at Middle instead.
std::string Name(HPOINTER h)
{
    return pm::win::IconFromHandle(h).name().toStdString();
}

// The colour in the middle of an icon as shown at 32 pixels.
QColor Middle(HPOINTER h)
{
    // The pixmap may come back smaller than the 32 asked for, so the centre is taken from the
    // image's own size: a 20 by 20 picture is read at (10, 10). A null image gives an invalid
    // QColor, which equals none of the expected colours.
    QImage image = pm::win::IconFromHandle(h).pixmap(32, 32).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// The format is named outright, so the content is PNG whatever the path's extension. An ASSERT
// failing here leaves only this helper, and the calling test runs on.
void WritePicture(const std::string &path, QColor colour, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// The tests name a file in two ways: by its Linux path under root.c to create it, and by its drive
// path to ask for its icon. So root.c + "/LISTS/NOTES.TXT" is asked for as C:\LISTS\NOTES.TXT, in
// any mix of case.
class FileIconTest : public testroot::RootTest {
protected:
    void SetUp() override
    {
        // The thread that runs this becomes the window-system thread. Icons are made there, which
        // the worker thread test depends on.
        pmtest::StartWindowSystem();
        std::filesystem::create_directories(root.c + "/LISTS");
        testroot::WriteFile(root.c + "/a.txt", "text");
        testroot::WriteFile(root.c + "/LISTS/NOTES.TXT", "text");
        testroot::WriteFile(root.c + "/song.mp3", "ID3");
    }
};

TEST_F(FileIconTest, FilesOfOneTypeShareOneIconFromTheTheme)
{
    // FALSE asks for the shared icon and TRUE for a private copy. Sharing is checked by comparing
    // handles, so two files of one type must give the very same value.
    HPOINTER text = WinLoadFileIcon("C:\\a.txt", FALSE);
    ASSERT_NE(text, NULLHANDLE);
    EXPECT_EQ(WinLoadFileIcon("c:\\lists\\notes.txt", FALSE), text);
    EXPECT_EQ(WinLoadFileIcon("C:\\gone.txt", FALSE), text) << "a missing file: the icon of its name's type";
    // Neither the drive nor the folders need to exist: the extension alone settles the type, in
    // upper case as well.
    EXPECT_EQ(WinLoadFileIcon("Q:\\NO\\SUCH\\DRIVE.TXT", FALSE), text);
    EXPECT_EQ(Name(text), "text-x-generic") << "from the icon theme";

    HPOINTER audio = WinLoadFileIcon("C:\\song.mp3", FALSE);
    ASSERT_NE(audio, NULLHANDLE);
    EXPECT_NE(audio, text);
    EXPECT_EQ(Name(audio), "audio-x-generic");
    // Only a usable icon that differs from the other two is asked for here; its name is left open.
    HPOINTER exe = WinLoadFileIcon("C:\\OS2\\CMD.EXE", FALSE);
    EXPECT_NE(exe, text);
    EXPECT_NE(exe, audio);
    EXPECT_FALSE(pm::win::IconFromHandle(exe).isNull());

    EXPECT_EQ(WinLoadFileIcon(nullptr, FALSE), NULLHANDLE);
    EXPECT_NE(WinLoadFileIcon("", FALSE), NULLHANDLE) << "no name is still a file of no known type";
}

TEST_F(FileIconTest, FoldersShowTheFolderIcon)
{
    HPOINTER folder = WinLoadFileIcon("C:\\LISTS", FALSE);
    ASSERT_NE(folder, NULLHANDLE);
    // A drive's root counts as a folder too, with the drive letter in either case, and all folders
    // share one handle.
    EXPECT_EQ(WinLoadFileIcon("C:\\", FALSE), folder);
    EXPECT_EQ(WinLoadFileIcon("d:\\", FALSE), folder);
    EXPECT_EQ(Name(folder), "folder");
    EXPECT_NE(WinLoadFileIcon("C:\\a.txt", FALSE), folder);
}

// The list reads a file's information and then its icon: the icon takes
// what that reading found, and a change made through this process between
// the two is seen.
TEST_F(FileIconTest, AnIconRightAfterTheFilesInformationShowsTheFileAsItIsNow)
{
    // Points the user's data folder at a path this test does not create, so that application
    // entries of whoever runs the test cannot change the icon of TOOL.EXE.
    EnvVar home("XDG_DATA_HOME", root.base + "/nothing");
    testroot::WriteFile(root.c + "/TOOL.EXE", "#!/bin/sh\n");
    chmod((root.c + "/TOOL.EXE").c_str(), 0755);
    // These three handles are the reference, loaded with no query of the same file just before.
    // The loop then has to reach the same handles when a query does come first.
    HPOINTER folder = WinLoadFileIcon("C:\\LISTS", FALSE);
    HPOINTER tool = WinLoadFileIcon("C:\\TOOL.EXE", FALSE);
    HPOINTER text = WinLoadFileIcon("C:\\a.txt", FALSE);
    struct Case {
        const char *path;
        HPOINTER icon;
    };
    for (const Case &c : {Case{"C:\\LISTS", folder}, Case{"C:\\tool.exe", tool}, Case{"C:\\A.TXT", text}}) {
        FILESTATUS4 fs4 {};
        ASSERT_EQ(DosQueryPathInfo(c.path, FIL_QUERYEASIZE, &fs4, sizeof fs4), NO_ERROR) << c.path;
        EXPECT_EQ(WinLoadFileIcon(c.path, FALSE), c.icon) << c.path;
    }

    FILESTATUS4 fs4 {};
    // This query reads C:\a.txt as a plain file. The file is then deleted through DosDelete and a
    // folder of the same name is made directly on the disk, so an icon call still relying on the
    // reading would answer with the text icon instead of the folder's.
    ASSERT_EQ(DosQueryPathInfo("C:\\a.txt", FIL_QUERYEASIZE, &fs4, sizeof fs4), NO_ERROR);
    ASSERT_EQ(DosDelete("C:\\a.txt"), NO_ERROR);
    std::filesystem::create_directory(root.c + "/a.txt");
    EXPECT_EQ(WinLoadFileIcon("C:\\a.txt", FALSE), folder);
}

TEST_F(FileIconTest, SmallImageFilesShowThemselves)
{
    WritePicture(root.c + "/red.png", Qt::red);
    WritePicture(root.c + "/blue.PNG", Qt::blue, QSize(20, 20));
    HPOINTER red = WinLoadFileIcon("C:\\red.png", FALSE);
    HPOINTER blue = WinLoadFileIcon("C:\\BLUE.png", FALSE);
    ASSERT_NE(red, NULLHANDLE);
    EXPECT_NE(red, blue) << "each picture is its own icon";
    EXPECT_EQ(WinLoadFileIcon("C:\\red.png", FALSE), red) << "and is read once";
    EXPECT_EQ(Middle(red), QColor(Qt::red));
    EXPECT_EQ(Middle(blue), QColor(Qt::blue));
    // Asking for 256 shows the largest size the icon holds: the 64 by 48 picture must have been
    // scaled down until its longer side is at most 32.
    QSize actual = pm::win::IconFromHandle(red).actualSize(QSize(256, 256));
    EXPECT_LE(std::max(actual.width(), actual.height()), 32) << "scaled to icon size";

    // A changed picture is read again.
    WritePicture(root.c + "/red.png", Qt::green);
    // Both versions of the picture may be written within one tick of the file system's clock.
    // Moving the time two seconds on makes sure the file's time differs from the one seen at the
    // first load.
    std::filesystem::last_write_time(root.c + "/red.png",
                                     std::filesystem::last_write_time(root.c + "/red.png") + std::chrono::seconds(2));
    HPOINTER green = WinLoadFileIcon("C:\\red.png", FALSE);
    EXPECT_NE(green, red);
    EXPECT_EQ(Middle(green), QColor(Qt::green));
    EXPECT_EQ(Middle(red), QColor(Qt::red)) << "the old handle still shows what it showed";

    // Broken and oversized pictures show their type's icon instead.
    testroot::WriteFile(root.c + "/broken.png", "not a picture");
    // Random pixels hardly compress: 1300 x 1300 x 4 is 6,760,000 bytes raw, so even at quality 0,
    // which asks Qt for the smallest file, the PNG stays above the 4,194,304 bytes checked below.
    // A plain fill of the same size would shrink to a small file.
    QImage noise(1300, 1300, QImage::Format_ARGB32);
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = QRandomGenerator::global()->generate();
    }
    ASSERT_TRUE(noise.save(QString::fromStdString(root.c + "/big.png"), "PNG", 0));
    ASSERT_GT(std::filesystem::file_size(root.c + "/big.png"), 4u << 20);
    // The unreadable, the oversized and the missing picture must all end at one shared handle,
    // that of the image type.
    HPOINTER broken = WinLoadFileIcon("C:\\broken.png", FALSE);
    EXPECT_EQ(WinLoadFileIcon("C:\\big.png", FALSE), broken);
    EXPECT_EQ(WinLoadFileIcon("C:\\missing.png", FALSE), broken);
    EXPECT_EQ(Name(broken), "image-x-generic");
}

TEST_F(FileIconTest, ProgramsShowTheIconOfTheirApplicationEntry)
{
    std::string share = root.base + "/share";
    std::filesystem::create_directories(share + "/applications/sub");
    std::filesystem::create_directories(root.c + "/bin");
    for (const char *prog : {"/bin/player", "/bin/viewer", "/bin/plain", "/bin/onpath"}) {
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // E of ELF is one.
        testroot::WriteFile(root.c + prog, "\x7f" "ELF");
        chmod((root.c + prog).c_str(), 0755);
    }
    WritePicture(share + "/viewer.png", Qt::magenta);
    // The Exec line has a quoted path, an option and a field code, so the program has to be picked
    // out of it before it is compared.
    testroot::WriteFile(share + "/applications/player.desktop",
                        "[Desktop Entry]\nType=Application\nName=Player\nExec=\"" + root.c +
                            "/bin/player\" --play %U\nIcon=audio-x-generic\n");
    // This entry sits in a subfolder, has no Type line and starts its program through env with a
    // variable set. The Icon line of the second group must not replace the first one, or the
    // middle would not be magenta.
    testroot::WriteFile(share + "/applications/sub/viewer.desktop",
                        "[Desktop Entry]\nName=Viewer\nExec=env LANG=C " + root.c + "/bin/viewer %f\nIcon=" + share +
                            "/viewer.png\n[Desktop Action New]\nIcon=text-x-generic\n");
    testroot::WriteFile(share + "/applications/onpath.desktop",
                        "[Desktop Entry]\nType=Application\nExec=onpath\nIcon=folder\n");
    // An entry that starts the program through a link of another name.
    testroot::WriteFile(root.c + "/bin/engine-2", "\x7f" "ELF");
    chmod((root.c + "/bin/engine-2").c_str(), 0755);
    // The link's target is relative, so it resolves beside the link in /bin. The entry says engine
    // while the icon is asked for engine-2: the two match only once the link is followed.
    std::filesystem::create_symlink("engine-2", root.c + "/bin/engine");
    testroot::WriteFile(share + "/applications/engine.desktop",
                        "[Desktop Entry]\nType=Application\nExec=engine --run\nIcon=folder\n");
    // Exec names /bin/plain by its full path, so Hidden=true alone keeps the folder icon away from
    // it.
    testroot::WriteFile(share + "/applications/hidden.desktop",
                        "[Desktop Entry]\nType=Application\nExec=" + root.c + "/bin/plain\nIcon=folder\nHidden=true\n");
    // The system's folders stay after the test's own: the MIME database is
    // found through them too.
    EnvVar dirs("XDG_DATA_DIRS", share + ":/usr/local/share:/usr/share");
    EnvVar home("XDG_DATA_HOME", root.base + "/nothing");
    // The test's own bin folder comes first, so the bare names onpath and engine in the entries
    // resolve to the files made above.
    EnvVar path("PATH", root.c + "/bin:/usr/bin:/bin");

    // Equal handles show that sharing goes by the icon reached, not by how it was reached: a
    // program's entry and an audio file's type meet in one icon.
    EXPECT_EQ(WinLoadFileIcon("C:\\bin\\player", FALSE), WinLoadFileIcon("C:\\song.mp3", FALSE))
        << "the entry names the theme's audio icon";
    EXPECT_EQ(Middle(WinLoadFileIcon("C:\\bin\\viewer", FALSE)), QColor(Qt::magenta))
        << "the entry names a picture file";
    EXPECT_EQ(Name(WinLoadFileIcon("C:\\bin\\onpath", FALSE)), "folder") << "found through PATH";
    EXPECT_EQ(Name(WinLoadFileIcon("C:\\bin\\engine-2", FALSE)), "folder") << "the entry runs the same file";
    HPOINTER plain = WinLoadFileIcon("C:\\bin\\plain", FALSE);
    EXPECT_NE(Name(plain), "folder") << "a hidden entry does not count";
    EXPECT_FALSE(pm::win::IconFromHandle(plain).isNull());
}

// Without an application entry a program shows a theme icon named after
// it, the fitting icon of a system program, or the icon of its type.
TEST_F(FileIconTest, ProgramsWithoutAnEntryShowAnIconOfTheirNameOrType)
{
    EnvVar home("XDG_DATA_HOME", root.base + "/nothing");
    EnvVar dirs("XDG_DATA_DIRS", root.base + "/nothing:/usr/local/share:/usr/share");
    std::filesystem::create_directories(root.c + "/BIN");
    for (const char *prog : {"/TOOL.EXE", "/script.sh", "/BIN/accessories-calculator", "/BIN/CMD.EXE"}) {
        testroot::WriteFile(root.c + prog, "#!/bin/sh\n");
        chmod((root.c + prog).c_str(), 0755);
    }
    // A real executable is needed here, since the files written above are scripts by content and
    // get the script icon even when named .EXE.
    std::filesystem::copy_file("/bin/true", root.c + "/BIN/PLAIN.EXE");
    std::filesystem::create_directories(root.c + "/OS2");
    // Puts the system programs into the OS2 folder before the table's C:\OS2 rows ask for them.
    // The CMD.EXE in BIN shares a name with one of them but is only a script.
    ASSERT_EQ(pm::dos::InstallSystemPrograms(root.c + "/OS2"), "");
    struct Case {
        const char *file;
        const char *icon;
    } cases[] = {
        {"C:\\TOOL.EXE", "text-x-script"},           // a script, whatever its name says
        {"C:\\script.sh", "text-x-script"},
        {"C:\\BIN\\PLAIN.EXE", nullptr},             // an executable: checked below
        {"C:\\BIN\\ACCESSORIES-CALCULATOR", "accessories-calculator"},
        {"C:\\OS2\\CMD.EXE", "utilities-terminal"},
        {"C:\\OS2\\E.EXE", "accessories-text-editor"},
        {"C:\\OS2\\ICONEDIT.EXE", "applications-graphics"},
        {"C:\\BIN\\CMD.EXE", "text-x-script"},       // only the system's own is a terminal
    };
    for (const Case &c : cases) {
        HPOINTER h = WinLoadFileIcon(c.file, FALSE);
        ASSERT_NE(h, NULLHANDLE) << c.file;
        // A row without a name only has to yield a handle here.
        if (c.icon) {
            EXPECT_EQ(Name(h), c.icon) << c.file;
        }
    }
    HPOINTER plain = WinLoadFileIcon("C:\\BIN\\PLAIN.EXE", FALSE);
    EXPECT_NE(plain, WinLoadFileIcon("C:\\TOOL.EXE", FALSE));
    EXPECT_NE(plain, WinLoadFileIcon("C:\\a.txt", FALSE));
    // rfind from position 0 can match only at the start, so this tests a prefix:
    // application-x-executable gives 0, text-x-script gives npos. The rest of the name is left
    // open.
    EXPECT_EQ(Name(plain).rfind("application-x-", 0), 0u) << Name(plain);
}

TEST_F(FileIconTest, IconFilesShowThemselvesOncePerFile)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::green);
    for (const char *format : {"ICO", "XPM", "PNG"})
        ASSERT_TRUE(image.save(QString::fromStdString(root.c + "/green." + format), format)) << format;
    // QImage reads SVG through a plugin but cannot write it, so this file is written as text. Its
    // fill is the same colour as Qt::green.
    testroot::WriteFile(root.c + "/green.svg",
                        "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                        "<rect width='16' height='16' fill='#00ff00'/></svg>");
    for (const char *name : {"C:\\green.ICO", "C:\\green.XPM", "C:\\green.PNG", "C:\\green.svg"}) {
        HPOINTER h = WinLoadFileIcon(name, FALSE);
        EXPECT_EQ(Middle(h), QColor(Qt::green)) << name;
        EXPECT_EQ(WinLoadFileIcon(name, FALSE), h) << name << " is loaded once";
    }
}

TEST_F(FileIconTest, PrivateCopiesAreDistinctAndFreedByTheirOwner)
{
    HPOINTER shared = WinLoadFileIcon("C:\\a.txt", FALSE);
    HPOINTER one = WinLoadFileIcon("C:\\a.txt", TRUE);
    HPOINTER two = WinLoadFileIcon("C:\\a.txt", TRUE);
    ASSERT_NE(one, NULLHANDLE);
    EXPECT_NE(one, shared);
    EXPECT_NE(one, two);
    // A private copy shows the same theme icon; only the handle is its own.
    EXPECT_EQ(pm::win::IconFromHandle(one).name(), pm::win::IconFromHandle(shared).name());

    EXPECT_TRUE(WinFreeFileIcon(one));
    // A freed handle no longer leads to an icon, and freeing it again reports FALSE.
    EXPECT_TRUE(pm::win::IconFromHandle(one).isNull());
    EXPECT_FALSE(WinFreeFileIcon(one)) << "freed once";
    EXPECT_FALSE(pm::win::IconFromHandle(two).isNull()) << "the other copy stays";
    EXPECT_TRUE(WinFreeFileIcon(two));

    // Freeing a shared icon reports TRUE yet changes nothing, so a caller may free whatever it was
    // given without knowing which kind it holds. Only a null handle or one never given out is
    // refused.
    EXPECT_TRUE(WinFreeFileIcon(shared)) << "nothing to free in a shared icon";
    EXPECT_FALSE(pm::win::IconFromHandle(shared).isNull()) << "and it stays for everyone else";
    EXPECT_EQ(WinLoadFileIcon("C:\\a.txt", FALSE), shared);
    EXPECT_FALSE(WinFreeFileIcon(NULLHANDLE));
    EXPECT_FALSE(WinFreeFileIcon(0x7654321));
}

TEST_F(FileIconTest, WorkerThreadsGetTheSameSharedIcons)
{
    testroot::WriteFile(root.c + "/page.html", "<html>");
    std::atomic<bool> done{false};
    HPOINTER fromWorker = NULLHANDLE;
    std::thread worker([&] {
        // A type no one asked for yet: the icon is made on the window-system
        // thread while this one waits.
        fromWorker = WinLoadFileIcon("C:\\page.html", FALSE);
        // Set last, so that once the loop below sees it, fromWorker already has its value.
        done = true;
    });
    // The loop has to run before the join: this is the thread that makes the icon, and joining
    // first would leave both threads waiting for each other.
    bool finished = pmtest::RunUntil([&] { return done.load(); });
    // The join comes before the ASSERT, because leaving the test with a thread still joinable
    // would end the process through std::terminate.
    worker.join();
    ASSERT_TRUE(finished);
    ASSERT_NE(fromWorker, NULLHANDLE);
    EXPECT_EQ(WinLoadFileIcon("C:\\page.html", FALSE), fromWorker);
    EXPECT_NE(WinLoadFileIcon("C:\\a.txt", FALSE), fromWorker);
}

} // namespace
