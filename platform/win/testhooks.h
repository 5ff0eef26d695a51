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

// For the platform's modal runs: the next dialog or message-box handler,
// taken off its queue (empty when none), and the log entry of a box.
DialogHandler TakeDialogHandler();
MessageBoxHandler TakeMessageBoxHandler();
void LogMessageBox(const MessageBoxRecord &box);

} // namespace pm::test
