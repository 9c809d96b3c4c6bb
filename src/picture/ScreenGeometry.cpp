#include "picture/GameScreen.h"

// The shell's screen and timing globals are not part of the build yet; until
// they are, the screen state takes the geometry of a 640 x 480 game with
// 32-pixel tiles at 60 frames a second.
ScreenGeometry Screen_CurrentGeometry() { return ScreenGeometry(); }
