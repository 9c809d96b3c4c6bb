/*
 * Builds, for each window test, a temporary data root holding three small PNG window images, and
 * points system database types 10 and 3 at them. It resets the system, input and sound globals and
 * sizes the back buffer to the world geometry. TearDown resets the globals again and deletes the
 * folder. The remaining helpers write straight into the input record or the pending message and
 * choice state, as a frame or a command would, and read the back buffer afterwards. The other
 * helpers depend on SetUp having run first.
 */
#include "MessageWindowFixture.h"

#include <unistd.h>

#include <filesystem>

#include "gamedata/DataFolders.h"
#include "gamedata/Database.h"
#include "picture/GameScreen.h"
#include "platform/BackBuffer.h"
#include "platform/PngWrite.h"
#include "shell/GameSystem.h"
#include "shell/Input.h"
#include "sound/SoundManager.h"
#include "text/TextExpand.h"

namespace fs = std::filesystem;

namespace {

// Puts one string and one int into row `data` of table `type`, growing the rows and that type's
// data names to hold the index. The item codes are set again on every call.
void SetRow(DataBase& db, int type, int data, const std::string& text, int number) {
    DBTable& table = db.tables[type];
    table.itemCodes = {2000, 1000};
    if (static_cast<int>(table.rows.size()) <= data) table.rows.resize(data + 1);
    table.rows[data].strings = {text};
    table.rows[data].ints = {number};
    auto& names = db.types[type].dataNames;
    if (static_cast<int>(names.size()) <= data) names.resize(data + 1);
}

Surface Solid(int w, int h, uint32_t argb) { return Surface(w, h, argb); }

}  // namespace

void WindowTest::SetUp() {
    TextFontTest::SetUp();
    // When the base fixture skips the test, nothing is created, root_ stays empty, and TearDown
    // deletes nothing.
    if (IsSkipped()) return;
    // The process id in the folder name keeps test processes that run side by side out of each
    // other's files.
    root_ = (fs::temp_directory_path() / ("vorn_windows_" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(root_);

    // Key-wait cursor: two frames of 16 x 12.
    Surface cursor(16, 24, 0xFFFF0000u);
    for (int y = 12; y < 24; ++y)
        for (int x = 0; x < 16; ++x) cursor.Set(x, y, 0xFF00FF00u);
    ASSERT_TRUE(Plat_WritePng(cursor, root_ + "cursor.png"));
    // Skin: blue border cells around a dark centre cell.
    Surface skin(24, 24, 0xFF2040C0u);
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x) skin.Set(x, y, 0xFF182038u);
    ASSERT_TRUE(Plat_WritePng(skin, root_ + "skin.png"));
    ASSERT_TRUE(Plat_WritePng(Solid(12, 12, 0xFFFFFF00u), root_ + "select.png"));
    g_DataRoot = root_;

    SetPalette({0xFFFFFF, 0xFF4040});
    // Thirteen entries, so that indices 3 and 10 exist.
    g_SystemDB.types.resize(13);
    g_SystemDB.tables.resize(13);
    SetRow(g_SystemDB, 10, 0, "cursor.png", 2);
    SetRow(g_SystemDB, 10, 1, "skin.png", 0);
    SetRow(g_SystemDB, 10, 2, "select.png", 1);
    // Rows 0–2 get se0.ogg to se2.ogg, and row 3 gets an empty name.
    for (int i = 0; i < 4; ++i) SetRow(g_SystemDB, 3, i, i == 3 ? "" : "se" + std::to_string(i) + ".ogg", 0);

    // Fresh globals, so that state left by an earlier test cannot leak in. The g_Screen fields set
    // below are the defaults that individual tests override.
    g_System = Game_System();
    g_Input = Game_Input();
    g_SoundManager = Game_SoundManager();
    g_Screen.openDelay = 0;
    g_Screen.messageSpeed = 30;
    g_Screen.choiceDecideSound = 0;
    g_Screen.choiceCursorSound = 1;
    g_Screen.choiceCancelSound = 2;
    ClearScreen();
}

void WindowTest::TearDown() {
    g_System = Game_System();
    g_Input = Game_Input();
    g_Screen = Game_Screen();
    g_DataRoot.clear();
    std::error_code ec;
    // The error_code overload, so a failed removal does not throw during teardown.
    if (!root_.empty()) fs::remove_all(root_, ec);
    TextFontTest::TearDown();
}

void WindowTest::Press(bool confirm, bool cancel, bool left, bool right) {
    // Every press is cleared, not only the four set below, so no press from the previous update
    // carries over.
    std::fill(std::begin(g_Input.buttonsPressed), std::end(g_Input.buttonsPressed), 0);
    std::fill(std::begin(g_Input.dirPressed), std::end(g_Input.dirPressed), 0);
    std::fill(std::begin(g_Input.mousePressed), std::end(g_Input.mousePressed), 0);
    // Cleared so that a direction given by PressVertical lasts a single update.
    g_Input.verticalRepeat = 0;
    g_Input.buttonsPressed[BUTTON_CONFIRM] = confirm;
    g_Input.buttonsPressed[BUTTON_CANCEL] = cancel;
    g_Input.dirPressed[DIR_LEFT] = left;
    g_Input.dirPressed[DIR_RIGHT] = right;
}

void WindowTest::PressVertical(int direction) {
    Press();
    g_Input.verticalRepeat = direction;
}

void WindowTest::ClickMouse(int x, int y, bool left, bool right) {
    Press();
    g_Input.mouseX = x;
    g_Input.mouseY = y;
    g_Input.mousePressed[MOUSE_LEFT] = left;
    g_Input.mousePressed[MOUSE_RIGHT] = right;
}

void WindowTest::PendMessage(const std::string& source, Game_Interpreter& waiter) {
    waiter.waitMessage = 1;
    // The text is expanded with no context and no options before it becomes pending, so tests
    // compare pendingMessage against the already-expanded text.
    g_System.messageWaiterKind = 1;
    g_System.messageWaiter = &waiter;
    g_System.pendingMessage = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, source);
}

void WindowTest::PendChoices(const std::string& lines, int count, int cancel, int exits, Game_Interpreter& waiter,
                             int slot) {
    waiter.waitMessage = 1;
    g_System.pendingChoices = Text_ExpandCodes(0, 0, 0, false, false, nullptr, nullptr, false, lines);
    g_System.choiceCount = count;
    // The count goes both to the system state and to the scope's world.
    scope_.world().choiceCount = count;
    g_System.choiceCancelCursor = cancel;
    g_System.choiceExitFlags = exits;
    g_System.choiceIndent = slot;
    g_System.choiceWaiter = &waiter;
}

void WindowTest::ClearScreen() {
    const ScreenGeometry& geo = scope_.world().geometry;
    Plat_ResizeBackBuffer(geo.width, geo.height);
}

// Scans rows top to bottom, comparing RGB only and ignoring alpha. x1 and x2 keep the smallest and
// largest matching x. y1 is the first matching row and y2 the last. All four stay -1 when nothing
// matches.
void WindowTest::FindColour(const Surface& s, uint32_t rgb, int* x1, int* y1, int* x2, int* y2) {
    *x1 = *y1 = *x2 = *y2 = -1;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if ((s.At(x, y) & 0xFFFFFFu) != rgb) continue;
            if (*x1 == -1 || x < *x1) *x1 = x;
            if (*y1 == -1) *y1 = y;
            if (x > *x2) *x2 = x;
            *y2 = y;
        }
    }
}

std::string WindowTest::Dump(const std::string& name) {
    // Dumps go under root_, so TearDown removes them with the rest.
    const std::string dir = root_ + "windows";
    fs::create_directories(dir);
    const std::string path = dir + "/" + name + ".png";
    EXPECT_TRUE(Plat_WritePng(Plat_BackBuffer(), path));
    return path;
}
