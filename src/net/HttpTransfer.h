#pragma once

// The six status cells system variables read: bytes received, expected size
// (-1 unknown), speed, seconds connected, seconds left, state (-1 failed,
// 0 running, 1 done).
extern int g_HttpStatusCells[6];

// The per-frame poll of a running transfer, and the abort of one. No transfer
// can be started yet, so both find none running.
void Net_PollRequest();
void Net_AbortRequest();
bool Net_IsBusy();
