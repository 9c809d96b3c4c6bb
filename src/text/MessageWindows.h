#pragma once

// The message window and the choice window of the scene. Text is not laid out
// or drawn yet: the message window takes a pending message and closes it at
// once, releasing the waiting interpreter, so scripts never hang on it.
class Game_MessageWindow {
public:
    bool open = false;
    void Update();
    void Close();
    void Draw() {}
    void LoadCursorImage() {}
};

class Game_ChoiceWindow {
public:
    bool open = false;
    void Update();
    void Close();
    void Draw() {}
    void LoadSkin() {}
    void ReleaseImages() {}
};

// The font cache (Game_FontCache::Setup, Flush) and Text_LoadIcons, which the
// title processing calls beside the windows.
#include "text/FontCache.h"
