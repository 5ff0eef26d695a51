// One-line text editing shared by the entry field and the entry field of a
// combination box: the byte limit (UTF-8 bytes, never splitting a
// character), the changed flag and the EM_* messages over a QLineEdit.
// Window-system thread only.
#pragma once

#include "win/internal.h"

#include <string_view>

class QLineEdit;

namespace pm::win {

// What a PM entry field keeps beside its QLineEdit.
struct LineEditState {
    ULONG limit = ENTRYFIELD_DEFAULT_LIMIT;
    bool changed = false;
    bool created = false; // the text given at creation is no change
};

// Gives the line edit a validator that keeps its text within state's limit;
// what was just typed or pasted is cut first. hwnd names the window whose
// state the validator reads through lookup(hwnd).
void InstallByteLimit(QLineEdit *le, HWND hwnd, LineEditState *(*lookup)(HWND));
// Sets the limit and cuts the present text to it.
void SetLineLimit(QLineEdit *le, LineEditState &state, ULONG limit);
// Replaces the text, cut to the limit.
void SetLineText(QLineEdit *le, const LineEditState &state, std::string_view text);
// EM_SETSEL and ENTRYFDATA give the anchor first and the cursor last, in bytes.
void SetLineSelection(QLineEdit *le, USHORT first, USHORT last);
void QueryLineSelection(QLineEdit *le, USHORT &first, USHORT &last);
// Answers the EM_* messages shared by both controls; FALSE when msg is not
// one of them.
bool AnswerEditMessage(QLineEdit *le, LineEditState &state, ULONG msg, MPARAM mp1, MRESULT &result);

} // namespace pm::win
