// The test hooks: two queues of handlers and the message-box log, guarded by
// one lock.
#include "win/testhooks.h"

#include <deque>
#include <mutex>

namespace pm::test {

namespace {

struct HookState {
    std::mutex mu;
    std::deque<DialogHandler> dialogs;
    std::deque<MessageBoxHandler> boxes;
    std::vector<MessageBoxRecord> log;
};

// The state is built on the first call, under the language's own guard for local statics, so
// callers need no set-up step.
HookState &State()
{
    static HookState state;
    return state;
}

} // namespace

void AnswerNextDialog(DialogHandler handler)
{
    HookState &s = State();
    std::lock_guard lock(s.mu);
    s.dialogs.push_back(std::move(handler));
}

void AnswerNextMessageBox(MessageBoxHandler handler)
{
    HookState &s = State();
    std::lock_guard lock(s.mu);
    s.boxes.push_back(std::move(handler));
}

size_t PendingDialogHandlers()
{
    HookState &s = State();
    std::lock_guard lock(s.mu);
    return s.dialogs.size();
}

size_t PendingMessageBoxHandlers()
{
    HookState &s = State();
    std::lock_guard lock(s.mu);
    return s.boxes.size();
}

// The message-box log survives this; only ClearMessageBoxLog empties it.
void ClearHandlers()
{
    HookState &s = State();
    std::lock_guard lock(s.mu);
    s.dialogs.clear();
    s.boxes.clear();
}

std::vector<MessageBoxRecord> MessageBoxLog()
{
    HookState &s = State();
    std::lock_guard lock(s.mu);
    // The copy is made before the lock is released, so a caller can walk it while other threads
    // add records.
    return s.log;
}

void ClearMessageBoxLog()
{
    HookState &s = State();
    std::lock_guard lock(s.mu);
    s.log.clear();
}

// Hands the handler over instead of calling it here: the mutex is not recursive, and a handler
// that queues another would block on it.
DialogHandler TakeDialogHandler()
{
    HookState &s = State();
    std::lock_guard lock(s.mu);
    if (s.dialogs.empty())
        return {};
    DialogHandler h = std::move(s.dialogs.front());
    // The move above leaves a spent entry at the front; it must go before the next take.
    s.dialogs.pop_front();
    return h;
}

MessageBoxHandler TakeMessageBoxHandler()
{
    HookState &s = State();
    std::lock_guard lock(s.mu);
    // An empty function throws when called, so the caller tests the result first.
    if (s.boxes.empty())
        return {};
    MessageBoxHandler h = std::move(s.boxes.front());
    s.boxes.pop_front();
    return h;
}

void LogMessageBox(const MessageBoxRecord &box)
{
    HookState &s = State();
    std::lock_guard lock(s.mu);
    s.log.push_back(box);
}

} // namespace pm::test
