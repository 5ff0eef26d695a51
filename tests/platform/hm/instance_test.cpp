// Help instances on the offscreen platform: creation and its failures, the
// HM_ messages, the help window's buttons and links, F1 routed through the
// help table (help.rc, table 261) to panels of testlib.hlp.
#include "platform/win/pmtest.h"

#include "hm/hm.h"
#include "hm/hminternal.h"
#include "win/internal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using pm::hm::QueryHelpWindow;

namespace {

// Drives help instances through the Win calls and HM_ messages, then reads what the help window
// shows through QueryHelpWindow or its widgets. The fixture creates instances, frames, clients and
// controls, and presses F1 in them. F1 climbs from the window through its parents and owners to a
// frame with an associated instance, whose help table turns window and item ids into a panel. A
// test keeps its current instance in help, and TearDown destroys that before the frames.
const std::string kLibrary = std::string(TEST_SOURCE_DIR) + "/testlib.hlp";

// Leaves all messages to the default procedure, so the F1 routing seen in the tests is the
// system's own.
MRESULT EXPENTRY PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Owns what a test leaves behind: the instance in help, the frames in windows and the files
// written by WriteLibrary. Create does not store its result, so a test assigns it to help to have
// it cleaned up.
class HmInstance : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        hab = pmtest::StartWindowSystem();
        ASSERT_TRUE(WinRegisterClass(hab, "HmPlain", PlainProc, 0, 0));
    }

    // Frames go in reverse order of creation, so an owned dialog is destroyed before the frame
    // that owns it. Clients and controls are not listed because they go with their parents.
    void TearDown() override
    {
        WinDestroyHelpInstance(help);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            WinDestroyWindow(*it);
        for (const fs::path &p : files)
            fs::remove(p);
    }

    // Builds a HELPINIT and returns the new instance, or NULLHANDLE with the reason in *rc when rc
    // is given. Panel ids start hidden, which the toggle test relies on.
    HWND Create(const std::string &library, PHELPTABLE table = HMT_RESOURCE_TABLE(261), ULONG *rc = nullptr)
    {
        HELPINIT hi{};
        hi.cb = 44;
        hi.phtHelpTable = table;
        hi.pszHelpWindowTitle = const_cast<PSZ>("Test Help");
        hi.fShowPanelId = CMIC_HIDE_PANEL_ID;
        // The pointer refers to the caller's string, which outlives the call even when it is a
        // temporary in the argument.
        hi.pszHelpLibraryName = const_cast<PSZ>(library.c_str());
        HWND h = WinCreateHelpInstance(hab, &hi);
        if (rc)
            *rc = hi.ulReturnCode;
        return h;
    }

    // The count of files written so far is part of the name, so two libraries in one test do not
    // overwrite each other.
    fs::path WriteLibrary(const std::string &text)
    {
        fs::path p = fs::temp_directory_path() /
                     ("hm-" + std::to_string(getpid()) + "-" + std::to_string(files.size()) + ".hlp");
        std::ofstream(p, std::ios::binary) << text;
        files.push_back(p);
        return p;
    }

    // A frame with a client, as WinCreateStdWindow makes the main window.
    HWND Frame(ULONG id, HWND owner = NULLHANDLE)
    {
        ULONG fcf = FCF_TITLEBAR;
        HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "frame", 0, 0, 0, 300, 200, owner, HWND_TOP, id, &fcf,
                                     nullptr);
        windows.push_back(frame);
        // The client is a child of the frame under FID_CLIENT, the id by which Control and the
        // owned dialogs find it.
        WinCreateWindow(frame, "HmPlain", nullptr, WS_VISIBLE, 0, 0, 300, 200, frame, HWND_TOP, FID_CLIENT, nullptr,
                        nullptr);
        WinShowWindow(frame, TRUE);
        return frame;
    }

    // The control is a child of the client, not of the frame, so a help request from it has to
    // climb two levels to reach the frame.
    HWND Control(HWND frame, ULONG id)
    {
        HWND client = WinWindowFromID(frame, FID_CLIENT);
        return WinCreateWindow(client, "HmPlain", nullptr, WS_VISIBLE, 10, 10, 50, 20, client, HWND_TOP, id, nullptr,
                               nullptr);
    }

    // F1 as the user presses it in the window's peer.
    void PressF1(HWND hwnd)
    {
        // The event goes straight to the peer, so the window needs no focus, and it has been
        // handled when sendEvent returns.
        QWidget *peer = pm::win::Lookup(hwnd)->peer;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(peer, &press);
    }

    // Gives a readable text instead of failing when no help window exists yet, so a comparison
    // shows what went wrong.
    std::string Heading() const
    {
        auto s = QueryHelpWindow(help);
        return s ? s->heading : std::string("(no help window)");
    }

    // Sends to the current instance. The HM_ messages answer 0 on success and an HMERR_ code
    // otherwise.
    ULONG Send(ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr)
    {
        return LONGFROMMR(WinSendMsg(help, msg, mp1, mp2));
    }

    // Finds a widget of the help window by its object name, or null when there is no window or no
    // widget of that name and type.
    template <typename T> T *Child(const char *name)
    {
        QWidget *w = pm::hm::HelpWindowWidget(help);
        return w ? w->findChild<T *>(name) : nullptr;
    }

    HAB hab = NULLHANDLE;
    // The current instance. A test that makes several in turn destroys each one before it assigns
    // the next.
    HWND help = NULLHANDLE;
    // Frames in the order they were made, which TearDown reverses.
    std::vector<HWND> windows;
    std::vector<fs::path> files;
};

TEST_F(HmInstance, CreationFailsWithNullHandleAndAReason)
{
    fs::path malformed = WriteLibrary("@helplibrary 1\n@panel 1\n@title T\n\nan *unclosed emphasis\n");
    fs::path folder = fs::temp_directory_path();
    // The unreadable names, the empty name and the folder count as open failures, a file that
    // reads but does not parse as an invalid library, and a good library with an unknown table as
    // an undefined table.
    struct Case {
        std::string library;
        PHELPTABLE table;
        ULONG rc;
    } cases[] = {
        {"no-such-library.hlp", HMT_RESOURCE_TABLE(261), HMERR_OPEN_LIB_FILE},
        {"/nonexistent/dir/lib.hlp", HMT_RESOURCE_TABLE(261), HMERR_OPEN_LIB_FILE},
        {"", HMT_RESOURCE_TABLE(261), HMERR_OPEN_LIB_FILE},
        {folder.string(), HMT_RESOURCE_TABLE(261), HMERR_OPEN_LIB_FILE},
        {malformed.string(), HMT_RESOURCE_TABLE(261), HMERR_INVALID_LIB_FILE},
        {kLibrary, HMT_RESOURCE_TABLE(999), HMERR_HELPTABLE_UNDEFINE},
    };
    for (const Case &c : cases) {
        // Starts at 0, the success code, so a creation that failed without setting a reason would
        // be noticed.
        ULONG rc = 0;
        EXPECT_EQ(Create(c.library, c.table, &rc), NULLHANDLE) << c.library;
        EXPECT_EQ(rc, c.rc) << c.library;
    }
    EXPECT_EQ(WinCreateHelpInstance(hab, nullptr), NULLHANDLE);
    // Requests to the instance the program did not get do nothing.
    EXPECT_EQ(WinSendMsg(NULLHANDLE, HM_DISPLAY_HELP, MPFROMSHORT(300), MPFROMSHORT(HM_RESOURCEID)), nullptr);
    EXPECT_FALSE(WinAssociateHelpInstance(NULLHANDLE, NULLHANDLE));
}

TEST_F(HmInstance, DisplayHelpShowsThePanelByIdOrNameInOneReusedWindow)
{
    // Starts nonzero so that the 0 expected below must have been written by the call.
    ULONG rc = 1;
    help = Create(kLibrary, HMT_RESOURCE_TABLE(261), &rc);
    ASSERT_NE(help, NULLHANDLE);
    EXPECT_EQ(rc, 0u);
    EXPECT_FALSE(QueryHelpWindow(help)); // nothing shown until asked

    EXPECT_EQ(Send(HM_DISPLAY_HELP, MPFROMSHORT(300), MPFROMSHORT(HM_RESOURCEID)), 0u);
    auto s = QueryHelpWindow(help);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->visible);
    EXPECT_EQ(s->windowTitle, "Test Help");
    EXPECT_EQ(s->heading, "Opening files");
    EXPECT_EQ(s->panel, 300);
    EXPECT_NE(s->text.find("Choose a files list to open."), std::string::npos) << s->text;
    // Kept to compare later: another panel must appear in this same widget, not in a new window.
    QWidget *first = pm::hm::HelpWindowWidget(help);

    EXPECT_EQ(Send(HM_DISPLAY_HELP, MPFROMP("find-files"), MPFROMSHORT(HM_PANELNAME)), 0u);
    EXPECT_EQ(Heading(), "Find Files");
    EXPECT_EQ(pm::hm::HelpWindowWidget(help), first);

    // Ids were hidden at creation, so one toggle puts "1600: " before the title.
    EXPECT_EQ(Send(HM_SET_SHOW_PANEL_ID, MPFROMSHORT(CMIC_TOGGLE_PANEL_ID)), 0u);
    EXPECT_EQ(Heading(), "1600: Find Files");
    Send(HM_SET_HELP_WINDOW_TITLE, MPFROMP("Other title"));
    EXPECT_EQ(QueryHelpWindow(help)->windowTitle, "Other title");

    Send(HM_DISMISS_WINDOW);
    EXPECT_FALSE(QueryHelpWindow(help)->visible);

    // Escape closes it, as it closes any other window of the program.
    Send(HM_DISPLAY_HELP, MPFROMSHORT(300), MPFROMSHORT(HM_RESOURCEID));
    ASSERT_TRUE(QueryHelpWindow(help)->visible);
    // The key goes to the page inside the window, so closing must work from that child as well.
    QTest::keyClick(Child<QTextBrowser>("page"), Qt::Key_Escape);
    EXPECT_FALSE(QueryHelpWindow(help)->visible);
}

TEST_F(HmInstance, UnknownPanelShowsAnErrorPage)
{
    help = Create(kLibrary);
    ASSERT_NE(help, NULLHANDLE);
    // The request reports the error and still shows a page, so the user sees an answer as well as
    // the program.
    EXPECT_EQ(Send(HM_DISPLAY_HELP, MPFROMSHORT(4242), MPFROMSHORT(HM_RESOURCEID)), HMERR_PANEL_NOT_FOUND);
    auto s = QueryHelpWindow(help);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->visible);
    EXPECT_EQ(s->heading, "Help not available");
    EXPECT_NE(s->text.find("4242"), std::string::npos);

    EXPECT_EQ(Send(HM_DISPLAY_HELP, MPFROMP("no-such-panel"), MPFROMSHORT(HM_PANELNAME)), HMERR_PANEL_NOT_FOUND);
    EXPECT_NE(QueryHelpWindow(help)->text.find("no-such-panel"), std::string::npos);
    // The error pages are on the way back like any other.
    EXPECT_TRUE(QueryHelpWindow(help)->canGoBack);
}

TEST_F(HmInstance, UsingHelpIsTheLibrarysPanelOrTheBuiltInOne)
{
    help = Create(kLibrary);
    ASSERT_NE(help, NULLHANDLE);
    // With both parameters null the message asks for help on using help.
    EXPECT_EQ(Send(HM_DISPLAY_HELP, nullptr, nullptr), 0u);
    auto s = QueryHelpWindow(help);
    EXPECT_EQ(s->heading, "Using help");
    // Panel 0 marks a page that is not a panel of the library; here it is the built-in text.
    EXPECT_EQ(s->panel, 0);
    EXPECT_NE(s->text.find("Back returns to the panel"), std::string::npos) << s->text;

    // From here panel 992 takes the place of the built-in page.
    Send(HM_REPLACE_USING_HELP, MPFROMSHORT(992));
    Send(HM_DISPLAY_HELP, nullptr, nullptr);
    EXPECT_EQ(Heading(), "General help");
    // Destroyed by hand because help is about to be overwritten, and TearDown sees the last value
    // alone.
    WinDestroyHelpInstance(help);

    // The library names its own panel for this with @usinghelp, by panel name and not by id.
    help = Create(WriteLibrary("@helplibrary 1\n@usinghelp how\n@panel 5 how\n@title How to read help\n").string());
    ASSERT_NE(help, NULLHANDLE);
    Send(HM_DISPLAY_HELP, nullptr, nullptr);
    EXPECT_EQ(Heading(), "How to read help");
    // The button must lead to the same panel as the message.
    Child<QAbstractButton>("usingHelp")->click();
    EXPECT_EQ(Heading(), "How to read help");
}

TEST_F(HmInstance, AnotherLibraryReplacesTheFirstOnlyWhenItLoads)
{
    help = Create(kLibrary);
    ASSERT_NE(help, NULLHANDLE);
    Send(HM_DISPLAY_HELP, MPFROMSHORT(300), MPFROMSHORT(HM_RESOURCEID));
    // This panel has no title, so the file opens but does not parse.
    fs::path broken = WriteLibrary("@helplibrary 1\n@panel 300\n");
    EXPECT_EQ(Send(HM_SET_HELP_LIBRARY_NAME, MPFROMP("absent.hlp")), HMERR_OPEN_LIB_FILE);
    EXPECT_EQ(Send(HM_SET_HELP_LIBRARY_NAME, MPFROMP(broken.c_str())), HMERR_INVALID_LIB_FILE);
    // Two failed replacements have left the first library and its page in place.
    EXPECT_EQ(Heading(), "Opening files");

    fs::path other = WriteLibrary("@helplibrary 1\n@panel 300\n@title Opening, second edition\n");
    EXPECT_EQ(Send(HM_SET_HELP_LIBRARY_NAME, MPFROMP(other.c_str())), 0u);
    // The page on show is read again from the new library.
    EXPECT_EQ(Heading(), "Opening, second edition");
    // Panel 1601 belongs to the first library, so failing to find it shows that nothing of that
    // library remains.
    EXPECT_EQ(Send(HM_DISPLAY_HELP, MPFROMSHORT(1601), MPFROMSHORT(HM_RESOURCEID)), HMERR_PANEL_NOT_FOUND);
}

TEST_F(HmInstance, IndexListsThePanelsAndItsLinksLeadToThem)
{
    help = Create(kLibrary);
    ASSERT_NE(help, NULLHANDLE);
    EXPECT_EQ(Send(HM_HELP_INDEX), 0u);
    auto s = QueryHelpWindow(help);
    EXPECT_EQ(s->heading, "Index");
    // The list mixes panel titles with extra index entries such as "Window, main".
    for (const char *entry : {"The main window", "Window, main", "Opening files", "General help", "Find Files",
                              "searching", "The pattern field"})
        EXPECT_NE(s->text.find(entry), std::string::npos) << entry << " in\n" << s->text;
    EXPECT_LT(s->text.find("Find Files"), s->text.find("searching"));

    auto *browser = Child<QTextBrowser>("page");
    ASSERT_NE(browser, nullptr);
    // Emitting the signal stands for a click on a link; index links have the form panel: followed
    // by the id.
    emit browser->anchorClicked(QUrl("panel:1601"));
    EXPECT_EQ(Heading(), "The pattern field");
    EXPECT_NE(QueryHelpWindow(help)->text.find("Wildcards * and ? match names."), std::string::npos);

    // Pages such as the index are part of the history, so Back returns to one and not just to
    // panels.
    Child<QAbstractButton>("back")->click();
    EXPECT_EQ(Heading(), "Index");
    Child<QAbstractButton>("contents")->click();
    s = QueryHelpWindow(help);
    EXPECT_EQ(s->heading, "Contents");
    EXPECT_LT(s->text.find("The main window"), s->text.find("The pattern field"));
    Child<QAbstractButton>("index")->click();
    EXPECT_EQ(Heading(), "Index");
}

TEST_F(HmInstance, F1ShowsTheItemsPanelOrTheWindowsExtendedHelp)
{
    help = Create(kLibrary);
    ASSERT_NE(help, NULLHANDLE);
    HWND main = Frame(256);
    ASSERT_TRUE(WinAssociateHelpInstance(help, main));
    HWND mapped = Control(main, 300);
    // Item 555 has no entry in the subtable of window 256, so the window's own extended help is
    // shown.
    HWND unmapped = Control(main, 555);
    // A dialog owned by the main window's client, as WinDlgBox makes it.
    HWND dialog = Frame(1600, WinWindowFromID(main, FID_CLIENT));
    HWND field = Control(dialog, 1601);
    // Unlisted in the subtable of window 1600, so the answer is the dialog's help and not that of
    // the main window that owns it.
    HWND other = Control(dialog, 1602);
    // A window the table does not name gets the help of the window above it.
    HWND unlisted = Frame(1700, main);
    HWND unlistedField = Control(unlisted, 1701);

    struct Case {
        HWND where;
        const char *heading;
    } cases[] = {
        {mapped, "Opening files"},       {unmapped, "The main window"}, {field, "The pattern field"},
        {other, "Find Files"},           {dialog, "Find Files"},        {unlistedField, "The main window"},
    };
    for (const Case &c : cases) {
        // The window is hidden before each key press, so its being visible afterwards is the work
        // of that press.
        Send(HM_DISMISS_WINDOW);
        PressF1(c.where);
        auto s = QueryHelpWindow(help);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->visible);
        EXPECT_EQ(s->heading, c.heading) << "window id " << pm::win::Lookup(c.where)->id;
    }

    // No instance up the chain: the request finds no help to show.
    Send(HM_DISMISS_WINDOW);
    // It has the same id as the main window but no association and no owner. A matching id alone
    // must not bring up help.
    HWND stranger = Frame(256);
    PressF1(Control(stranger, 300));
    EXPECT_FALSE(QueryHelpWindow(help)->visible);
}

TEST_F(HmInstance, ExtendedHelpIsThatOfTheActiveWindow)
{
    help = Create(kLibrary);
    ASSERT_NE(help, NULLHANDLE);
    EXPECT_EQ(Send(HM_EXT_HELP), HMERR_HELPITEM_NOT_FOUND); // nothing associated yet
    EXPECT_EQ(Heading(), "Help not available");

    HWND main = Frame(256);
    HWND dialog = Frame(1600, main);
    WinAssociateHelpInstance(help, main);
    EXPECT_EQ(Send(HM_EXT_HELP), 0u);
    EXPECT_EQ(Heading(), "The main window");
    // Before this message the associated frame was used; now the window named here decides,
    // although the association is unchanged.
    Send(HM_SET_ACTIVE_WINDOW, MPFROMHWND(dialog), MPFROMHWND(dialog));
    EXPECT_EQ(Send(HM_GENERAL_HELP), 0u);
    EXPECT_EQ(Heading(), "Find Files");

    HWND unlisted = Frame(1700, main);
    Send(HM_SET_ACTIVE_WINDOW, MPFROMHWND(unlisted), MPFROMHWND(unlisted));
    // Unlike F1 in a control of such a window, this request does not go on to the owner: window
    // 1700 is not in the table, so an error page appears.
    EXPECT_EQ(Send(HM_EXT_HELP), HMERR_HELPITEM_NOT_FOUND);
    EXPECT_EQ(Heading(), "Help not available");
}

TEST_F(HmInstance, EveryFormOfHelpTableRoutesF1)
{
    // The first word gives the words per entry, here 2. Then comes the pair of item 300 and panel
    // 992, and a 0 ends the list.
    USHORT sub[] = {2, 300, 992, 0};
    // The entry with id 0 ends the table. It sends item 300 to panel 992 where the resource table
    // sends it to panel 300, so the heading reveals which table was used.
    HELPTABLE inMemory[] = {{256, sub, 256}, {0, nullptr, 0}};
    struct Case {
        const char *form;
        PHELPTABLE table;
        const char *heading;
    } cases[] = {
        {"resource id", HMT_RESOURCE_TABLE(261), "Opening files"},
        {"sign-extended resource id", (PHELPTABLE)(intptr_t)MAKELONG(261, 0xFFFF), "Opening files"},
        {"table in memory", inMemory, "General help"},
    };
    HWND main = Frame(256);
    HWND control = Control(main, 300);
    for (const Case &c : cases) {
        help = Create(kLibrary, c.table);
        ASSERT_NE(help, NULLHANDLE) << c.form;
        WinAssociateHelpInstance(help, main);
        PressF1(control);
        EXPECT_EQ(Heading(), c.heading) << c.form;
        // Destroying the instance also ends its association, so the next round can associate a new
        // one with the same frame.
        WinDestroyHelpInstance(help);
    }

    // A table loaded later replaces the one given at creation.
    help = Create(kLibrary, nullptr);
    // An instance may be created without a table. F1 then reaches it but finds no panel, hence the
    // error page below.
    ASSERT_NE(help, NULLHANDLE);
    WinAssociateHelpInstance(help, main);
    PressF1(control);
    EXPECT_EQ(Heading(), "Help not available");
    EXPECT_EQ(Send(HM_CREATE_HELP_TABLE, MPFROMP(inMemory)), 0u);
    PressF1(control);
    EXPECT_EQ(Heading(), "General help");
    EXPECT_EQ(Send(HM_LOAD_HELP_TABLE, MPFROMSHORT(261), MPFROMLONG(NULLHANDLE)), 0u);
    PressF1(control);
    EXPECT_EQ(Heading(), "Opening files");
    EXPECT_EQ(Send(HM_LOAD_HELP_TABLE, MPFROMSHORT(999), MPFROMLONG(NULLHANDLE)), HMERR_HELPTABLE_UNDEFINE);
}

TEST_F(HmInstance, AssociationIsFoundUpTheChainAndEnds)
{
    help = Create(kLibrary);
    ASSERT_NE(help, NULLHANDLE);
    HWND main = Frame(256);
    HWND control = Control(main, 300);
    // The owner is the main window's client, so the search has to follow owners as well as parents
    // to get from here to main.
    HWND owned = Frame(1600, WinWindowFromID(main, FID_CLIENT));
    EXPECT_EQ(WinQueryHelpInstance(main), NULLHANDLE);
    ASSERT_TRUE(WinAssociateHelpInstance(help, main));
    for (HWND h : {main, control, owned})
        EXPECT_EQ(WinQueryHelpInstance(h), help);
    EXPECT_FALSE(WinAssociateHelpInstance(main, main)); // not an instance

    // A null instance removes the association and leaves the instance itself alive, as the next
    // association shows.
    ASSERT_TRUE(WinAssociateHelpInstance(NULLHANDLE, main));
    EXPECT_EQ(WinQueryHelpInstance(control), NULLHANDLE);

    WinAssociateHelpInstance(help, main);
    ASSERT_TRUE(WinDestroyHelpInstance(help));
    EXPECT_EQ(WinQueryHelpInstance(main), NULLHANDLE);
    // A second destroy is refused, and a message to the dead handle does nothing.
    EXPECT_FALSE(WinDestroyHelpInstance(help));
    EXPECT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, MPFROMSHORT(300), MPFROMSHORT(HM_RESOURCEID)), nullptr);
    help = NULLHANDLE;
}

TEST_F(HmInstance, AnotherThreadCreatesAndAsksButTheWindowSystemThreadShows)
{
    std::atomic<bool> done{false};
    // Starts at 1 so that the 0 expected below must come from the worker's message.
    std::atomic<ULONG> result{1};
    std::atomic<HWND> created{NULLHANDLE};
    // The worker needs its own anchor block and message queue before it can create an instance or
    // send a message.
    std::thread worker([&] {
        HAB wab = WinInitialize(0);
        HMQ wmq = WinCreateMsgQueue(wab, 0);
        HELPINIT hi{};
        hi.cb = sizeof hi;
        hi.phtHelpTable = HMT_RESOURCE_TABLE(261);
        hi.pszHelpLibraryName = const_cast<PSZ>(kLibrary.c_str());
        HWND h = WinCreateHelpInstance(wab, &hi);
        created = h;
        result = LONGFROMMR(WinSendMsg(h, HM_DISPLAY_HELP, MPFROMSHORT(1601), MPFROMSHORT(HM_RESOURCEID)));
        WinDestroyMsgQueue(wmq);
        WinTerminate(wab);
        done = true;
    });
    // This thread must keep handling events while it waits. The worker's WinSendMsg does not
    // return until the window system thread has shown the panel, so joining at once would leave
    // both waiting.
    bool finished = pmtest::RunUntil([&] { return done.load(); });
    // Joined before the assertion, since leaving the test with a joinable std::thread would
    // terminate the program.
    worker.join();
    ASSERT_TRUE(finished);
    help = created;
    ASSERT_NE(help, NULLHANDLE);
    EXPECT_EQ(result.load(), 0u);
    EXPECT_EQ(Heading(), "The pattern field");
    // The worker gave no title in its HELPINIT, so the default one is used.
    EXPECT_EQ(QueryHelpWindow(help)->windowTitle, "Help");
    // The widget belongs to the application's thread although the request came from another, as Qt
    // requires of widgets.
    EXPECT_EQ(pm::hm::HelpWindowWidget(help)->thread(), QApplication::instance()->thread());
}

} // namespace
