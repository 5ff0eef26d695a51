// The drag manager: string handles, DRAGINFO references, rendering
// mechanisms, a drag carried to PM target windows, and files dropped by
// another program over a root whose only drive is C:.
#include "platform/win/pmtest.h"

#include "dos/drives.h"
#include "drg/drg.h"
#include "drg/testhooks.h"
#include "win/testhooks.h"

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(DrgStrings, HandlesKeepTheirTextUntilDeleted)
{
    HSTR h = DrgAddStrHandle("C:\\Folder\\N\xc3\xa4me");
    ASSERT_NE(h, NULLHANDLE);
    // Lengths are counted in bytes without the terminator: ten for the folder part, one for N, two
    // for ä and two for "me".
    EXPECT_EQ(DrgQueryStrNameLen(h), 15u);
    char buf[64];
    EXPECT_EQ(DrgQueryStrName(h, sizeof buf, buf), 15u);
    EXPECT_STREQ(buf, "C:\\Folder\\N\xc3\xa4me");
    // A short buffer is cut at a whole character.
    EXPECT_EQ(DrgQueryStrName(h, 13, buf), 11u);
    // A size of 13 leaves 12 bytes for text. The twelfth would be the first half of ä, so the copy
    // ends after 11.
    EXPECT_STREQ(buf, "C:\\Folder\\N");
    EXPECT_TRUE(DrgDeleteStrHandle(h));
    // A deleted handle still writes an empty string, so the buffer does not keep its old text.
    EXPECT_EQ(DrgQueryStrName(h, sizeof buf, buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(DrgAddStrHandle(nullptr), NULLHANDLE);
}

// The "(..)x(..)" form joins every mechanism with every format, while the "<..,..>" form allows
// just the pairs listed. So DRM_PRINT with DRF_TEXT fails in the pair list although both names
// occur in it. A null mechanism or format matches any, spaces are ignored, and an unclosed pair
// matches nothing.
TEST(DrgItems, VerifyRmfReadsPairsAndProducts)
{
    struct Case {
        const char *rmf;
        const char *mech;
        const char *fmt;
        BOOL expected;
    } cases[] = {
        {"(DRM_OS2FILE,DRM_DISCARD,DRM_PRINT)x(DRF_UNKNOWN)", "DRM_OS2FILE", nullptr, TRUE},
        {"(DRM_OS2FILE,DRM_DISCARD,DRM_PRINT)x(DRF_UNKNOWN)", "DRM_PRINT", "DRF_UNKNOWN", TRUE},
        {"(DRM_OS2FILE,DRM_DISCARD,DRM_PRINT)x(DRF_UNKNOWN)", "DRM_OS2FILE", "DRF_TEXT", FALSE},
        {"(DRM_OS2FILE, DRM_DISCARD) x (DRF_TEXT, DRF_UNKNOWN)", "DRM_DISCARD", "DRF_UNKNOWN", TRUE},
        {"<DRM_OS2FILE,DRF_TEXT>,<DRM_PRINT,DRF_UNKNOWN>", "DRM_PRINT", "DRF_UNKNOWN", TRUE},
        {"<DRM_OS2FILE,DRF_TEXT>,<DRM_PRINT,DRF_UNKNOWN>", "DRM_PRINT", "DRF_TEXT", FALSE},
        {"<DRM_OS2FILE,DRF_TEXT>", nullptr, "DRF_TEXT", TRUE},
        {"<DRM_SHARED", "DRM_SHARED", nullptr, FALSE},
        {"", nullptr, nullptr, FALSE},
    };
    for (const Case &c : cases) {
        DRAGITEM item{};
        // The item holds a handle and not the text, so each case makes a string handle and deletes
        // it after the check.
        item.hstrRMF = DrgAddStrHandle(c.rmf);
        EXPECT_EQ(DrgVerifyRMF(&item, c.mech, c.fmt), c.expected)
            << c.rmf << " " << (c.mech ? c.mech : "*") << " " << (c.fmt ? c.fmt : "*");
        DrgDeleteStrHandle(item.hstrRMF);
    }
}

TEST(DrgItems, DraginfoLivesUntilTheLastReferenceGoes)
{
    PDRAGINFO pdinfo = DrgAllocDraginfo(2);
    ASSERT_NE(pdinfo, nullptr);
    EXPECT_EQ(DrgQueryDragitemCount(pdinfo), 2u);
    EXPECT_EQ(pdinfo->usOperation, DO_DEFAULT);
    DRAGITEM item{};
    item.ulItemID = uintptr_t(&item);
    item.hstrTargetName = DrgAddStrHandle("x.txt");
    EXPECT_TRUE(DrgSetDragitem(pdinfo, &item, sizeof item, 1));
    // Two items were allocated, so 1 is the last valid index and 2 is refused.
    EXPECT_FALSE(DrgSetDragitem(pdinfo, &item, sizeof item, 2));
    EXPECT_EQ(DrgQueryDragitemPtr(pdinfo, 1)->ulItemID, uintptr_t(&item));

    // The allocation counts as one reference. Access raises it to two, the first free brings it
    // back to one, and the free after the strings are deleted ends it.
    EXPECT_TRUE(DrgAccessDraginfo(pdinfo));
    EXPECT_TRUE(DrgFreeDraginfo(pdinfo));
    EXPECT_NE(DrgQueryDragitemPtr(pdinfo, 0), nullptr); // the allocation's reference remains
    // The string handles are reached through the items, so they are deleted while the structure
    // still exists; freeing the structure is a separate step.
    EXPECT_TRUE(DrgDeleteDraginfoStrHandles(pdinfo));
    EXPECT_EQ(DrgQueryStrNameLen(item.hstrTargetName), 0u);
    EXPECT_TRUE(DrgFreeDraginfo(pdinfo));
    // The freed pointer is passed on purpose: the calls are expected to recognise it and answer
    // null or FALSE.
    EXPECT_EQ(DrgQueryDragitemPtr(pdinfo, 0), nullptr);
    EXPECT_FALSE(DrgAccessDraginfo(pdinfo));
}

// A PM target window: answers DM_DRAGOVER as told and records the
// conversation.
struct TargetLog {
    // The test sets the reply before the drag and reads the rest afterwards. The message list
    // keeps the order of arrival, which is what the tests compare.
    std::vector<ULONG> messages;
    USHORT reply = DOR_DROP;
    ULONG items = 0;
    std::string firstName;
};

// The log's address sits in the window's extra bytes and is stored only after the window is
// created. Messages sent during creation must therefore not come here, and TargetProc passes them
// to the default procedure.
TargetLog &LogOf(HWND hwnd)
{
    return *static_cast<TargetLog *>(WinQueryWindowPtr(hwnd, 0));
}

MRESULT EXPENTRY TargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case DM_DRAGOVER:
    case DM_DRAGLEAVE:
        LogOf(hwnd).messages.push_back(msg);
        // The reply packs two values: the drop answer in the low half, which the tests read with
        // SHORT1FROMMR, and the operation in the high half. A leave needs no answer.
        return msg == DM_DRAGOVER ? MRFROM2SHORT(LogOf(hwnd).reply, DO_MOVE) : nullptr;
    case DM_DROP: {
        TargetLog &log = LogOf(hwnd);
        log.messages.push_back(msg);
        auto pdinfo = static_cast<PDRAGINFO>(mp1);
        // Access has to be gained before the items are read, and it is given back by the free at
        // the end of this block.
        if (DrgAccessDraginfo(pdinfo)) {
            log.items = DrgQueryDragitemCount(pdinfo);
            // Has room for the longest name tested, a drive path of 259 characters in all.
            char buf[300];
            PDRAGITEM item = DrgQueryDragitemPtr(pdinfo, 0);
            DrgQueryStrName(item->hstrContainerName, sizeof buf, buf);
            log.firstName = buf;
            DrgQueryStrName(item->hstrSourceName, sizeof buf, buf);
            log.firstName += buf;
            DrgDeleteDraginfoStrHandles(pdinfo);
            DrgFreeDraginfo(pdinfo);
        }
        return nullptr;
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Sets up two target windows and a source window of one class, each with its own log, over a C:
// drive in a temporary folder. The tests play a drag or an outside drop and then compare the logs.
class DrgConversationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart, and the removal clears
        // what an earlier one with the same id left.
        root = fs::temp_directory_path() / ("quorvane-drg-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "dosdevices");
        fs::create_directories(root / "drive_c" / "Docs");
        // The target is relative to the folder holding the link, so it leads from dosdevices to
        // drive_c beside it.
        fs::create_symlink("../drive_c", root / "dosdevices" / "c:");
        setenv("QUORVANE_ROOT", root.c_str(), 1);
        // Follows the setting of the root, so that the drives are read from this folder.
        pm::dos::ResetForTests();
        HAB hab = pmtest::StartWindowSystem();
        WinRegisterClass(hab, "DrgTarget", TargetProc, 0, sizeof(void *));
        for (int i = 0; i < 2; ++i) {
            // The windows start at 100 and 300 and are 150 wide, so they do not overlap and a
            // point inside one belongs to that one alone.
            targets[i] = WinCreateWindow(HWND_DESKTOP, "DrgTarget", "", WS_VISIBLE, 100 + 200 * i, 100, 150, 150,
                                         NULLHANDLE, HWND_TOP, 10 + i, nullptr, nullptr);
            WinSetWindowPtr(targets[i], 0, &logs[i]);
        }
        source = WinCreateWindow(HWND_DESKTOP, "DrgTarget", "", WS_VISIBLE, 0, 0, 50, 50, NULLHANDLE, HWND_TOP, 9,
                                 nullptr, nullptr);
        WinSetWindowPtr(source, 0, &sourceLog);
    }
    void TearDown() override
    {
        // The windows hold pointers to the fixture's logs, so they are destroyed while the logs
        // still exist.
        for (HWND h : {targets[0], targets[1], source})
            WinDestroyWindow(h);
        fs::remove_all(root);
    }

    // Builds a drag of one file with hstrSourceName left empty. The result carries the
    // allocation's reference and its string handles, which the test has to release unless a drop
    // has done so.
    PDRAGINFO FileDrag(const char *folder, const char *name)
    {
        PDRAGINFO pdinfo = DrgAllocDraginfo(1);
        DRAGITEM item{};
        item.hwndItem = source;
        item.hstrRMF = DrgAddStrHandle("(DRM_OS2FILE,DRM_PRINT)x(DRF_UNKNOWN)");
        item.hstrContainerName = DrgAddStrHandle(folder);
        item.hstrTargetName = DrgAddStrHandle(name);
        item.fsSupportedOps = DO_COPYABLE | DO_MOVEABLE;
        DrgSetDragitem(pdinfo, &item, sizeof item, 0);
        return pdinfo;
    }

    fs::path root;
    HWND targets[2] = {};
    HWND source = NULLHANDLE;
    TargetLog logs[2];
    TargetLog sourceLog;
};

TEST_F(DrgConversationTest, DragVisitsTargetsAndEndsWhereItIsDropped)
{
    std::ofstream(root / "drive_c" / "Docs" / "a b.txt") << "x";
    PDRAGINFO pdinfo = FileDrag("C:\\Docs\\", "a b.txt");
    std::vector<std::string> uris, formats;
    // Registered before DrgDrag, because the steps run while that call is in progress. The lambda
    // refers to locals of the test, which stay alive until the call returns.
    pm::test::AnswerNextDrag([&](pm::test::DragDriver &drag) {
        EXPECT_EQ(SHORT1FROMMR(drag.Over(targets[0], 5, 5)), DOR_DROP);
        // FileDrag does not fill in this field, so DrgDrag must have set it before the target was
        // asked.
        EXPECT_EQ(pdinfo->hwndSource, source);
        // Moving on to the second window is what sends the first one its leave, and the operation
        // given here must show up in the shared drag information.
        drag.Over(targets[1], 5, 5, DO_COPY);
        EXPECT_EQ(pdinfo->usOperation, DO_COPY);
        uris = drag.OfferedUris();
        formats = drag.OfferedFormats();
        drag.Drop(targets[1], 6, 6);
    });
    EXPECT_EQ(DrgDrag(source, pdinfo, nullptr, 0, VK_ENDDRAG, nullptr), targets[1]);
    EXPECT_EQ(logs[0].messages, (std::vector<ULONG>{DM_DRAGOVER, DM_DRAGLEAVE}));
    EXPECT_EQ(logs[1].messages, (std::vector<ULONG>{DM_DRAGOVER, DM_DROP}));
    // The source's name for the file is its target name here.
    std::string expected = "file://" + fs::canonical(root).string() + "/drive_c/Docs/a%20b.txt";
    // The URI names the real file behind the drive letter, with links resolved, hence the
    // canonical root. The space in the name becomes %20.
    EXPECT_EQ(uris, (std::vector<std::string>{expected}));
    EXPECT_NE(std::find(formats.begin(), formats.end(), "text/uri-list"), formats.end());
    EXPECT_NE(std::find(formats.begin(), formats.end(), "x-special/gnome-copied-files"), formats.end());
    // The target freed the drag information, the last reference.
    EXPECT_EQ(DrgQueryDragitemPtr(pdinfo, 0), nullptr);
}

TEST_F(DrgConversationTest, DragWithoutDropReturnsNothingAndLeavesTheInfoToTheSource)
{
    PDRAGINFO pdinfo = FileDrag("C:\\Docs\\", "x");
    // Set before the drag starts, as the window answers from its log. The driver then ends without
    // a drop.
    logs[0].reply = DOR_NEVERDROP;
    pm::test::AnswerNextDrag([&](pm::test::DragDriver &drag) {
        EXPECT_EQ(SHORT1FROMMR(drag.Over(targets[0], 5, 5)), DOR_NEVERDROP);
    });
    EXPECT_EQ(DrgDrag(source, pdinfo, nullptr, 0, VK_ENDDRAG, nullptr), NULLHANDLE);
    EXPECT_EQ(logs[0].messages, (std::vector<ULONG>{DM_DRAGOVER, DM_DRAGLEAVE}));
    // With no drop nobody has released the information, so the source deletes the strings and
    // frees it itself.
    EXPECT_NE(DrgQueryDragitemPtr(pdinfo, 0), nullptr);
    DrgDeleteDraginfoStrHandles(pdinfo);
    EXPECT_TRUE(DrgFreeDraginfo(pdinfo));
}

TEST_F(DrgConversationTest, FilesFromAnotherProgramArriveInDriveFormAndOthersAreNamed)
{
    fs::path inside = root / "drive_c" / "Docs" / "in.txt";
    std::ofstream(inside) << "x";
    // Lies beside drive_c and not inside it, so no drive letter reaches it.
    fs::path outside = root / "elsewhere.txt";
    std::ofstream(outside) << "y";
    std::vector<std::string> boxes;
    // Removes boxes that earlier tests may have logged.
    pm::test::ClearMessageBoxLog();
    pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &box) {
        boxes.push_back(box.text);
        return ULONG(MBID_OK);
    });
    MRESULT reply = pm::test::DropFiles(targets[0], 5, 5, {inside.string(), outside.string()});
    EXPECT_EQ(SHORT1FROMMR(reply), DOR_DROP);
    EXPECT_EQ(logs[0].messages, (std::vector<ULONG>{DM_DRAGOVER, DM_DROP}));
    // The file on the drive is delivered even though the other one in the same drop is refused.
    EXPECT_EQ(logs[0].items, 1u);
    EXPECT_EQ(logs[0].firstName, "C:\\Docs\\in.txt");
    // The box may come only after the drop call has returned, so messages are run until it does.
    // The ASSERT also protects the access to boxes[0].
    ASSERT_TRUE(pmtest::RunUntil([&] { return !boxes.empty(); }));
    EXPECT_NE(boxes[0].find(outside.string()), std::string::npos);
}

// A file on another machine is refused and named by its URI, even when
// this machine has a file of the same path on a drive.
TEST_F(DrgConversationTest, AnotherMachinesFileIsNamedAndNeverTakenForALocalOne)
{
    fs::path inside = root / "drive_c" / "Docs" / "in.txt";
    std::ofstream(inside) << "x";
    std::string remote = "file://otherhost" + fs::canonical(inside).string();
    std::vector<std::string> boxes;
    pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &box) {
        boxes.push_back(box.text);
        return ULONG(MBID_OK);
    });
    // The target's answer is still DOR_DROP; the refusal shows in the item count and the message
    // box. Lines of a text/uri-list end in a carriage return and a line feed.
    EXPECT_EQ(SHORT1FROMMR(pm::test::DropUriList(targets[0], 5, 5, remote + "\r\n")), DOR_DROP);
    EXPECT_EQ(logs[0].items, 0u);
    ASSERT_TRUE(pmtest::RunUntil([&] { return !boxes.empty(); }));
    EXPECT_NE(boxes[0].find(remote), std::string::npos) << boxes[0];
}

TEST_F(DrgConversationTest, RefusedDropOfFilesSendsLeave)
{
    fs::path inside = root / "drive_c" / "Docs" / "in.txt";
    std::ofstream(inside) << "x";
    // The file itself is acceptable here, so the refusal comes from the window alone: it gets a
    // leave in place of the drop.
    logs[0].reply = DOR_NEVERDROP;
    EXPECT_EQ(SHORT1FROMMR(pm::test::DropFiles(targets[0], 5, 5, {inside.string()})), DOR_NEVERDROP);
    EXPECT_EQ(logs[0].messages, (std::vector<ULONG>{DM_DRAGOVER, DM_DRAGLEAVE}));
}

// Names are bytes: one that is not UTF-8 or holds a line feed or a percent
// sign leaves as escapes and comes back from a text/uri-list as itself.
TEST_F(DrgConversationTest, UrisCarryEveryByteOfANameBothWays)
{
    // The bytes FF and FE cannot occur in UTF-8, and the space after them also ends the
    // hexadecimal escape in the literal.
    const std::string name = "bad\xff\xfe 50%\nline.txt";
    std::ofstream(root / "drive_c" / "Docs" / name) << "x";
    PDRAGINFO pdinfo = FileDrag("C:\\Docs\\", name.c_str());
    std::vector<std::string> uris;
    // Only reads what is offered and drops nothing, so the information stays with the test and is
    // freed below.
    pm::test::AnswerNextDrag([&](pm::test::DragDriver &drag) { uris = drag.OfferedUris(); });
    DrgDrag(source, pdinfo, nullptr, 0, VK_ENDDRAG, nullptr);
    // FF, FE, the space, the percent sign and the line feed become %FF, %FE, %20, %25 and %0A;
    // letters, digits and the dot stay as they are.
    std::string expected = "file://" + fs::canonical(root).string() + "/drive_c/Docs/bad%FF%FE%2050%25%0Aline.txt";
    EXPECT_EQ(uris, (std::vector<std::string>{expected}));
    DrgDeleteDraginfoStrHandles(pdinfo);
    DrgFreeDraginfo(pdinfo);

    // The line starting with # is a comment in this format and must not count as a file, so one
    // item is expected.
    EXPECT_EQ(SHORT1FROMMR(pm::test::DropUriList(targets[0], 5, 5, "# a comment\r\n" + expected + "\r\n")), DOR_DROP);
    EXPECT_EQ(logs[0].items, 1u);
    EXPECT_EQ(logs[0].firstName, "C:\\Docs\\" + name);
}

// A file whose drive form has 259 characters is dropped; one of 260 is
// refused and named as too long, not as lying on no drive.
TEST_F(DrgConversationTest, ADroppedFileOf259CharactersIsTakenAndOneOf260IsRefusedAsTooLong)
{
    auto makeFile = [&](size_t cch) { // "C:\\Docs\\" + folders + "\\F"
        std::string rel;
        // The drive prefix takes 8 characters and the final "\F" takes 2, so the folders fill the
        // length minus 10. For 259 that is 249: parts of 100, 100 and 47 with two separators.
        // Parts of at most 100 stay below the file system's limit for a single name.
        while (rel.size() < cch - 10) {
            if (!rel.empty())
                rel += '/';
            rel += std::string(std::min<size_t>(100, cch - 10 - rel.size()), 'd');
        }
        fs::path path = root / "drive_c" / "Docs" / rel / "F";
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path.string();
    };
    std::string fits = makeFile(259), over = makeFile(260);
    std::vector<std::string> boxes;
    pm::test::AnswerNextMessageBox([&](const pm::test::MessageBoxRecord &box) {
        boxes.push_back(box.text);
        return ULONG(MBID_OK);
    });
    EXPECT_EQ(SHORT1FROMMR(pm::test::DropFiles(targets[0], 5, 5, {fits, over})), DOR_DROP);
    EXPECT_EQ(logs[0].items, 1u);
    // The names are plain ASCII, so bytes and characters agree, and the accepted file sits exactly
    // on the limit.
    EXPECT_EQ(logs[0].firstName.size(), 259u);
    ASSERT_TRUE(pmtest::RunUntil([&] { return !boxes.empty(); }));
    // The text names the refused file by its host path, and this first box must be about its
    // length.
    EXPECT_EQ(boxes[0], "This file's name is longer than 259 characters on its drive and cannot be dropped here:\n" + over);
}

} // namespace
