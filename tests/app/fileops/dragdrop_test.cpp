// Drag and drop of the file list: files dropped on it from another program,
// the list's files dragged onto PM targets of the test that speak the
// source-rendering protocol (a folder), DM_PRINTOBJECT (a printer) and
// DM_DISCARDOBJECT (the shredder), over drives C: and D: of the test root.
#include "app/filelist/filestest.h"

#include "dos/drives.h"
#include "drg/testhooks.h"
#include "fileops/dragdrop.h"
#include "shell/settings.h"

#include <unistd.h>

namespace {

using filestest::FilesTest;
namespace fs = std::filesystem;

// What a PM target window of the test is and what it saw.
struct TargetState {
    // Chosen by a test before the drop. TargetProc asks a Folder's items to be rendered one by
    // one, has a Printer's items printed one by one, and sends a Shredder's request once for the
    // whole drag.
    enum Kind { Folder, Printer, Shredder } kind = Folder;
    std::string folder;       // Folder: where files go, drive form with a backslash
    // What the target asks for in the transfer. It is independent of the DO_MOVE that TargetProc
    // answers while the drag is over it, so a test can have a copy or a move by setting this
    // field.
    USHORT usOperation = DO_COPY;
    // Grows by one entry for each rendered item and is not emptied between drops, so a test with
    // several drops finds the nth result at index n - 1.
    std::vector<USHORT> completions; // DM_RENDERCOMPLETE flags
    std::vector<MRESULT> replies;    // of DM_RENDERPREPARE, DM_PRINTOBJECT, DM_DISCARDOBJECT
    std::vector<std::string> printed; // container and source names of printed items
};

// The pointer lies in the window's extra bytes, where SetUp puts it after the window is created.
// Messages that arrive during creation must therefore not come here; the drag messages come later.
TargetState &StateOf(HWND hwnd)
{
    return *static_cast<TargetState *>(WinQueryWindowPtr(hwnd, 0));
}

std::string StrName(HSTR hstr)
{
    // Starts empty, so a handle that yields no text gives an empty string.
    char buf[CCHMAXPATH] = "";
    DrgQueryStrName(hstr, sizeof buf, buf);
    return buf;
}

// Plays the target's half of source rendering: it names the file to be written and asks the item's
// source window to write it. The outcome arrives later as DM_RENDERCOMPLETE, so the transfer must
// stay allocated when this returns.
VOID RenderItem(HWND hwnd, TargetState &state, PDRAGITEM pditem)
{
    PDRAGTRANSFER pdxfer = DrgAllocDragtransfer(1);
    pdxfer->hwndClient = hwnd;
    pdxfer->pditem = pditem;
    pdxfer->hstrSelectedRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_UNKNOWN>");
    // The two parts are simply joined, so the folder needs its closing backslash: "D:\Dest\" and
    // "m.txt" give D:\Dest\m.txt.
    pdxfer->hstrRenderToName = DrgAddStrHandle((state.folder + StrName(pditem->hstrTargetName)).c_str());
    pdxfer->usOperation = state.usOperation;
    // An item asks for the prepare message with DC_PREPARE. The reply is recorded for the test to
    // check and does not decide whether DM_RENDER follows.
    if (pditem->fsControl & DC_PREPARE)
        state.replies.push_back(DrgSendTransferMsg(pditem->hwndItem, DM_RENDERPREPARE, pdxfer, 0));
    DrgSendTransferMsg(pditem->hwndItem, DM_RENDER, pdxfer, 0);
}

MRESULT EXPENTRY TargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case DM_DRAGOVER:
        return MRFROM2SHORT(DOR_DROP, DO_MOVE);
    case DM_DROP: {
        TargetState &state = StateOf(hwnd);
        auto pdinfo = static_cast<PDRAGINFO>(mp1);
        // A target must gain access to the drag information before it reads the items;
        // DrgFreeDraginfo below gives it up again.
        DrgAccessDraginfo(pdinfo);
        if (state.kind == TargetState::Shredder) {
            // Goes to the source window of the drag, not to an item's window, so two dragged files
            // still give one reply.
            state.replies.push_back(
                DrgSendTransferMsg(pdinfo->hwndSource, DM_DISCARDOBJECT, pdinfo, 0));
        } else {
            for (ULONG i = 0; i < DrgQueryDragitemCount(pdinfo); ++i) {
                PDRAGITEM pditem = DrgQueryDragitemPtr(pdinfo, i);
                if (state.kind == TargetState::Folder) {
                    RenderItem(hwnd, state, pditem);
                } else {
                    state.replies.push_back(DrgSendTransferMsg(pditem->hwndItem, DM_PRINTOBJECT, pditem, 0));
                    // The container name is the folder with its backslash, so joined with the
                    // source name it is the full path that a printer would open.
                    state.printed.push_back(StrName(pditem->hstrContainerName) + StrName(pditem->hstrSourceName));
                }
            }
        }
        DrgFreeDraginfo(pdinfo);
        return nullptr;
    }
    case DM_RENDERCOMPLETE:
        // The result flags are in the low half of mp2. The transfer allocated in RenderItem is
        // released here, once the source has finished with it.
        StateOf(hwnd).completions.push_back(SHORT1FROMMP(mp2));
        DrgFreeDragtransfer(static_cast<PDRAGTRANSFER>(mp1));
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class DragDropTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // Title changes made through the global hwndFrame then reach a real window, the one
        // FrameTitle reads.
        hwndFrame = frame;
        WinSetWindowText(hwndFrame, "Quorvane");
        // Append is the starting state for all tests here; the test of replacing the list turns it
        // off itself.
        winfo.flOptions |= WO_APPEND;
        // Named after the test's work folder, so that what is written to D: stays apart from the
        // files on C:.
        driveD = fs::path(getenv("QUORVANE_ROOT")) / ("drive_d_" + work);
        fs::create_directories(driveD);
        pm::dos::ListDrives(); // makes the root's standard drives first
        fs::path link = fs::path(getenv("QUORVANE_ROOT")) / "dosdevices" / "d:";
        // create_symlink fails if the name exists, so a d: link that is already there has to go
        // first.
        fs::remove(link);
        fs::create_symlink(driveD, link);
        pm::dos::ResetForTests();
        // The extra window bytes are sized for one pointer, the TargetState that StateOf reads
        // back.
        WinRegisterClass(WinQueryAnchorBlock(hwndClient), "TestDropTarget", TargetProc, 0, sizeof(void *));
        target = WinCreateWindow(HWND_DESKTOP, "TestDropTarget", "", WS_VISIBLE, 700, 100, 100, 100, NULLHANDLE,
                                 HWND_TOP, 77, nullptr, nullptr);
        WinSetWindowPtr(target, 0, &state);
    }

    void TearDown() override
    {
        // The window holds a pointer to this fixture's state, so it goes while the state still
        // exists, and before the base class takes down what it set up.
        WinDestroyWindow(target);
        fs::remove_all(driveD);
        FilesTest::TearDown();
    }

    PFILEREC AddFile(const std::string &name, const std::string &content, bool select)
    {
        AddFileToList(MakeFile(name, content).c_str(), TRUE);
        PFILEREC prec = Find(name);
        EXPECT_NE(prec, nullptr);
        if (select)
            WinSendMsg(hwndList, CM_SETRECORDEMPHASIS, prec, MPFROM2SHORT(TRUE, CRA_SELECTED));
        return prec;
    }

    // The user drags from the record under the pointer; fn moves the drag.
    void DragFrom(PFILEREC precPointer, pm::test::DragHandler fn)
    {
        // The drag runs inside the WinSendMsg below, so its handler has to be waiting before the
        // message is sent.
        pm::test::AnswerNextDrag(std::move(fn));
        // A null record stands for a drag that starts where no record is under the pointer. The
        // offsets play no part and are zero.
        CNRDRAGINIT init{hwndList, precPointer ? &precPointer->recc : nullptr, 0, 0, 0, 0};
        WinSendMsg(hwndClient, WM_CONTROL, MPFROM2SHORT(ID_LISTWND, CN_INITDRAG), &init);
    }

    void DropOnTarget()
    {
        // The first record is merely the one under the pointer; if files are selected, those are
        // dragged. The list must not be empty, since front() needs an element.
        DragFrom(Find(Names().front()), [this](pm::test::DragDriver &drag) {
            drag.Over(target, 10, 10);
            drag.Drop(target, 10, 10);
        });
    }

    bool WaitForCompletions(size_t n)
    {
        // Rendering can finish after the drop has returned, so events are processed until enough
        // results are in. The count covers all drops since the completions were last cleared, not
        // just the latest one.
        return pmtest::RunUntil([&] { return state.completions.size() >= n; });
    }

    std::string FrameTitle() const
    {
        char title[300] = "";
        WinQueryWindowText(hwndFrame, sizeof title, title);
        return title;
    }

    fs::path driveD;
    HWND target = NULLHANDLE;
    TargetState state;
};

TEST_F(DragDropTest, TheListsOwnFilesAreRefused)
{
    PFILEREC prec = AddFile("a.txt", "a", false);
    MRESULT reply = nullptr;
    // The list is both source and target here. Its answer to the hovering drag is enough, so
    // nothing is dropped.
    DragFrom(prec, [&](pm::test::DragDriver &drag) { reply = drag.Over(hwndList, 5, 5); });
    EXPECT_EQ(SHORT1FROMMR(reply), DOR_NEVERDROP);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt"}));
}

TEST_F(DragDropTest, DroppedFilesReplaceTheListWhenAppendIsOff)
{
    AddFile("old.txt", "o", false);
    std::vector<std::string> paths;
    for (int i = 1; i <= 5; ++i) {
        std::string name = "drop" + std::to_string(i) + ".txt";
        MakeFile("src/" + name, std::string(size_t(i), 'x'));
        paths.push_back(Linux("src/" + name).string());
    }
    // One file carries a subject, which shows that dropped files come in with their extended
    // attributes read.
    SetEa("src/drop3.txt", EA_SUBJECT, filestest::AsciiValue("Third"));
    winfo.flOptions &= ~WO_APPEND;

    MRESULT reply = pm::test::DropFiles(hwndList, 5, 5, paths);

    EXPECT_EQ(SHORT1FROMMR(reply), DOR_DROP);
    EXPECT_EQ(SHORT2FROMMR(reply), DO_COPY);
    EXPECT_EQ(Paths(), (std::vector<std::string>{Drive("src\\drop1.txt"), Drive("src\\drop2.txt"),
                                                 Drive("src\\drop3.txt"), Drive("src\\drop4.txt"),
                                                 Drive("src\\drop5.txt")}));
    EXPECT_STREQ(Find("drop3.txt")->pszSubject, "Third");
    EXPECT_EQ(listFileCount, 5u);
    // The files hold 1 to 5 bytes, 15 together; the byte of old.txt has left the total with its
    // record.
    EXPECT_EQ(listTotalBytes, 15u);
}

TEST_F(DragDropTest, ANameThatADrivePathCannotHoldIsRefusedAndNamed)
{
    // victim\x.txt in drive form would be the file x.txt of the folder
    // victim beside it.
    MakeFile("names/victim\\x.txt", "not this one");
    MakeFile("names/victim/x.txt", "x");
    std::string odd = Linux("names/victim\\x.txt").string();
    AnswerBoxes(1);
    pm::test::DropFiles(hwndList, 5, 5, {odd, Linux("names/victim/x.txt").string()});
    // The refusal is told once the drop is over.
    EXPECT_TRUE(pmtest::RunUntil([] { return !pm::test::MessageBoxLog().empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(Paths(), std::vector<std::string>{Drive("names\\victim\\x.txt")});
    // One byte is the size of victim/x.txt. The refused file holds 12, so this also shows that the
    // right one was listed, and that a refusal does not hold up the rest of the drop.
    EXPECT_EQ(listTotalBytes, 1u);
    EXPECT_EQ(Messages(), std::vector<std::string>{"This file's name holds a backslash, which a drive path cannot "
                                                   "hold, and cannot be dropped here:\n" + odd});
}

TEST_F(DragDropTest, TheSelectionOrElseThePointersRecordIsDragged)
{
    PFILEREC precA = AddFile("a.txt", "a", false);
    PFILEREC precB = AddFile("b.txt", "b", false);
    PFILEREC precC = AddFile("c.txt", "c", false);
    // Starts a drag that is not dropped and collects the names it offers. They are read inside the
    // handler because pdinfoCurrent is null again once the drag has ended.
    auto dragged = [&](PFILEREC precPointer) {
        std::vector<std::string> names;
        DragFrom(precPointer, [&](pm::test::DragDriver &) {
            for (ULONG i = 0; i < DrgQueryDragitemCount(pdinfoCurrent); ++i)
                names.push_back(StrName(DrgQueryDragitemPtr(pdinfoCurrent, i)->hstrTargetName));
        });
        return names;
    };
    EXPECT_EQ(dragged(precB), (std::vector<std::string>{"b.txt"}));
    WinSendMsg(hwndList, CM_SETRECORDEMPHASIS, precA, MPFROM2SHORT(TRUE, CRA_SELECTED));
    WinSendMsg(hwndList, CM_SETRECORDEMPHASIS, precC, MPFROM2SHORT(TRUE, CRA_SELECTED));
    // The pointer is on b.txt, which is not selected, yet the selection is what gets dragged.
    EXPECT_EQ(dragged(precB), (std::vector<std::string>{"a.txt", "c.txt"}));
    // Nothing dropped: the source freed what it allocated.
    EXPECT_EQ(pdinfoCurrent, nullptr);
}

TEST_F(DragDropTest, FilesDraggedOutAreOfferedToOtherProgramsAsUris)
{
    PFILEREC prec = AddFile("my file.txt", "x", true);
    std::vector<std::string> uris;
    DragFrom(prec, [&](pm::test::DragDriver &drag) { uris = drag.OfferedUris(); });
    // The expected URI is built from the path with its symbolic links resolved. The name holds a
    // space to show that it is percent-encoded.
    std::string path = fs::canonical(Linux("my file.txt")).string();
    path.replace(path.rfind(' '), 1, "%20");
    EXPECT_EQ(uris, (std::vector<std::string>{"file://" + path}));
}

// A file manager that takes the list's files moves or copies them itself
// and never says where they went: after a move the dragged records leave
// the list and the totals, so that Refresh finds nothing missing; after a
// copy the list stays as it was.
TEST_F(DragDropTest, FilesMovedByAFileManagerLeaveTheList)
{
    PFILEREC away = AddFile("away.txt", "moved by a file manager", true);
    AddFile("also.txt", "too", true);
    AddFile("stays.txt", "x", false);
    fs::create_directories(driveD / "Elsewhere");
    DragFrom(away, [&](pm::test::DragDriver &drag) {
        drag.DropOnOtherProgram(DO_COPY);
    });
    EXPECT_EQ(Names(), (std::vector<std::string>{"away.txt", "also.txt", "stays.txt"}));
    EXPECT_EQ(listFileCount, 3u);

    // The pointer leaves over the list itself, as a drag out does.
    DragFrom(away, [&](pm::test::DragDriver &drag) {
        drag.Over(hwndList, 10, 10);
        // The test does the file manager's work itself, before the drop reports a move. A rename
        // works just within one file system, so both folders have to be on the same one.
        for (const char *name : {"away.txt", "also.txt"})
            fs::rename(Linux(name), driveD / "Elsewhere" / name);
        drag.DropOnOtherProgram(DO_MOVE);
    });
    EXPECT_EQ(Names(), std::vector<std::string>{"stays.txt"});
    EXPECT_EQ(listFileCount, 1u);
    EXPECT_EQ(listTotalBytes, 1u);
    EXPECT_EQ(QuerySelectedCount(hwndList), 0u);
    // Answers are prepared although no message is expected, so that an unwanted one would end up
    // in the log and fail the check below.
    AnswerBoxes(2);
    Command(IDM_REFRESH);
    pm::test::ClearHandlers();
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_EQ(Names(), std::vector<std::string>{"stays.txt"});
}

TEST_F(DragDropTest, MoveToAnotherDriveCopiesWithEasThenDeletes)
{
    PFILEREC prec = AddFile("m.txt", "moving data", true);
    SetEa("m.txt", EA_SUBJECT, filestest::AsciiValue("Moved"));
    fs::create_directories(driveD / "Dest");
    state.folder = "D:\\Dest\\";
    state.usOperation = DO_MOVE;

    DropOnTarget();

    ASSERT_TRUE(WaitForCompletions(1));
    EXPECT_EQ(state.completions[0], DMFL_RENDEROK);
    // The single reply is the one to DM_RENDERPREPARE: the source agreed to render.
    EXPECT_EQ(state.replies, (std::vector<MRESULT>{(MRESULT)TRUE}));
    EXPECT_FALSE(fs::exists(Linux("m.txt")));
    EXPECT_EQ(ReadBytes(driveD / "Dest" / "m.txt"), "moving data");
    char value[64] = {};
    // The attribute .SUBJECT is stored on Linux in the "user." namespace, hence the two dots. A
    // positive result is the size of the value found.
    EXPECT_GT(getxattr((driveD / "Dest" / "m.txt").c_str(), "user..SUBJECT", value, sizeof value), 0);
    // A move to a known folder keeps the record in the list and changes its directory, unlike a
    // move by another program, which removes the record.
    EXPECT_STREQ(prec->pszDirectory, "D:\\Dest\\");
    EXPECT_EQ(FrameTitle(), "Quorvane");
}

// The copy of a cross-drive move cannot be written: into a folder that is
// missing, or (for a user other than root, whom permissions do not stop)
// one that is not writable. The source stays, and while the message is up
// the frame title names the file being moved.
TEST_F(DragDropTest, FailedCopyOfAMoveKeepsTheSource)
{
    struct Case {
        const char *folder;
        bool readOnly;
    } cases[] = {{"NoSuchFolder", false}, {"ReadOnly", true}};
    for (const Case &c : cases) {
        if (c.readOnly && geteuid() == 0)
            continue;
        RemoveFileRecords(TRUE);
        // Without this the wait below would be satisfied at once by the result of the previous
        // case.
        state.completions.clear();
        pm::test::ClearMessageBoxLog();
        PFILEREC prec = AddFile("keep.txt", "precious", true);
        // Kept as a string of its own, so that the comparison does not depend on what the record's
        // pointer refers to later.
        std::string dirBefore = prec->pszDirectory;
        if (c.readOnly) {
            fs::create_directories(driveD / c.folder);
            // Read and execute let the folder be entered and listed, but no file can be created in
            // it.
            fs::permissions(driveD / c.folder, fs::perms::owner_read | fs::perms::owner_exec);
        }
        state.folder = std::string("D:\\") + c.folder + "\\";
        state.usOperation = DO_MOVE;
        std::string titleDuringMessage;
        pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &) {
            // The title has to be read while the box is up, since it is back to plain "Quorvane"
            // when the drop is done.
            titleDuringMessage = FrameTitle();
            return ULONG(MBID_OK);
        });

        DropOnTarget();

        ASSERT_TRUE(WaitForCompletions(1)) << c.folder;
        EXPECT_EQ(state.completions[0], DMFL_RENDERFAIL) << c.folder;
        EXPECT_EQ(Messages(), (std::vector<std::string>{"Error copying " + Drive("keep.txt") + "."})) << c.folder;
        EXPECT_EQ(titleDuringMessage, "Quorvane - Move " + Drive("keep.txt")) << c.folder;
        EXPECT_EQ(FrameTitle(), "Quorvane") << c.folder;
        EXPECT_EQ(ReadBytes(Linux("keep.txt")), "precious") << c.folder;
        EXPECT_EQ(prec->pszDirectory, dirBefore) << c.folder;
        if (c.readOnly)
            fs::permissions(driveD / c.folder, fs::perms::owner_all);
    }
}

TEST_F(DragDropTest, MoveOntoAnExistingFileReplacesIt)
{
    PFILEREC prec = AddFile("r.txt", "new", true);
    // The old text is longer than the new, 12 bytes against 3, so a file that was overwritten
    // without being shortened would show up in the comparison.
    MakeFile("dest/r.txt", "old contents");
    state.folder = Drive("dest\\");
    state.usOperation = DO_MOVE;

    DropOnTarget();

    ASSERT_TRUE(WaitForCompletions(1));
    EXPECT_EQ(state.completions[0], DMFL_RENDEROK);
    EXPECT_EQ(ReadBytes(Linux("dest/r.txt")), "new");
    EXPECT_FALSE(fs::exists(Linux("r.txt")));
    EXPECT_EQ(std::string(prec->pszDirectory), Drive("dest\\"));
}

TEST_F(DragDropTest, CopyLeavesTheListAndRefusesTheFileItself)
{
    AddFile("c.txt", "copy me", true);
    std::vector<std::string> before = Paths();
    state.folder = Drive("out\\");
    fs::create_directories(Linux("out"));
    DropOnTarget();
    ASSERT_TRUE(WaitForCompletions(1));
    EXPECT_EQ(state.completions[0], DMFL_RENDEROK);
    EXPECT_EQ(ReadBytes(Linux("out/c.txt")), "copy me");
    EXPECT_EQ(ReadBytes(Linux("c.txt")), "copy me");
    // A copy leaves the records pointing at the sources, so the paths listed are the same as
    // before the drop.
    EXPECT_EQ(Paths(), before);

    // Onto itself, by a name in another case: refused, the file kept.
    state.folder = "c:\\" + work + "\\";
    AnswerBoxes(1);
    DropOnTarget();
    ASSERT_TRUE(WaitForCompletions(2));
    EXPECT_EQ(state.completions[1], DMFL_RENDERFAIL);
    EXPECT_EQ(ReadBytes(Linux("c.txt")), "copy me");
    // The same refusal is needed for a move: clearing the way by deleting the existing target
    // would delete the source itself.
    state.usOperation = DO_MOVE;
    AnswerBoxes(1);
    DropOnTarget();
    ASSERT_TRUE(WaitForCompletions(3));
    EXPECT_EQ(state.completions[2], DMFL_RENDERFAIL);
    EXPECT_EQ(ReadBytes(Linux("c.txt")), "copy me");
}

TEST_F(DragDropTest, ShredderDeletesOnlyAfterYes)
{
    AddFile("s1.txt", "1", true);
    AddFile("s2.txt", "22", true);
    state.kind = TargetState::Shredder;

    pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_NO); });
    DropOnTarget();
    EXPECT_TRUE(fs::exists(Linux("s1.txt")));
    EXPECT_EQ(Names().size(), 2u);

    pm::test::AnswerNextMessageBox([](const pm::test::MessageBoxRecord &) { return ULONG(MBID_YES); });
    DropOnTarget();
    // The log keeps both questions, the one answered No and the one answered Yes.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Delete selected files from your hard drive ?",
                                                    "Delete selected files from your hard drive ?"}));
    EXPECT_FALSE(fs::exists(Linux("s1.txt")));
    EXPECT_FALSE(fs::exists(Linux("s2.txt")));
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(listFileCount, 0u);
    EXPECT_EQ(listTotalBytes, 0u);
    // The source answers that it deals with the discard itself in both cases, even when the user
    // says No, so the target has nothing left to do.
    EXPECT_EQ(state.replies, (std::vector<MRESULT>{(MRESULT)DRR_SOURCE, (MRESULT)DRR_SOURCE}));
}

TEST_F(DragDropTest, PrinterGetsTheFileNameToPrintItself)
{
    AddFile("p.txt", "print", true);
    state.kind = TargetState::Printer;
    DropOnTarget();
    // DRR_TARGET leaves the printing to the target, which finds the file by the names in the drag
    // item.
    EXPECT_EQ(state.replies, (std::vector<MRESULT>{(MRESULT)DRR_TARGET}));
    EXPECT_EQ(state.printed, (std::vector<std::string>{Drive("p.txt")}));
}

} // namespace
