#pragma once

// The player's system function keys after each frame (F2..F12, screenshots).
// Not built yet: the keys do nothing.
void Shell_HandleSystemKeys();
