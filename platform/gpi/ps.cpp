// The presentation-space table and colour indexes.
#include "gpi/ps.h"

#include <QApplication>
#include <QPalette>

#include <map>
#include <mutex>

namespace pm::gpi {

namespace {

struct Table {
    std::mutex mu;
    std::map<HPS, std::unique_ptr<PresSpace>> spaces;
    HPS next = 0x20000;
};

Table &Spaces()
{
    static Table table;
    return table;
}

} // namespace

HPS CreatePresSpace(HWND hwnd, int height, std::unique_ptr<QPainter> painter, std::unique_ptr<QImage> scratch)
{
    auto ps = std::make_unique<PresSpace>();
    ps->hwnd = hwnd;
    ps->height = height;
    ps->own = std::move(painter);
    ps->painter = ps->own.get();
    ps->scratch = std::move(scratch);
    if (ps->painter)
        ps->font = ps->painter->font();
    Table &t = Spaces();
    std::lock_guard lock(t.mu);
    ps->hps = t.next++;
    HPS hps = ps->hps;
    t.spaces[hps] = std::move(ps);
    return hps;
}

HPS CreateQueryPresSpace(HWND hwnd, const QFont &font)
{
    HPS hps = CreatePresSpace(hwnd, 0, nullptr, nullptr);
    FindPresSpace(hps)->font = font;
    return hps;
}

PresSpace *FindPresSpace(HPS hps)
{
    Table &t = Spaces();
    std::lock_guard lock(t.mu);
    auto it = t.spaces.find(hps);
    return it == t.spaces.end() ? nullptr : it->second.get();
}

bool DestroyPresSpace(HPS hps)
{
    std::unique_ptr<PresSpace> doomed;
    Table &t = Spaces();
    {
        std::lock_guard lock(t.mu);
        auto it = t.spaces.find(hps);
        if (it == t.spaces.end())
            return false;
        doomed = std::move(it->second);
        t.spaces.erase(it);
    }
    if (doomed->own)
        doomed->own->end();
    return true;
}

QColor ColorFromIndex(LONG lColor, bool background)
{
    static const QColor table[16] = {
        QColor(255, 255, 255), QColor(0, 0, 255),   QColor(255, 0, 0),     QColor(255, 0, 255),
        QColor(0, 255, 0),     QColor(0, 255, 255), QColor(255, 255, 0),   QColor(0, 0, 0),
        QColor(128, 128, 128), QColor(0, 0, 128),   QColor(128, 0, 0),     QColor(128, 0, 128),
        QColor(0, 128, 0),     QColor(0, 128, 128), QColor(128, 128, 0),   QColor(204, 204, 204),
    };
    QPalette pal = QApplication::palette();
    switch (lColor) {
    case CLR_WHITE:
    case CLR_FALSE:
        return QColor(255, 255, 255);
    case CLR_BLACK:
    case CLR_TRUE:
        return QColor(0, 0, 0);
    case CLR_DEFAULT:
        return background ? pal.color(QPalette::Window) : pal.color(QPalette::WindowText);
    case SYSCLR_WINDOW:
        return pal.color(QPalette::Base);
    case SYSCLR_WINDOWTEXT:
        return pal.color(QPalette::Text);
    case SYSCLR_DIALOGBACKGROUND:
    case SYSCLR_BUTTONMIDDLE:
        return pal.color(QPalette::Window);
    default:
        if (lColor >= 0 && lColor < 16)
            return table[lColor];
        return QColor::fromRgb(QRgb(ULONG(lColor) & 0xffffff));
    }
}

QRect ToQtRect(const PresSpace &ps, const RECTL &rcl)
{
    return QRect(rcl.xLeft, ps.height - rcl.yTop, rcl.xRight - rcl.xLeft, rcl.yTop - rcl.yBottom);
}

} // namespace pm::gpi
