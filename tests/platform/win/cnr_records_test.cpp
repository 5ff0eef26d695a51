// Container records: allocation, insertion order, removal, walks, placement
// by a comparator and CM_SORTRECORD, and inserts from another thread.
#include "cnr_fixture.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <cstring>
#include <thread>

using namespace cnrtest;

namespace {

// Records ordered by their size; equal sizes are ties.
SHORT EXPENTRY BySize(PRECORDCORE p1, PRECORDCORE p2, PVOID)
{
    ULONG a = reinterpret_cast<FILEREC *>(p1)->cbFile, b = reinterpret_cast<FILEREC *>(p2)->cbFile;
    // Compared, not subtracted: the difference of sizes 65536 and 0 would be cut to 0 in a SHORT
    // and look like a tie.
    return a < b ? -1 : a > b ? 1 : 0;
}

// The storage pointer of the latest call, kept so the test can see that CM_SORTRECORD hands its
// second parameter through.
PVOID seenStorage = nullptr;
SHORT EXPENTRY BySizeDescending(PRECORDCORE p1, PRECORDCORE p2, PVOID pStorage)
{
    seenStorage = pStorage;
    // Turning the sign leaves 0 as 0, so ties stay ties and a stable sort keeps them in their old
    // order instead of reversing them.
    return SHORT(-BySize(p1, p2, nullptr));
}

// Sort keys: the size from its most significant byte, which is BySize's
// order; the reverse of it; the name's bytes, which is ByName's.
ULONG EXPENTRY SizeKey(PRECORDCORE p, PBYTE pb, ULONG cb, PVOID)
{
    // Size 258 gives the bytes 0, 0, 1, 2 and size 2 gives 0, 0, 0, 2, so the third byte already
    // puts 2 first. With the lowest byte in front, 256 would come before 2. The loop stops at cb,
    // but the length returned is that of the whole key.
    ULONG size = reinterpret_cast<FILEREC *>(p)->cbFile;
    for (ULONG i = 0; i < 4 && i < cb; ++i)
        pb[i] = BYTE(size >> (24 - 8 * i));
    return 4;
}

ULONG EXPENTRY ReversedSizeKey(PRECORDCORE p, PBYTE pb, ULONG cb, PVOID storage)
{
    // Flipping all bits of each byte reverses the order: sizes 2 and 5 end in 0xFD and 0xFA, so 5
    // now comes first. The cast drops the upper bits that promotion to int adds.
    ULONG cbKey = SizeKey(p, pb, cb, storage);
    for (ULONG i = 0; i < cbKey && i < cb; ++i)
        pb[i] = BYTE(~pb[i]);
    return cbKey;
}

SHORT EXPENTRY ByName(PRECORDCORE p1, PRECORDCORE p2, PVOID)
{
    int c = strcmp(reinterpret_cast<FILEREC *>(p1)->pszFileName, reinterpret_cast<FILEREC *>(p2)->pszFileName);
    // strcmp may return any int, and a cast to SHORT could lose its sign, so it is reduced to -1,
    // 0 or 1 first.
    return SHORT((c > 0) - (c < 0));
}

PVOID seenKeyStorage = nullptr;
ULONG EXPENTRY NameKey(PRECORDCORE p, PBYTE pb, ULONG cb, PVOID pStorage)
{
    seenKeyStorage = pStorage;
    const char *name = reinterpret_cast<FILEREC *>(p)->pszFileName;
    size_t len = strlen(name);
    // Copies no more than fits and no terminator, yet returns the full length. A result above cb
    // therefore tells the caller that the key was cut and equal bytes do not prove equal names.
    memcpy(pb, name, std::min<size_t>(len, cb));
    return ULONG(len);
}

// A null function takes the comparator away. As the tests below rely on, setting one also drops
// the sort key, so CM_SETSORTKEY has to come after this.
void SetComparator(HWND cnr, PFNCNRSORT fn)
{
    CNRINFO ci{};
    ci.cb = sizeof ci;
    ci.pSortRecord = reinterpret_cast<PVOID>(fn);
    WinSendMsg(cnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_PSORTRECORD));
}

bool AllZero(const void *p, size_t n)
{
    auto *b = static_cast<const unsigned char *>(p);
    return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

} // namespace

TEST_F(CnrTest, AllocRecordGivesZeroedLinkedRecordsWithCoreSize)
{
    auto *first = static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kFileExtra), MPFROMSHORT(3)));
    ASSERT_NE(first, nullptr);
    std::vector<PRECORDCORE> recs;
    // One message allocates all three; they come back as a chain through preccNextRecord that ends
    // in null.
    for (PRECORDCORE r = first; r; r = r->preccNextRecord)
        recs.push_back(r);
    // Asserted, not just expected, because recs[2] is used below.
    ASSERT_EQ(recs.size(), 3u);
    for (PRECORDCORE r : recs) {
        EXPECT_EQ(r->cb, sizeof(RECORDCORE));
        EXPECT_EQ(r->flRecordAttr, 0u);
        EXPECT_TRUE(AllZero(reinterpret_cast<char *>(r) + sizeof(RECORDCORE), kFileExtra));
    }
    // Records never inserted go back with CM_FREERECORD; an inserted one does not.
    Insert(reinterpret_cast<FILEREC *>(recs[2]));
    // One inserted record makes the whole call fail. The next line frees the first two, which
    // shows that the refused call had not already released them.
    EXPECT_FALSE(WinSendMsg(cnr, CM_FREERECORD, recs.data(), MPFROMSHORT(3)));
    EXPECT_TRUE(WinSendMsg(cnr, CM_FREERECORD, recs.data(), MPFROMSHORT(2)));
    EXPECT_EQ(Walk().size(), 1u);
}

// Stands without the fixture, which knows just full record cores: it starts the window system
// itself and puts an ownerless container on the desktop.
TEST(CnrMiniRecords, MiniRecordCoreContainersGiveMiniRecordsAndShowPszIcon)
{
    HAB hab = pmtest::StartWindowSystem();
    (void)hab;
    HWND cnr = WinCreateWindow(HWND_DESKTOP, WC_CONTAINER, nullptr, CCS_SINGLESEL | CCS_MINIRECORDCORE, 0, 0, 200,
                               200, NULLHANDLE, HWND_TOP, 1011, nullptr, nullptr);
    ASSERT_NE(cnr, NULLHANDLE);
    struct PROGRECORD {
        MINIRECORDCORE core;
        PVOID pEntry;
    };
    // The extra bytes are counted against MINIRECORDCORE here, since that is the core this style
    // allocates.
    auto *r = static_cast<PROGRECORD *>(
        WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(PROGRECORD) - sizeof(MINIRECORDCORE)), MPFROMSHORT(1)));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->core.cb, sizeof(MINIRECORDCORE));
    EXPECT_EQ(r->pEntry, nullptr);
    r->core.pszIcon = const_cast<PSZ>("E.EXE");
    RECORDINSERT ri{sizeof ri, (PRECORDCORE)CMA_END, nullptr, TRUE, CMA_TOP, 1};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTRECORD, r, &ri)), 1u);
    CNRINFO ci{};
    ci.flWindowAttr = CV_NAME | CA_ORDEREDTARGETEMPH;
    WinSendMsg(cnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_FLWINDOWATTR));
    auto *list = pm::win::Lookup(cnr)->peer->findChild<QListView *>();
    ASSERT_EQ(list->model()->rowCount(), 1);
    // pszIcon is the one string that was set, so the text can come from nowhere else.
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "E.EXE");
    // There is no TearDown to do it for this test.
    WinDestroyWindow(cnr);
}

TEST_F(CnrTest, InsertPlacesRecordsFirstLastAndAfterAndWalksBothWays)
{
    FILEREC *a = Add("a");
    FILEREC *b = Add("b");
    FILEREC *c = NewRecord("c");
    FILEREC *d = NewRecord("d");
    // c goes before a and b, making three; d then goes after a, making c, a, d, b.
    EXPECT_EQ(Insert(c, (PRECORDCORE)CMA_FIRST), 3u);
    EXPECT_EQ(Insert(d, &a->core, TRUE), 4u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"c", "a", "d", "b"}));

    std::vector<std::string> backwards;
    for (auto *r = static_cast<FILEREC *>(WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_LAST, CMA_ITEMORDER)));
         r; r = static_cast<FILEREC *>(WinSendMsg(cnr, CM_QUERYRECORD, r, MPFROM2SHORT(CMA_PREV, CMA_ITEMORDER))))
        backwards.emplace_back(r->pszFileName);
    EXPECT_EQ(backwards, (std::vector<std::string>{"b", "d", "a", "c"}));

    // A record cannot go in twice, nor after a record that is not here.
    EXPECT_EQ(Insert(a), 0u);
    // Allocated but never inserted, so it is a valid record yet no valid place to insert after or
    // to walk from.
    FILEREC *loose = NewRecord("loose");
    FILEREC *e = NewRecord("e");
    EXPECT_EQ(Insert(e, &loose->core), 0u);
    EXPECT_EQ(WinSendMsg(cnr, CM_QUERYRECORD, loose, MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)), nullptr);

    Invalidate();
    // Four rows also show that the refused inserts left nothing behind in the model.
    EXPECT_EQ(Active()->model()->rowCount(), 4);
    (void)b;
}

TEST_F(CnrTest, RemovalWhileWalkingAndMovingARecord)
{
    std::vector<FILEREC *> recs;
    for (int i = 0; i < 10; ++i)
        recs.push_back(Add(std::to_string(i).c_str()));
    // The file list's way: fetch the next record before removing this one.
    int n = 0;
    for (FILEREC *r = Walk().front(); r;) {
        // Remove frees r, so it could not serve as the starting point afterwards.
        auto *next = static_cast<FILEREC *>(WinSendMsg(cnr, CM_QUERYRECORD, r, MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)));
        // Counts the visited records and removes the 1st, 3rd, 5th and so on, which are the names
        // 0, 2, 4, 6 and 8. Their pointers in recs are dead from here on; the odd ones stay
        // usable.
        if (n++ % 2 == 0) {
            EXPECT_GE(Remove(r, CMA_FREE), 0);
        }
        r = next;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "3", "5", "7", "9"}));

    // The program page's move: removed without CMA_FREE, inserted after another.
    EXPECT_EQ(Remove(recs[9], CMA_INVALIDATE), 4);
    EXPECT_EQ(Insert(recs[9], &recs[1]->core, TRUE), 5u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "9", "3", "5", "7"}));

    // Failure is -1 because 0 is a proper answer, the number left after the last record went.
    EXPECT_EQ(Remove(NewRecord("loose"), CMA_FREE), -1) << "a record not inserted cannot be removed";
    // Count 0 with a null array removes every record.
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE)))), 0);
    EXPECT_TRUE(Walk().empty());
    EXPECT_EQ(Active()->model()->rowCount(), 0);
}

// A comparator places each record after those equal to it, whether the
// inserts are few or many, shown at once or later, or interleaved with
// queries.
TEST_F(CnrTest, ComparatorPlacesInsertedRecordsAfterEqualOnes)
{
    // The counts, the immediate redraw, the queries and the key vary how insertions are gathered
    // before they are placed; each case must end in the same order.
    struct Case {
        int count;
        BOOL invalidate;
        bool queryBetween;
        PFNCNRSORTKEY key;
    } cases[] = {{6, FALSE, false, nullptr},
                 {300, FALSE, false, nullptr},
                 {40, TRUE, false, nullptr},
                 {40, FALSE, true, nullptr},
                 {300, FALSE, false, SizeKey}};
    for (const Case &tc : cases) {
        SCOPED_TRACE(::testing::Message() << tc.count << (tc.key ? " by key" : ""));
        // The cases share one container, so each starts by emptying it.
        WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
        // Without a comparator the two records marked "e" go in as plain appends. They are the
        // ones already there when the comparator arrives.
        SetComparator(cnr, nullptr);
        Add("e", 2);
        Add("e", 5);
        SetComparator(cnr, BySize);
        // Sent after SetComparator, which would drop the key. In the cases without one this sends
        // null.
        WinSendMsg(cnr, CM_SETSORTKEY, reinterpret_cast<PVOID>(tc.key), nullptr);
        for (int i = 0; i < tc.count; ++i) {
            std::string name = "n" + std::to_string(i);
            // As 7 leaves 1 when divided by 6, the sizes run 0, 1, 2, 3, 4, 5 and start over. Each
            // size so recurs, and 2 and 5 also tie with the "e" records.
            FILEREC *r = NewRecord(name.c_str(), ULONG((i * 7) % 6));
            Insert(r, (PRECORDCORE)CMA_END, tc.invalidate);
            // The walk needs the true order, so insertions cannot stay pending until the end.
            if (tc.queryBetween)
                Walk();
        }
        auto all = Walk();
        ASSERT_EQ(all.size(), size_t(tc.count) + 2);
        // In size order; among equal sizes the records already there first,
        // then the newcomers in the order they came.
        auto rank = [](FILEREC *r) { return r->pszFileName[0] == 'e' ? -1 : std::atoi(r->pszFileName + 1); };
        for (size_t i = 1; i < all.size(); ++i) {
            ASSERT_LE(all[i - 1]->cbFile, all[i]->cbFile);
            // rank is -1 for an "e" record and the number in the name otherwise, 12 for "n12". It
            // must rise strictly within a size; the two "e" records differ in size and never meet
            // here.
            if (all[i - 1]->cbFile == all[i]->cbFile) {
                ASSERT_LT(rank(all[i - 1]), rank(all[i]));
            }
        }
        Invalidate();
        EXPECT_EQ(Active()->model()->rowCount(), tc.count + 2);
    }
}

TEST_F(CnrTest, SortRecordIsStableAndPassesTheStorage)
{
    // Size 1 is at r1 and r4, size 2 at r3, size 3 at r0, r2 and r5. Sorted down, the groups
    // change places, but r0, r2, r5 keep their order within the group.
    const ULONG sizes[] = {3, 1, 3, 2, 1, 3};
    for (int i = 0; i < 6; ++i)
        Add(("r" + std::to_string(i)).c_str(), sizes[i]);
    EXPECT_TRUE(WinSendMsg(cnr, CM_SORTRECORD, reinterpret_cast<PVOID>(BySize), nullptr));
    EXPECT_EQ(Names(), (std::vector<std::string>{"r1", "r4", "r3", "r0", "r2", "r5"}));
    ULONG storage = 1907;
    EXPECT_TRUE(WinSendMsg(cnr, CM_SORTRECORD, reinterpret_cast<PVOID>(BySizeDescending), &storage));
    EXPECT_EQ(seenStorage, &storage);
    EXPECT_EQ(Names(), (std::vector<std::string>{"r0", "r2", "r5", "r3", "r1", "r4"}));
    // No comparator means no sort, and the view check below still finds r0 first.
    EXPECT_FALSE(WinSendMsg(cnr, CM_SORTRECORD, nullptr, nullptr));
    // The view shows the new order at once.
    EXPECT_EQ(Active()->model()->index(0, 0).data().toString(), "r0");
}

// Keys that end early, agree with others for a while, or run past what the
// container keeps of them: the order is still the comparator's, stable.
TEST_F(CnrTest, SortRecordByKeyGivesTheComparatorsStableOrder)
{
    const std::string x300(300, 'x');
    // Some names differ from each other just behind 255, 256 or 300 equal bytes, others behind 15
    // or 16. The bytes 0xFF and 0x01 show whether bytes are compared unsigned, and the repeated
    // names show whether ties keep their order.
    const std::string names[] = {"",          "b",           "a",          "ab",           "a",
                                 "\xff",      "\x01",        x300 + "b",   x300 + "a",     std::string(256, 'x'),
                                 x300,        "ab",          x300 + "a",   std::string(256, 'x') + "a",
                                 std::string(255, 'x'),      std::string(15, 'y'),         std::string(16, 'y'),
                                 std::string(17, 'y'),       std::string(16, 'y') + "\x01"};
    for (const std::string &name : names)
        Add(name.c_str());
    // The insertion order, sorted here by the standard library with the same comparator. The
    // vectors hold pointers, so two records of equal name in swapped places would still fail the
    // comparison.
    std::vector<FILEREC *> expected = Walk();
    std::stable_sort(expected.begin(), expected.end(),
                     [](FILEREC *a, FILEREC *b) { return ByName(&a->core, &b->core, nullptr) < 0; });
    ULONG storage = 1901;
    // Carries the comparator along with the key function, because equal key bytes cannot decide
    // between names whose keys were cut.
    CNRSORTKEY key{sizeof key, ByName, NameKey, &storage};
    EXPECT_TRUE(WinSendMsg(cnr, CM_SORTRECORDBYKEY, &key, nullptr));
    EXPECT_EQ(Walk(), expected);
    EXPECT_EQ(seenKeyStorage, &storage);
    EXPECT_EQ(Active()->model()->index(0, 0).data().toString(), "");
    EXPECT_EQ(Active()->model()->index(1, 0).data().toString(), "\x01");

    // Both functions are needed: with a comparator alone the message is refused, as it is with no
    // structure at all.
    key.pfnKey = nullptr;
    EXPECT_FALSE(WinSendMsg(cnr, CM_SORTRECORDBYKEY, &key, nullptr));
    EXPECT_FALSE(WinSendMsg(cnr, CM_SORTRECORDBYKEY, nullptr, nullptr));
}

// The key places a batch of insertions; a new comparator comes without it.
TEST_F(CnrTest, SettingTheComparatorDropsItsSortKey)
{
    // The key deliberately contradicts the comparator, so the final order tells which of the two
    // placed the records. In real use they must agree.
    for (bool keyKept : {true, false}) {
        SCOPED_TRACE(keyKept);
        WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
        SetComparator(cnr, BySize);
        WinSendMsg(cnr, CM_SETSORTKEY, reinterpret_cast<PVOID>(ReversedSizeKey), nullptr);
        if (!keyKept)
            SetComparator(cnr, BySize);
        // Added without a redraw or a query in between, so the insertions can be placed as one
        // batch, which is where the key is used.
        for (int i = 0; i < 40; ++i)
            Add(("n" + std::to_string(i)).c_str(), ULONG((i * 7) % 6));
        std::vector<ULONG> sizes;
        for (FILEREC *r : Walk())
            sizes.push_back(r->cbFile);
        // Sorted when read from the back means falling sizes, the order of ReversedSizeKey.
        if (keyKept)
            EXPECT_TRUE(std::is_sorted(sizes.rbegin(), sizes.rend())) << "placed by the key";
        else
            EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end())) << "placed by the comparator";
    }
}

TEST_F(CnrTest, QueryRecordEmphasisWalksTheSelectedInItemOrder)
{
    std::vector<FILEREC *> recs;
    for (int i = 0; i < 6; ++i)
        recs.push_back(Add(std::to_string(i).c_str()));
    EXPECT_TRUE(Selected().empty());
    // Selected in the order 4, 1, 5, so a list kept by time of selection would differ from item
    // order.
    Select(recs[4], true);
    Select(recs[1], true);
    Select(recs[5], true);
    EXPECT_EQ(Selected(), (std::vector<FILEREC *>{recs[1], recs[4], recs[5]}));
    // A null start is answered like CMA_FIRST. Starting from recs[5], the last record, finds
    // nothing more.
    EXPECT_EQ(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, nullptr, MPFROMSHORT(CRA_SELECTED)), &recs[1]->core);
    EXPECT_EQ(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, recs[5], MPFROMSHORT(CRA_SELECTED)), nullptr);
    EXPECT_FALSE(Select(NewRecord("loose"), true));
}

// The search thread's way: records allocated and inserted by sends from a
// worker, the redraw requests posted.
TEST_F(CnrTest, RecordsSentFromAnotherThreadArriveInOrder)
{
    constexpr int kCount = 500;
    std::atomic<bool> done{false};
    HWND target = cnr;
    std::thread worker([&] {
        // The thread gets its own anchor block and message queue before its first send to a window
        // of another thread.
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        for (int i = 0; i < kCount; ++i) {
            auto *r = static_cast<FILEREC *>(
                WinSendMsg(target, CM_ALLOCRECORD, MPFROMLONG(kFileExtra), MPFROMSHORT(1)));
            r->cbFile = ULONG(i);
            RECORDINSERT ri{sizeof ri, (PRECORDCORE)CMA_END, nullptr, FALSE, CMA_TOP, 1};
            WinSendMsg(target, CM_INSERTRECORD, r, &ri);
            if (i % 100 == 99) {
                // Posted, not sent, so the worker does not wait for the redraw. It happens at i =
                // 99, 199, 299, 399 and 499, with insertions going on in between.
                WinPostMsg(target, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
                WinPostMsg(target, CM_ARRANGE, nullptr, nullptr);
            }
        }
        WinDestroyMsgQueue(q);
        done = true;
    });
    // The container's thread has to keep handling messages, because each send of the worker waits
    // for it. Calling join here directly would leave both threads waiting for each other.
    EXPECT_TRUE(pmtest::RunUntil([&] { return done.load(); }));
    worker.join();
    // Lets the posted redraw requests still in the queue run before the row count is checked.
    Pump(50);
    auto all = Walk();
    ASSERT_EQ(all.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(all[size_t(i)]->cbFile, ULONG(i));
    EXPECT_EQ(Active()->model()->rowCount(), kCount);
}

// Destroying the container frees its records: inserted, removed but kept,
// and allocated but never inserted (a leak checker sees the rest).
TEST_F(CnrTest, DestroyFreesEveryRecordAndColumn)
{
    FILEREC *kept = Add("kept");
    Add("shown");
    NewRecord("never inserted");
    // Without CMA_FREE the record leaves the order but stays allocated, the second of the three
    // states to be cleaned up.
    Remove(kept, CMA_INVALIDATE);
    PFIELDINFO fi = AddColumn("File", CFA_STRING, offsetof(FILEREC, pszFileName));
    // Removed without CMA_FREE, this column stays allocated while the next one stays inserted, so
    // destruction meets both kinds.
    WinSendMsg(cnr, CM_REMOVEDETAILFIELDINFO, &fi, MPFROM2SHORT(1, CMA_INVALIDATE));
    AddColumn("Size", CFA_ULONG, offsetof(FILEREC, cbFile));
    EXPECT_TRUE(WinDestroyWindow(cnr));
    // The handle is dead now; TearDown goes by frame and does not need it.
    cnr = NULLHANDLE;
}
