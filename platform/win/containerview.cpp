// The Qt side of WC_CONTAINER: a table model over the record store (no item
// objects per record), one QListView for the icon, name and text views and
// two QTableView panes in a splitter for the details view, all sharing one
// selection model. Column 0 of the model is the record itself (list views);
// column i+1 is the i-th details column.
#include "win/containerview.h"

#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace pm::win::cnr {

CnrPeer::CnrPeer(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    title = new QLabel(this);
    title->hide();
    layout->addWidget(title);
    stack = new QStackedWidget(this);
    layout->addWidget(stack, 1);
    list = new QListView(stack);
    stack->addWidget(list);
    splitter = new QSplitter(Qt::Horizontal, stack);
    stack->addWidget(splitter);
    left = new QTableView(splitter);
    right = new QTableView(splitter);
    splitter->addWidget(left);
    splitter->addWidget(right);
    // A container that grows or shrinks keeps its split bar where it is.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    left->hide();
    setFocusPolicy(Qt::StrongFocus);
}

View::View(CnrExtra &c, CnrPeer *peer)
    : c_(c), peer_(peer), model_(std::make_unique<CnrModel>(c)),
      sm_(std::make_unique<QItemSelectionModel>(model_.get())), delegate_(std::make_unique<CnrDelegate>(*model_)),
      events_(std::make_unique<ViewEvents>(*this))
{
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Flush(); });
    QObject::connect(sm_.get(), &QItemSelectionModel::selectionChanged, model_.get(),
                     [this](const QItemSelection &s, const QItemSelection &d) { OnSelectionChanged(s, d); });
    QObject::connect(sm_.get(), &QItemSelectionModel::currentChanged, model_.get(),
                     [this](const QModelIndex &current, const QModelIndex &) { OnCurrentChanged(current); });

    peer->installEventFilter(events_.get());
    peer->splitter->installEventFilter(events_.get());
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(peer->list),
                                 static_cast<QAbstractItemView *>(peer->left),
                                 static_cast<QAbstractItemView *>(peer->right)}) {
        v->installEventFilter(events_.get());
        v->viewport()->installEventFilter(events_.get());
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setTabKeyNavigation(false);
        v->setDragEnabled(false);
        v->setAutoScroll(true);
    }
    for (QTableView *t : {peer->left, peer->right}) {
        t->setItemDelegate(delegate_.get());
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setShowGrid(false);
        t->setWordWrap(false);
        t->setCornerButtonEnabled(false);
        t->setIconSize(QSize(kSmallIcon, kSmallIcon));
        t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        QHeaderView *vh = t->verticalHeader();
        vh->hide();
        vh->setMinimumSectionSize(1);
        vh->setSectionResizeMode(QHeaderView::Fixed);
        QHeaderView *hh = t->horizontalHeader();
        hh->setHighlightSections(false);
        hh->setSectionsClickable(false);
        hh->setStretchLastSection(false);
        hh->setMinimumSectionSize(0);
        hh->setSectionResizeMode(QHeaderView::Interactive);
        QObject::connect(hh, &QHeaderView::sectionResized, model_.get(), [this, hh](int logical, int, int size) {
            // Only a size the user gives a shown column is kept; hiding a
            // column also "resizes" it to nothing.
            if (applyingWidths_ || hh->isSectionHidden(logical))
                return;
            PFIELDINFO fi = model_->FieldOf(logical);
            if (!fi)
                return;
            widths_[fi] = size;
            fitted_.erase(fi);
            userSized_.insert(fi);
            applyingWidths_ = true;
            for (QTableView *pane : {peer_->left, peer_->right})
                if (pane->model() == model_.get() && pane->horizontalHeader() != hh)
                    pane->horizontalHeader()->resizeSection(logical, size);
            applyingWidths_ = false;
        });
    }
    // The two panes scroll together; only the right one shows its bar.
    peer->left->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(peer->left->verticalScrollBar(), &QScrollBar::valueChanged, peer->right->verticalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(peer->right->verticalScrollBar(), &QScrollBar::valueChanged, peer->left->verticalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(peer->splitter, &QSplitter::splitterMoved, model_.get(), [this](int pos, int) {
        c_.xSplit = pos;
    });
    // Items are as large as their own text (ListDelegate), not all as
    // large as the first one.
    peer->list->setItemDelegate(listDelegate_.get());
    peer->list->setUniformItemSizes(false);
    // By pixels, so that a column of flowed names wider than the view can
    // be scrolled through (by items, Qt steps whole columns).
    peer->list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    peer->list->setMovement(QListView::Static);
    peer->list->setResizeMode(QListView::Adjust);
}

View::~View()
{
    // A container destroyed without WM_DESTROY goes with the window system
    // at process exit, when Qt's own statics may be gone already: its Qt
    // objects are left to the process instead of being torn down.
    if (peer_) {
        (void)model_.release();
        (void)sm_.release();
        (void)delegate_.release();
        (void)listDelegate_.release();
        (void)events_.release();
        (void)timer_.release();
    }
}

void View::Detach()
{
    timer_->stop();
    if (!peer_)
        return;
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(peer_->list),
                                 static_cast<QAbstractItemView *>(peer_->left),
                                 static_cast<QAbstractItemView *>(peer_->right)}) {
        Attach(v, false);
        v->removeEventFilter(events_.get());
        v->viewport()->removeEventFilter(events_.get());
        v->setItemDelegate(nullptr);
    }
    peer_->removeEventFilter(events_.get());
    peer_->splitter->removeEventFilter(events_.get());
    peer_ = nullptr;
}

bool View::Clean() const
{
    return !structureDirty_ && c_.store.Normalized() && size_t(model_->rows) == c_.store.Count();
}

void View::Schedule(int ms)
{
    if (!timer_->isActive() || timer_->remainingTime() > ms)
        timer_->start(ms);
}

void View::MarkDirty()
{
    structureDirty_ = true;
    Schedule(kStaleDelayMs);
}

QAbstractItemView *View::ActiveView() const
{
    if (!peer_)
        return nullptr;
    if (Details())
        return peer_->right;
    return peer_->list;
}

void View::Flush()
{
    timer_->stop();
    if (!Clean()) {
        c_.store.Normalize();
        QAbstractItemView *active = ActiveView();
        int vscroll = active ? active->verticalScrollBar()->value() : 0;
        int hscroll = active ? active->horizontalScrollBar()->value() : 0;
        ++suppress_;
        model_->beginResetModel();
        model_->rows = int(c_.store.Count());
        model_->endResetModel();
        if (model_->rows == 0)
            widest_.clear();
        if (c_.cursored)
            sm_->setCurrentIndex(model_->index(int(c_.store.Position(c_.cursored)), CurrentColumn()),
                                 QItemSelectionModel::NoUpdate);
        --suppress_;
        structureDirty_ = false;
        selDirty_ = true;
        widthsDirty_ = true;
        widthsGrow_ = true;
        if (peer_ && active && active->isVisible()) {
            active->doItemsLayout();
            active->verticalScrollBar()->setValue(vscroll);
            active->horizontalScrollBar()->setValue(hscroll);
        }
    }
    if (selDirty_)
        SyncSelection();
    if (widthsGrow_)
        GrowWidths();
}

void View::RowSelection(int row, QItemSelection &sel) const
{
    sel.append(QItemSelectionRange(model_->index(row, 0), model_->index(row, model_->columnCount() - 1)));
}

// Makes the Qt selection what the records' CRA_SELECTED says, in runs.
void View::SyncSelection()
{
    selDirty_ = false;
    QItemSelection sel;
    if (c_.selected) {
        int last = model_->columnCount() - 1;
        int start = -1;
        for (int row = 0; row <= model_->rows; ++row) {
            PRECORDCORE r = row < model_->rows ? c_.store.At(size_t(row)) : nullptr;
            bool on = r && (r->flRecordAttr & CRA_SELECTED);
            if (on && start < 0)
                start = row;
            else if (!on && start >= 0) {
                sel.append(QItemSelectionRange(model_->index(start, 0), model_->index(row - 1, last)));
                start = -1;
            }
        }
    }
    ++suppress_;
    sm_->select(sel, QItemSelectionModel::ClearAndSelect);
    --suppress_;
}

void View::BeginInsert(size_t row)
{
    ++suppress_;
    model_->beginInsertRows(QModelIndex(), int(row), int(row));
}

void View::EndInsert(PRECORDCORE rec)
{
    ++model_->rows;
    model_->endInsertRows();
    --suppress_;
    widthsDirty_ = true;
    widthsGrow_ = true;
    Schedule(kStaleDelayMs);
    if (rec->flRecordAttr & CRA_SELECTED)
        SelectRecord(rec, true);
}

void View::BeginRemove(size_t row)
{
    ++suppress_;
    model_->beginRemoveRows(QModelIndex(), int(row), int(row));
}

void View::EndRemove()
{
    --model_->rows;
    model_->endRemoveRows();
    --suppress_;
    widthsDirty_ = true;
    if (model_->rows == 0)
        widest_.clear();
}

void View::BeginInsertColumns(size_t pos, size_t count)
{
    ++suppress_;
    model_->beginInsertColumns(QModelIndex(), int(pos) + 1, int(pos + count));
}

void View::EndInsertColumns()
{
    model_->endInsertColumns();
    --suppress_;
    // New columns take part in the selected rows.
    selDirty_ = true;
    widthsDirty_ = true;
    FontChanged();
    ApplySplit();
    Schedule(0);
}

void View::BeginRemoveColumn(size_t pos)
{
    ++suppress_;
    model_->beginRemoveColumns(QModelIndex(), int(pos) + 1, int(pos) + 1);
}

void View::EndRemoveColumn()
{
    model_->endRemoveColumns();
    --suppress_;
    widthsDirty_ = true;
}

void View::ColumnFreed(PFIELDINFO fi)
{
    widths_.erase(fi);
    fitted_.erase(fi);
    widest_.erase(fi);
    userSized_.erase(fi);
}

void View::Arrange()
{
    Flush();
    if (peer_ && !Details() && peer_->list->isVisible())
        peer_->list->doItemsLayout();
}

void View::InvalidateDetails()
{
    Flush();
    widthsDirty_ = true;
    ApplyWidths();
    if (int n = model_->columnCount(); n > 1)
        emit model_->headerDataChanged(Qt::Horizontal, 1, n - 1);
    if (peer_) {
        ApplySplitSizes();
        peer_->left->viewport()->update();
        peer_->right->viewport()->update();
    }
}

void View::InvalidateRecords(std::span<const PRECORDCORE> recs)
{
    if (recs.empty())
        MeasureAllTexts();
    else
        MeasureTexts(recs);
    Flush();
    if (model_->rows == 0)
        return;
    int last = model_->columnCount() - 1;
    if (recs.empty()) {
        emit model_->dataChanged(model_->index(0, 0), model_->index(model_->rows - 1, last));
        return;
    }
    for (PRECORDCORE rec : recs) {
        int row = int(c_.store.Position(rec));
        emit model_->dataChanged(model_->index(row, 0), model_->index(row, last));
    }
}

void View::SelectRecord(PRECORDCORE rec, bool on)
{
    // A handful of changes go to the selection model at once; a run of them
    // (select all over many records) is applied in one pass later, since
    // each change costs Qt the number of ranges already selected.
    if (!selDirty_ && !inSelectionHandler_ && Clean() && sm_->selection().size() < kDirectSelectRanges) {
        QItemSelection sel;
        RowSelection(int(c_.store.Position(rec)), sel);
        ++suppress_;
        sm_->select(sel, on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
        --suppress_;
        return;
    }
    selDirty_ = true;
    Schedule(0);
}

int View::CurrentColumn() const
{
    if (!Details())
        return 0;
    for (int col = 1; col < model_->columnCount(); ++col) {
        PFIELDINFO fi = model_->FieldOf(col);
        if (fi && !(fi->flData & CFA_INVISIBLE))
            return col;
    }
    return 0;
}

void View::SetCursor(PRECORDCORE rec)
{
    if (!Clean()) {
        MarkDirty(); // the flush sets the current index from the cursored record
        return;
    }
    ++suppress_;
    if (rec)
        sm_->setCurrentIndex(model_->index(int(c_.store.Position(rec)), CurrentColumn()),
                             QItemSelectionModel::NoUpdate);
    else
        sm_->clearCurrentIndex();
    --suppress_;
}

void View::RepaintRecord(PRECORDCORE rec)
{
    InvalidateRecords(std::span<const PRECORDCORE>(&rec, 1));
}

void View::OnSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (suppress_)
        return;
    if (!Clean()) {
        // Rows of a stale model do not name records; the records keep
        // what they carry and the view is made to show it again.
        selDirty_ = true;
        Schedule(0);
        return;
    }
    std::vector<int> on, off;
    for (const QItemSelectionRange &r : selected)
        for (int row = r.top(); row <= r.bottom(); ++row)
            on.push_back(row);
    for (const QItemSelectionRange &r : deselected)
        for (int row = r.top(); row <= r.bottom(); ++row)
            off.push_back(row);
    std::sort(on.begin(), on.end());
    on.erase(std::unique(on.begin(), on.end()), on.end());
    std::sort(off.begin(), off.end());
    off.erase(std::unique(off.begin(), off.end()), off.end());
    std::vector<std::pair<PRECORDCORE, bool>> changes;
    for (int row : off) {
        if (std::binary_search(on.begin(), on.end(), row))
            continue;
        PRECORDCORE rec = model_->RecordAt(row);
        if (rec && (rec->flRecordAttr & CRA_SELECTED) && !sm_->rowIntersectsSelection(row, QModelIndex()))
            changes.emplace_back(rec, false);
    }
    for (int row : on) {
        PRECORDCORE rec = model_->RecordAt(row);
        if (rec && !(rec->flRecordAttr & CRA_SELECTED))
            changes.emplace_back(rec, true);
    }
    if (changes.empty())
        return;
    // The owner may answer a notification with changes of its own (or by
    // destroying the container): nothing here is touched after it is told.
    inSelectionHandler_ = true;
    std::weak_ptr<int> alive = c_.life;
    c_.UserSelection(changes);
    if (!alive.expired())
        inSelectionHandler_ = false;
}

void View::OnCurrentChanged(const QModelIndex &current)
{
    PRECORDCORE rec = current.isValid() && Clean() ? model_->RecordAt(current.row()) : nullptr;
    if (suppress_) {
        // Qt moved the current row while rows came or went: follow it
        // without telling anyone.
        if (rec && rec != c_.cursored) {
            if (c_.cursored)
                c_.cursored->flRecordAttr &= ~CRA_CURSORED;
            rec->flRecordAttr |= CRA_CURSORED;
            c_.cursored = rec;
        }
        return;
    }
    c_.UserCursor(rec);
}

void View::Attach(QAbstractItemView *view, bool on)
{
    if (on == (view->model() == model_.get()))
        return;
    QItemSelectionModel *before = view->selectionModel();
    view->setModel(on ? model_.get() : nullptr);
    QItemSelectionModel *made = view->selectionModel();
    if (on) {
        view->setSelectionModel(sm_.get());
        if (made != sm_.get())
            delete made;
    }
    if (before && before != sm_.get() && before != made)
        delete before;
}

void View::ApplyStyle(ULONG style)
{
    if (!peer_)
        return;
    auto mode = QAbstractItemView::SingleSelection;
    if (style & CCS_SINGLESEL)
        mode = QAbstractItemView::SingleSelection;
    else if (style & CCS_EXTENDSEL)
        mode = QAbstractItemView::ExtendedSelection;
    else if (style & CCS_MULTIPLESEL)
        mode = QAbstractItemView::MultiSelection;
    // Changing the mode leaves the records selected as they are.
    peer_->list->setSelectionMode(mode);
    peer_->left->setSelectionMode(mode);
    peer_->right->setSelectionMode(mode);
}

void View::ApplyViewAttributes()
{
    if (!peer_)
        return;
    Flush();
    ULONG a = c_.flWindowAttr;
    CnrPeer *p = peer_;
    if ((a & CA_CONTAINERTITLE) && c_.pszTitle) {
        p->title->setText(QString::fromUtf8(c_.pszTitle));
        p->title->setAlignment((a & CA_TITLERIGHT) ? Qt::AlignRight
                               : (a & CA_TITLELEFT) ? Qt::AlignLeft
                                                    : Qt::AlignHCenter);
        p->title->show();
    } else {
        p->title->hide();
    }
    if (a & CV_DETAIL) {
        Attach(p->list, false);
        Attach(p->right, true);
        p->stack->setCurrentWidget(p->splitter);
        bool titles = a & CA_DETAILSVIEWTITLES;
        p->left->horizontalHeader()->setVisible(titles);
        p->right->horizontalHeader()->setVisible(titles);
        p->setFocusProxy(p->right);
        ApplySplit();
    } else {
        Attach(p->left, false);
        Attach(p->right, false);
        // The text shown changes with the view: the list reads it anew.
        Attach(p->list, false);
        bool flow = a & CV_FLOW;
        QListView *l = p->list;
        if (a & (CV_NAME | CV_TEXT)) {
            l->setViewMode(QListView::ListMode);
            l->setGridSize(QSize());
            l->setWordWrap(false);
            l->setFlow(QListView::TopToBottom);
            l->setWrapping(flow);
            l->setLayoutMode(QListView::Batched);
            l->setBatchSize(1000);
            int side = (a & CV_MINI) ? kSmallIcon : kLargeIcon;
            l->setIconSize((a & CV_NAME) ? QSize(side, side) : QSize(0, 0));
            l->setSpacing(1);
        } else {
            l->setViewMode(QListView::IconMode);
            l->setFlow(QListView::LeftToRight);
            l->setWrapping(true);
            l->setLayoutMode(QListView::SinglePass);
            l->setMovement(QListView::Static);
            l->setWordWrap(true);
            QSize icon = c_.slBitmapOrIcon.cx > 0 && c_.slBitmapOrIcon.cy > 0
                             ? QSize(c_.slBitmapOrIcon.cx, c_.slBitmapOrIcon.cy)
                             : QSize(kLargeIcon, kLargeIcon);
            l->setIconSize(icon);
            // No grid: a grid cell is one size for all, and each item here
            // is as tall as its name's lines.
            l->setGridSize(QSize());
            l->setSpacing(kPad);
        }
        Attach(l, true);
        p->stack->setCurrentWidget(l);
        p->setFocusProxy(l);
    }
    if (c_.cursored && Clean()) {
        ++suppress_;
        sm_->setCurrentIndex(model_->index(int(c_.store.Position(c_.cursored)), CurrentColumn()),
                             QItemSelectionModel::NoUpdate);
        --suppress_;
    }
}

void View::ApplySplit()
{
    if (!peer_)
        return;
    CnrPeer *p = peer_;
    bool split = Details() && c_.splitAfter && c_.columns.IsShown(c_.splitAfter);
    Attach(p->left, split);
    p->left->setVisible(split);
    if (split) {
        // Both panes keep a horizontal bar so that their rows line up.
        p->left->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        p->right->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        p->right->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    ApplyColumns();
    ApplySplitSizes();
    if (split)
        p->left->verticalScrollBar()->setValue(p->right->verticalScrollBar()->value());
}

void View::ApplyColumns()
{
    if (!peer_)
        return;
    int split = Details() && c_.splitAfter ? c_.columns.IndexOf(c_.splitAfter) : -1;
    int n = model_->columnCount();
    applyingWidths_ = true;
    for (QTableView *t : {peer_->left, peer_->right}) {
        if (t->model() != model_.get())
            continue;
        bool leftPane = t == peer_->left;
        t->setColumnHidden(0, true);
        for (int col = 1; col < n; ++col) {
            PFIELDINFO fi = model_->FieldOf(col);
            bool inPane = leftPane ? col - 1 <= split : col - 1 > split;
            t->setColumnHidden(col, (fi->flData & CFA_INVISIBLE) || !inPane);
        }
        t->verticalHeader()->setDefaultSectionSize(rowHeight_);
    }
    applyingWidths_ = false;
    ApplyWidths();
}

void View::ComputeWidths()
{
    if (!widthsDirty_ || !peer_)
        return;
    widthsDirty_ = false;
    QFontMetrics fm(peer_->font());
    for (int col = 1; col < model_->columnCount(); ++col) {
        PFIELDINFO fi = model_->FieldOf(col);
        if (fi->cxWidth)
            widths_[fi] = int(fi->cxWidth);
        else if (!userSized_.count(fi))
            widths_[fi] = AutoWidth(fi, fm);
    }
    FitPanes(fm);
}

void View::ApplyWidths()
{
    ComputeWidths();
    ResizeSections();
}

// Columns sized to their contents grow as records fill the list (a search
// adding files), so that new records are not cut at widths measured before
// they came; a column shrinks only when the details are measured afresh.
void View::GrowWidths()
{
    widthsGrow_ = false;
    if (!peer_ || !Details())
        return;
    QFontMetrics fm(peer_->font());
    auto before = fitted_;
    for (int col = 1; col < model_->columnCount(); ++col) {
        PFIELDINFO fi = model_->FieldOf(col);
        if (!fi->cxWidth && !userSized_.count(fi) && !(fi->flData & CFA_INVISIBLE))
            widths_[fi] = std::max(widths_[fi], AutoWidth(fi, fm));
    }
    FitPanes(fm);
    if (fitted_ != before)
        ResizeSections();
}

// In each pane the columns sized to their contents give way, widest first,
// until the pane's columns fit its width, so that one long text does not
// push the columns after it out of view; a cut cell shows its whole text
// on hover. No column becomes narrower than its title.
void View::FitPanes(const QFontMetrics &fm)
{
    fitted_ = widths_;
    for (QTableView *pane : {peer_->left, peer_->right}) {
        if (pane->model() != model_.get() || !pane->isVisible())
            continue;
        int room = pane->viewport()->width();
        std::vector<PFIELDINFO> sized;
        for (int col = 1; col < model_->columnCount(); ++col) {
            if (pane->isColumnHidden(col))
                continue;
            PFIELDINFO fi = model_->FieldOf(col);
            if (fi->cxWidth || userSized_.count(fi))
                room -= fitted_[fi];
            else
                sized.push_back(fi);
        }
        std::sort(sized.begin(), sized.end(), [this](PFIELDINFO a, PFIELDINFO b) { return fitted_[a] < fitted_[b]; });
        for (size_t i = 0; i < sized.size(); ++i) {
            int share = room / int(sized.size() - i);
            int &cx = fitted_[sized[i]];
            if (cx > share)
                cx = std::max(share, TitleWidth(sized[i], fm) + 2 * kPad);
            room -= cx;
        }
    }
}

void View::ResizeSections()
{
    if (!peer_)
        return;
    applyingWidths_ = true;
    for (QTableView *t : {peer_->left, peer_->right}) {
        if (t->model() != model_.get())
            continue;
        for (int col = 1; col < model_->columnCount(); ++col) {
            PFIELDINFO fi = model_->FieldOf(col);
            auto shown = fitted_.find(fi);
            t->horizontalHeader()->resizeSection(col, shown != fitted_.end() ? shown->second : widths_[fi]);
        }
    }
    applyingWidths_ = false;
}

// The width of a column sized to its contents: the title and the records
// in view (or the first ones), not every record of a long list. A long text
// does not make its column wider than a share of the view, so that every
// column stays within reach; the cell shows the whole text as a tooltip and
// a person can still widen the column.
int View::TitleWidth(PFIELDINFO fi, const QFontMetrics &fm)
{
    if (fi->flTitle & CFA_BITMAPORICON)
        return kSmallIcon;
    if (fi->pTitleData)
        return fm.horizontalAdvance(QString::fromUtf8(static_cast<const char *>(fi->pTitleData)));
    return 0;
}

int View::AutoWidth(PFIELDINFO fi, const QFontMetrics &fm)
{
    int title = TitleWidth(fi, fm);
    int first = 0;
    if (peer_ && peer_->right->model() == model_.get() && peer_->right->isVisible()) {
        QModelIndex top = peer_->right->indexAt(QPoint(0, 0));
        first = top.isValid() ? top.row() : 0;
    }
    int contents = 0;
    int last = std::min(model_->rows, first + kSampledRows);
    for (int row = first; row < last; ++row) {
        PRECORDCORE rec = model_->RecordAt(row);
        if (!rec)
            continue;
        if (fi->flData & CFA_BITMAPORICON)
            contents = std::max(contents, kSmallIcon);
        else
            contents = std::max(contents, fm.horizontalAdvance(model_->FieldText(fi, rec)));
    }
    if (auto widest = widest_.find(fi); widest != widest_.end())
        contents = std::max(contents, widest->second);
    int cap = std::max(kAutoWidthChars * fm.averageCharWidth(), peer_ ? peer_->width() / 2 : 0);
    return std::max(title, std::min(contents, cap)) + 2 * kPad;
}

void View::RecordsArrived(std::span<const PRECORDCORE> recs)
{
    MeasureTexts(recs);
    widthsGrow_ = true;
}

// Keeps the widest text of each column as records come, so that the columns
// fit records far below the rows in view (a search fills the list in
// batches). An ASCII text is measured by the sum of its letters' advances,
// without a layout: a search adds texts faster than they can be laid out.
void View::MeasureTexts(std::span<const PRECORDCORE> recs)
{
    if (!peer_ || recs.empty())
        return;
    QFontMetrics fm(peer_->font());
    if (advances_['0'] == 0)
        for (int ch = 0; ch < int(advances_.size()); ++ch)
            advances_[size_t(ch)] = fm.horizontalAdvance(QChar(ch));
    char buf[32];
    for (PFIELDINFO fi : c_.columns.Shown()) {
        if (fi->flData & CFA_BITMAPORICON)
            continue;
        int &widest = widest_[fi];
        for (PRECORDCORE rec : recs) {
            int width = EstimatedWidth(CellBytes(fi, rec, buf));
            if (width < 0)
                width = fm.horizontalAdvance(model_->FieldText(fi, rec));
            widest = std::max(widest, width);
        }
    }
}

// The bytes a cell shows before its line breaks are joined, without making
// a QString of them: the record's own string, or the number, date or time
// written into buf.
const char *View::CellBytes(PFIELDINFO fi, PRECORDCORE rec, char (&buf)[32]) const
{
    buf[0] = '\0';
    if (fi->flData & CFA_STRING) {
        PSZ psz = nullptr;
        return ReadField(c_.store, rec, fi->offStruct, &psz, sizeof psz) && psz ? psz : buf;
    }
    if (fi->flData & CFA_ULONG) {
        ULONG ul = 0;
        if (ReadField(c_.store, rec, fi->offStruct, &ul, sizeof ul))
            std::snprintf(buf, sizeof buf, "%lu", (unsigned long)ul);
    } else if (fi->flData & CFA_DATE) {
        CDATE d{};
        if (ReadField(c_.store, rec, fi->offStruct, &d, sizeof d))
            CountryDateText(d, buf);
    } else if (fi->flData & CFA_TIME) {
        CTIME t{};
        if (ReadField(c_.store, rec, fi->offStruct, &t, sizeof t))
            CountryTimeText(t, buf);
    }
    return buf;
}

void View::MeasureAllTexts()
{
    widest_.clear();
    std::vector<PRECORDCORE> recs;
    recs.reserve(c_.store.Count());
    c_.store.ForEach([&](PRECORDCORE r) { recs.push_back(r); });
    MeasureTexts(recs);
}

// The text's width from its letters' advances, at least its laid-out
// width as kerning narrows text as a rule (a line break counts as the blank
// that joins the lines); -1 for a text with letters outside ASCII, whose
// width only a layout tells.
int View::EstimatedWidth(const char *psz) const
{
    int width = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(psz); *p; ++p) {
        if (*p >= advances_.size())
            return -1;
        width += advances_[*p == '\r' || *p == '\n' ? ' ' : *p];
    }
    return width;
}

int View::NaturalSplit()
{
    if (!peer_ || !c_.splitAfter)
        return 0;
    ComputeWidths();
    int split = c_.columns.IndexOf(c_.splitAfter);
    int w = 2 * peer_->left->frameWidth();
    for (int i = 0; i <= split; ++i) {
        PFIELDINFO fi = c_.columns.Shown()[size_t(i)];
        if (!(fi->flData & CFA_INVISIBLE))
            w += widths_[fi];
    }
    return w;
}

void View::ApplySplitSizes()
{
    if (!peer_ || !peer_->left->isVisibleTo(peer_))
        return;
    int total = peer_->splitter->width() - peer_->splitter->handleWidth();
    if (total <= 0)
        return;
    int x = c_.xSplit >= 0 ? int(c_.xSplit) : NaturalSplit();
    x = std::clamp(x, 0, total);
    peer_->splitter->setSizes({x, total - x});
}

LONG View::SplitPosition()
{
    return c_.xSplit >= 0 ? c_.xSplit : NaturalSplit();
}

LONG View::ColumnWidth(PFIELDINFO fi)
{
    if (fi->flData & CFA_INVISIBLE)
        return 0;
    ComputeWidths();
    auto it = widths_.find(fi);
    return it == widths_.end() ? 0 : it->second;
}

void View::FontChanged()
{
    if (!peer_)
        return;
    QFontMetrics fm(peer_->font());
    bool icons = std::any_of(c_.columns.Shown().begin(), c_.columns.Shown().end(),
                             [](PFIELDINFO fi) { return fi->flData & CFA_BITMAPORICON; });
    rowHeight_ = std::max(fm.height() + 4, icons ? kSmallIcon + 2 : 0);
    advances_.fill(0);
    MeasureAllTexts();
    widthsDirty_ = true;
    ApplyColumns();
    if (!Details() && peer_->list->model() == model_.get())
        ApplyViewAttributes();
}

PRECORDCORE View::RecordAtViewport(QAbstractItemView *view, const QPoint &pos)
{
    Flush();
    QModelIndex index = view->indexAt(pos);
    return index.isValid() ? model_->RecordAt(index.row()) : nullptr;
}

PRECORDCORE View::RecordAt(const QPoint &peerPoint)
{
    if (!peer_)
        return nullptr;
    std::vector<QAbstractItemView *> views;
    if (Details())
        views = {peer_->left, peer_->right};
    else
        views = {peer_->list};
    for (QAbstractItemView *v : views) {
        if (!v->isVisible() || v->model() != model_.get())
            continue;
        QPoint pos = v->viewport()->mapFrom(peer_.data(), peerPoint);
        if (v->viewport()->rect().contains(pos))
            return RecordAtViewport(v, pos);
    }
    return nullptr;
}

bool View::IsViewport(QObject *obj) const
{
    return peer_ && (obj == peer_->list->viewport() || obj == peer_->left->viewport() ||
                     obj == peer_->right->viewport());
}

bool View::IsView(QObject *obj) const
{
    return peer_ && (obj == peer_->list || obj == peer_->left || obj == peer_->right);
}

QWidget *MakeContainerPeer(QWidget *parent)
{
    return new CnrPeer(parent);
}

std::unique_ptr<CnrView> MakeContainerView(CnrExtra &cnr, QWidget *peer)
{
    return std::make_unique<View>(cnr, static_cast<CnrPeer *>(peer));
}

} // namespace pm::win::cnr
