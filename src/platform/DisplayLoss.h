#pragma once

// The X display going away while a game plays (the server ends, the
// connection breaks). Xlib's own answer is exit() from inside whatever call
// found the connection gone, which runs the static destructors under a live
// game and skips the shutdown that writes the saves. Once watched, a lost
// display is only marked: Xlib then fails every later call on it at once,
// and the message pump ends the game through the normal shutdown.
//
// A server on its way down may first answer requests on windows it has
// already let go with protocol errors (a bad drawable), whose default answer
// is exit() as well: while watched they are noted and the game goes on.

// Watches the X display of the player's windows, once there is one (other
// video drivers and headless runs: nothing to do). Cheap to call every pump.
void Plat_WatchDisplayLoss();
// True once the watched display was lost.
bool Plat_DisplayLost();
// Tells on stderr the protocol error noted since the last call, unless the
// display is lost by now (then it was the server going down). Called after
// each pump, which finds a closed connection.
void Plat_TellDisplayErrors();
// After the windows are gone: the next display is watched afresh.
void Plat_EndDisplayWatch();
// Says on stderr that the display is gone and the game ends in order.
void Plat_TellDisplayLost();
// Xlib's own report of a broken connection ("X connection to :0 broken")
// silenced for every connection of the process, before a box of the system's
// opens one of its own: a loss there is told in the player's words.
void Plat_QuietDisplayLossReports();

// Runs draw(context), a present into the player's window, unless the
// display is lost; false when it is lost, before or during the call. A GL
// driver that meets the lost connection inside such a call would go on with
// what the failed requests left (sizes never filled in) and crash: a loss
// found inside it comes straight back here and nothing of the call runs on.
// `draw` must hold no objects with destructors of its own: it may be left
// at any request to the display. Main thread only; not nested.
bool Plat_DrawUnlessDisplayLost(void (*draw)(void*), void* context);
