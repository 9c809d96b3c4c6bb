#pragma once

// Runs the interpreter of every running parallel common event of g_Map once:
// an idle one is first pointed at its common event's commands again (with the
// current map, no map event), so the event repeats frame after frame. Stops
// early when a loaded save aborts the frame's events.
void Map_RunParallelCommonEvents();
