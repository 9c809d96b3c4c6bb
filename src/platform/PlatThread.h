#pragma once
#include <cstdint>
#include <functional>
#include <thread>

// Every thread the player starts of its own is started here. A thread is not
// a thing the machine always gives: a limit on threads, or the memory ceiling
// with no room left for another stack (the kernel's data limit counts stacks),
// refuses it. Then the work is not lost and nothing ends: the caller does it
// on its own thread, or ends it the way that work ends when it fails.

// Starts `work` on a thread of its own, held in `thread` (which must hold
// none). False when no thread could be made: `thread` stays empty, `work` has
// not run and is gone. Never throws for a refused thread.
bool Plat_StartThread(std::thread& thread, std::function<void()> work);

// Stands for a machine that gives no thread: while set, every start is
// refused as the system refuses one. VORN_NO_THREADS=1 sets it for a whole run.
void Plat_RefuseThreadStarts(bool refuse);
// How many starts were refused since the program began, by the system or by
// the setting above.
uint64_t Plat_RefusedThreadStarts();
