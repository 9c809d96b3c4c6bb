/*
 * Tests how Game.ini text becomes settings, how Ini_WriteSettings writes the file, and how
 * Ini_ReadSettings reads it back. Parsing is checked on strings, with no file involved. The other
 * tests share the globals: each one points g_BaseDir at a fresh temporary folder before any write
 * or read. A SoftModeFlag of -1 means no file has been read yet, so a write then keeps the file's
 * own value.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ShellTestSupport.h"
#include "platform/Headless.h"
#include "shell/GameIni.h"
#include "shell/ShellGlobals.h"

TEST(GameIni, ReadTable) {
    struct Case {
        const char* name;
        const char* text;
        IniValues expect;
    };
    // Each expectation copies the default-constructed values and changes one or two fields, so a
    // case differs from empty text only in the keys it should set.
    IniValues defaults;
    IniValues commented = defaults;
    commented.seAndBgm = 2;
    IniValues fullScreen = defaults;
    fullScreen.windowModeFlag = -1;
    IniValues windowZero = defaults;
    windowZero.windowModeFlag = 0;
    IniValues display = defaults;
    display.displayNumber = 10;
    IniValues proxyEmpty = defaults;
    proxyEmpty.proxyPort = "8080";
    IniValues proxyLast = defaults;
    proxyLast.proxy = "proxy.example";
    IniValues duplicate = defaults;
    duplicate.start = 1;
    IniValues soft = defaults;
    soft.softModeFlag = 0;  // one character: "-" gives 0, never the "not read yet" -1
    soft.frameSkip = 2;
    // Three rules show here: a duplicate key keeps its first value (Start=1), a key on an
    // unterminated last line is still read, and an empty value (Proxy=) leaves the default in
    // place.
    const Case cases[] = {
        {"empty", "", defaults},
        {"blanks and comment", "SEandBGM = 2  # 0:none\r\n", commented},
        {"window -1", "WindowModeFlag=-1\r\n", fullScreen},
        {"window 0", "WindowModeFlag=0\r\nSEandBGM=3\r\n", windowZero},
        {"display 10", "Display_Number=10\r\n", display},
        {"empty proxy", "Proxy=\r\nProxyPort=8080\r\n", proxyEmpty},
        {"proxy on the last line", "Start=0\r\nProxy=proxy.example", proxyLast},
        {"duplicate key", "Start=1\r\nStart=0\r\n", duplicate},
        {"negative one-character key", "SoftModeFlag=-1\nFrameSkip=2\n", soft},
    };
    // The fields are compared one at a time, so a failure names the field that differs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniValues v = Ini_ParseSettings(c.text);
        EXPECT_EQ(v.start, c.expect.start);
        EXPECT_EQ(v.softModeFlag, c.expect.softModeFlag);
        EXPECT_EQ(v.windowModeFlag, c.expect.windowModeFlag);
        EXPECT_EQ(v.seAndBgm, c.expect.seAndBgm);
        EXPECT_EQ(v.frameSkip, c.expect.frameSkip);
        EXPECT_EQ(v.proxy, c.expect.proxy);
        EXPECT_EQ(v.proxyPort, c.expect.proxyPort);
        EXPECT_EQ(v.displayNumber, c.expect.displayNumber);
        EXPECT_EQ(v.screenShotFlag, c.expect.screenShotFlag);
        EXPECT_EQ(v.clipBoardUse, c.expect.clipBoardUse);
    }
}

// Traced: the 4995 '#' bytes fill indices 0–4994, the '\n' sits at 4995, and "Start=1" covers
// 4996–5002, past the limit, so start stays 0. With the key first, 6000 trailing bytes do not hide
// it.
TEST(GameIni, OnlyTheFirst5000BytesCount) {
    std::string text(4995, '#');  // "Start=1" would end past byte 4999
    text += "\nStart=1\n";
    EXPECT_EQ(Ini_ParseSettings(text).start, 0);
    EXPECT_EQ(Ini_ParseSettings("Start=1\n" + std::string(6000, '#')).start, 1);
}

TEST(GameIni, WriteThenReadRoundTrip) {
    TempFolder dir;
    g_BaseDir = dir.Dir();
    g_SoftModeFlag = 1;
    g_WindowModeFlag = 0;
    g_SEandBGM = 1;
    g_Proxy = "proxy.local";
    g_ProxyPort = "3128";
    g_DisplayNumber = 12;
    g_ScreenShotFlag = 0;
    g_SelectedTextToClipBoardF2 = 1;
    // The two arguments come back as Start and FrameSkip; every other key comes from the globals
    // set above. A return of 1 means the write succeeded.
    ASSERT_EQ(Ini_WriteSettings(0, 2), 1);

    const std::string bytes = ReadWholeFile(dir.Dir() + "Game.ini");
    // 31 bytes is "Start=0\r\n" (9) plus "SoftModeFlag=1\r\n" (16) plus "Window" (6): the owned
    // keys lead the file, in a fixed order.
    EXPECT_EQ(bytes.substr(0, 31), "Start=0\r\nSoftModeFlag=1\r\nWindow");
    EXPECT_EQ(bytes.find("\n\n"), std::string::npos);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            EXPECT_EQ(bytes[i - 1], '\r') << i;
        }
    }

    int start, soft, window, se, skip;
    // Resetting the flag to -1 proves the 1 read back comes from the file, not from the global
    // left over from the write.
    g_SoftModeFlag = -1;
    Ini_ReadSettings(&start, &soft, &window, &se, &skip);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(soft, 1);
    EXPECT_EQ(window, 0);
    EXPECT_EQ(se, 1);
    EXPECT_EQ(skip, 2);
    EXPECT_EQ(g_Proxy, "proxy.local");
    EXPECT_EQ(g_ProxyPort, "3128");
    EXPECT_EQ(g_DisplayNumber, 12);
    EXPECT_EQ(g_ScreenShotFlag, 0);
    EXPECT_EQ(g_SelectedTextToClipBoardF2, 1);
    EXPECT_TRUE(Ini_WasRead());
}

TEST(GameIni, SoftModeIsTakenFromTheFileBeforeTheFirstRead) {
    TempFolder dir;
    g_BaseDir = dir.Dir();
    WriteWholeFile(dir.Dir() + "Game.ini", "SoftModeFlag=1\r\n");
    g_SoftModeFlag = -1;
    // The flag is -1, so the write takes SoftModeFlag from the existing file instead of writing
    // -1, and it also sets the global to that value.
    ASSERT_EQ(Ini_WriteSettings(1, 0), 1);
    EXPECT_EQ(g_SoftModeFlag, 1);
    EXPECT_NE(ReadWholeFile(dir.Dir() + "Game.ini").find("SoftModeFlag=1\r\n"), std::string::npos);
}

// A file that says -1 is read as 0 and written back as 0, so the next write
// does not take the file for one not yet read.
TEST(GameIni, SoftModeMinusOneReadsAsZero) {
    TempFolder dir;
    g_BaseDir = dir.Dir();
    WriteWholeFile(dir.Dir() + "Game.ini", "SoftModeFlag=-1\r\n");
    int start = 0, soft = 0, window = 0, seBgm = 0, skip = 0;
    Ini_ReadSettings(&start, &soft, &window, &seBgm, &skip);
    EXPECT_EQ(soft, 0);
    EXPECT_EQ(g_SoftModeFlag, 0);
    ASSERT_EQ(Ini_WriteSettings(0, 0), 1);
    EXPECT_NE(ReadWholeFile(dir.Dir() + "Game.ini").find("SoftModeFlag=0\r\n"), std::string::npos);
}

TEST(GameIni, UnwritableFileGivesTheBoxAndZero) {
    TempFolder dir;
    g_BaseDir = dir.Dir();
    std::filesystem::create_directory(dir.Dir() + "Game.ini");  // root can write anywhere: a folder blocks it
    g_SoftModeFlag = 0;
    // Only transcript entries added after this point count, so a box from an earlier test cannot
    // satisfy the check.
    const size_t before = Headless_Transcript().size();
    EXPECT_EQ(Ini_WriteSettings(0, 0), 0);
    bool boxed = false;
    for (size_t i = before; i < Headless_Transcript().size(); ++i)
        boxed = boxed || Headless_Transcript()[i].find("Game.ini") != std::string::npos;
    EXPECT_TRUE(boxed);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Dir() + "Game.ini"));
}

// The player owns its fourteen keys; every other line of the file is the
// player's own (a comment, a key another tool keeps there) and survives each
// rewrite, after the player's keys, in its order and only once.
TEST(GameIni, RewriteKeepsTheLinesItDoesNotOwn) {
    TempFolder dir;
    g_BaseDir = dir.Dir();
    // Start, WindowModeFlag and Proxy are owned keys, even with blanks around "=". XStart only
    // ends like Start and is kept, which shows keys match whole. The blank line is not among the
    // kept lines.
    WriteWholeFile(dir.Dir() + "Game.ini",
                   "; my notes\r\nStart = 1\r\nLauncherTheme=dark\r\n\r\nWindowModeFlag=0\r\n"
                   "XStart=7\r\nProxy=old.example\r\nno equals sign here\r\n");
    int start = 0, soft = 0, window = 0, seBgm = 0, skip = 0;
    Ini_ReadSettings(&start, &soft, &window, &seBgm, &skip);
    g_Proxy = "new.example";
    ASSERT_EQ(Ini_WriteSettings(0, 0), 1);
    ASSERT_EQ(Ini_WriteSettings(0, 1), 1);  // a second rewrite adds nothing

    const std::string bytes = ReadWholeFile(dir.Dir() + "Game.ini");
    // This is the last owned key written, so the kept lines must follow it directly.
    const std::string ours = "SelectedText_to_ClipBoard_F2=0\r\n";
    const size_t end = bytes.find(ours);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(bytes.substr(end + ours.size()),
              "; my notes\r\nLauncherTheme=dark\r\nXStart=7\r\nno equals sign here\r\n");
    EXPECT_EQ(bytes.find("old.example"), std::string::npos) << "an owned key is written once, with its new value";
    // The file's "Start = 1" is replaced by the argument 0.
    EXPECT_EQ(bytes.substr(0, 9), "Start=0\r\n");

    // What the player reads back is its own keys, not the kept lines.
    Ini_ReadSettings(&start, &soft, &window, &seBgm, &skip);
    // Reading again yields the second write's values, with skip 1, which shows the kept lines did
    // not shadow the owned keys.
    EXPECT_EQ(start, 0);
    EXPECT_EQ(window, 0);
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(g_Proxy, "new.example");
}
