#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Surface.h"

// The headless backend's in-process side, for tests and tools. These act on
// the running headless kit (VORN_HEADLESS=1 before KitSys_Init); the transcript
// also works before the kit starts.

// Appends a line to the transcript (kept in memory, and in VORN_TRANSCRIPT when set).
void Headless_Record(const std::string& line);
const std::vector<std::string>& Headless_Transcript();

// Input as a script would give it, effective at once.
void Headless_PushKey(int dik, bool down);
void Headless_PushText(const std::string& utf8);
void Headless_SetMouse(int x, int y, int buttons);
void Headless_PushWheel(int notches);
// A finger put down (or moved) at (x, y) in drawing-surface pixels, or lifted;
// every finger lifted at once with Headless_LiftAllFingers.
void Headless_Touch(int finger, bool down, int x = 0, int y = 0);
void Headless_LiftAllFingers();
void Headless_SetActive(bool active);
void Headless_RequestQuit();

// The last presented frame, the number of frames presented and the hash of each
// (a 64-bit hash of the size and pixels, word by word), oldest first.
const Surface& Headless_LastFrame();
int64_t Headless_FrameCount();
const std::vector<uint64_t>& Headless_FrameHashes();
uint64_t Headless_HashSurface(const Surface& s);

// Every frame is hashed for the in-memory transcript and Headless_FrameHashes,
// and kept for Headless_LastFrame, unless this is turned off (the player, which
// reads none of them, does); a transcript file gets the hashes and dumps get
// their frames either way. Without hashing the in-memory transcript keeps
// "frame N" lines without the hash.
void Headless_SetFrameHashing(bool inMemory);

// The game's frame rate (60 unless the game asks for fewer). Headless frames
// fall on a grid of this rate on the virtual clock, counted from the start of
// the kit (where the sound written to VORN_AUDIO_OUT starts too): each shown
// frame moves the clock on to the next grid point, so 60 frames at 60 fps are
// exactly one second of sound, however the frame loop spent the time between.
void Headless_SetFrameRate(int framesPerSecond);

// Pretends the graphics device was lost and came back: the restore callback runs.
void Headless_SimulateDeviceLoss();
