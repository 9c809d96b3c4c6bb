#pragma once

// The position of the running script, published while a command runs: the map
// event id and the common event number (-1 when none) and the line.
extern int g_RunningEventId;
extern int g_RunningCommonEventId;
extern int g_RunningLine;
