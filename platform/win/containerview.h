// Inside the container's Qt side: the item model over the record store, the
// delegate of the details cells, the peer's widgets, the view that keeps
// them in step with the container and the filter of their events.
// containermodel.cpp holds the model and the delegate, containerview.cpp the
// view, containerevents.cpp the events and containerdrag.cpp drag and drop.
// Window-system thread only.
#pragma once

#include "win/containerimpl.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>

class QAbstractItemView;
class QFontMetrics;
class QLabel;
class QMouseEvent;
class QListView;
class QSplitter;
class QStackedWidget;
class QTableView;

namespace pm::win::cnr {

constexpr int kPad = 6;                 // text margin inside a details cell
constexpr int kSmallIcon = 16;          // icons of the details view and mini icons
constexpr int kLargeIcon = 32;
constexpr int kIconTextChars = 16;      // width of the text under an icon
constexpr int kSampledRows = 200;       // rows measured to size a column to its contents
constexpr int kAutoWidthChars = 40;     // a column sized to its contents is at most this many characters wide,
                                        // or half the view where that is more
constexpr int kStaleDelayMs = 100;      // how long a stale model may wait for a flush
constexpr qsizetype kDirectSelectRanges = 32;

// Multi-line texts (comments joined by line feeds) show on one line.
QString OneLine(const char *psz);
Qt::Alignment AlignmentOf(ULONG fl);

// The records as rows, without an item object per record.
class CnrModel : public QAbstractTableModel {
public:
    explicit CnrModel(CnrExtra &c) : c_(c) {}

    using QAbstractTableModel::beginInsertColumns;
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginRemoveColumns;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endInsertColumns;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endRemoveColumns;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::endResetModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 1 + int(c_.columns.Shown().size());
    }
    Qt::ItemFlags flags(const QModelIndex &) const override
    {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    // The record of a row; while the model is stale a row may show
    // another record or none, never a freed one.
    PRECORDCORE RecordAt(int row) const { return row >= 0 && row < rows ? c_.store.At(size_t(row)) : nullptr; }
    PFIELDINFO FieldOf(int column) const
    {
        const auto &shown = c_.columns.Shown();
        return column >= 1 && size_t(column) <= shown.size() ? shown[size_t(column) - 1] : nullptr;
    }

    // What a details cell shows.
    QString FieldText(PFIELDINFO fi, PRECORDCORE rec) const;
    QIcon FieldIcon(PFIELDINFO fi, PRECORDCORE rec) const;

    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int rows = 0; // what Qt has been told

private:
    CnrExtra &c_;
};

// Details cells: icons centred where the column aligns them, the column's
// separator lines, and the whole text as a tooltip over a cell too narrow
// for it.
class CnrDelegate : public QStyledItemDelegate {
public:
    explicit CnrDelegate(const CnrModel &model) : model_(model) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // Whether a cell of option.rect shows the whole text.
    static bool FitsCell(const QStyleOptionViewItem &option, const QString &text);

private:
    const CnrModel &model_;
};

// Items of the list view. Each is as large as its own text: in icon view
// the text wraps under the icon, at blanks where it can and anywhere in a
// long word, so that a whole name shows however long it is; in name and
// text views it stays on one line.
class ListDelegate : public QStyledItemDelegate {
public:
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The peer: an optional title over a stack of the list view and the
// details splitter.
class CnrPeer : public QWidget {
public:
    explicit CnrPeer(QWidget *parent);

    QLabel *title;
    QStackedWidget *stack;
    QListView *list;
    QSplitter *splitter;
    QTableView *left;
    QTableView *right;
};

class View;

// Events of the views that PM answers: input first brings a stale model
// up to date; Enter, double click, F1 and the context-menu request become
// notifications; the right button does not select, as on PM.
class ViewEvents : public QObject {
public:
    explicit ViewEvents(View &view) : view_(view) {}
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    // A left-button drag begun on a record: CN_INITDRAG (containerdrag.cpp).
    bool DragMouse(QObject *obj, QMouseEvent *event);

    View &view_;
    PRECORDCORE pressed_ = nullptr; // the record a left-button press began on
    QPoint pressAt_;
};

// The container's Qt side (see CnrView). Window-system thread only.
class View : public CnrView {
public:
    View(CnrExtra &c, CnrPeer *peer);
    ~View() override;

    bool Clean() const override;
    void MarkDirty() override;
    void Flush() override;
    void BeginInsert(size_t row) override;
    void EndInsert(PRECORDCORE rec) override;
    void BeginRemove(size_t row) override;
    void EndRemove() override;
    void BeginInsertColumns(size_t pos, size_t count) override;
    void EndInsertColumns() override;
    void BeginRemoveColumn(size_t pos) override;
    void EndRemoveColumn() override;
    void ColumnFreed(PFIELDINFO fi) override;
    void RecordsArrived(std::span<const PRECORDCORE> recs) override;
    void Arrange() override;
    void InvalidateDetails() override;
    void InvalidateRecords(std::span<const PRECORDCORE> recs) override;
    void SelectRecord(PRECORDCORE rec, bool on) override;
    void SetCursor(PRECORDCORE rec) override;
    void RepaintRecord(PRECORDCORE rec) override;
    void ApplyStyle(ULONG style) override;
    void ApplyViewAttributes() override;
    void ApplySplit() override;
    void FontChanged() override;
    LONG SplitPosition() override;
    LONG ColumnWidth(PFIELDINFO fi) override;
    PRECORDCORE RecordAt(const QPoint &peerPoint) override;
    void Detach() override;

    // From the event filter.
    bool IsViewport(QObject *obj) const;
    bool IsView(QObject *obj) const;
    QWidget *Peer() const { return peer_; }
    CnrPeer *Widgets() const { return peer_; }
    void OnSplitterResized() { ApplySplitSizes(); }
    CnrExtra &Cnr() { return c_; }
    PRECORDCORE RecordAtViewport(QAbstractItemView *view, const QPoint &pos);

private:
    bool Details() const { return c_.flWindowAttr & CV_DETAIL; }
    QAbstractItemView *ActiveView() const;
    void Attach(QAbstractItemView *view, bool on);
    void ApplyColumns();
    void ApplyWidths();
    void ComputeWidths();
    void ResizeSections();
    void GrowWidths();
    void FitPanes(const QFontMetrics &fm);
    int TitleWidth(PFIELDINFO fi, const QFontMetrics &fm);
    int AutoWidth(PFIELDINFO fi, const QFontMetrics &fm);
    void MeasureTexts(std::span<const PRECORDCORE> recs);
    void MeasureAllTexts();
    const char *CellBytes(PFIELDINFO fi, PRECORDCORE rec, char (&buf)[32]) const;
    int EstimatedWidth(const char *psz) const;
    int NaturalSplit();
    void ApplySplitSizes();
    void SyncSelection();
    void Schedule(int ms);
    void RowSelection(int row, QItemSelection &sel) const;
    void OnSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void OnCurrentChanged(const QModelIndex &current);
    int CurrentColumn() const;

    CnrExtra &c_;
    QPointer<CnrPeer> peer_;
    std::unique_ptr<CnrModel> model_;
    std::unique_ptr<QItemSelectionModel> sm_;
    std::unique_ptr<CnrDelegate> delegate_;
    std::unique_ptr<ListDelegate> listDelegate_ = std::make_unique<ListDelegate>();
    std::unique_ptr<ViewEvents> events_;
    std::unique_ptr<QTimer> timer_ = std::make_unique<QTimer>();
    bool structureDirty_ = false;
    bool selDirty_ = false;
    bool widthsDirty_ = true;
    bool widthsGrow_ = false; // records came in since the columns last grew to fit
    bool applyingWidths_ = false;
    bool inSelectionHandler_ = false;
    int suppress_ = 0; // selection-model signals of our own making
    int rowHeight_ = 18;
    // Each column's own width (what CMA_FIELDWIDTH reports, and what a
    // printed page starts from), and the width it is shown at, given way
    // to keep its pane's columns in view.
    std::unordered_map<PFIELDINFO, int> widths_;
    std::unordered_map<PFIELDINFO, int> fitted_;
    std::unordered_set<PFIELDINFO> userSized_;
    // The widest text of each column among the records (as they arrived:
    // a record taken out leaves it as it was until the list is empty), and
    // the advances of the ASCII letters in the font, which bound a text's
    // width without laying it out.
    std::unordered_map<PFIELDINFO, int> widest_;
    std::array<int, 128> advances_{};
};

} // namespace pm::win::cnr
