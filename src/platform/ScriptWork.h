#pragma once
#include <cstddef>
#include <cstdint>

// The frame's meter of the work a script's commands drive, kept in the lowest
// layer so that the primitives doing the work (expanding text, moving string
// bytes, reading, writing and copying files, parsing CSV, encoding images,
// reading saves) charge it where they work, whatever layer they live in. The
// interpreter decides what a spent meter holds (interpreter/WorkMeter.h); the
// map update zeroes the draw with the frame's count of commands.
//
// A primitive charges only while a script's command runs on this thread
// (ScriptWorkScope, opened by the dispatcher around each command): the same
// primitives doing the engine's own work (a message window's text, a save the
// shell writes, a worker thread's decode) are no script's work.

// A unit is about 1.5 ns of one core, so a spent meter (200,000,000 units)
// is 0.3 s at that pace and at most about 0.5 s whatever spent it. Every
// charge is a fixed rate of sizes and calls, never a time measured, so a
// game's frames are the same on every machine. A layer
// that counts its work in nanoseconds' worth of its own (the movies, 3 ns a
// unit) turns them into the meter's at SCRIPT_WORK_UNITS_IN units for every
// SCRIPT_WORK_NS_IN nanoseconds (a ratio of integers, as a unit is not a
// whole number of nanoseconds).
inline constexpr uint64_t SCRIPT_WORK_UNITS_IN = 2;
inline constexpr uint64_t SCRIPT_WORK_NS_IN = 3;
inline constexpr uint64_t ScriptWork_UnitsOfNs(uint64_t ns) { return ns * SCRIPT_WORK_UNITS_IN / SCRIPT_WORK_NS_IN; }
// The units `bytes` bytes come to at `bytesPerUnit` a unit, rounded up.
inline constexpr uint64_t ScriptWork_UnitsOfBytes(uint64_t bytes, size_t bytesPerUnit) {
    const uint64_t per = bytesPerUnit > 0 ? bytesPerUnit : 1;
    return bytes / per + (bytes % per != 0 ? 1 : 0);
}

// Units drawn this frame by all scripts. 64 bits: no frame's draw reaches
// its top, so a script's own draw (the draw now less the draw when it
// began) is always what it drew.
extern int64_t g_CommandWorkThisFrame;

// Adds units to the frame's draw, whoever asks (the interpreter's own
// searches and copies).
void ScriptWork_Add(uint64_t units);
// What a primitive charges for its work: counted only inside a command.
void ScriptWork_Charge(uint64_t units);
// Charges `bytes` bytes at `bytesPerUnit` bytes a unit, rounded up.
void ScriptWork_ChargeBytes(uint64_t bytes, size_t bytesPerUnit);
// True while a script's command runs on this thread.
bool ScriptWork_Counting();

// The frame's disk meter: bytes the scripts' commands handed to the disk
// this frame (files written, appended, copied, saved), counted where they
// are written, inside a command only. The frame's files reach the disk
// together at its end, so these bytes are the disk work the frame's end
// waits on; the processor's share of a write is charged on the work meter.
// The interpreter holds the script that spends it (interpreter/WorkMeter.h)
// and zeroes it with the draw at the frame's start.
extern uint64_t g_DiskBytesThisFrame;
void ScriptWork_HandToDisk(uint64_t bytes);

// Marks a script's command as running on this thread for its lifetime.
class ScriptWorkScope {
public:
    ScriptWorkScope();
    ~ScriptWorkScope();
    ScriptWorkScope(const ScriptWorkScope&) = delete;
    ScriptWorkScope& operator=(const ScriptWorkScope&) = delete;
};

// Marks the engine's own work inside a command for its lifetime: the frames
// a modal loop pumps and presents (a report box waiting for its answer, the
// headless frame dump and transcript, a screenshot and its notice) are no
// script's work, so nothing is charged until it ends, then the command goes
// on counting as before.
class ScriptWorkPause {
public:
    ScriptWorkPause();
    ~ScriptWorkPause();
    ScriptWorkPause(const ScriptWorkPause&) = delete;
    ScriptWorkPause& operator=(const ScriptWorkPause&) = delete;

private:
    int depth_;
};
