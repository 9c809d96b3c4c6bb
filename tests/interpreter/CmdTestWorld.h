#pragma once
#include <string>
#include <utility>
#include <vector>

#include "InterpTestWorld.h"
#include "interpreter/CmdServices.h"

// The interpreter test world with the command families of this folder
// registered, a recording stand-in for the message and choice windows and for
// the map's erase and move-route services.
class CmdWorld : public InterpWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a script on the main interpreter as a map-less run for k frames.
    void RunScript(std::vector<EventCommand> cmds, int frames = 1, int eventId = -1, int commonEventId = -1);
    std::string StrVar(int n) const;
    void SetStrVar(int n, const std::string& text);

    // The message window stand-in: what it was shown, and closing it as the
    // window does (releasing the waiting interpreter).
    std::vector<std::string> shownMessages;
    void WindowTakesMessage();
    void WindowClosesMessage();
    // The choice window picks choice index (0-based; -1 cancel) and closes.
    void WindowChooses(int index);

    static inline std::vector<std::pair<int, int>> erased;            // (event id, fade)
    static inline std::vector<std::pair<int, MoveRoute>> forced;      // (character, route)
    static inline std::vector<bool> forcedTwice;
    static inline std::vector<std::string> boxes;

private:
    Cmd_Services saved_;
};

// A string variable as a coded number.
inline int32_t S(int n) { return 3000000 + n; }
