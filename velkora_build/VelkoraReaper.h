#pragma once
// Freeing off the caller's path: a cancelled load hands what it had made to one background
// thread, so that the cancel ends at once instead of after millions of frees.

#include <functional>

// Runs `free` on the reaper thread (started on first use), after everything handed over before.
void VelkoraFreeLater(std::function<void()> free);
// Waits until everything handed over so far has been freed (a load calls it before it builds,
// so that one map's memory is back before the next one takes its own).
void VelkoraWaitFreed();
