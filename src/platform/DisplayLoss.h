#pragma once

// The X display going away while a game plays (the server ends, the
// connection breaks). Xlib's own answer is exit() from inside whatever call
// found the connection gone, which runs the static destructors under a live
// game and skips the shutdown that writes the saves. Once watched, a lost
// display is only marked: Xlib then fails every later call on it at once,
// and the message pump ends the game through the normal shutdown.

// Watches the X display of the player's windows, once there is one (other
// video drivers and headless runs: nothing to do). Cheap to call every pump.
void Plat_WatchDisplayLoss();
// True once the watched display was lost.
bool Plat_DisplayLost();
// After the windows are gone: the next display is watched afresh.
void Plat_EndDisplayWatch();
