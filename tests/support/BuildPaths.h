#pragma once

// Where the build put the player. The path is compiled into one generated
// source per test program, not into every object's command line, so that a
// checkout in another folder still gets the compiler cache's objects.
extern const char kVornPlayerPath[];
#define VORN_PLAYER_PATH kVornPlayerPath
