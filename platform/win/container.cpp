// WC_CONTAINER: the class procedure. Each CM_ message acts on the record
// store and the column set and tells the Qt side what changed; what the
// user does in the views comes back through CnrExtra as CN_ notifications.
#include "win/containerimpl.h"
#include "win/controls.h"
#include "win/peer.h"

#include <QAbstractItemView>

#include <algorithm>
#include <cstring>

namespace pm::win::cnr {

// Callers that pass the byte count of the 32-bit layout (92) still get
// every field, xVertSplitbar last.
static_assert(sizeof(CNRINFO) <= 92);

namespace {

// Order fields hold either a record or column pointer or a CMA_ word cast to one, so the address
// is compared as a number and never dereferenced: CMA_END arrives as the pointer value 0x40.
bool IsCommand(const void *p, ULONG cmd)
{
    return reinterpret_cast<uintptr_t>(p) == cmd;
}

// The records of a linked insertion: count records following
// preccNextRecord; empty when the chain is short or repeats a record.
std::vector<PRECORDCORE> Chain(PRECORDCORE first, ULONG count)
{
    // The walk stops at count, so records linked beyond it are ignored and a chain that forms a
    // ring still ends.
    std::vector<PRECORDCORE> recs;
    for (PRECORDCORE r = first; r && recs.size() < count; r = r->preccNextRecord)
        recs.push_back(r);
    if (recs.size() != count)
        return {};
    // A chain that comes back to a record of its own is refused.
    std::vector<PRECORDCORE> sorted = recs;
    // Sorting a copy brings equal pointers side by side for adjacent_find, while recs keeps the
    // order of the chain for the insertion.
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return {};
    return recs;
}

// Allocates count records and links them by preccNextRecord, all or none. It may run on a thread
// other than the window's (see AnswerOnCaller), so it must touch nothing of c but the store. A
// count of 0 gives NULL.
MRESULT AllocRecord(CnrExtra &c, ULONG cbExtra, USHORT count)
{
    PRECORDCORE first = nullptr, last = nullptr;
    for (USHORT i = 0; i < count; ++i) {
        PRECORDCORE rec = c.store.Allocate(cbExtra);
        if (!rec) {
            // A failure part way gives back the records made so far. The link is read before Free
            // because the record is gone afterwards.
            while (first) {
                PRECORDCORE next = first->preccNextRecord;
                c.store.Free(first);
                first = next;
            }
            return nullptr;
        }
        (last ? last->preccNextRecord : first) = rec;
        last = rec;
    }
    return first;
}

// Every record is checked to be loose before the first one is freed, so a call that names an
// inserted record frees nothing.
MRESULT FreeRecord(CnrExtra &c, PRECORDCORE *recs, USHORT count)
{
    if (!recs)
        return (MRESULT)FALSE;
    for (USHORT i = 0; i < count; ++i)
        if (!c.store.IsLoose(recs[i]))
            return (MRESULT)FALSE;
    for (USHORT i = 0; i < count; ++i)
        c.store.Free(recs[i]);
    return (MRESULT)TRUE;
}

// All checks come before the first change, so a refused call returns 0 and leaves store, selection
// and views as they were. After that a record takes one of three ways into the store:
// InsertPending for many sorted ones, Append at the end, or InsertAt a computed position.
MRESULT InsertRecord(CnrExtra &c, PRECORDCORE first, const RECORDINSERT *ri)
{
    if (!first || !ri || ri->pRecordParent || ri->cRecordsInsert == 0)
        return nullptr;
    std::vector<PRECORDCORE> recs = Chain(first, ri->cRecordsInsert);
    if (recs.empty())
        return nullptr;
    for (PRECORDCORE r : recs)
        if (!c.store.IsLoose(r))
            return nullptr;
    // With a comparator set the order field decides nothing, so it is not checked then. Otherwise
    // it must be CMA_FIRST, CMA_END or a record already inserted.
    PRECORDCORE order = ri->pRecordOrder;
    bool atFirst = IsCommand(order, CMA_FIRST);
    bool atEnd = IsCommand(order, CMA_END);
    bool sorted = c.store.Comparator() != nullptr;
    if (!sorted && !atFirst && !atEnd && !c.store.IsInserted(order))
        return nullptr;

    CnrView *v = c.view.get();
    bool invalidate = ri->fInvalidateRecord != FALSE;
    // One record the application wants to see now is told to the model as
    // a row of its own; anything else waits for the next flush.
    bool incremental = v && invalidate && recs.size() == 1 && v->Clean();
    if (!sorted && !atEnd)
        c.store.Normalize();
    // Each record after the first goes right behind the one before it, which keeps the chain's
    // order. With the order record at position 4, three records land at 5, 6 and 7.
    PRECORDCORE prev = nullptr;
    for (PRECORDCORE rec : recs) {
        // Only c.cursored is the cursor, and a new record is not it, so a bit left by the
        // application is cleared.
        rec->flRecordAttr &= ~CRA_CURSORED;
        // A record may arrive already selected. It has to be counted, because QueryRecordEmphasis
        // trusts a count of 0 and SetEmphasis uses the count to find leftover selections. No
        // CN_EMPHASIS is sent for it.
        if (rec->flRecordAttr & CRA_SELECTED) {
            ++c.selected;
            c.lastSelected = rec;
        }
        if (!incremental && sorted) {
            c.store.InsertPending(rec);
        } else if (!incremental && atEnd) {
            c.store.Append(rec);
        } else {
            // The position is worked out before BeginInsert and stays valid because nothing
            // changes the store until InsertAt.
            size_t pos;
            if (sorted)
                pos = c.store.SortedPosition(rec);
            else if (atEnd)
                pos = c.store.Count();
            else if (prev)
                pos = c.store.Position(prev) + 1;
            else
                pos = atFirst ? 0 : c.store.Position(order) + 1;
            // The view is told before and after the store changes, as Qt's item models require for
            // inserted rows.
            if (incremental)
                v->BeginInsert(pos);
            c.store.InsertAt(pos, rec);
            if (incremental)
                v->EndInsert(rec);
        }
        prev = rec;
    }
    if (v)
        v->RecordsArrived(recs);
    // Without fInvalidateRecord the view is only marked dirty, so an application can insert many
    // batches and pay for one flush at the last.
    if (v && !incremental) {
        v->MarkDirty();
        if (invalidate)
            v->Flush();
    }
    return MRFROMLONG(c.store.Count());
}

// A count of 0 takes every record. Otherwise the whole array is checked first, and one record that
// is not inserted gives -1 with nothing removed.
MRESULT RemoveRecord(CnrExtra &c, PRECORDCORE *array, USHORT count, USHORT flags)
{
    std::vector<PRECORDCORE> recs;
    if (count == 0) {
        // The records are copied out first, since the loop below changes the store that ForEach
        // walks.
        recs.reserve(c.store.Count());
        c.store.ForEach([&](PRECORDCORE r) { recs.push_back(r); });
    } else {
        if (!array)
            return MRFROMLONG(-1);
        for (USHORT i = 0; i < count; ++i) {
            if (!c.store.IsInserted(array[i]))
                return MRFROMLONG(-1);
            recs.push_back(array[i]);
        }
    }
    CnrView *v = c.view.get();
    bool incremental = v && (flags & CMA_INVALIDATE) && recs.size() == 1 && v->Clean();
    for (PRECORDCORE rec : recs) {
        if (!c.store.IsInserted(rec)) // named twice in the array
            continue;
        // The count drops but the bit is not cleared here; InsertRecord counts a record that comes
        // back with it set.
        if ((rec->flRecordAttr & CRA_SELECTED) && c.selected > 0)
            --c.selected;
        // The container's own pointers to the record (cursored, lastSelected, target) are dropped
        // before it leaves, as with CMA_FREE its memory goes too and they would dangle.
        if (rec == c.cursored) {
            c.cursored = nullptr;
            rec->flRecordAttr &= ~CRA_CURSORED;
        }
        if (rec == c.lastSelected)
            c.lastSelected = nullptr;
        if (rec == c.target) {
            c.target = nullptr;
            rec->flRecordAttr &= ~CRA_TARGET;
        }
        if (incremental) {
            // The position must be asked for while the record is still in the store.
            v->BeginRemove(c.store.Position(rec));
            c.store.Erase(rec);
            v->EndRemove();
        } else {
            c.store.Remove(rec);
        }
        // Without CMA_FREE the application keeps the record and can insert it again or pass it to
        // CM_FREERECORD.
        if (flags & CMA_FREE)
            c.store.Free(rec);
    }
    if (v && !incremental && !recs.empty()) {
        v->MarkDirty();
        if (flags & CMA_INVALIDATE)
            v->Flush();
    }
    return MRFROMLONG(c.store.Count());
}

// The command is compared whole. A reference that is not inserted gives NULL for CMA_NEXT and
// CMA_PREV, so a walk ends if its current record was removed meanwhile.
MRESULT QueryRecord(CnrExtra &c, PRECORDCORE ref, USHORT cmd)
{
    switch (cmd) {
    case CMA_FIRST:
        return c.store.First();
    case CMA_LAST:
        return c.store.Last();
    case CMA_NEXT:
        return c.store.IsInserted(ref) ? c.store.Next(ref) : nullptr;
    case CMA_PREV:
        return c.store.IsInserted(ref) ? c.store.Prev(ref) : nullptr;
    default:
        return nullptr;
    }
}

// The search begins after start, so passing each result back in visits the matches one by one. A
// start that is no longer inserted ends the search with NULL.
MRESULT QueryRecordEmphasis(CnrExtra &c, PRECORDCORE start, ULONG mask)
{
    // An empty mask would match every record, so it is refused. With nothing selected, a search
    // for selected records is answered without walking the store.
    if (mask == 0 || ((mask & CRA_SELECTED) && c.selected == 0))
        return nullptr;
    PRECORDCORE r;
    if (!start || IsCommand(start, CMA_FIRST))
        r = c.store.First();
    else if (c.store.IsInserted(start))
        r = c.store.Next(start);
    else
        return nullptr;
    // All bits of the mask must be set: for CRA_SELECTED | CRA_CURSORED (5) a record with only
    // CRA_SELECTED gives 1 and is passed over.
    while (r && (r->flRecordAttr & mask) != mask)
        r = c.store.Next(r);
    return r;
}

// A count of 0 hands the view an empty list, which stands for every record. One record that is not
// inserted refuses the whole call before any redraw.
MRESULT InvalidateRecord(CnrExtra &c, PRECORDCORE *array, USHORT count)
{
    std::vector<PRECORDCORE> recs;
    if (count) {
        if (!array)
            return (MRESULT)FALSE;
        for (USHORT i = 0; i < count; ++i) {
            if (!c.store.IsInserted(array[i]))
                return (MRESULT)FALSE;
            recs.push_back(array[i]);
        }
    }
    if (c.view)
        c.view->InvalidateRecords(recs);
    return (MRESULT)TRUE;
}

// A sort moves every row: the views show the new order at once.
void ShowNewOrder(CnrExtra &c)
{
    if (c.view) {
        c.view->MarkDirty();
        c.view->Flush();
    }
}

MRESULT SortRecord(CnrExtra &c, PFNCNRSORT fn, PVOID storage)
{
    if (!fn)
        return (MRESULT)FALSE;
    c.store.Sort(fn, storage);
    ShowNewOrder(c);
    return (MRESULT)TRUE;
}

// Both functions are needed: the key function alone cannot order records whose kept key bytes
// agree, so those go to the comparator.
MRESULT SortRecordByKey(CnrExtra &c, const CNRSORTKEY *key)
{
    if (!key || !key->pfnCompare || !key->pfnKey)
        return (MRESULT)FALSE;
    c.store.Sort(*key);
    ShowNewOrder(c);
    return (MRESULT)TRUE;
}

// The split column is checked before any field is taken, so a refused call changes no setting.
// Fields whose bit is missing from fl are not read.
MRESULT SetCnrInfo(CnrExtra &c, const CNRINFO *ci, ULONG fl)
{
    if (!ci)
        return (MRESULT)FALSE;
    if ((fl & CMA_PFIELDINFOLAST) && ci->pFieldInfoLast && !c.columns.IsShown(ci->pFieldInfoLast))
        return (MRESULT)FALSE;
    if (fl & CMA_PSORTRECORD)
        c.store.SetComparator(reinterpret_cast<PFNCNRSORT>(ci->pSortRecord));
    // Only the pointer is kept, so the application's string must stay in place as long as it is
    // the title.
    if (fl & CMA_CNRTITLE)
        c.pszTitle = ci->pszCnrTitle;
    if (fl & CMA_DELTA)
        c.cDelta = ci->cDelta;
    if (fl & CMA_LINESPACING)
        c.cyLineSpacing = ci->cyLineSpacing;
    if (fl & CMA_PTLORIGIN)
        c.ptlOrigin = ci->ptlOrigin;
    if (fl & CMA_PFIELDINFOOBJECT)
        c.fieldObject = ci->pFieldInfoObject;
    if (fl & CMA_FLWINDOWATTR)
        c.flWindowAttr = ci->flWindowAttr;
    if (fl & CMA_SLBITMAPORICON)
        c.slBitmapOrIcon = ci->slBitmapOrIcon;
    if (fl & CMA_PFIELDINFOLAST)
        c.splitAfter = ci->pFieldInfoLast;
    if (fl & CMA_XVERTSPLITBAR)
        c.xSplit = ci->xVertSplitbar;
    // The view is told after all fields are stored, so one ApplySplit covers a new split column
    // and a new width set together. An object window has no view and just keeps the values.
    if (CnrView *v = c.view.get()) {
        if (fl & (CMA_FLWINDOWATTR | CMA_SLBITMAPORICON | CMA_CNRTITLE))
            v->ApplyViewAttributes();
        if (fl & (CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR))
            v->ApplySplit();
    }
    return (MRESULT)TRUE;
}

// The full structure is built locally and then cut to the caller's byte count. A count of 16
// copies the first 16 bytes and returns 16; 92 copies the whole structure and returns its size.
// The cb field tells the full size in either case.
MRESULT QueryCnrInfo(CnrExtra &c, PCNRINFO out, ULONG cb)
{
    if (!out)
        return nullptr;
    CNRINFO ci{};
    ci.cb = sizeof(CNRINFO);
    ci.pSortRecord = reinterpret_cast<PVOID>(c.store.Comparator());
    ci.pFieldInfoLast = c.splitAfter;
    ci.pFieldInfoObject = c.fieldObject;
    ci.pszCnrTitle = c.pszTitle;
    ci.flWindowAttr = c.flWindowAttr;
    ci.ptlOrigin = c.ptlOrigin;
    ci.cDelta = c.cDelta;
    ci.cRecords = ULONG(c.store.Count());
    ci.slBitmapOrIcon = c.slBitmapOrIcon;
    ci.cyLineSpacing = c.cyLineSpacing;
    ci.cFields = ULONG(c.columns.Shown().size());
    // The view's present split position is reported when there is a view, and the value last set
    // otherwise.
    ci.xVertSplitbar = c.view ? c.view->SplitPosition() : c.xSplit;
    size_t n = std::min<size_t>(cb, sizeof(CNRINFO));
    std::memcpy(out, &ci, n);
    return MRFROMLONG(n);
}

MRESULT AllocDetailFieldInfo(CnrExtra &c, USHORT count)
{
    PFIELDINFO first = nullptr, last = nullptr;
    for (USHORT i = 0; i < count; ++i) {
        PFIELDINFO fi = c.columns.Allocate();
        (last ? last->pNextFieldInfo : first) = fi;
        last = fi;
    }
    return first;
}

// The chain and the order field are checked in full before the view or the column set changes.
// Each column must belong to this container, not be shown yet and occur once in the chain.
MRESULT InsertDetailFieldInfo(CnrExtra &c, PFIELDINFO first, const FIELDINFOINSERT *fii)
{
    if (!first || !fii || fii->cFieldInfoInsert == 0)
        return nullptr;
    std::vector<PFIELDINFO> cols;
    // The search through cols also ends a chain that loops back on itself, since the second visit
    // to a column is refused.
    for (PFIELDINFO fi = first; fi && cols.size() < fii->cFieldInfoInsert; fi = fi->pNextFieldInfo) {
        if (!c.columns.Owns(fi) || c.columns.IsShown(fi) || std::find(cols.begin(), cols.end(), fi) != cols.end())
            return nullptr;
        cols.push_back(fi);
    }
    if (cols.size() != fii->cFieldInfoInsert)
        return nullptr;
    size_t pos;
    if (IsCommand(fii->pFieldInfoOrder, CMA_FIRST))
        pos = 0;
    else if (IsCommand(fii->pFieldInfoOrder, CMA_END))
        pos = c.columns.Shown().size();
    else if (int i = c.columns.IndexOf(fii->pFieldInfoOrder); i >= 0)
        pos = size_t(i) + 1;
    else
        return nullptr;
    CnrView *v = c.view.get();
    if (v)
        v->BeginInsertColumns(pos, cols.size());
    // Adding k keeps the chain's order: three columns at position 2 become columns 2, 3 and 4. The
    // view was told this same range beforehand.
    for (size_t k = 0; k < cols.size(); ++k)
        c.columns.Insert(pos + k, cols[k]);
    if (v) {
        v->EndInsertColumns();
        if (fii->fInvalidateFieldInfo)
            v->InvalidateDetails();
    }
    return MRFROMLONG(c.columns.Shown().size());
}

// Works as RemoveRecord does: a count of 0 takes all shown columns, and one that is not shown
// gives -1 with nothing removed.
MRESULT RemoveDetailFieldInfo(CnrExtra &c, PFIELDINFO *array, USHORT count, USHORT flags)
{
    std::vector<PFIELDINFO> cols;
    if (count == 0) {
        // This is a copy, because Remove changes the shown list while the loop runs over cols.
        cols = c.columns.Shown();
    } else {
        if (!array)
            return MRFROMLONG(-1);
        for (USHORT i = 0; i < count; ++i) {
            if (!c.columns.IsShown(array[i]))
                return MRFROMLONG(-1);
            cols.push_back(array[i]);
        }
    }
    CnrView *v = c.view.get();
    for (PFIELDINFO fi : cols) {
        // The index is looked up anew each time, as earlier removals shift the later columns, and
        // a column named twice is not found the second time. It also serves the split: with A, B,
        // C split after B, removing B at index 1 leaves A, C, and the split moves to index 0,
        // which is A.
        int i = c.columns.IndexOf(fi);
        if (i < 0)
            continue;
        if (v)
            v->BeginRemoveColumn(size_t(i));
        c.columns.Remove(fi);
        if (v)
            v->EndRemoveColumn();
        // The left window of a split view ends at the nearest column
        // still shown.
        if (c.splitAfter == fi)
            c.splitAfter = i > 0 ? c.columns.Shown()[size_t(i) - 1] : nullptr;
        if (flags & CMA_FREE) {
            // The view must let go of the column before its memory is freed.
            if (v)
                v->ColumnFreed(fi);
            c.columns.Free(fi);
        }
    }
    if (v) {
        v->ApplySplit();
        if (flags & CMA_INVALIDATE)
            v->InvalidateDetails();
    }
    return MRFROMLONG(c.columns.Shown().size());
}

// The first pass refuses a block that is foreign or still shown, before the second pass frees
// anything.
MRESULT FreeDetailFieldInfo(CnrExtra &c, PFIELDINFO *array, USHORT count)
{
    if (!array)
        return (MRESULT)FALSE;
    for (USHORT i = 0; i < count; ++i)
        if (!c.columns.Owns(array[i]) || c.columns.IsShown(array[i]))
            return (MRESULT)FALSE;
    for (USHORT i = 0; i < count; ++i) {
        if (c.view)
            c.view->ColumnFreed(array[i]);
        c.columns.Free(array[i]);
    }
    return (MRESULT)TRUE;
}

MRESULT QueryDetailFieldInfo(CnrExtra &c, PFIELDINFO ref, USHORT cmd)
{
    const auto &shown = c.columns.Shown();
    if (cmd == CMA_FIELDWIDTH) {
        if (!c.columns.IsShown(ref))
            return nullptr;
        // Without a view there is no laid-out width, so the width the application asked for is
        // returned, which is 0 for a column sized to its contents.
        return MRFROMLONG(c.view ? c.view->ColumnWidth(ref) : LONG(ref->cxWidth));
    }
    switch (cmd) {
    case CMA_FIRST:
        return shown.empty() ? nullptr : shown.front();
    case CMA_LAST:
        return shown.empty() ? nullptr : shown.back();
    case CMA_NEXT:
    case CMA_PREV: {
        int i = c.columns.IndexOf(ref);
        if (i < 0)
            return nullptr;
        int j = cmd == CMA_NEXT ? i + 1 : i - 1;
        // The sign is tested before the cast: CMA_PREV on the first column gives -1, which as
        // size_t would be a huge index. CMA_NEXT on the last column gives the size of the list and
        // so NULL.
        return j >= 0 && size_t(j) < shown.size() ? shown[size_t(j)] : nullptr;
    }
    default:
        return nullptr;
    }
}

// The container's window text names it and each of its views for screen
// readers; PM shows no window text of a container.
static void NameViews(Window *w)
{
    if (!w->peer || w->text.empty())
        return;
    QString name = QString::fromStdString(w->text);
    w->peer->setAccessibleName(name);
    // findChildren searches the whole tree below the peer, so views nested inside other widgets
    // are named too.
    for (QAbstractItemView *view : w->peer->findChildren<QAbstractItemView *>())
        view->setAccessibleName(name);
}

// MakePeer normally sets up the CnrExtra before WM_CREATE arrives. A window without one gets
// default handling for every message. Record and column messages work with or without a view, so
// each use of v here is guarded.
MRESULT EXPENTRY ContainerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    if (w && msg == WM_CREATE && !w->extra) // an object window: records without views
        w->extra = std::make_unique<CnrExtra>(hwnd, w->style);
    CnrExtra *c = w ? dynamic_cast<CnrExtra *>(w->extra.get()) : nullptr;
    if (!c)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    CnrView *v = c->view.get();
    switch (msg) {
    case WM_CREATE:
        if (v) {
            v->ApplyStyle(w->style);
            v->FontChanged();
            v->ApplyViewAttributes();
        }
        NameViews(w);
        return nullptr;
    // Only the view lets go here; the records stay until the CnrExtra itself is destroyed.
    case WM_DESTROY:
        if (v)
            v->Detach();
        return nullptr;
    case WMP_STYLECHANGED:
        if (v)
            v->ApplyStyle(LONGFROMMP(mp2));
        return nullptr;
    case WM_PRESPARAMCHANGED:
        if (v && LONGFROMMP(mp1) == PP_FONTNAMESIZE)
            v->FontChanged();
        return nullptr;
    case WM_CONTEXTMENU: {
        bool keyboard = SHORT2FROMMP(mp2) == 0; // fPointer is FALSE for the keyboard
        PRECORDCORE rec = c->cursored;
        // For the mouse the record is the one under the pointer, not the cursored one. The casts
        // to SHORT keep the sign of coordinates outside the window: 0xFFFF becomes -1.
        if (!keyboard)
            rec = v ? v->RecordAt(ToQt(w, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)))) : nullptr;
        c->Notify(CN_CONTEXTMENU, rec);
        return (MRESULT)TRUE;
    }
    case WM_HELP:
        c->Notify(CN_HELP, c->cursored);
        return nullptr;
    case DM_DRAGOVER:
    case DM_DRAGLEAVE:
    case DM_DROP:
        return DragMessage(*c, msg, static_cast<PDRAGINFO>(mp1));

    // This case serves the window's own thread; calls from other threads are answered by
    // AnswerOnCaller with the same function.
    case CM_ALLOCRECORD:
        return AllocRecord(*c, LONGFROMMP(mp1), SHORT1FROMMP(mp2));
    case CM_FREERECORD:
        return FreeRecord(*c, static_cast<PRECORDCORE *>(mp1), SHORT1FROMMP(mp2));
    case CM_INSERTRECORD:
        return InsertRecord(*c, static_cast<PRECORDCORE>(mp1), static_cast<const RECORDINSERT *>(mp2));
    case CM_REMOVERECORD:
        return RemoveRecord(*c, static_cast<PRECORDCORE *>(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case CM_QUERYRECORD:
        return QueryRecord(*c, static_cast<PRECORDCORE>(mp1), SHORT1FROMMP(mp2));
    case CM_QUERYRECORDEMPHASIS:
        return QueryRecordEmphasis(*c, static_cast<PRECORDCORE>(mp1), SHORT1FROMMP(mp2));
    // SetEmphasis notifies the owner, which may destroy the container meanwhile, so c must not be
    // used after this call.
    case CM_SETRECORDEMPHASIS:
        return (MRESULT)(uintptr_t)c->SetEmphasis(static_cast<PRECORDCORE>(mp1), SHORT1FROMMP(mp2) != 0,
                                                  SHORT2FROMMP(mp2));
    case CM_INVALIDATERECORD:
        return InvalidateRecord(*c, static_cast<PRECORDCORE *>(mp1), SHORT1FROMMP(mp2));
    case CM_SORTRECORD:
        return SortRecord(*c, reinterpret_cast<PFNCNRSORT>(mp1), mp2);
    case CM_SORTRECORDBYKEY:
        return SortRecordByKey(*c, static_cast<const CNRSORTKEY *>(mp1));
    case CM_SETSORTKEY:
        c->store.SetSortKey(reinterpret_cast<PFNCNRSORTKEY>(mp1));
        return (MRESULT)TRUE;
    case CM_ARRANGE:
        if (v)
            v->Arrange();
        return (MRESULT)TRUE;
    case CM_SETCNRINFO:
        return SetCnrInfo(*c, static_cast<const CNRINFO *>(mp1), LONGFROMMP(mp2));
    case CM_QUERYCNRINFO:
        return QueryCnrInfo(*c, static_cast<PCNRINFO>(mp1), SHORT1FROMMP(mp2));
    case CM_ALLOCDETAILFIELDINFO:
        return AllocDetailFieldInfo(*c, SHORT1FROMMP(mp1));
    case CM_INSERTDETAILFIELDINFO:
        return InsertDetailFieldInfo(*c, static_cast<PFIELDINFO>(mp1), static_cast<const FIELDINFOINSERT *>(mp2));
    case CM_REMOVEDETAILFIELDINFO:
        return RemoveDetailFieldInfo(*c, static_cast<PFIELDINFO *>(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case CM_FREEDETAILFIELDINFO:
        return FreeDetailFieldInfo(*c, static_cast<PFIELDINFO *>(mp1), SHORT1FROMMP(mp2));
    case CM_INVALIDATEDETAILFIELDINFO:
        if (v)
            v->InvalidateDetails();
        return (MRESULT)TRUE;
    case CM_QUERYDETAILFIELDINFO:
        return QueryDetailFieldInfo(*c, static_cast<PFIELDINFO>(mp1), SHORT1FROMMP(mp2));
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// A worker thread filling a list allocates a record per item: answered on
// its own thread, allocation costs no round trip to the window's thread.
// Only the store's loose set is touched, and it has its own lock; the
// system lock, held by the caller, keeps the window alive meanwhile.
bool AnswerOnCaller(Window *w, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT *result)
{
    // A window whose extra is missing or of another kind gives null here. When the answer is
    // false, the result is left unwritten.
    auto *c = dynamic_cast<CnrExtra *>(w->extra.get());
    if (msg != CM_ALLOCRECORD || !c)
        return false;
    *result = AllocRecord(*c, LONGFROMMP(mp1), SHORT1FROMMP(mp2));
    return true;
}

QWidget *MakePeer(HWND hwnd, QWidget *parentWidget, const CREATESTRUCT &cs)
{
    QWidget *peer = MakeContainerPeer(parentWidget);
    if (Window *w = Lookup(hwnd)) {
        auto extra = std::make_unique<CnrExtra>(hwnd, cs.flStyle);
        // The view is built on a reference to the CnrExtra. Moving the unique_ptr into the window
        // afterwards does not move the object, so that reference stays valid.
        extra->view = MakeContainerView(*extra, peer);
        w->extra = std::move(extra);
    }
    return peer;
}

} // namespace

// The style at creation fixes the size of the record head for the container's whole life, and the
// application's own fields follow that head.
CnrExtra::CnrExtra(HWND h, ULONG style)
    : hwnd(h), store((style & CCS_MINIRECORDCORE) ? sizeof(MINIRECORDCORE) : sizeof(RECORDCORE))
{
}

// The view goes before the records it shows.
CnrExtra::~CnrExtra()
{
    // The explicit reset ensures this order, whatever the order in which the members are declared.
    view.reset();
}

CnrExtra *CnrOf(HWND hwnd)
{
    Window *w = Lookup(hwnd);
    return w ? dynamic_cast<CnrExtra *>(w->extra.get()) : nullptr;
}

ULONG CnrExtra::Style() const
{
    Window *w = Lookup(hwnd);
    return w ? w->style : 0;
}

// The call is synchronous: the owner has handled the notification when it returns, and may have
// destroyed this container. A caller that goes on using members must check life first. Without an
// owner nothing is sent and NULL is returned.
MRESULT CnrExtra::Notify(USHORT code, MPARAM mp2)
{
    Window *w = Lookup(hwnd);
    if (!w || !w->owner)
        return nullptr;
    return WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, code), mp2);
}

void CnrExtra::UserSelection(std::span<const std::pair<PRECORDCORE, bool>> changes)
{
    // Every flag is set before the first notification, so that an owner
    // walking the selection while it is told sees the whole change.
    for (auto [rec, on] : changes) {
        // The list must hold real changes only. A record that was selected already would be
        // counted twice here, whereas SetEmphasis skips such records.
        if (on) {
            rec->flRecordAttr |= CRA_SELECTED;
            ++selected;
            lastSelected = rec;
        } else {
            rec->flRecordAttr &= ~CRA_SELECTED;
            if (selected > 0)
                --selected;
        }
    }
    // The weak pointer expires when this object is destroyed, so the loop can stop without
    // touching a dead member. The span must stay valid through all the notifications.
    std::weak_ptr<int> alive = life;
    HWND h = hwnd;
    for (auto [rec, on] : changes) {
        NOTIFYRECORDEMPHASIS n{h, rec, CRA_SELECTED};
        Notify(CN_EMPHASIS, &n);
        if (alive.expired())
            return;
    }
}

// Both flags and the cursored pointer change before anyone is told. A move from A to B then
// notifies for A first and for B second; a null rec just clears the cursor.
void CnrExtra::UserCursor(PRECORDCORE rec)
{
    PRECORDCORE old = cursored;
    if (old == rec)
        return;
    if (old)
        old->flRecordAttr &= ~CRA_CURSORED;
    if (rec)
        rec->flRecordAttr |= CRA_CURSORED;
    cursored = rec;
    std::weak_ptr<int> alive = life;
    HWND h = hwnd;
    for (PRECORDCORE r : {old, rec}) {
        if (!r)
            continue;
        NOTIFYRECORDEMPHASIS n{h, r, CRA_CURSORED};
        Notify(CN_EMPHASIS, &n);
        if (alive.expired())
            return;
    }
}

// Changes flags, counters and views first and collects what to report in notes, so the owner sees
// the final state at the first notification. Returns FALSE, with nothing changed, for a record
// that is not inserted.
BOOL CnrExtra::SetEmphasis(PRECORDCORE rec, bool on, ULONG mask)
{
    if (!store.IsInserted(rec))
        return FALSE;
    std::vector<std::pair<PRECORDCORE, ULONG>> notes;
    auto select = [&](PRECORDCORE r, bool state) {
        // A record already in the wanted state is left alone, which keeps the count right and
        // sends no CN_EMPHASIS for it.
        if (bool(r->flRecordAttr & CRA_SELECTED) == state)
            return;
        if (state) {
            r->flRecordAttr |= CRA_SELECTED;
            ++selected;
            lastSelected = r;
        } else {
            r->flRecordAttr &= ~CRA_SELECTED;
            if (selected > 0)
                --selected;
        }
        if (view)
            view->SelectRecord(r, state);
        notes.emplace_back(r, CRA_SELECTED);
    };
    if (mask & CRA_SELECTED) {
        if (on && (Style() & CCS_SINGLESEL)) {
            // One selected record at most: the one selected before goes.
            if (lastSelected && lastSelected != rec && store.IsInserted(lastSelected))
                select(lastSelected, false);
            // More than one record can be selected even here, since records may be inserted with
            // the bit set. With three such records and rec a fourth, the step above leaves 2
            // selected; keep is 0, so the whole store is searched for the other two.
            size_t keep = (rec->flRecordAttr & CRA_SELECTED) ? 1 : 0;
            if (selected > keep) {
                // The records are gathered first, so that the view is not called while the store
                // is being walked.
                std::vector<PRECORDCORE> others;
                store.ForEach([&](PRECORDCORE r) {
                    if (r != rec && (r->flRecordAttr & CRA_SELECTED))
                        others.push_back(r);
                });
                for (PRECORDCORE r : others)
                    select(r, false);
            }
        }
        // Selecting rec comes last, which leaves lastSelected on it and puts the deselections
        // first among the notifications.
        select(rec, on);
    }
    if (mask & CRA_CURSORED) {
        PRECORDCORE old = cursored;
        // Setting the cursor takes it from the old record, which gives two notes. Clearing works
        // only on the record that has it; for another record nothing changes.
        if (on && old != rec) {
            if (old) {
                old->flRecordAttr &= ~CRA_CURSORED;
                notes.emplace_back(old, CRA_CURSORED);
            }
            rec->flRecordAttr |= CRA_CURSORED;
            cursored = rec;
            notes.emplace_back(rec, CRA_CURSORED);
        } else if (!on && old == rec) {
            rec->flRecordAttr &= ~CRA_CURSORED;
            cursored = nullptr;
            notes.emplace_back(rec, CRA_CURSORED);
        }
        if (view)
            view->SetCursor(cursored);
    }
    if (ULONG other = mask & ~(CRA_SELECTED | CRA_CURSORED)) {
        ULONG before = rec->flRecordAttr;
        rec->flRecordAttr = on ? (before | other) : (before & ~other);
        // Only bits that really changed are reported: with CRA_INUSE (0x08) set, turning on 0x18
        // gives 0x18, and the XOR leaves 0x10, CRA_FILTERED.
        if (rec->flRecordAttr != before) {
            notes.emplace_back(rec, before ^ rec->flRecordAttr);
            if (view)
                view->RepaintRecord(rec);
        }
    }
    // As in UserSelection, the owner may destroy the container during a notification; nothing
    // after the loop may use a member.
    std::weak_ptr<int> alive = life;
    HWND h = hwnd;
    for (auto [r, bits] : notes) {
        NOTIFYRECORDEMPHASIS n{h, r, bits};
        Notify(CN_EMPHASIS, &n);
        if (alive.expired())
            break;
    }
    return TRUE;
}

// Picks the string by view; CV_NAME wins if CV_TEXT is set as well, and the other views use
// pszIcon.
PSZ CnrExtra::ViewText(PRECORDCORE rec) const
{
    // A MINIRECORDCORE ends before pszText and pszName, so reading them would run into the
    // application's own fields. The size in the store decides, as the records were allocated with
    // it.
    if (store.CoreSize() < sizeof(RECORDCORE))
        return rec->pszIcon;
    if (flWindowAttr & CV_NAME)
        return rec->pszName;
    if (flWindowAttr & CV_TEXT)
        return rec->pszText;
    return rec->pszIcon;
}

} // namespace pm::win::cnr

namespace pm::win {

// Ties the parts together for the window system: ContainerProc answers the messages, MakePeer
// builds the widget with its CnrExtra, and AnswerOnCaller takes record allocation from other
// threads.
void RegisterContainerClass()
{
    // Four bytes of window words: the application keeps its own state in
    // QWL_USER.
    WinSystem::Get().RegisterSystemClass(WC_CONTAINER, cnr::ContainerProc, 0, 4, cnr::MakePeer,
                                         cnr::AnswerOnCaller);
}

} // namespace pm::win
