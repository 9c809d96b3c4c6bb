#pragma once

// Connects the error reporter's box and wait to the kit: the pump, the box
// drawn on the back buffer with its lines in the box's font, the flip, the
// 16 ms waits and the input poll.
void Shell_InstallErrorEnv();
