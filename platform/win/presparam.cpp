// Presentation parameters: fonts and colours set on windows, shown by their
// Qt peers and inherited by children as Qt fonts and palettes are.
#include "gpi/font.h"
#include "win/internal.h"
#include "win/peer.h"

#include <QPalette>

#include <cstring>

namespace pm::win {

// Keeps a window's presentation parameters as raw bytes by id in presParams and mirrors the font
// and two colours onto its Qt peer. Setting a single value and reading a whole block both go
// through Store, which records the bytes before ApplyOne interprets them, so ids that ApplyOne
// does not handle are still kept. Queries read the stored bytes, not the peer, and climb from the
// window through its parents until an id matches.
QFont FontFromNameSize(const char *psz)
{
    QFont font;
    if (!psz)
        return font;
    const char *dot = std::strchr(psz, '.');
    if (!dot)
        return font;
    int points = std::atoi(psz);
    // "12.Helv.Bold" splits here into Helv and Bold. Taking the face off the front leaves only
    // attributes for the loop below, while atoi has stopped at the dot with 12.
    QStringList parts = QString::fromUtf8(dot + 1).split('.');
    font = pm::gpi::MatchFace(parts.takeFirst().toStdString()).font;
    // Qt rejects point sizes of 0 or less, so the matched font then keeps its own size.
    if (points > 0)
        font.setPointSize(points);
    for (const QString &attr : parts) {
        if (attr.compare("Bold", Qt::CaseInsensitive) == 0)
            font.setBold(true);
        else if (attr.compare("Italic", Qt::CaseInsensitive) == 0)
            font.setItalic(true);
        else if (attr.compare("Underscore", Qt::CaseInsensitive) == 0)
            font.setUnderline(true);
        else if (attr.compare("Strikeout", Qt::CaseInsensitive) == 0)
            font.setStrikeOut(true);
    }
    return font;
}

namespace {

void ApplyOne(Window *w, ULONG id, const std::vector<BYTE> &value)
{
    if (!w->peer)
        return;
    switch (id) {
    case PP_FONTNAMESIZE: {
        std::string text(value.begin(), value.end());
        w->peer->setFont(FontFromNameSize(text.c_str()));
        break;
    }
    case PP_FOREGROUNDCOLOR:
    case PP_BACKGROUNDCOLOR: {
        if (value.size() < 4)
            break;
        ULONG rgb;
        std::memcpy(&rgb, value.data(), 4);
        // Starts from the peer's current palette so that a colour set earlier in another role
        // survives.
        QPalette pal = w->peer->palette();
        QColor c = QColor::fromRgb(QRgb(rgb & 0xffffff));
        if (id == PP_FOREGROUNDCOLOR) {
            // Qt draws labels with WindowText but entry fields and lists with Text, so both roles
            // change together, as Window and Base do below.
            pal.setColor(QPalette::WindowText, c);
            pal.setColor(QPalette::Text, c);
        } else {
            pal.setColor(QPalette::Window, c);
            pal.setColor(QPalette::Base, c);
        }
        w->peer->setPalette(pal);
        break;
    }
    default:
        break;
    }
}

void Store(Window *w, ULONG id, const BYTE *data, ULONG cb)
{
    std::vector<BYTE> value(data, data + cb);
    bool found = false;
    for (auto &p : w->presParams)
        if (p.first == id) {
            p.second = value;
            found = true;
        }
    if (!found)
        w->presParams.emplace_back(id, value);
    ApplyOne(w, id, value);
}

} // namespace

void ApplyPresParams(Window *w, PVOID pPresParams)
{
    if (!pPresParams)
        return;
    // Read the block field by field: the ids, sizes and values follow one
    // another with no alignment.
    const BYTE *base = static_cast<const BYTE *>(pPresParams);
    ULONG cb;
    std::memcpy(&cb, base, 4);
    ULONG off = 4;
    // cb leaves out its own four bytes, so the block ends at cb + 4. With cb = 12, an entry at 4
    // with a 4-byte value ends exactly at 16 and is stored; off is then 16 and the loop stops.
    while (off + 8 <= cb + 4) {
        ULONG id, len;
        std::memcpy(&id, base + off, 4);
        std::memcpy(&len, base + off + 4, 4);
        if (off + 8 + len > cb + 4)
            break;
        Store(w, id, base + off + 8, len);
        off += 8 + len;
    }
}

} // namespace pm::win

using namespace pm::win;

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam)
{
    if (!pbParam && cbParam)
        return FALSE;
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) {
        Store(w, id, static_cast<const BYTE *>(pbParam), cbParam);
        // Sent after Store, so a procedure that queries the parameter now gets the new value.
        CallProc(w, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
        return TRUE;
    });
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf, ULONG fs)
{
    return WithWindow<ULONG>(hwnd, 0, [&](Window *start) -> ULONG {
        for (Window *w = start; w; w = Lookup(w->parent)) {
            // Stored order decides between id1 and id2 when a window has both.
            for (auto &[id, value] : w->presParams) {
                if (id != id1 && id != id2)
                    continue;
                if (pulId)
                    *pulId = id;
                ULONG n = std::min<ULONG>(cbBuf, ULONG(value.size()));
                if (pbBuf)
                    std::memcpy(pbBuf, value.data(), n);
                return n;
            }
            if (fs & QPF_NOINHERIT)
                break;
        }
        return 0;
    });
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id)
{
    return WithWindow<BOOL>(hwnd, FALSE, [&](Window *w) -> BOOL {
        auto &p = w->presParams;
        auto before = p.size();
        p.erase(std::remove_if(p.begin(), p.end(), [&](const auto &e) { return e.first == id; }), p.end());
        // Nothing was erased, so the window gets no change message.
        if (p.size() == before)
            return FALSE;
        // A default QFont sets no attributes of its own, which lets the peer inherit its parent's
        // font again.
        if (id == PP_FONTNAMESIZE && w->peer)
            w->peer->setFont(QFont());
        CallProc(w, WM_PRESPARAMCHANGED, MPFROMLONG(id), nullptr);
        return TRUE;
    });
}
