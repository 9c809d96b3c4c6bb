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

// The font defaults of the text engines, and the cache of font handles.
class Game_FontCache {
public:
    static void Setup();
    static void Flush();
};
void Text_LoadIcons();
