// Hooks for tests only: answer the next modal dialogs and message boxes
// without a person, and read back which message boxes were shown. When no
// handler is queued the real dialog or box is shown. Thread-safe: handlers
// may be queued from any thread; they are called on the window-system
// thread, inside the modal run they answer.
#pragma once

#include "os2def.h"

#include <functional>
#include <string>
#include <vector>

namespace pm::test {

// One message box as it was asked for, and the answer it gave.
struct MessageBoxRecord {
    HWND hwndOwner = NULLHANDLE;
    std::string text;
    std::string caption; // as shown: "Error" when none was given
    ULONG idWindow = 0;
    ULONG flStyle = 0;
    ULONG result = 0;    // MBID_*
    bool answeredByHook = false;
};

using DialogHandler = std::function<void(HWND hwndDlg)>;
using MessageBoxHandler = std::function<ULONG(const MessageBoxRecord &box)>;

// Queues a handler for the next modal dialog (WinProcessDlg, WinDlgBox and
// the platform's standard dialogs); it is called with the dialog window once
// the modal loop runs, and typically sets texts and posts WM_COMMAND or calls
// WinDismissDlg. Handlers are used in the order they were queued.
void AnswerNextDialog(DialogHandler handler);

// Queues a handler for the next message box; its result (an MBID_*) is what
// WinMessageBox returns, and no box is shown.
void AnswerNextMessageBox(MessageBoxHandler handler);

// Handlers queued and not used yet.
size_t PendingDialogHandlers();
size_t PendingMessageBoxHandlers();

// Drops every queued handler.
void ClearHandlers();

// Every message box shown or answered since the last clear, oldest first.
std::vector<MessageBoxRecord> MessageBoxLog();
void ClearMessageBoxLog();

// The standard file dialog (WinFileDlg) is answered through the same queue
// of dialog handlers: a handler receives the file dialog's window and answers
// it as a person would. TypeFileDialogName types into the name field (a name
// in the folder shown, a path in drive or Linux form, or several names each
// in double quotes); then posting (or sending) WM_COMMAND with DID_OK to the
// window presses OK, and DID_CANCEL or WM_CLOSE cancels. OK checks the names
// as it checks a person's: names it refuses (files that do not exist where
// only existing ones may be chosen, files on no drive) are reported in a
// message box, which the next message-box handler answers, and the dialog
// stays open. These calls belong on the window-system thread, where handlers
// run.
struct FileDialogPlace {
    std::string label;  // "C:"
    std::string folder; // the Linux folder it opens
};

struct FileDialogView {
    std::string title;
    std::string folder;      // the Linux folder shown
    std::string driveFolder; // the same in drive form; empty when it lies on no drive
    std::string nameFilter;  // the name filter in use: "*.twk", "*"
    std::string typedName;   // the text of the name field
    std::string lookIn;      // what the "Look in" box shows: the folder in drive form where it has one
    bool multipleSelection = false;
    std::vector<FileDialogPlace> places; // the side bar, top to bottom
};

// What a file dialog shows; a view with an empty folder when hwndDlg is not
// a file dialog.
FileDialogView QueryFileDialog(HWND hwndDlg);

// A file dialog given a name without a folder starts in the folder it was
// last accepted in (per title); this forgets those folders.
void ForgetFileDialogFolders();

// Replaces the text of the file dialog's name field; FALSE when hwndDlg is
// not a file dialog.
BOOL TypeFileDialogName(HWND hwndDlg, const std::string &text);

// Queues a handler for the next file dialog that types the names (several in
// double quotes) and presses OK, or presses Cancel when names is empty. If
// the dialog refuses the names it is cancelled, so that a test goes on; the
// refusal's message box still needs its own handler.
void AnswerNextFileDialog(std::vector<std::string> names);

// The period in milliseconds of the timer idTimer of hwnd, or 0 when it
// does not run.
ULONG TimerPeriod(HWND hwnd, ULONG idTimer);

// For the platform's modal runs: the next dialog or message-box handler,
// taken off its queue (empty when none), and the log entry of a box.
DialogHandler TakeDialogHandler();
MessageBoxHandler TakeMessageBoxHandler();
void LogMessageBox(const MessageBoxRecord &box);

} // namespace pm::test
