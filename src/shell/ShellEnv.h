#pragma once

// Connects the error reporter's box and wait to the kit: the pump, the box
// drawn on the back buffer, the flip, the 16 ms waits and the input poll.
// Text is not drawn until the font layer exists; the box and its wait are.
void Shell_InstallErrorEnv();
