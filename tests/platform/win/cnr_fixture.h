// Shared set-up of the container tests: a shown frame whose client owns a
// container (id 258) and records every notification, a record with the
// file list's fields, the file list's selection counter (a subclass that
// counts selected records from CM_INSERTRECORD, CM_REMOVERECORD and the
// owner's CN_EMPHASIS), and access to the Qt views behind the container.
#pragma once

#include "pmtest.h"

#include "os2.h"
#include "win/internal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace cnrtest {

// A record of the file list: the core and nine fields of its own.
struct FILEREC {
    // Must stay the first member: tests cast freely between PRECORDCORE and FILEREC pointers,
    // which needs both to have the same address.
    RECORDCORE core;
    HPOINTER hptrFileIcon;
    PSZ pszFileName;
    PSZ pszDirectory;
    PSZ pszSubject;
    PSZ pszComments;
    PSZ pszKeyPhrases;
    ULONG cbFile;
    CDATE fileDate;
    CTIME fileTime;
};
// CM_ALLOCRECORD takes the bytes wanted beyond the core, not the whole size. Taking the difference
// of the two sizes also covers padding and follows new fields by itself.
constexpr ULONG kFileExtra = sizeof(FILEREC) - sizeof(RECORDCORE);

// Arrives in the low half of mp1 of WM_CONTROL. ClientProc compares against it, and so must a
// procedure that a test puts in front of it.
constexpr ULONG kCnrId = 258;

// mask and fKey stay 0 for codes other than the one named beside each.
struct Note {
    USHORT code;
    PRECORDCORE rec;
    ULONG mask; // CN_EMPHASIS
    ULONG fKey; // CN_ENTER
};

// The owner's record of what the container told it, and the selection
// counter's count.
struct Owner {
    std::vector<Note> notes;
    // Changed in two places that must not overlap: CounterProc counts records that come or go
    // already selected, ClientProc counts changes on records inside.
    ULONG cSelected = 0;
    // What WinSubclassWindow returned in Create; CounterProc passes every message on through it.
    PFNWP pfnOldProc = nullptr;

    size_t Count(USHORT code) const
    {
        size_t n = 0;
        for (const Note &note : notes)
            n += note.code == code;
        return n;
    }
};
// The window procedures are free functions and reach the test's state through this object. Being
// inline, it is one object for all sources that include the header, and Create resets it for each
// test.
inline Owner owner;

// Turns each notification of the container into a Note. The type behind mp2 depends on the code:
// emphasis and enter have structures of their own, and for other codes mp2 is stored as a record
// pointer without being read through.
inline MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == kCnrId) {
        USHORT code = SHORT2FROMMP(mp1);
        Note note{code, nullptr, 0, 0};
        if (code == CN_EMPHASIS) {
            auto *n = static_cast<PNOTIFYRECORDEMPHASIS>(mp2);
            note.rec = n->pRecord;
            note.mask = n->fEmphasisMask;
            // The file list's NoteEmphasisChange.
            if (n->fEmphasisMask & CRA_SELECTED) {
                // The record's flag is taken as the state after the change: set means just
                // selected, so count up, and clear means just deselected, so count down.
                if (n->pRecord->flRecordAttr & CRA_SELECTED)
                    ++owner.cSelected;
                else
                    --owner.cSelected;
            }
        } else if (code == CN_ENTER) {
            auto *n = static_cast<PNOTIFYRECORDENTER>(mp2);
            note.rec = n->pRecord;
            note.fKey = n->fKey;
        } else {
            note.rec = static_cast<PRECORDCORE>(mp2);
        }
        owner.notes.push_back(note);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The selection counter of the file list, subclassing the container.
inline MRESULT EXPENTRY CounterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == CM_INSERTRECORD && mp1 && (static_cast<PRECORDCORE>(mp1)->flRecordAttr & CRA_SELECTED))
        ++owner.cSelected;
    // mp1 is an array of record pointers here, hence the extra dereference. The record must be
    // read before the message is passed on, since CMA_FREE may release it. A removal of
    // everything, with a null array and count 0, leaves the count as it is.
    if (msg == CM_REMOVERECORD && mp1 && SHORT1FROMMP(mp2) == 1) {
        PRECORDCORE rec = *static_cast<PRECORDCORE *>(mp1);
        // The count is unsigned, so taking 1 from 0 would wrap to a huge number.
        if ((rec->flRecordAttr & CRA_SELECTED) && owner.cSelected > 0)
            --owner.cSelected;
    }
    return owner.pfnOldProc(hwnd, msg, mp1, mp2);
}

// SetUp builds the default container; Create takes the style so that a derived fixture can ask for
// another. The helpers below wrap single container messages, and tests send a message directly
// where they need unusual parameters.
class CnrTest : public ::testing::Test {
protected:
    void SetUp() override { Create(CCS_AUTOPOSITION | CCS_READONLY | CCS_EXTENDSEL); }
    void TearDown() override
    {
        // Destroying the frame takes the client and the container with it, so a test that
        // destroyed the container itself needs no special case. The handle is null if Create did
        // not get as far as a frame.
        if (frame)
            WinDestroyWindow(frame);
        pmtest::Settle();
    }

    void Create(ULONG style)
    {
        hab = pmtest::StartWindowSystem();
        // Reset before the windows exist, so that notes and counts of the previous test are gone
        // and the new window's messages meet a fresh object.
        owner = Owner{};
        WinRegisterClass(hab, "CnrTestClient", ClientProc, 0, 0);
        ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "CnrTestClient", "Container", 0, NULLHANDLE, 0, &client);
        ASSERT_NE(frame, NULLHANDLE);
        // The frame gets its size before the client rectangle is queried, because the container is
        // created to fill that rectangle.
        WinSetWindowPos(frame, HWND_TOP, 20, 20, 640, 400, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
        RECTL rcl;
        WinQueryWindowRect(client, &rcl);
        // The client is both parent and owner; being the owner is what brings the WM_CONTROL
        // notifications to ClientProc.
        cnr = WinCreateWindow(client, WC_CONTAINER, nullptr, style | WS_VISIBLE, 0, 0, rcl.xRight, rcl.yTop, client,
                              HWND_TOP, kCnrId, nullptr, nullptr);
        ASSERT_NE(cnr, NULLHANDLE);
        owner.pfnOldProc = WinSubclassWindow(cnr, CounterProc);
    }

    // A record with its strings pointing at storage the test keeps.
    FILEREC *NewRecord(const char *name, ULONG size = 0)
    {
        // Allocates without inserting, so a test can try a record that the container owns but does
        // not show.
        auto *r = static_cast<FILEREC *>(
            WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kFileExtra), MPFROMSHORT(1)));
        if (!r)
            return nullptr;
        // Each string sits behind its own pointer because short text is stored inside the
        // std::string object. In a plain vector of strings, growth would move the objects and
        // leave earlier records pointing at dead storage.
        names.push_back(std::make_unique<std::string>(name));
        PSZ psz = names.back()->data();
        r->pszFileName = psz;
        r->pszDirectory = const_cast<PSZ>("C:\\DIR\\");
        r->pszSubject = const_cast<PSZ>("");
        r->pszComments = const_cast<PSZ>("");
        r->pszKeyPhrases = const_cast<PSZ>("");
        // One string for all three, so the name is what a record shows in whichever view reads one
        // of them.
        r->core.pszIcon = r->core.pszText = r->core.pszName = psz;
        r->cbFile = size;
        return r;
    }

    ULONG Insert(FILEREC *r, PRECORDCORE order = (PRECORDCORE)CMA_END, BOOL invalidate = FALSE)
    {
        // Order is CMA_FIRST, CMA_END or the record to insert after. The tests expect the reply to
        // be the number of records now in the container, or 0 when the insert is refused.
        RECORDINSERT ri{sizeof(RECORDINSERT), order, nullptr, ULONG(invalidate), CMA_TOP, 1};
        return LONGFROMMR(WinSendMsg(cnr, CM_INSERTRECORD, r, &ri));
    }

    FILEREC *Add(const char *name, ULONG size = 0, BOOL invalidate = FALSE)
    {
        FILEREC *r = NewRecord(name, size);
        // The reply is dropped; tests that care about it call NewRecord and Insert themselves.
        Insert(r, (PRECORDCORE)CMA_END, invalidate);
        return r;
    }

    LONG Remove(FILEREC *r, USHORT flags)
    {
        // The message wants an array of pointers, so this local stands as an array of one. The
        // reply is the number of records left, or -1 for a record that is not inserted. With
        // CMA_FREE, r must not be used afterwards.
        PRECORDCORE rec = &r->core;
        return LONG(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, &rec, MPFROM2SHORT(1, flags))));
    }

    BOOL Select(FILEREC *r, bool on)
    {
        return BOOL(LONGFROMMR(WinSendMsg(cnr, CM_SETRECORDEMPHASIS, r, MPFROM2SHORT(on, CRA_SELECTED))));
    }

    std::vector<FILEREC *> Walk()
    {
        std::vector<FILEREC *> out;
        // Starts at CMA_FIRST and asks for the record after the last one found until null comes
        // back. The container must not lose the current record during the loop, as it is the
        // starting point of the next query.
        auto *r = static_cast<FILEREC *>(
            WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
        while (r) {
            out.push_back(r);
            r = static_cast<FILEREC *>(WinSendMsg(cnr, CM_QUERYRECORD, r, MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)));
        }
        return out;
    }

    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (FILEREC *r : Walk())
            out.emplace_back(r->pszFileName);
        return out;
    }

    std::vector<FILEREC *> Selected()
    {
        std::vector<FILEREC *> out;
        // CMA_FIRST goes in place of a record to start the search. Each later query starts behind
        // the record passed in, so no record is found twice.
        PRECORDCORE r = static_cast<PRECORDCORE>(
            WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, (PRECORDCORE)CMA_FIRST, MPFROMSHORT(CRA_SELECTED)));
        while (r) {
            out.push_back(reinterpret_cast<FILEREC *>(r));
            r = static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, r, MPFROMSHORT(CRA_SELECTED)));
        }
        return out;
    }

    void SetView(ULONG attr)
    {
        CNRINFO ci{};
        ci.cb = sizeof ci;
        ci.flWindowAttr = attr;
        // CMA_FLWINDOWATTR names the one field to take over, so the zeros in the rest of ci change
        // nothing.
        WinSendMsg(cnr, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_FLWINDOWATTR));
    }

    PFIELDINFO AddColumn(const char *title, ULONG flData, ULONG offStruct, PRECORDCORE order = nullptr)
    {
        auto *fi = static_cast<PFIELDINFO>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(1), nullptr));
        fi->flData = flData;
        fi->flTitle = CFA_CENTER;
        fi->pTitleData = const_cast<char *>(title);
        // A byte offset from the start of the record, as from offsetof(FILEREC, cbFile); flData
        // says how to read what lies there.
        fi->offStruct = offStruct;
        // Null means at the end.
        InsertColumn(fi, order ? reinterpret_cast<PFIELDINFO>(order) : (PFIELDINFO)CMA_END);
        return fi;
    }

    ULONG InsertColumn(PFIELDINFO fi, PFIELDINFO order)
    {
        FIELDINFOINSERT fii{sizeof(FIELDINFOINSERT), order, FALSE, 1};
        return LONGFROMMR(WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, fi, &fii));
    }

    void Invalidate() { WinSendMsg(cnr, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr); }

    // Lets queued Qt work (layouts, deferred flushes due within ms) run.
    void Pump(int ms = 150)
    {
        EXPECT_TRUE(pmtest::Settle(std::chrono::milliseconds(ms)));
    }

    // The lookup result is used without a check, so this and the accessors built on it need a live
    // container.
    QWidget *Peer() { return pm::win::Lookup(cnr)->peer; }
    QListView *List() { return Peer()->findChild<QListView *>(); }
    QSplitter *Splitter() { return Peer()->findChild<QSplitter *>(); }
    // The casts here and in RightPane rely on the splitter's order: widget 0 is the left pane,
    // widget 1 the right.
    QTableView *LeftPane() { return static_cast<QTableView *>(Splitter()->widget(0)); }
    QTableView *RightPane() { return static_cast<QTableView *>(Splitter()->widget(1)); }
    // The view the container shows now: the right details pane or the list.
    QAbstractItemView *Active()
    {
        auto *stack = Peer()->findChild<QStackedWidget *>();
        // The casts are needed because a table view and a list view pointer have no common type
        // that the conditional operator could pick.
        return stack->currentWidget() == Splitter() ? static_cast<QAbstractItemView *>(RightPane())
                                                    : static_cast<QAbstractItemView *>(List());
    }

    // Records that the Qt selection shows, in row order.
    std::vector<int> QtSelectedRows(QAbstractItemView *view)
    {
        std::vector<int> rows;
        // Any selected cell makes its row count, so this works alike for the one-column list and
        // for the details panes.
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (view->selectionModel()->rowIntersectsSelection(row, QModelIndex()))
                rows.push_back(row);
        return rows;
    }

    std::vector<int> FlaggedRows()
    {
        std::vector<int> rows;
        // The container's own side of the selection, by record flags. Positions in item order are
        // comparable with the rows from QtSelectedRows as long as the view is up to date.
        auto all = Walk();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->core.flRecordAttr & CRA_SELECTED)
                rows.push_back(int(i));
        return rows;
    }

    HAB hab = NULLHANDLE;
    HWND frame = NULLHANDLE, client = NULLHANDLE, cnr = NULLHANDLE;
    // Lives until the fixture object is destroyed, which is after TearDown, so the strings outlast
    // the records that point to them.
    std::vector<std::unique_ptr<std::string>> names;
};

} // namespace cnrtest
