/*
 * Records the mouse-confinement wish in the shared window state and has the backend, if there is
 * one, apply it.
 */
#include "platform/KitClip.h"

#include "platform/PlatBackend.h"

int Plat_ConfineMouseRect(bool on, int w, int h) {
    PlatWindowState& window = Plat_State().window;
    // Off always stores 0 x 0, so repeated off calls with any size compare equal and return early.
    if (!on) w = h = 0;
    if (window.confineMouse == on && window.confineW == w && window.confineH == h) return 0;
    window.confineMouse = on;
    window.confineW = w;
    window.confineH = h;
    if (PlatBackend* b = Plat_Backend()) b->ApplyConfine();
    return 0;
}
