#include <filesystem>
#include <fstream>
#include <iterator>

#include "CmdTestWorld.h"
#include "data/TempDir.h"
#include "gamedata/CommonEventData.h"
#include "gamedata/GameData.h"
#include "interpreter/CmdVariablePlus.h"
#include "interpreter/GameVariables.h"
#include "interpreter/WorkMeter.h"
#include "picture/GameScreen.h"
#include "platform/KitKeyInput.h"
#include "platform/PlatOs.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "support/PeakMemory.h"

namespace fs = std::filesystem;

// Command 122 in a temporary game folder.
namespace {

constexpr int32_t kVariant = 1 << 18;

int32_t Opt(int source, int op, int32_t extra = 0) { return source | (op << 8) | extra; }

class CmdStringTest : public CmdWorld {
protected:
    void SetUp() override {
        CmdWorld::SetUp();
        Interp_RegisterStringCommand();
        savedBase_ = g_BaseDir;
        g_BaseDir = dir.Path() + "/";
        savedTestPlay_ = g_TestPlay;
        g_TestPlay = 0;
        savedData_ = g_GameData;
        g_GameData.values.resize(std::max<size_t>(g_GameData.values.size(), VAL_DATA_VERSION + 1));
        g_GameData.options.resize(std::max<size_t>(g_GameData.options.size(), 18));
        g_GameData.stringsUtf8 = 1;
        g_GameData.Value(VAL_DATA_VERSION) = 300;
    }
    void TearDown() override {
        g_BaseDir = savedBase_;
        g_TestPlay = savedTestPlay_;
        KitKeyInput_DeleteAll();
        g_System.textEntryActive = 0;
        g_GameData = savedData_;
        CmdWorld::TearDown();
    }
    // One string command: target, options, source code, optional encoding;
    // the literal and replacement texts.
    void Run(int32_t target, int32_t options, int32_t source, std::vector<std::string> texts = {""},
             int encoding = -1) {
        std::vector<int32_t> args = {target, options, source};
        if (encoding >= 0) args.push_back(encoding);
        RunScript({C(122, args, 0, std::move(texts))});
    }
    void WriteBytes(const std::string& rel, const std::string& bytes) {
        fs::create_directories(fs::path(dir.Path() + "/" + rel).parent_path());
        std::ofstream(dir.Path() + "/" + rel, std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string& rel) {
        std::ifstream in(dir.Path() + "/" + rel, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> Listing() {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir.Path())) names.push_back(e.path().string());
        return names;
    }

    TempDir dir;
    std::string savedBase_;
    int savedTestPlay_ = 0;
    GameData savedData_;
};

TEST_F(CmdStringTest, OperationsOnTargetAndSource) {
    struct Row {
        const char* name;
        int op;
        int32_t extra;
        std::string target, source, replacement;
        std::string expectTarget, expectSource;
    } rows[] = {
        {"copy", 0, 0, "old", "new", "", "new", "new"},
        {"append", 1, 0, "old", "+x", "", "old+x", "+x"},
        {"first line without CR", 2, 0, "old", "one\r\ntwo", "", "one", "one\r\ntwo"},
        {"first line, source keeps the rest", 3, 0, "", "one\r\ntwo\nthree", "", "one", "two\nthree"},
        {"first character, source keeps the rest", 4, 0, "", "あいう", "", "あ", "いう"},
        {"colour code is one character", 4, 0, "", "\x01\x03\x41\x42z", "", "\x01\x03\x41\x42", "z"},
        {"remove every occurrence", 8, 0, "a-b-c", "-", "", "abc", "-"},
        {"remove nothing when empty", 8, 0, "a-b", "", "", "a-b", ""},
        {"replace every occurrence", 9, 0, "aXbXc", "X", "YY", "aYYbYYc", "X"},
        {"replacement holding the search", 9, 0, "aa", "a", "aa", "aaaa", "a"},
        {"before", 10, 0, "key=value", "=", "", "key", "="},
        {"after", 11, 0, "key=value", "=", "", "value", "="},
        {"absent search", 10, 0, "key=value", "#", "", "<<NotFound>>", "#"},
        {"before a search of several characters", 10, 0, "key::=value::=x", "::=", "", "key", "::="},
        {"after a search of several characters", 11, 0, "key::=value::=x", "::=", "", "value::=x", "::="},
        {"after a search that ends the text", 11, 0, "key::=", "::=", "", "", "::="},
        {"before a search of several characters at the start", 10, 0, "::=x", "::=", "", "", "::="},
        {"after: the search loses its CR", 11, 0, "ab\ncd", "b\r\n", "", "cd", "b\r\n"},
        {"after: a partial match is no match", 11, 0, "key::value", "::=", "", "<<NotFound>>", "::="},
        {"last character, source keeps the rest", 1, kVariant, "old", "abc", "", "c", "ab"},
        {"other modified operation copies", 5, kVariant, "old", "zz", "", "zz", "zz"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SetStrVar(1, r.target);
        SetStrVar(2, r.source);
        Run(S(1), Opt(1, r.op, r.extra), S(2), {"", r.replacement});
        EXPECT_EQ(StrVar(1), r.expectTarget);
        EXPECT_EQ(StrVar(2), r.expectSource);
    }
}

// Appending a string to itself doubles it; at 8 MiB the next doubling is
// refused with a report and the string stays as it was, so a loop of them
// holds a few copies of 8 MiB at most.
TEST_F(CmdStringTest, DoublingStopsAtTheBoundWithAReport) {
    SetStrVar(1, std::string(64, 'x'));
    std::vector<EventCommand> doublings(20, C(122, {S(1), Opt(1, 1), S(1)}, 0, {""}));
    PeakMemory_Start();
    RunScript(doublings);
    const int64_t peak = PeakMemory_Stop();
    EXPECT_EQ(StrVar(1), std::string(size_t{8} << 20, 'x'));
    ASSERT_EQ(reports.size(), 3u);  // 64 bytes reach 8 MiB in 17 doublings
    for (const auto& report : reports) EXPECT_NE(report[0].find("8388608"), std::string::npos) << report[0];
    if (PeakMemory_Counted()) {
        EXPECT_LT(peak, int64_t{96} << 20);
    }
}

// A string command's bytes go on the frame's work meter where they move: a
// copy of 1 MiB (M bytes) from a string variable reads M (copied: M / 64 but
// the bytes from 4 KiB to 64 KiB 1 per 128, 6 a copy and 12 for its
// allocation), scans M for codes (an expansion finding none: 24 for the call
// and 3 for every 16 bytes) and stores M (copied; nothing to join it to), into memory the
// store held before. With a meter of two such copies, the third waits,
// silently, for the next frame and runs there, and the command after it too.
TEST_F(CmdStringTest, CopiesDrawOnTheWorkMeterAndTheNextWaitsForTheNextFrame) {
    constexpr int kM = 1048576;
    constexpr int kCopy = 2 * ((kM - 61440) / 64 + 61440 / 128 + 6 + 12) + 24 + 3 * kM / 16;
    SetStrVar(1, std::string(size_t{1} << 20, 'x'));
    SetStrVar(2, std::string(size_t{1} << 20, 'y'));
    g_InterpWorkBudget = 2 * kCopy;
    const EventCommand copy = C(122, {S(2), Opt(1, 0), S(1)}, 0, {""});
    RunScript({copy, copy, copy, C(121, {V(1), 1, 0, 0})});
    EXPECT_EQ(g_CommandWorkThisFrame, 2 * kCopy);
    EXPECT_EQ(main.line, 2);
    EXPECT_EQ(Var(1), 0);
    EXPECT_EQ(StrVar(2).size(), size_t{1} << 20);
    RunFrames(1);
    EXPECT_EQ(g_CommandWorkThisFrame, kCopy);
    EXPECT_EQ(Var(1), 1);
    EXPECT_TRUE(main.IsIdle());
    EXPECT_TRUE(reports.empty());
}

// A replacement that would pass the bound stops while it is built.
TEST_F(CmdStringTest, ReplacementPastTheBoundIsRefused) {
    const std::string before(size_t{1} << 20, 'a');
    SetStrVar(1, before);
    Run(S(1), Opt(0, 9), 0, {"a", "bbbbbbbbb"});
    EXPECT_EQ(StrVar(1), before);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0][0].find("8388608"), std::string::npos) << reports[0][0];
    Run(S(1), Opt(0, 9), 0, {"a", "bbbbbbbb"});
    EXPECT_EQ(StrVar(1), std::string(size_t{8} << 20, 'b'));
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(CmdStringTest, ModifiedCopyStripsTheCodesOfTheExpandedLiteral) {
    Run(S(1), Opt(0, 0, kVariant), 0, {"a\\c[2]b\\f[20]c"});
    EXPECT_EQ(StrVar(1), "abc");
}

TEST_F(CmdStringTest, IndirectSourceWritesTheRestBackWhereItCameFrom) {
    SetVar(5, S(3));
    SetStrVar(3, "one\ntwo");
    Run(S(1), Opt(2, 3), V(5));
    EXPECT_EQ(StrVar(1), "one");
    EXPECT_EQ(StrVar(3), "two");
    EXPECT_EQ(Var(5), S(3));
}

TEST_F(CmdStringTest, NumericTargetTakesTheLeadingNumber) {
    Run(V(1), Opt(0, 0), 0, {"12abc"});
    EXPECT_EQ(Var(1), 12);
    Run(V(1), Opt(0, 0), 0, {"abc"});
    EXPECT_EQ(Var(1), 0);
    // The indirect target names the variable through another's value.
    SetVar(9, V(2));
    Run(V(9), Opt(0, 0) | (1 << 4), 0, {"-7"});
    EXPECT_EQ(Var(2), -7);
}

TEST_F(CmdStringTest, FileReadDecodesAndDropsTheByteOrderMark) {
    WriteBytes("Data/utf8.txt", "\xEF\xBB\xBF" "héllo\r\n");
    WriteBytes("Data/sjis.txt", "\x82\xA0");  // "あ" in code page 932
    struct Row {
        const char* name;
        int utf8Game, encoding;
        std::string file, expected;
    } rows[] = {
        // The result is expanded once more, which drops CR bytes.
        {"UTF-8 with mark", 1, 0, "Data/utf8.txt", "héllo\n"},
        {"automatic: invalid UTF-8 is the code page", 1, 0, "Data/sjis.txt", "あ"},
        {"UTF-8 asked, bytes kept", 1, 1, "Data/sjis.txt", "\x82\xA0"},
        {"code page asked", 1, 2, "Data/sjis.txt", "あ"},
        {"code-page game converts always", 0, 1, "Data/sjis.txt", "あ"},
        {"backslashes read as separators", 1, 0, "Data\\utf8.txt", "héllo\n"},
        {"missing file", 1, 0, "Data/none.txt", "<NoFile>"},
    };
    g_GameData.Option(17) = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        g_GameData.stringsUtf8 = r.utf8Game;
        SetStrVar(1, "x");
        Run(S(1), Opt(0, 5), 0, {r.file}, r.encoding);
        EXPECT_EQ(StrVar(1), r.expected);
    }
}

TEST_F(CmdStringTest, Base64OfAFile) {
    WriteBytes("a.bin", std::string("\0\xFF" "ab", 4));
    Run(S(1), Opt(0, 14), 0, {"a.bin"});
    EXPECT_EQ(StrVar(1), "AP9hYg==");
}

TEST_F(CmdStringTest, FileWriteUsesCrLfMarkAndCodePage) {
    SetStrVar(1, "line1\nline2");
    Run(S(1), Opt(0, 6), 0, {"out/Save.txt"}, 1);
    EXPECT_EQ(ReadBytes("out/Save.txt"), "\xEF\xBB\xBF" "line1\r\nline2");
    EXPECT_EQ(StrVar(1), "line1\nline2");  // the target is not changed

    g_GameData.stringsUtf8 = 0;
    g_GameData.Option(17) = 0;
    SetStrVar(1, "あ\n");
    Run(S(1), Opt(0, 6), 0, {"out\\sjis.txt"});
    EXPECT_EQ(ReadBytes("out/sjis.txt"), "\x82\xA0\r\n");
    // Replacing leaves no temporary file behind.
    Run(S(1), Opt(0, 6), 0, {"out/sjis.txt"});
    EXPECT_EQ(fs::directory_iterator(dir.Path() + "/out") == fs::directory_iterator(), false);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.Path() + "/out")) files += e.is_regular_file();
    EXPECT_EQ(files, 2);
}

TEST_F(CmdStringTest, UnsafePathsTouchNothingOutsideOrInside) {
    const fs::path outside = fs::path(dir.Path()).parent_path() / "vorn-outside-probe.txt";
    fs::remove(outside);
    WriteBytes("BasicData/keep.txt", "keep");
    const auto before = Listing();
    const char* paths[] = {"../vorn-outside-probe.txt", "/tmp/vorn-outside-probe.txt", "\\\\host\\share\\x.txt",
                           "C:\\x.txt", "./x.txt", "a/../../x.txt", "sub/./x.txt", "newdir/../x.txt", ".."};
    g_TestPlay = 1;
    for (const char* p : paths) {
        SCOPED_TRACE(p);
        SetStrVar(1, "payload");
        SetStrVar(2, "unchanged");
        Run(S(1), Opt(0, 6), 0, {p});
        Run(S(2), Opt(0, 5), 0, {p});
        EXPECT_EQ(StrVar(2), "unchanged");
        Run(S(2), Opt(0, 14), 0, {p});
        EXPECT_EQ(StrVar(2), "unchanged");
        Run(S(2), Opt(0, 7), 0, {p});
        EXPECT_EQ(StrVar(2), "unchanged");
        Run(S(2), Opt(0, 5), 0, {std::string("<<GET_FILE_EXIST>>") + p});
        EXPECT_EQ(StrVar(2), "0");
    }
    // Game data may be read but never written over, in any letter case.
    for (const char* p : {"BasicData/DataBase.dat", "basicdata\\map.PROJECT", "Sub/BASICDATA/x.Dat"}) {
        SCOPED_TRACE(p);
        Run(S(1), Opt(0, 6), 0, {p});
    }
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_EQ(Listing(), before);  // no folder made, nothing written
    EXPECT_FALSE(reports.empty());
    // Outside test play the read refusals are silent.
    g_TestPlay = 0;
    reports.clear();
    Run(S(2), Opt(0, 5), 0, {"../x.txt"});
    EXPECT_TRUE(reports.empty());
}

TEST_F(CmdStringTest, EmptyWriteTargetIsReportedInTestPlay) {
    g_TestPlay = 1;
    SetStrVar(1, "payload");
    Run(S(1), Opt(0, 6), 0, {""});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(Listing().size(), 0u);
}

TEST_F(CmdStringTest, FolderListAndExistence) {
    WriteBytes("Pics/a.png", "x");
    WriteBytes("Pics/Sub/b.png", "x");
    Run(S(1), Opt(0, 7), 0, {"pics"});  // any letter case
    std::string list = StrVar(1);
    EXPECT_TRUE(list == "a.png\nSub" || list == "Sub\na.png") << list;

    SetStrVar(1, "kept");
    Run(S(1), Opt(0, 7), 0, {"Nothing"});
    EXPECT_EQ(StrVar(1), "kept");
    EXPECT_EQ(reports.size(), 1u);
    Run(S(1), Opt(0, 7), 0, {"Pics/a.png"});
    EXPECT_EQ(StrVar(1), "<<ERROR>>");

    Run(S(1), Opt(0, 5), 0, {"<<GET_FILE_EXIST>>Pics\\Sub\\b.png"});
    EXPECT_EQ(StrVar(1), "1");
    Run(S(1), Opt(0, 5), 0, {"<<GET_FILE_EXIST>>Pics/c.png"});
    EXPECT_EQ(StrVar(1), "0");
}

TEST_F(CmdStringTest, QueriesAnswerNeutrallyWithoutTheirOwners) {
    g_CommonEventNameMap = {{"Shop", 12}};
    struct Row {
        std::string query, expected;
    } rows[] = {
        {"<<GET_COMMONEVENT_ID_FROM_NAME>>Shop", "12"},
        {"<<GET_COMMONEVENT_ID_FROM_NAME>>Inn", "-1"},
        {"<<GET_MAPEVENT_ID_FROM_NAME>>Oren", "-1"},
        {"<<GET_MAPEVENT_NAME_FROM_ID>>3", "<<NotFound>>"},
        {"<<GET_FILENAME_FROM_PICTURE>>1", "<<NotFound>>"},
        {"<<GET_TILE_FILENAME>>40", "<<NotFound>>"},
        {"<<GET_MAPEV_FILENAME>>0", "<<NotFound>>"},
        {"<<GET_SOUNDTIME>>Sound/a.ogg", "-1"},
        {"<<GET_STRING_WIDTH_COUNT>>aあ\\\r\nb", "5"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.query);
        Run(S(1), Opt(0, 5), 0, {r.query});
        EXPECT_EQ(StrVar(1), r.expected);
    }
    g_CommonEventNameMap.clear();
}

// The width query over texts its passes meet at every byte: each
// backslash one "X" wide, each line end gone (the expansion drops every CR,
// then every LF goes), runs stripped, a CR dropped only after the codes
// were found (so "<" CR "C>" stays five letters wide); read from a string
// variable, so no expansion comes before the query's own.
TEST_F(CmdStringTest, TheWidthQueryCountsWhatItsPassesLeave) {
    const std::string key = "<<GET_STRING_WIDTH_COUNT>>";
    std::string backslashes(10000, '\\'), lineEnds;
    for (int k = 0; k < 10000; ++k) lineEnds += "\r\n";
    struct Row {
        std::string text, expected;
    } rows[] = {
        {backslashes, "10000"},
        {lineEnds + "ab", "2"},
        {"\r\r\n\n", "0"},
        {"x\\v[1]y", "7"},
        {"<C>ab", "2"},
        {"<\rC>ab", "5"},
        {"\xEF\xBD\xB1\xEF\xBD\xB2\n\xE6\xBC\xA2", "4"},  // two half-width letters, a line end, a wide one
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.substr(0, 20));
        SetStrVar(1, key + r.text);
        Run(S(2), Opt(1, 5), S(1));
        EXPECT_EQ(StrVar(2), r.expected);
    }
}

TEST_F(CmdStringTest, KeyboardEntryWaitsForTheOpenOneAndStoresTheTypedText) {
    SetStrVar(1, "pre:");
    // The first entry opens; the operation runs at once on empty texts.
    Run(S(1), Opt(3, 1, 1 << 12), 20);
    ASSERT_GT(main.textEntry, 0);
    EXPECT_EQ(g_System.textEntryActive, 1);
    EXPECT_EQ(g_Screen.textEntryState, 1);
    EXPECT_EQ(StrVar(1), "");

    // A second entry from another interpreter waits while the first is open.
    Game_Interpreter other;
    other.StartOwnRun({C(122, {S(2), Opt(3, 0), 20}, 0, {""}), C(121, {V(1), 1, 0, 0}), C(-1)}, -1, -1);
    other.RunFrame();
    EXPECT_EQ(other.textEntry, 0);
    EXPECT_EQ(Var(1), 0);

    Plat_KeyInputText("abc");
    Plat_KeyInputKey(28);  // Enter
    RunFrames(1);
    EXPECT_EQ(main.textEntry, 0);
    EXPECT_EQ(StrVar(1), "pre:abc");
    EXPECT_EQ(g_System.textEntryActive, 0);

    other.RunFrame();
    EXPECT_GT(other.textEntry, 0);
    other.textEntry = (KitKeyInput_Delete(other.textEntry), 0);
    g_System.textEntryActive = 0;
}

TEST_F(CmdStringTest, KeyboardEntryStartsWithTheTargetText) {
    SetStrVar(1, "a\x01\x02\x01" "b");
    Run(S(1), Opt(3, 0, 1 << 13), 20);
    ASSERT_GT(main.textEntry, 0);
    std::string text;
    ASSERT_TRUE(KitKeyInput_GetText(main.textEntry, text));
    EXPECT_EQ(text, "a\\b");
}

}  // namespace

// A game's writes go to its write folder; its reads look there first, then in
// its root, so it finds what it wrote and what it shipped.
TEST_F(CmdStringTest, WritesGoToTheWriteFolderAndReadsLookThereFirst) {
    TempDir write;
    Plat_SetWriteDir(write.Path());
    WriteBytes("shipped.txt", "from the game");
    WriteBytes("Notes/old.txt", "x");
    SetStrVar(1, "mine");
    Run(S(1), Opt(0, 6), 0, {"Notes/new.txt"});
    EXPECT_EQ(TempDir::Read(write / "Notes/new.txt"), "mine");
    EXPECT_FALSE(fs::exists(dir.Path() + "/Notes/new.txt"));
    Run(S(2), Opt(0, 5), 0, {"notes/NEW.txt"});
    EXPECT_EQ(StrVar(2), "mine");
    Run(S(2), Opt(0, 5), 0, {"shipped.txt"});
    EXPECT_EQ(StrVar(2), "from the game");
    SetStrVar(1, "changed");
    Run(S(1), Opt(0, 6), 0, {"shipped.txt"});
    Run(S(2), Opt(0, 5), 0, {"shipped.txt"});
    EXPECT_EQ(StrVar(2), "changed");
    EXPECT_EQ(ReadBytes("shipped.txt"), "from the game");
    Run(S(2), Opt(0, 7), 0, {"Notes"});
    EXPECT_EQ(StrVar(2), "new.txt\nold.txt");
    Run(S(2), Opt(0, 5), 0, {"<<GET_FILE_EXIST>>Notes/new.txt"});
    EXPECT_EQ(StrVar(2), "1");
    Plat_SetWriteDir("");
}

// A name that differs from BasicData only by trailing blanks or dots opens
// BasicData on the system games are made on: the guard sees through it. A
// link in the game folder is never read through.
TEST_F(CmdStringTest, BasicDataGuardAndLinksOutOfTheFolder) {
    WriteBytes("BasicData/Game.dat", "DATA");
    const std::string secret = (fs::path(dir.Path()).parent_path() / "vorn-secret-probe.txt").string();
    std::ofstream(secret) << "secret";
    fs::create_symlink(secret, dir.Path() + "/leak.txt");
    const auto before = Listing();
    SetStrVar(1, "payload");
    for (const char* p : {"BasicData /Game.dat", "BasicData./x.dat", "basicdata . /y.project", "BasicData/Game.dat ",
                          "Sub/BasicData  /z.DAT"}) {
        SCOPED_TRACE(p);
        Run(S(1), Opt(0, 6), 0, {p});
    }
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(ReadBytes("BasicData/Game.dat"), "DATA");
    Run(S(2), Opt(0, 5), 0, {"leak.txt"});
    EXPECT_EQ(StrVar(2), "<NoFile>");
    fs::remove(secret);
}
