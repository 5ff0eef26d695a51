// Internals shared by the dialog manager, the message box and the basic
// controls: control kinds, WS_GROUP groups, mnemonics, owner notification,
// the text answers of WM_QUERYWINDOWPARAMS and the owner lock of modal runs.
// Everything here runs on the window-system thread.
#pragma once

#include "win/internal.h"

#include <QFont>
#include <QKeyEvent>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace pm::win {

// The font that a PP_FONTNAMESIZE value ("points.face") names.
QFont FontFromNameSize(const char *psz);

// The width in pixels of four horizontal dialog units of a font: the mean
// width of its letters, which is what a line of text takes. (The font's own
// average counts every glyph, the narrow ones too, and falls a fifth short of
// a label's width.)
LONG DialogCharWidth(const QFont &font);

// ---------------------------------------------------------------------------
// Text

// PM text with "~" marking the mnemonic as Qt text with "&" marking it
// (a literal "&" doubled). In PM text "~~" is a "~" of its own.
QString QtMnemonicText(std::string_view text);
// PM text shown without its mnemonic marker.
QString TextWithoutMnemonic(std::string_view text);
// The lower-cased mnemonic character of a PM text; 0 when it has none.
char32_t MnemonicOf(std::string_view text);
// Byte length of the longest prefix of a UTF-8 text that fits in cb bytes
// without splitting a character.
size_t Utf8Prefix(std::string_view text, size_t cb);

// Answers the text and size parts of WM_QUERYWINDOWPARAMS from a control's
// text; the control data parts are the control's own. Never writes more than
// cchText bytes (NUL included) and never splits a character.
void AnswerTextQuery(WNDPARAMS &wp, std::string_view text);

// ---------------------------------------------------------------------------
// Windows of a dialog

bool IsClass(const Window *w, const char *wc);
bool IsDialog(const Window *w);
bool IsPushButton(const Window *w);
bool IsRadioButton(const Window *w);
bool IsAutoRadioButton(const Window *w);

// The innermost dialog that holds a window (never the window itself), or NULL.
Window *DialogOf(Window *w);

// The controls of a dialog in template order, depth first; a dialog inside it
// (a page) is a world of its own and is left out with what it holds.
std::vector<Window *> DialogControls(Window *dlg);

// The siblings that form a control's group: from the nearest WS_GROUP
// sibling at or before it up to the next WS_GROUP sibling, in order.
std::vector<Window *> GroupOf(Window *w);

// ---------------------------------------------------------------------------
// The keyboard interface

// Gives a control the keyboard focus.
void Focus(Window *c, Qt::FocusReason reason);
// The control of the dialog that has the focus, or NULL.
Window *FocusIn(Window *dlg);
// The next WS_TABSTOP control after (or before) from, NULL for the first
// (last); a radio group counts as one stop, entered at its checked button.
Window *NextTabStop(Window *dlg, Window *from, bool forward);
// Tab across a notebook: from its tabs into the page on view, and from the
// first or last stop of a page back to the tabs (notebookkeys.cpp). FALSE
// when the move is not one of these.
bool MoveTabAcrossNotebook(Window *dlg, Window *from, bool forward);
// The notebook whose page a dialog is, or NULLHANDLE (notebook.cpp).
HWND NotebookOfPage(Window *page);
// The page window on view in a notebook, or NULLHANDLE (notebook.cpp).
HWND ShownNotebookPage(Window *book);

// Sends WM_CONTROL (id, code) with the control's handle to its owner and
// returns the owner's reply (NULL when there is no owner to tell).
MRESULT NotifyOwner(Window *w, USHORT usCode);
// Hands a key that a control does not use to the dialog that holds the
// control, as WM_CHAR: Enter in a list box or container that the owner
// did not act on still presses the dialog's default button. FALSE when the
// control is in no dialog or the dialog does not use the key either.
bool PassKeyToDialog(Window *control, const QKeyEvent *ke);

// Makes a static text with a mnemonic focus hwndTarget when the mnemonic is
// typed (static.cpp).
void SetStaticBuddy(HWND hwndStatic, HWND hwndTarget);

// Gives one of the platform's own Qt dialogs (file, font and job
// properties) the frame of a PM dialog with a system menu: a title bar with
// a close button, no minimise or maximise.
void MakeQtDialogFrame(QWidget *dialog);

// ---------------------------------------------------------------------------
// Modal runs

// While a modal dialog or message box runs, its owner's top-level window is
// disabled as PM sees it (WS_DISABLED, WM_ENABLE). Qt's window modality does
// the blocking: disabling the Qt window would disable the dialog, which is
// its Qt child, as well.
class OwnerLock {
public:
    OwnerLock(HWND hwndOwner, HWND hwndModal);
    ~OwnerLock();
    OwnerLock(const OwnerLock &) = delete;
    OwnerLock &operator=(const OwnerLock &) = delete;

    // The Qt window that the modal window is modal to, or NULL.
    QWidget *ModalParent() const;

private:
    HWND top_ = NULLHANDLE;
    bool disabled_ = false;
};

// Shows the arrow pointer for as long as it lives, then the pointer that was
// shown before.
class ArrowPointer {
public:
    ArrowPointer();
    ~ArrowPointer();
    ArrowPointer(const ArrowPointer &) = delete;
    ArrowPointer &operator=(const ArrowPointer &) = delete;

private:
    HPOINTER previous_;
};

} // namespace pm::win
