// The game's title in the title bar of the player's window, under a window
// manager (openbox) on a virtual X display, for titles outside ASCII: the
// en dash, Japanese, accented letters. Both names of the window hold the
// title the game set (as the headless transcript shows it): _NET_WM_NAME in
// UTF-8, and the legacy WM_NAME as STRING (Latin-1) or COMPOUND_TEXT, as
// xprop reads them; and titles of megabytes, whose start the names hold
// while the game plays on. ctest runs these on a display of their own with
// VORN_XVFB=1 (tests/e2e/desktop.cmake); everywhere else they skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/GameData.h"
#include "support/GameRun.h"
#include "writer/EventWriter.h"

namespace {

bool OnXvfb() {
    const char* v = std::getenv("VORN_XVFB");
    return v && std::string(v) == "1" && std::getenv("DISPLAY");
}

bool Have(const char* program) { return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0; }

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Plays the game in a window under openbox until _NET_WM_NAME reads as
// wanted (bounded, so a title that never comes cannot hang the run), then
// prints both names as xprop reads them, with `xprop_args` (a format, or
// nothing). With `frames` empty the player is ended there; with a count it
// plays that many frames and ends on its own, and its exit code is printed.
const char* const kWindowScript = R"(set -u
player=$1 game=$2 write=$3 want=$4 frames=$5 xprop_args=$6
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1
env VORN_HEADLESS=0 VORN_WRITE_DIR="$write" SDL_AUDIODRIVER=dummy ${frames:+VORN_FRAMES=$frames} \
  "$player" -f "$game" >"$write/out.txt" 2>&1 &
pid=$!
w=
i=0
while [ -z "$w" ] && [ $i -lt 150 ]; do
  sleep 0.2
  w=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
  i=$((i + 1))
done
names="no window"
if [ -n "$w" ]; then
  i=0
  while [ $i -lt 150 ]; do
    names=$(LC_ALL=C.UTF-8 xprop -id "$w" $xprop_args _NET_WM_NAME WM_NAME)
    printf '%s\n' "$names" | grep -qxF "_NET_WM_NAME(UTF8_STRING) = $want" && break
    sleep 0.2
    i=$((i + 1))
  done
fi
if [ -n "$frames" ]; then
  wait "$pid"
  printf 'exit %s\n' "$?"
else
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
fi
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
printf '%s\n' "$names"
)";

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A game in `game` titled `title` that waits on its map.
bool WriteTitledGame(const std::string& game, const std::string& title) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    plan.gameDat.options[OPT_LANGUAGE] = 1;
    plan.gameDat.options[OPT_ENGLISH_MESSAGES] = 1;  // the title bar's own words in ASCII
    plan.gameDat.texts[TXT_TITLE] = title;
    plan.parallelScript = {Writer_MakeCommand({180, 100000})};
    return Writer_WriteGameFolder(game, plan) && GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu) &&
           GameRun_WriteMap(game, plan, {});
}

// The last title a headless run of the game set (its transcript's last
// "title" line): what the window must show.
std::string HeadlessTitle(const TempDir& dir, const std::string& game) {
    GameRun_Play(dir, game, 30, "", "VORN_TRANSCRIPT=tr.txt");
    const std::string transcript = TempDir::Read(dir.Path() + "/tr.txt");
    std::string title;
    size_t at = 0;
    while ((at = transcript.find("\ntitle ", at)) != std::string::npos) {
        const size_t end = transcript.find('\n', at + 1);
        title = transcript.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
        at += 1;
    }
    return title;
}

}  // namespace

TEST(WindowTitleRun, TheTitleBarShowsTheGamesTitleWhateverItsCharacters) {
    if (!OnXvfb()) GTEST_SKIP() << "needs a virtual display (VORN_XVFB=1)";
    if (!Have("openbox") || !Have("xdotool") || !Have("xprop")) GTEST_SKIP() << "needs openbox, xdotool and xprop";
    const struct Case {
        const char* title;
        const char* legacyType;
    } cases[] = {
        {"Garden \xE2\x80\x93 Path", "COMPOUND_TEXT"},                // the en dash
        {"\xE6\x9D\x91\xE3\x81\xAE\xE7\x89\xA9\xE8\xAA\x9E", "COMPOUND_TEXT"},  // 村の物語
        {"Caf\xC3\xA9 \xC3\x9Cn\xC3\xAF", "STRING"},                 // Café Ünï: Latin-1 all through
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_TRUE(WriteTitledGame(game, c.title));
        const std::string want = HeadlessTitle(dir, game);
        ASSERT_EQ(want.rfind(c.title, 0), 0u) << want;

        dir.Write("window.sh", kWindowScript);
        const std::string write = dir.Path() + "/window";
        std::filesystem::create_directories(write);
        const std::string names = Output("sh " + Quote(dir / "window.sh") + " " + Quote(VORN_PLAYER_PATH) + " " +
                                      Quote(game) + " " + Quote(write) + " " + Quote("\"" + want + "\"") + " '' ''");
        EXPECT_NE(names.find("_NET_WM_NAME(UTF8_STRING) = \"" + want + "\"\n"), std::string::npos)
            << names << TempDir::Read(write + "/out.txt");
        EXPECT_NE(names.find("WM_NAME(" + std::string(c.legacyType) + ") = \"" + want + "\"\n"), std::string::npos)
            << names;
    }
}

namespace {

// Bytes as xprop prints them in its hexadecimal format (8x).
std::string Hex(const std::string& bytes) {
    std::string out;
    char buf[8];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "0x%x", b);
        out += (out.empty() ? "" : ", ") + std::string(buf);
    }
    return out;
}

std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// A game whose title is megabytes long, of bytes that are no UTF-8 or of
// plain ASCII, or of every byte value over and over, plays its frames in a
// window and ends as it should (exit code 0); the title bar holds the title's
// start, 4,096 bytes of it at most in each name. The names are worked out by
// hand: U+FFFD (3 bytes) for each byte that is no character, each COMPOUND_TEXT
// escape 3 bytes.
TEST(HugeWindowTitleRun, AGameWithAHugeTitlePlaysOnAndTheTitleBarHoldsItsStart) {
    if (!OnXvfb()) GTEST_SKIP() << "needs a virtual display (VORN_XVFB=1)";
    if (!Have("openbox") || !Have("xdotool") || !Have("xprop")) GTEST_SKIP() << "needs openbox, xdotool and xprop";
    const std::string fffd = "\xEF\xBF\xBD", open = "\x1B%G", close = "\x1B%@";
    // 1, 2, ..., 255 over and over (a NUL ends the title: the game's texts
    // reach the window as C strings). Printable ASCII, tab and newline stand,
    // every other byte is one U+FFFD: a round is 8 * 3 + 2 + 21 * 3 + 95 +
    // 129 * 3 = 571 bytes of UTF-8, and seven rounds and the next 8
    // replacements, tab, newline, 21 replacements and 10 ASCII make 4,096.
    std::string everyByte;
    for (int i = 0; i < 65536; ++i) everyByte += static_cast<char>(i % 255 + 1);
    std::string everyByteName;
    for (unsigned char b : everyByte) {
        const std::string c = (b >= 0x20 && b <= 0x7E) || b == '\t' || b == '\n' ? std::string(1, b) : fffd;
        if (everyByteName.size() + c.size() > 4096) break;
        everyByteName += c;
    }
    ASSERT_EQ(everyByteName.size(), 4096u);
    ASSERT_EQ(everyByteName.substr(4086), " !\"#$%&'()");
    const struct Case {
        const char* what;
        std::string title, utf8;
        const char* legacyType;
        std::string legacyStart;
        size_t legacySize;
    } cases[] = {
        // 1,365 replacements fill 4,095 bytes; WM_NAME holds 1,363 between its escapes.
        {"5.5 MiB of 0xFF", std::string(5632 * 1024, '\xFF'), Repeat(fffd, 1365), "COMPOUND_TEXT",
         open + Repeat(fffd, 1363) + close, 4095},
        {"16,000,000 bytes of ASCII", std::string(16000000, 'A'), std::string(4096, 'A'), "STRING",
         std::string(4096, 'A'), 4096},
        // WM_NAME: 3 + 586 bytes for the first round, 583 for each after it
        // (its segment goes on into the next round's), 4,084 after seven;
        // three more replacements and the closing escape make 4,096.
        {"64 KiB of every byte value but NUL", everyByte, everyByteName, "COMPOUND_TEXT",
         open + Repeat(fffd, 8) + close + "\t\n" + open + Repeat(fffd, 21) + close + " !", 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_TRUE(WriteTitledGame(game, c.title));
        dir.Write("window.sh", kWindowScript);
        const std::string write = dir.Path() + "/window";
        std::filesystem::create_directories(write);
        const std::string names =
            Output("sh " + Quote(dir / "window.sh") + " " + Quote(VORN_PLAYER_PATH) + " " + Quote(game) + " " +
                   Quote(write) + " " + Quote(Hex(c.utf8)) + " 600 '-f _NET_WM_NAME 8x -f WM_NAME 8x'");
        const std::string out = TempDir::Read(write + "/out.txt");
        EXPECT_EQ(names.rfind("exit 0\n", 0), 0u) << names.substr(0, 200) << out;
        EXPECT_NE(names.find("_NET_WM_NAME(UTF8_STRING) = " + Hex(c.utf8) + "\n"), std::string::npos)
            << names.substr(0, 400) << out;
        const std::string legacyLine = "WM_NAME(" + std::string(c.legacyType) + ") = ";
        const size_t at = names.find(legacyLine);
        ASSERT_NE(at, std::string::npos) << names.substr(0, 400);
        const std::string legacy = names.substr(at + legacyLine.size(), names.find('\n', at) - at - legacyLine.size());
        EXPECT_EQ(legacy.rfind(Hex(c.legacyStart), 0), 0u) << legacy.substr(0, 200);
        EXPECT_EQ(static_cast<size_t>(std::count(legacy.begin(), legacy.end(), 'x')), c.legacySize);
        EXPECT_EQ(out.find("X Error"), std::string::npos) << out;
    }
}
