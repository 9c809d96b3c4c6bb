#pragma once
#include <string>

// Keyboard indexes of the 256-key table (DirectInput scan codes) and the names
// that input scripts use for them.

// The index for a key name ("Z", "Return", "Up", "F5", "KP8", "Kanji"...), or a
// decimal index 1..255 written as a number; -1 when unknown. Case-insensitive.
int Plat_DikFromName(const std::string& name);

// The index for an SDL scancode, with the Japanese keys told apart by the
// layout's key symbol; 0 when the key has no index.
int Plat_DikFromScancode(int scancode, int keycode);
