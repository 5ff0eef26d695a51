// The container's item model and the delegate of its details cells.
#include "win/containerview.h"
#include "win/icons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

namespace pm::win::cnr {

// Supplies the text, icons and alignment that the container's views show, and draws or measures
// their items. The model answers column 0 from the record itself and later columns through a
// FIELDINFO, whose flags select how the bytes at its offset are read; values are read afresh on
// each request. CnrDelegate adds icon placement, separators and tooltips to details cells.
// ListDelegate breaks icon-view text into lines in initStyleOption, which its size calculation
// also calls, so that measured and painted lines agree.
QString OneLine(const char *psz)
{
    QString s = QString::fromUtf8(psz);
    // Most text skips the expression. A run of breaks becomes a single blank, so "a\r\n\r\nb"
    // reads "a b".
    if (s.contains('\n') || s.contains('\r')) {
        static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
        s.replace(breaks, QStringLiteral(" "));
    }
    return s;
}

Qt::Alignment AlignmentOf(ULONG fl)
{
    // Left and vertically centred are the defaults; when flags conflict, right wins over centre
    // and top over bottom.
    Qt::Alignment a = Qt::AlignLeft;
    if (fl & CFA_RIGHT)
        a = Qt::AlignRight;
    else if (fl & CFA_CENTER)
        a = Qt::AlignHCenter;
    if (fl & CFA_TOP)
        a |= Qt::AlignTop;
    else if (fl & CFA_BOTTOM)
        a |= Qt::AlignBottom;
    else
        a |= Qt::AlignVCenter;
    return a;
}

// The first type flag that matches decides how the field is read. A field that does not fit inside
// the record gives empty text instead of reading past its end.
QString CnrModel::FieldText(PFIELDINFO fi, PRECORDCORE rec) const
{
    const RecordStore &store = c_.store;
    if (fi->flData & CFA_STRING) {
        // The record holds a pointer to the text, not the characters, so the size checked is that
        // of the pointer.
        PSZ psz = nullptr;
        return ReadField(store, rec, fi->offStruct, &psz, sizeof psz) && psz ? OneLine(psz) : QString();
    }
    if (fi->flData & CFA_ULONG) {
        ULONG ul = 0;
        return ReadField(store, rec, fi->offStruct, &ul, sizeof ul) ? QString::number(ul) : QString();
    }
    if (fi->flData & CFA_DATE) {
        // A zeroed date has month 0 and shows as empty, whereas a zeroed time is valid midnight
        // and shows as 12:00:00 AM on a 12-hour clock with a colon separator.
        CDATE d{};
        return ReadField(store, rec, fi->offStruct, &d, sizeof d) ? CountryDate(d) : QString();
    }
    if (fi->flData & CFA_TIME) {
        CTIME t{};
        return ReadField(store, rec, fi->offStruct, &t, sizeof t) ? CountryTime(t) : QString();
    }
    return QString();
}

QIcon CnrModel::FieldIcon(PFIELDINFO fi, PRECORDCORE rec) const
{
    HPOINTER h = NULLHANDLE;
    if (!(fi->flData & CFA_BITMAPORICON) || !ReadField(c_.store, rec, fi->offStruct, &h, sizeof h))
        return QIcon();
    return IconFromHandle(h);
}

QVariant CnrModel::data(const QModelIndex &index, int role) const
{
    PRECORDCORE rec = RecordAt(index.row());
    if (!rec)
        return QVariant();
    // Target emphasis: the record a drag is over.
    if (role == Qt::BackgroundRole)
        return (rec->flRecordAttr & CRA_TARGET) ? QVariant(QApplication::palette().highlight().color().lighter(160))
                                                : QVariant();
    // Answered before FieldOf because this column has no FIELDINFO: column i of the set is model
    // column i + 1.
    if (index.column() == 0) {
        switch (role) {
        case Qt::DisplayRole:
            if (PSZ psz = c_.ViewText(rec))
                return OneLine(psz);
            return QString();
        case Qt::DecorationRole:
            // Only the icon and name views get an icon here; in other views column 0 is text
            // alone.
            if (c_.flWindowAttr & (CV_ICON | CV_NAME))
                return IconFromHandle(rec->hptrIcon);
            return QVariant();
        default:
            return QVariant();
        }
    }
    PFIELDINFO fi = FieldOf(index.column());
    if (!fi)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return FieldText(fi, rec);
    case Qt::ToolTipRole:
        // The delegate shows it only over a cell too narrow for its text.
        if (fi->flData & CFA_BITMAPORICON)
            return QVariant();
        return FieldText(fi, rec);
    case Qt::DecorationRole:
        if (fi->flData & CFA_BITMAPORICON)
            return FieldIcon(fi, rec);
        return QVariant();
    case Qt::TextAlignmentRole:
        return int(AlignmentOf(fi->flData));
    default:
        return QVariant();
    }
}

QVariant CnrModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    PFIELDINFO fi = FieldOf(section);
    if (!fi)
        return QVariant();
    // The title has flags of its own, so a column of strings may have an icon as its heading. The
    // same flag tells whether pTitleData is a text pointer or an icon handle stored in one.
    bool icon = fi->flTitle & CFA_BITMAPORICON;
    switch (role) {
    case Qt::DisplayRole:
        if (!icon && fi->pTitleData)
            return QString::fromUtf8(static_cast<const char *>(fi->pTitleData));
        return QVariant();
    case Qt::DecorationRole:
        if (icon)
            return IconFromHandle(HPOINTER(reinterpret_cast<uintptr_t>(fi->pTitleData)));
        return QVariant();
    case Qt::TextAlignmentRole:
        return int(AlignmentOf(fi->flTitle));
    default:
        return QVariant();
    }
}

void CnrDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    PFIELDINFO fi = model_.FieldOf(index.column());
    if (!fi) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (fi->flData & CFA_BITMAPORICON) {
        // The style draws the cell's background, selection and focus with the icon removed, and
        // the icon is then painted separately so that it follows the column's alignment flags.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        opt.icon = QIcon();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        // The inset keeps the icon off the cell's edges: a cell of 100 by 20 leaves 96 by 18.
        QRect r = option.rect.adjusted(2, 1, -2, -1);
        icon.paint(painter, r, AlignmentOf(fi->flData), opt.state & QStyle::State_Enabled ? QIcon::Normal
                                                                                          : QIcon::Disabled);
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }
    // Drawn after the contents so that a selection background does not cover the lines.
    if (fi->flData & (CFA_SEPARATOR | CFA_HORZSEPARATOR)) {
        // The view uses this painter for other cells too, so the pen must be put back.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        const QRect &r = option.rect;
        if (fi->flData & CFA_SEPARATOR)
            painter->drawLine(r.topRight(), r.bottomRight());
        if (fi->flData & CFA_HORZSEPARATOR)
            painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
}

bool CnrDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                            const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty() || FitsCell(option, text)) {
            // Takes down a tip that may still be showing for a neighbouring cell; returning true
            // ends the request.
            QToolTip::hideText();
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool CnrDelegate::FitsCell(const QStyleOptionViewItem &option, const QString &text)
{
    // Padding counts on both sides, and text that exactly fills the cell still fits.
    return option.fontMetrics.horizontalAdvance(text) + 2 * kPad <= option.rect.width();
}

namespace {

// The margin the style keeps on each side of an item's text.
int TextMargin(const QStyleOptionViewItem &option)
{
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // The additional pixel matches the margin Qt's common style adds around item text.
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, option.widget) + 1;
}

// How wide the text under an icon may run before it wraps.
int IconTextWidth(const QStyleOptionViewItem &option)
{
    // The larger value wins, so a wide icon gives its text more room while a small one still
    // leaves space for kIconTextChars average characters.
    return std::max(option.decorationSize.width() + 2 * kPad, kIconTextChars * option.fontMetrics.averageCharWidth());
}

// The text broken into lines no wider than width: at blanks where it can,
// anywhere in a word longer than a line.
QString Wrapped(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's length is read, since it determines how much
        // text the line takes.
        line.setLineWidth(width);
        // Trimming drops the blank left at a break, which would push centred text off centre.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // This separator forces a line break inside one paragraph when the style lays the text out
    // again.
    return lines.join(QChar::LineSeparator);
}

} // namespace

void ListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base class fills in the text, font and icon size that the wrapping below depends on. The
    // margins are taken off the width there because the style takes them off again when it lays
    // out the text; lines made to the full width would wrap a second time.
    QStyledItemDelegate::initStyleOption(option, index);
    // The icon view asks for wrapped text under the icon; the style would
    // wrap only at blanks and cut what is left, so the lines are made here.
    if (option->decorationPosition == QStyleOptionViewItem::Top &&
        (option->features & QStyleOptionViewItem::WrapText))
        option->text = Wrapped(option->text, option->font, IconTextWidth(*option) - 2 * TextMargin(*option));
}

QSize ListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    // Runs the same wrapping as painting does, so the height covers exactly the lines that will be
    // drawn.
    initStyleOption(&opt, index);
    // The style measures wrapped text against the item's rectangle: the
    // lines made above fit this one.
    opt.rect = QRect(0, 0, IconTextWidth(opt), QWIDGETSIZE_MAX);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget);
}

} // namespace pm::win::cnr
