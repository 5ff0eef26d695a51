// Inside the Workplace: what its parts share.
#pragma once

namespace pm::wp {

// True once a thread has started the window system and its queue still
// lives: only then can icons and windows be made.
bool HaveWindowSystem();

} // namespace pm::wp
