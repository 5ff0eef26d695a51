// Shared set-up of window-system tests: the window system started once per
// process on the test's main thread, which becomes the window-system thread.
#pragma once

#include "win/win.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace pmtest {

// How long a test waits for something before it takes it for a hang: far
// longer than anything takes on a busy machine.
constexpr std::chrono::milliseconds kHang = std::chrono::seconds(60);

// Starts the window system and a message queue for this process.
HAB StartWindowSystem();

// Runs the message loop until done() holds or the limit passes; TRUE
// when done() held.
bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = kHang);

// Runs the message loop until the work queued so far has been handled: a
// PM timer and a Qt timer started now with the period `after` have both
// ticked, and every timer of either kind that was due before them has
// ticked first, after the messages and events queued before; then two
// rounds more with the shortest period, for what that work queued in turn.
// Give as `after` the longest delay the code under test keeps before it
// acts (a stale view's flush, the next tick of a timer that should have
// stopped). How long the machine takes does not matter: the markers end the
// wait, not the clock. FALSE when they did not tick within kHang.
bool Settle(std::chrono::milliseconds after = std::chrono::milliseconds(1));

} // namespace pmtest
