/*
 * Implements the headless platform backend and the Headless_ hooks on the shared platform state.
 * Init loads the input script into a frame-sorted event list. Each Pump moves the virtual clock on
 * a millisecond and applies every event whose frame has come. Each Present steps the clock to the
 * next point on the frame-rate grid, then keeps, hashes, records and perhaps dumps the frame.
 * Window, clipboard, message-box and shell calls are answered in memory and written as lines to
 * the transcript. The transcript lives in the HeadlessData singleton that the free functions share
 * with the backend.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/Headless.h"
#include "platform/HeadlessScript.h"
#include "platform/KitKeyInput.h"
#include "platform/KitTime.h"
#include "platform/PlatBackend.h"
#include "platform/PlatConfig.h"
#include "platform/PlatDebugWindow.h"
#include "platform/PngWrite.h"
#include "platform/ScriptWork.h"

namespace {

// State shared by the backend object and the Headless_ free functions; as a function-local static
// it is there on first use, before the kit starts, so the transcript can be written early.
struct HeadlessData {
    int framesPerSecond = 60;
    std::vector<std::string> transcript;
    Surface lastFrame;
    std::vector<uint64_t> hashes;
    bool hashInMemory = true;  // in-process readers want every frame's hash
};

HeadlessData& HD() {
    static HeadlessData d;
    return d;
}

void HL_KeyEvent(int dik, bool down) {
    // The key table below is indexed by dik, so only codes 1..255 are taken and others are
    // dropped.
    if (dik < 1 || dik > 255) return;
    // The close chord ends the run and is swallowed, so the game never sees that key.
    if (Plat_IsCloseChord(dik, down, false)) {
        Plat_State().quitting = true;
        return;
    }
    const bool was = Plat_State().input.keys[dik] != 0;
    Plat_KeyChange(dik, down);
    // Key input hears only a fresh press: a down for a key already down changes the state but
    // reaches no key input.
    if (down && !was) Plat_KeyInputKey(dik);
}

std::string HL_Hex(uint64_t v) {
    char buf[20];
    // Sixteen hex digits with leading zeros, so every frame line's hash has the same width.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

class HeadlessBackend final : public PlatBackend {
public:
    bool Init(std::string& error) override {
        const PlatConfig& cfg = Plat_Config();
        if (!cfg.dumpDir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(cfg.dumpDir, ec);
            if (!std::filesystem::is_directory(cfg.dumpDir, ec)) {
                error = "VORN_DUMP: cannot create the folder " + cfg.dumpDir;
                return false;
            }
        }
        // A script that fails to load fails Init, with Script_Load's message in error.
        if (!cfg.inputPath.empty() && !Script_Load(cfg.inputPath, events_, error)) return false;
        if (!cfg.inputPath.empty()) {
            // A script that names the pad plugs one in.
            for (const ScriptEvent& e : events_) {
                if (e.op == ScriptOp::PadButton || e.op == ScriptOp::PadAxis || e.op == ScriptOp::PadHat)
                    Plat_State().input.pad.connected = true;
                // A dump in the script needs the last frame kept even when nothing else reads it;
                // see Present.
                if (e.op == ScriptOp::Dump) scriptDumps_ = true;
            }
        }
        Plat_State().input.active = true;
        // Hashes and the frame grid start afresh from this Init.
        HD().hashes.clear();
        gridStartUs_ = KitTime_GetMicroseconds();
        lastGridStep_ = 0;
        Headless_Record("start " + std::to_string(Plat_State().window.modeWidth) + "x" +
                        std::to_string(Plat_State().window.modeHeight));
        return true;
    }

    void End() override { Headless_Record("end"); }

    void Pump() override {
        // Each pump is a millisecond of virtual time, so loops that spin on the
        // clock while pumping come to an end.
        Plat_AdvanceVirtualClockUs(1000);
        const int64_t frame = Plat_State().frameCount;
        while (next_ < events_.size() && events_[next_].frame <= frame) Apply(events_[next_++]);
    }

    void Present(const Surface& frame) override {
        ToNextGridPoint();
        HeadlessData& d = HD();
        const int64_t n = Plat_State().frameCount;
        const PlatConfig& cfg = Plat_Config();
        // The copy is for in-process readers and dumps; a plain run needs none.
        if (d.hashInMemory || !cfg.dumpDir.empty() || scriptDumps_) d.lastFrame = frame;
        // Hashing is most of a headless frame's cost: only when something reads it.
        if (d.hashInMemory || !cfg.transcriptPath.empty()) {
            const uint64_t h = Headless_HashSurface(frame);
            d.hashes.push_back(h);
            Headless_Record("frame " + std::to_string(n) + " " + HL_Hex(h));
        } else {
            Headless_Record("frame " + std::to_string(n));
        }
        // The dump writes d.lastFrame, so the copy above must come first; names are padded to six
        // digits, so frame 42 gives frame-000042.png.
        if (cfg.WantsDump(n)) {
            char name[40];
            std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(n));
            Dump(name);
        }
    }

    void ApplyTitle() override { Headless_Record("title " + Plat_State().window.title); }
    void ApplyMode() override {
        const PlatWindowState& w = Plat_State().window;
        std::string line = "mode " + std::to_string(w.modeWidth) + "x" + std::to_string(w.modeHeight) +
                           (w.windowed ? " window" : " fullscreen") + " style " + std::to_string(w.styleMode);
        // Only a mode that differs from the last one recorded is written, so applying one mode
        // again adds no line.
        if (line != lastMode_) Headless_Record(line);
        lastMode_ = line;
    }

    bool GetWindowRect(PlatRect& out) override {
        const PlatWindowState& w = Plat_State().window;
        // The size is the mode scaled and rounded to nearest, so 640 wide at scale 1.5 gives 960;
        // without a stored position the corner is 0,0.
        out = {w.hasPosition ? w.posX : 0, w.hasPosition ? w.posY : 0,
               static_cast<int>(w.modeWidth * w.scaleX + 0.5), static_cast<int>(w.modeHeight * w.scaleY + 0.5)};
        return true;
    }
    void WarpMouse(int, int) override {}
    void SetTextInput(bool) override {}

    int MessageBox(const std::string& caption, const std::string& text, int) override {
        Headless_Record("messagebox [" + caption + "] " + text);
        // No dialog is shown; the box is recorded and answered with 1 at once.
        return 1;
    }
    bool SetClipboard(const std::string& text) override {
        Plat_State().clipboard = text;
        Headless_Record("clipboard " + text);
        return true;
    }
    std::string GetClipboard() override { return Plat_State().clipboard; }
    // One fixed monitor of 1920x1080 whose usable area stops 40 pixels short of the bottom.
    std::vector<PlatMonitor> Monitors() override {
        PlatMonitor m;
        m.bounds = {0, 0, 1920, 1080};
        m.usable = {0, 0, 1920, 1040};
        return {m};
    }
    int MonitorUnderCursor() override { return 0; }
    bool ShellOpen(const std::string& path) override {
        Headless_Record("shell-open " + path);
        return true;
    }

    // The debug window lives in memory; the transcript says what it shows.
    bool OpenDebugWindow(int x, int y, int w, int h, const std::string& caption) override {
        Headless_Record("debugwin open " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                        "x" + std::to_string(h) + " " + caption);
        lastDebugText_.clear();
        return true;
    }
    void CloseDebugWindow() override { Headless_Record("debugwin close"); }
    void FocusGameWindow() override { Headless_Record("focus game window"); }
    void DebugWindowChanged() override {
        const std::string& text = PlatDebug_Text();
        // Unchanged text records nothing, so each change gives one line.
        if (text == lastDebugText_) return;
        lastDebugText_ = text;
        std::string line = "debugwin text ";
        // The text is escaped onto one transcript line: carriage returns are dropped, a line break
        // becomes a backslash and n, and a backslash is doubled, so the two stay apart when the
        // line is read back.
        for (char c : text) {
            if (c == '\r') continue;
            if (c == '\n') line += "\\n";
            else if (c == '\\') line += "\\\\";
            else line += c;
        }
        Headless_Record(line);
    }

private:
    // The clock moves on to the first grid point at or after now that no
    // earlier frame took, so every shown frame has a grid step of its own. The
    // grid is reckoned in whole microseconds from its start (k * 1e6 / fps,
    // rounded down), so its steps never drift from the rate.
    void ToNextGridPoint() {
        const int64_t fps = std::max(1, HD().framesPerSecond);
        const int64_t now = KitTime_GetMicroseconds();
        auto point = [&](int64_t k) { return gridStartUs_ + k * 1'000'000 / fps; };
        // The estimate from elapsed time can fall a step short through rounding down, and the loop
        // makes up the rest. With 60 fps, the grid started at 0, lastGridStep_ 0 and now 25000 us,
        // k starts at max(1, 1) = 1. point(1) = 16666 is behind now, so k becomes 2 and point(2) =
        // 33333, and the clock moves on 8333 us.
        int64_t k = std::max<int64_t>(lastGridStep_ + 1, (now - gridStartUs_) * fps / 1'000'000);
        while (point(k) < now) ++k;
        lastGridStep_ = k;
        // After the loop point(k) is never behind now, so the advance is zero or forward.
        Plat_AdvanceVirtualClockUs(point(k) - now);
    }

    // Microsecond time at Init, and the grid step the last shown frame took.
    int64_t gridStartUs_ = 0;
    int64_t lastGridStep_ = 0;

    void Dump(const std::string& name, const Surface* picture = nullptr) {
        // The harness's picture, whoever asks for it: never a script's work.
        const ScriptWorkPause engineWork;
        const PlatConfig& cfg = Plat_Config();
        std::string dir = cfg.dumpDir;
        // Without a dump folder, dumps go beside the input script, or to the current folder when
        // its path has no slash.
        if (dir.empty()) {
            const size_t slash = cfg.inputPath.rfind('/');
            dir = slash == std::string::npos ? "." : cfg.inputPath.substr(0, slash);
        }
        const std::string path = dir + "/" + name;
        std::string error;
        // A picture that is passed in (the debug window's) is written instead of the last frame.
        if (Plat_WritePng(picture ? *picture : HD().lastFrame, path, &error)) Headless_Record("dump " + path);
        else DumpFailed(path, error);
    }

    // Told on stderr too: a run without a transcript would lose the picture
    // without a word.
    static void DumpFailed(const std::string& path, const std::string& why) {
        Headless_Record("dump failed " + path + ": " + why);
        std::fprintf(stderr, "vorn-player: the input script's dump %s could not be written: %s\n", path.c_str(),
                     why.c_str());
    }

    void Apply(const ScriptEvent& e) {
        PlatInputState& in = Plat_State().input;
        switch (e.op) {
            case ScriptOp::Key: HL_KeyEvent(e.a, e.b != 0); break;
            case ScriptOp::Mouse:
                in.mouseX = e.a;
                in.mouseY = e.b;
                break;
            case ScriptOp::Button:
                // e.a is the bit mask from the parser (1 left, 2 right, 4 middle), set on down and
                // cleared on up.
                in.mouseButtons = e.b ? (in.mouseButtons | e.a) : (in.mouseButtons & ~e.a);
                break;
            case ScriptOp::Wheel: in.wheel += e.a; break;
            case ScriptOp::Touch:
                // e.b is 1 for down, 2 for move and anything else (0 from the parser) for up.
                if (e.b == 1) Plat_TouchDown(e.a, e.x, e.y);
                else if (e.b == 2) Plat_TouchMove(e.a, e.x, e.y);
                else Plat_TouchUp(e.a);
                break;
            case ScriptOp::Text: Plat_KeyInputText(e.text); break;
            case ScriptOp::PadButton:
                // e.a is a bit index 0..31 from Scr_PadButton.
                in.pad.buttons = e.b ? (in.pad.buttons | (1u << e.a)) : (in.pad.buttons & ~(1u << e.a));
                break;
            case ScriptOp::PadAxis: {
                // Sticks take the signed 16-bit value; the triggers (axes 4 and 5, range 0..255
                // from the parser) take it as a byte.
                const int16_t v = static_cast<int16_t>(e.b);
                switch (e.a) {
                    case 0: in.pad.lx = v; break;
                    case 1: in.pad.ly = v; break;
                    case 2: in.pad.rx = v; break;
                    case 3: in.pad.ry = v; break;
                    case 4: in.pad.lt = static_cast<uint8_t>(e.b); break;
                    default: in.pad.rt = static_cast<uint8_t>(e.b); break;
                }
                break;
            }
            case ScriptOp::PadHat: in.pad.hat = e.a; break;
            case ScriptOp::PadConnect: in.pad.connected = e.a != 0; break;
            case ScriptOp::Active: in.active = e.a != 0; break;
            case ScriptOp::Dump: Dump(e.text); break;
            case ScriptOp::LoseDevice: Headless_SimulateDeviceLoss(); break;
            case ScriptOp::DebugWin:
                // An e.a of 1 (close) or 2 (save) goes to the debug window as an action; 0 dumps
                // its rendered picture, which needs the window open.
                if (e.a != 0) {
                    PlatDebug_PushAction(e.a);
                } else if (PlatDebug_IsOpen()) {
                    const Surface picture = PlatDebug_Render();
                    Dump(e.text, &picture);
                } else {
                    DumpFailed(e.text, "the debug window is closed");
                }
                break;
            case ScriptOp::Quit: Plat_State().quitting = true; break;
        }
    }

    // Script events sorted by frame; next_ is the first one not yet applied.
    std::vector<ScriptEvent> events_;
    bool scriptDumps_ = false;  // the script writes the last frame
    size_t next_ = 0;
    std::string lastMode_;
    std::string lastDebugText_;
};

}  // namespace

std::unique_ptr<PlatBackend> Plat_MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

void Headless_Record(const std::string& line) {
    HD().transcript.push_back(line);
    const std::string& path = Plat_Config().transcriptPath;
    if (!path.empty()) {
        // The file is opened in append mode for every line, so what it held before the run stays,
        // and each line is written out when the stream closes at the end of the call.
        std::ofstream out(path, std::ios::app | std::ios::binary);
        out << line << '\n';
    }
}

const std::vector<std::string>& Headless_Transcript() { return HD().transcript; }

void Headless_PushKey(int dik, bool down) { HL_KeyEvent(dik, down); }
void Headless_PushText(const std::string& utf8) { Plat_KeyInputText(utf8); }

void Headless_SetMouse(int x, int y, int buttons) {
    PlatInputState& in = Plat_State().input;
    in.mouseX = x;
    in.mouseY = y;
    // Only the three button bits (1 left, 2 right, 4 middle, as the script uses them) are kept.
    in.mouseButtons = buttons & 7;
}

void Headless_PushWheel(int notches) { Plat_State().input.wheel += notches; }

void Headless_Touch(int finger, bool down, int x, int y) {
    if (down) Plat_TouchDown(finger, x, y);
    else Plat_TouchUp(finger);
}

// Clears the touch list directly, with no touch-up for each finger.
void Headless_LiftAllFingers() { Plat_State().input.touches.clear(); }
void Headless_SetActive(bool active) { Plat_State().input.active = active; }
void Headless_RequestQuit() { Plat_State().quitting = true; }

const Surface& Headless_LastFrame() { return HD().lastFrame; }
int64_t Headless_FrameCount() { return Plat_State().frameCount; }
const std::vector<uint64_t>& Headless_FrameHashes() { return HD().hashes; }

void Headless_SetFrameHashing(bool inMemory) { HD().hashInMemory = inMemory; }

namespace {

// Odd multiplier, so the multiply in HashStep can be undone and the step stays a bijection.
constexpr uint64_t kHashPrime = 0x9E3779B97F4A7C15ull;

// Mixes one 64-bit word into a lane: xor, multiply, then rotate left by 31.
inline uint64_t HashStep(uint64_t h, uint64_t word) {
    h = (h ^ word) * kHashPrime;
    return (h << 31) | (h >> 33);
}

// The last mixing of a lane, so that every input bit reaches every output bit.
inline uint64_t HashFinish(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

}  // namespace

uint64_t Headless_HashSurface(const Surface& s) {
    // Four independent lanes over pairs of pixels keep the multiplier busy; a
    // change of any one word always changes its lane, since every step is a
    // bijection of the lane's state.
    uint64_t lane[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
    // The first word packs height above width, so the same pixels in another shape hash apart.
    lane[0] = HashStep(lane[0], (static_cast<uint64_t>(static_cast<uint32_t>(s.height)) << 32) |
                                    static_cast<uint32_t>(s.width));
    for (int y = 0; y < s.height; ++y) {
        const uint32_t* row = s.Row(y);
        const int pairs = s.width / 2;
        int i = 0;
        auto pair = [row](int k) {
            // Pixel 2k fills the low half of the word and pixel 2k+1 the high half.
            return static_cast<uint64_t>(row[2 * k]) | (static_cast<uint64_t>(row[2 * k + 1]) << 32);
        };
        for (; i + 4 <= pairs; i += 4) {
            lane[0] = HashStep(lane[0], pair(i));
            lane[1] = HashStep(lane[1], pair(i + 1));
            lane[2] = HashStep(lane[2], pair(i + 2));
            lane[3] = HashStep(lane[3], pair(i + 3));
        }
        // Leftover pairs go to lane i & 3, the lane their place would have taken in the four-wide
        // loop.
        for (; i < pairs; ++i) lane[i & 3] = HashStep(lane[i & 3], pair(i));
        // An odd width's last pixel is hashed alone into lane 3, with bit 32 set.
        if (s.width & 1) lane[3] = HashStep(lane[3], row[s.width - 1] | (uint64_t{1} << 32));
        // Rows end in the lanes' state, so moving pixels across a row edge tells.
        lane[1] = HashStep(lane[1], static_cast<uint64_t>(y) + 1);
    }
    // Lanes are folded in a fixed order, with a finish after each one.
    uint64_t h = HashFinish(lane[0]);
    h = HashFinish(h ^ lane[1]);
    h = HashFinish(h ^ lane[2]);
    return HashFinish(h ^ lane[3]);
}

// Clamped to at least 1, since ToNextGridPoint divides by it.
void Headless_SetFrameRate(int framesPerSecond) { HD().framesPerSecond = std::max(1, framesPerSecond); }

void Headless_SimulateDeviceLoss() {
    Headless_Record("device-lost");
    // The loss is recorded even when no restore callback is set.
    if (void (*cb)() = Plat_State().restoreCallback) cb();
}
