/*
 * Turns the raw input held in the shared platform state into the kit's views of it: pad records in
 * two layouts and a bit mask, the keyboard table, the mouse and the touch points. Backends write
 * that state through the Plat_ functions here (key changes, touches), and the game reads it
 * through the KitInput_ functions. Only one pad, KIT_PAD1, is served, and only while it is
 * connected. Reading the keyboard table clears the presses it reports, and reading the wheel
 * resets its count, so each of these readers consumes what it sees.
 */
#include "platform/KitInput.h"

#include <algorithm>
#include <cstring>

#include "platform/PlatBackend.h"

namespace {

// -32768..32767 -> -1000..1000, values inside the dead zone -> 0.
int In_Axis(int raw, double deadZone) {
    // Example: raw 16384 gives 500, and raw -32768 gives -1000. With dead zone 0.15 the zone is
    // 150, so raw 4000 (v 122) reads 0, while a v of exactly 150 is kept. The clamps hold any
    // wider raw value within range.
    int v = raw * 1000 / 32767;
    if (v > 1000) v = 1000;
    if (v < -1000) v = -1000;
    const int zone = static_cast<int>(deadZone * 1000.0);
    if (v > -zone && v < zone) return 0;
    return v;
}

// Any other pad number, or a pad that is unplugged, makes the callers report no pad.
bool In_PadOk(int pad) { return pad == KIT_PAD1 && Plat_State().input.pad.connected; }

}  // namespace

// Rows run up, none, down and columns run left, none, right. Opposite presses cancel, so up, down
// and right together give 9000, and no press gives -1. Angles run clockwise from up: up with right
// gives 4500, and down with left gives 22500.
int Plat_HatAngle(bool up, bool down, bool left, bool right) {
    const int dy = (down ? 1 : 0) - (up ? 1 : 0);
    const int dx = (right ? 1 : 0) - (left ? 1 : 0);
    static const int kAngles[3][3] = {{31500, 0, 4500}, {27000, -1, 9000}, {22500, 18000, 13500}};
    return kAngles[dy + 1][dx + 1];
}

// The record is cleared before the pad check, so a failed call still leaves every hat at -1 and
// every axis at 0.
int KitInput_GetPadDirectState(int pad, KitPadState* out) {
    if (!out) return -1;
    *out = KitPadState();
    if (!In_PadOk(pad)) return -1;
    const PlatInputState& in = Plat_State().input;
    const PlatPadRaw& p = in.pad;
    out->x = In_Axis(p.lx, in.deadZone);
    out->y = In_Axis(p.ly, in.deadZone);
    out->rx = In_Axis(p.rx, in.deadZone);
    out->ry = In_Axis(p.ry, in.deadZone);
    // One Z axis carries both triggers, the left one towards positive.
    out->z = (static_cast<int>(p.lt) - static_cast<int>(p.rt)) * 1000 / 255;
    out->pov[0] = p.hat;
    // Bit i of the raw button word becomes buttons[i], as 0x80 or 0, for all 32 slots.
    for (int i = 0; i < 32; ++i) out->buttons[i] = (p.buttons >> i) & 1u ? 0x80 : 0;
    return 0;
}

// Built from the same raw pad, without the dead zone. The hat becomes four direction buttons, and
// a diagonal such as 4500 lights two of them (up and right). Slots 10 and 11 stay 0.
int KitInput_GetPadXInputState(int pad, KitXInputState* out) {
    if (!out) return -1;
    *out = KitXInputState();
    if (!In_PadOk(pad)) return -1;
    const PlatPadRaw& p = Plat_State().input.pad;
    auto held = [&](int b) -> uint8_t { return (p.buttons >> b) & 1u ? 1 : 0; };
    const int hat = p.hat;
    out->buttons[0] = hat >= 0 && (hat <= 4500 || hat >= 31500);
    out->buttons[1] = hat >= 13500 && hat <= 22500;
    out->buttons[2] = hat >= 22500 && hat <= 31500;
    out->buttons[3] = hat >= 4500 && hat <= 13500;
    out->buttons[4] = held(PAD_START);
    out->buttons[5] = held(PAD_BACK);
    out->buttons[6] = held(PAD_LS);
    out->buttons[7] = held(PAD_RS);
    out->buttons[8] = held(PAD_LB);
    out->buttons[9] = held(PAD_RB);
    out->buttons[12] = held(PAD_A);
    out->buttons[13] = held(PAD_B);
    out->buttons[14] = held(PAD_X);
    out->buttons[15] = held(PAD_Y);
    out->leftTrigger = p.lt;
    out->rightTrigger = p.rt;
    // Raw y grows downward (the mask below reads y > 0 as down), while this record wants y up.
    // Negating -32768 does not fit in int16, so it maps to 32767.
    auto flip = [](int16_t v) -> int16_t { return static_cast<int16_t>(v == -32768 ? 32767 : -v); };
    out->thumbLX = p.lx;
    out->thumbLY = flip(p.ly);
    out->thumbRX = p.rx;
    out->thumbRY = flip(p.ry);
    return 0;
}

// Reuses the direct record, so the dead zone applies to the stick, while the hat sets directions
// by its angle. Example: hat 13500 sets both DOWN and RIGHT.
int KitInput_GetPadMask(int pad) {
    KitPadState s;
    if (KitInput_GetPadDirectState(pad, &s) != 0) return 0;
    int mask = 0;
    const int hat = s.pov[0];
    if (s.y > 0 || (hat >= 13500 && hat <= 22500)) mask |= KIT_PAD_DOWN;
    if (s.x < 0 || (hat >= 22500 && hat <= 31500)) mask |= KIT_PAD_LEFT;
    if (s.x > 0 || (hat >= 4500 && hat <= 13500)) mask |= KIT_PAD_RIGHT;
    if (s.y < 0 || (hat >= 0 && (hat <= 4500 || hat >= 31500))) mask |= KIT_PAD_UP;
    // Buttons 0..27 take the bits from 0x10 up to 0x10 << 27; buttons 28..31 have no bit.
    for (int i = 0; i < 28; ++i)
        if (s.buttons[i]) mask |= 0x10 << i;
    return mask;
}

int KitInput_SetPadDeadZone(int pad, double zone) {
    // The test is negated so that NaN, which fails both comparisons, is rejected as well.
    if (pad != KIT_PAD1 || !(zone >= 0.0 && zone <= 1.0)) return -1;
    Plat_State().input.deadZone = zone;
    return 0;
}

int KitInput_GetPadCount() {
    PlatBackend* b = Plat_Backend();
    return b ? b->PadCount() : 0;
}

void Plat_KeyChange(int dik, bool down) {
    // Index 0, which Plat_DikFromScancode gives for unmapped keys, is dropped here.
    if (dik < 1 || dik > 255) return;
    PlatInputState& in = Plat_State().input;
    // Only an up-to-down change marks a press, so a repeated down for a key already held adds
    // nothing.
    if (down && !in.keys[dik]) in.pressedUnread[dik] = 1;
    in.keys[dik] = down ? 1 : 0;
}

// Held keys and pending presses are cleared together, so no press made before this call reaches
// the next read; lastRead is left as it was.
void Plat_LetGoOfKeys() {
    PlatInputState& in = Plat_State().input;
    std::memset(in.keys, 0, sizeof in.keys);
    std::memset(in.pressedUnread, 0, sizeof in.pressedUnread);
}

int KitInput_GetKeyState(uint8_t table[256]) {
    PlatInputState& in = Plat_State().input;
    for (int i = 0; i < 256; ++i) {
        uint8_t now = in.keys[i];
        if (in.pressedUnread[i]) {
            // A press since the last read, let go or not: held for this
            // read. After a read that saw the key held it reads let go
            // first, so that the press comes to the next read as a press of
            // its own, not as more of the hold before.
            now = in.lastRead[i] ? 0 : 1;
            if (now) in.pressedUnread[i] = 0;
        }
        // lastRead keeps the value reported to the caller, not the live state, and that value
        // decides the branch above on the next read.
        in.lastRead[i] = now;
        table[i] = now;
    }
    return 0;
}

int KitInput_GetMousePosition(int* x, int* y) {
    const PlatInputState& in = Plat_State().input;
    if (x) *x = in.mouseX;
    if (y) *y = in.mouseY;
    return 0;
}

int KitInput_SetMousePosition(int x, int y) {
    PlatInputState& in = Plat_State().input;
    in.mouseX = x;
    // The position is stored before the warp, so a read right after returns it even without a
    // backend.
    in.mouseY = y;
    if (PlatBackend* b = Plat_Backend()) b->WarpMouse(x, y);
    return 0;
}

int KitInput_GetMouseButtons() { return Plat_State().input.mouseButtons; }

int KitInput_GetMouseWheel() {
    PlatInputState& in = Plat_State().input;
    // The wheel total builds up until it is read, and reading resets it to 0.
    const int w = in.wheel;
    in.wheel = 0;
    return w;
}

namespace {

// The pointer points into the touches vector and is valid only until that vector next grows or has
// an element erased.
PlatTouchPoint* In_Touch(int64_t finger) {
    for (PlatTouchPoint& t : Plat_State().input.touches)
        if (t.finger == finger) return &t;
    return nullptr;
}

}  // namespace

// A down for a finger already listed moves that point instead of adding a second one, so ids stay
// unique and the list keeps its oldest-first order.
void Plat_TouchDown(int64_t finger, int x, int y) {
    if (PlatTouchPoint* t = In_Touch(finger)) {
        t->x = x;
        t->y = y;
        return;
    }
    Plat_State().input.touches.push_back({finger, x, y});
}

// A move for a finger that is not down is ignored.
void Plat_TouchMove(int64_t finger, int x, int y) {
    if (PlatTouchPoint* t = In_Touch(finger)) {
        t->x = x;
        t->y = y;
    }
}

void Plat_TouchUp(int64_t finger) {
    std::vector<PlatTouchPoint>& all = Plat_State().input.touches;
    all.erase(std::remove_if(all.begin(), all.end(), [finger](const PlatTouchPoint& t) { return t.finger == finger; }),
              all.end());
}

// True only for F4 going down while an Alt is held, either by the caller's own modifier flag or by
// either Alt in the key table.
bool Plat_IsCloseChord(int dik, bool down, bool altHeld) {
    constexpr int kF4 = 62, kLeftAlt = 56, kRightAlt = 184;
    if (dik != kF4 || !down) return false;
    const uint8_t* keys = Plat_State().input.keys;
    return altHeld || keys[kLeftAlt] != 0 || keys[kRightAlt] != 0;
}

int KitInput_GetTouchCount() { return static_cast<int>(Plat_State().input.touches.size()); }

int KitInput_GetTouchPoint(int index, int* x, int* y, int* id) {
    // The outputs are zeroed first, so an index outside the list still leaves zeros behind.
    if (x) *x = 0;
    if (y) *y = 0;
    if (id) *id = 0;
    const std::vector<PlatTouchPoint>& all = Plat_State().input.touches;
    if (index < 0 || static_cast<size_t>(index) >= all.size()) return -1;
    const PlatTouchPoint& t = all[static_cast<size_t>(index)];
    if (x) *x = t.x;
    if (y) *y = t.y;
    // The kit's ids are ints; a wider finger id keeps its low 32 bits.
    if (id) *id = static_cast<int>(static_cast<uint32_t>(t.finger));
    return 0;
}
