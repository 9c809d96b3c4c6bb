#pragma once
#include <cstdint>
#include <string>

// Command 10001, the extended system command: restart the program (14), create
// a folder (16), save a JPEG screenshot (17), copy a file (18) and register or
// clear the map's animated chip images (20). Registers its handler.
void Interp_RegisterExtendedCommand();

// The highest chip slot a script may register: the tile map reaches slots up
// to tile number 99,999 + 33.
inline constexpr int INTERP_MAX_CHIP_SLOT = 99999 + 33;

// The value a field of an animated-chip text begins with: optional blanks, an
// optional sign, then decimal digits (saturated to 32 bits); 0 when none.
int32_t Interp_LeadingNumber(const std::string& field);

// What a restart does before the program replaces itself: pending save-slot
// writes are written, a running transfer is aborted, the debug window closed,
// every kit image, sound and font deleted, the settings file written back and
// the private fonts removed.
void Interp_PrepareRestart();
