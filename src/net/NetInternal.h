#pragma once
#include "net/HttpTransfer.h"

// Shared between the start, the poll and the worker of this folder.
const Net_Clock& Net_CurrentClock();
int Net_ConnectTimeout();
int Net_LowSpeedTime();
size_t Net_BodyCap();
