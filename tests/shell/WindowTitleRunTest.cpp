// The game's title in the title bar of the player's window, under a window
// manager (openbox) on a virtual X display, for titles outside ASCII: the
// en dash, Japanese, accented letters. Both names of the window hold the
// title the game set (as the headless transcript shows it): _NET_WM_NAME in
// UTF-8, and the legacy WM_NAME as STRING (Latin-1) or COMPOUND_TEXT, as
// xprop reads them. ctest runs these on a display of their own with
// VORN_XVFB=1 (tests/e2e/desktop.cmake); everywhere else they skip.
#include <gtest/gtest.h>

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

// Plays the game in a window under openbox until _NET_WM_NAME reads the
// wanted title (bounded, so a title that never comes cannot hang the run),
// then prints both names as xprop reads them.
const char* const kWindowScript = R"(set -u
player=$1 game=$2 write=$3 want=$4
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
sleep 1
env VORN_HEADLESS=0 VORN_WRITE_DIR="$write" SDL_AUDIODRIVER=dummy "$player" -f "$game" >"$write/out.txt" 2>&1 &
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
    names=$(LC_ALL=C.UTF-8 xprop -id "$w" _NET_WM_NAME WM_NAME)
    printf '%s\n' "$names" | grep -qxF "_NET_WM_NAME(UTF8_STRING) = \"$want\"" && break
    sleep 0.2
    i=$((i + 1))
  done
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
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
        GameFolderPlan plan = Writer_DefaultGameFolder(60);
        plan.gameDat.options[OPT_LANGUAGE] = 1;
        plan.gameDat.options[OPT_ENGLISH_MESSAGES] = 1;  // the title bar's own words in ASCII
        plan.gameDat.texts[TXT_TITLE] = c.title;
        plan.parallelScript = {Writer_MakeCommand({180, 100000})};
        ASSERT_TRUE(Writer_WriteGameFolder(game, plan) && GameRun_WriteOneColourTiles(game, 0xFF3C9A3Cu) &&
                    GameRun_WriteMap(game, plan, {}));
        const std::string want = HeadlessTitle(dir, game);
        ASSERT_EQ(want.rfind(c.title, 0), 0u) << want;

        dir.Write("window.sh", kWindowScript);
        const std::string write = dir.Path() + "/window";
        std::filesystem::create_directories(write);
        const std::string names = Output("sh " + Quote(dir / "window.sh") + " " + Quote(VORN_PLAYER_PATH) + " " +
                                      Quote(game) + " " + Quote(write) + " " + Quote(want));
        EXPECT_NE(names.find("_NET_WM_NAME(UTF8_STRING) = \"" + want + "\"\n"), std::string::npos)
            << names << TempDir::Read(write + "/out.txt");
        EXPECT_NE(names.find("WM_NAME(" + std::string(c.legacyType) + ") = \"" + want + "\"\n"), std::string::npos)
            << names;
    }
}
