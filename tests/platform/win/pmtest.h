// Shared set-up of window-system tests: the window system started once per
// process on the test's main thread, which becomes the window-system thread.
#pragma once

#include "win/win.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace pmtest {

// Starts the window system and a message queue for this process.
HAB StartWindowSystem();

// Runs the message loop until done() holds or the deadline passes; TRUE
// when done() held.
bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds deadline = std::chrono::seconds(10));

} // namespace pmtest
