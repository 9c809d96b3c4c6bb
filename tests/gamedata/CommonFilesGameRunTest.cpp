// ".common" files loaded by a game's script in the running player: several
// files of real size load and run; a file named again as before is read once
// (its event keeps one set of self variables), and one named in another
// spelling is read again as a file of its own. A name through a link out of
// the game looks at nothing there. Loads in their hundreds and thousands
// (many files, many spellings of one) each cost what they add, and copies
// past what the game's data may hold are refused with one report, as is a
// file whose events would pass the game's bound of common events.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/CommonEventData.h"
#include "gamedata/GameData.h"
#include "support/GameRun.h"
#include "support/PlainPack.h"
#include "writer/CommonEventWriter.h"
#include "writer/EventWriter.h"

namespace {

// The message boxes a run's transcript shows.
size_t BoxesShown(const std::string& transcript) {
    size_t boxes = 0;
    for (size_t at = transcript.find("messagebox ["); at != std::string::npos;
         at = transcript.find("messagebox [", at + 1))
        ++boxes;
    return boxes;
}

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kBlue = 0xFF2040E0u;
constexpr int32_t kCommonSelf = 1600000;  // the running common event's self variable 0

// A ".common" file as a game ships one: its first event counts its calls in
// its own self variable and shows picture `picture` that many pixels from the
// left at y = 100 x picture; then 1,000 events of 40 lines each.
std::vector<uint8_t> CommonFile(int picture) {
    std::vector<CommonEventData> events(1001);
    events[0].name = "counter" + std::to_string(picture);
    events[0].commands = {
        Writer_MakeCommand({121, kCommonSelf, 1, 0, 0x100}),
        Writer_MakeCommand({150, 0, picture, 0, 1, 1, 1, 255, kCommonSelf, 100 * picture, 100, 0, 0, 0x646464, 0},
                           {"Picture/blue.png"}),
        Writer_MakeCommand({0}),
    };
    for (size_t i = 1; i < events.size(); ++i) {
        events[i].name = "filler" + std::to_string(i);
        events[i].commands.assign(40, Writer_MakeCommand({121, 2000001, static_cast<int32_t>(i), 0, 0x100}));
        events[i].commands.push_back(Writer_MakeCommand({0}));
    }
    return Writer_CommonExtraFile(events);
}

EventCommand Load(const std::string& name) { return Writer_MakeCommand({300, 0, 0}, {name}); }

TEST(CommonFilesGameRun, SeveralFilesLoadAndEachNameAsGivenLoadsOnce) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(data + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    // Names a script gives are the root's.
    ASSERT_TRUE(Writer_WriteFile(root + "c1.common", CommonFile(1)));
    ASSERT_TRUE(Writer_WriteFile(root + "Events/c2.common", CommonFile(2)));
    ASSERT_TRUE(Writer_WriteFile(root + "c3.common", CommonFile(3)));
    ASSERT_TRUE(Writer_WriteFile(root + "c4.common", CommonFile(4)));
    // An event that runs at once on the main road (parallel events may not
    // load files): c1 twice by one name, c2 by two spellings, c3 and c4 once.
    MapEventData loader = GameRun_Event("loader", 1);
    loader.pages[0].commands = {Load("c1.common"),        Load("c1.common"), Load("Events/c2.common"),
                                Load("EVENTS/c2.common"), Load("c3.common"), Load("c4.common"),
                                Writer_MakeCommand({180, 100000}), Writer_MakeCommand({0})};
    ASSERT_TRUE(GameRun_WriteMap(data, plan, {loader}));

    ASSERT_EQ(GameRun_Play(dir, root, 30, "25"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    const std::string frame = GameRun_FramePath(dir, 25);
    GameRun_KeepFrame(frame);
    const Surface s = GameRun_ReadFrame(frame);
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    // Called twice by one name, one event: its counter is 2 and its picture
    // starts at x 2.
    EXPECT_EQ(s.At(1, 105), kGrass);
    EXPECT_EQ(s.At(2, 105), kBlue);
    // Two spellings, two copies of the event, each with its own counter.
    for (int picture : {2, 3, 4}) {
        SCOPED_TRACE(picture);
        EXPECT_EQ(s.At(0, 100 * picture + 5), kGrass);
        EXPECT_EQ(s.At(1, 100 * picture + 5), kBlue);
    }
}

// A game whose root ships 5,000 files calls a ".common" file that is not
// there 20 times, which calls nothing and reports nothing (each call
// looks for it again, answered from the root's names kept in memory), then
// copies the file it ships under another name into place: the next call
// finds it at once and runs its event.
TEST(CommonFilesGameRun, AFileMissingAtManyCallsIsFoundOnceTheGameWritesIt) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(data + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    for (int k = 0; k < 5000; ++k) ASSERT_TRUE(Writer_WriteFile(root + "note" + std::to_string(k) + ".txt", {}));
    ASSERT_TRUE(Writer_WriteFile(root + "shipped.bin", CommonFile(1)));
    MapEventData loader = GameRun_Event("loader", 1);
    loader.pages[0].commands = {Writer_MakeCommand({179, 20}), Load("Later.common"), Writer_MakeCommand({498}),
                                Writer_MakeCommand({10001, 18}, {"shipped.bin>>Later.common"}),
                                Load("Later.common"), Writer_MakeCommand({180, 100000}), Writer_MakeCommand({0})};
    loader.pages[0].commands[1].indent = 1;
    ASSERT_TRUE(GameRun_WriteMap(data, plan, {loader}));

    ASSERT_EQ(GameRun_Play(dir, root, 30, "25"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 25));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/Later.common")) << TempDir::Read(dir.Path() + "/out.txt");
    // Called once, after the copy: its counter is 1, its picture at x 1.
    EXPECT_EQ(s.At(0, 105), kGrass);
    EXPECT_EQ(s.At(1, 105), kBlue);
}

// Data/lnk links to a folder outside the game that holds a ".common" file. A
// call by a name through the link does what a call of a missing file does
// (nothing, without a report), and the player does not so much as open the
// folder outside; a file of the game loaded beside it runs.
TEST(CommonFilesGameRun, ANameThroughALinkOutOfTheGameLooksAtNothingThere) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    const std::string outside = dir.Path() + "/outside";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(data + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    ASSERT_TRUE(Writer_WriteFile(outside + "/evil.common", CommonFile(1)));
    ASSERT_TRUE(Writer_WriteFile(data + "good.common", CommonFile(2)));
    std::filesystem::create_directory_symlink(outside, data + "lnk");
    MapEventData loader = GameRun_Event("loader", 1);
    loader.pages[0].commands = {Load("Data/lnk/evil.common"), Load("Data/lnk/evil.common"), Load("Data/none.common"),
                                Load("Data/good.common"), Writer_MakeCommand({180, 100000}), Writer_MakeCommand({0})};
    ASSERT_TRUE(GameRun_WriteMap(data, plan, {loader}));

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, outside.c_str(), IN_OPEN | IN_ACCESS), 0);
    const int status = GameRun_Play(dir, root, 30, "25");
    alignas(inotify_event) char events[4096];
    const ssize_t seen = read(watch, events, sizeof events);
    close(watch);
    ASSERT_EQ(status, 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_LE(seen, 0) << "the folder outside the game was opened";
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 25));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_EQ(GameRun_Count(s, kBlue), 20 * 20);
    EXPECT_EQ(s.At(1, 205), kBlue);  // good.common's event, called once
}

// Self variables of the map event that runs: a common event it calls writes
// them through the same code. Every call of a counter event adds 1 to kCalls.
constexpr int32_t kCalls = 1100005;
constexpr int32_t kShown = 1100006;  // where the loader then shows its picture

// An event that counts its calls, in kCalls for all copies together and in its
// own self variable 0.
CommonEventData Counter(const std::string& name) {
    CommonEventData ce;
    ce.name = name;
    ce.commands = {Writer_MakeCommand({121, kCalls, 1, 0, 0x100}), Writer_MakeCommand({121, kCommonSelf, 1, 0, 0x100})};
    return ce;
}

// `lines` lines as scripts hold them, ended: calculations on a variable of
// their own, each after a comment.
std::vector<EventCommand> Lines(int lines) {
    std::vector<EventCommand> out;
    for (int i = 0; i < lines; ++i)
        out.push_back(i % 2 == 0 ? Writer_MakeCommand({121, 1100007, i, 0, 0x100})
                                 : Writer_MakeCommand({103}, {"step " + std::to_string(i)}));
    out.push_back(Writer_MakeCommand({0}));
    return out;
}

// The spelling of a name of letters with letter j capitalised where bit j of
// k is set.
std::string Spelling(const std::string& letters, unsigned k) {
    std::string out = letters;
    for (size_t j = 0; j < out.size() && j < 32; ++j)
        if (k & (1u << j)) out[j] = static_cast<char>(out[j] - 'a' + 'A');
    return out;
}

// A game whose map's one event runs at once with these commands (parallel
// events may not load files).
void WriteLoaderGame(const std::string& root, std::vector<EventCommand> commands) {
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(data + "Picture/blue.png", 20, 20, [](int, int) { return kBlue; }));
    MapEventData loader = GameRun_Event("loader", 1);
    loader.pages[0].commands = std::move(commands);
    ASSERT_TRUE(GameRun_WriteMap(data, plan, {loader}));
}

// The first column of the frame's row y that shows the picture, or -1.
int BlueFrom(const Surface& s, int y) {
    for (int x = 0; x < s.width; ++x)
        if (s.At(x, y) == kBlue) return x;
    return -1;
}

// 200 ".common" files as games ship them (1 to 16 events of 20 to 200 lines;
// every 50th a whole system of 100 events of 100 lines) loaded over 40 frames,
// each by three spellings and once more by its first: 600 copies loaded, 800
// calls. The game goes on frame by frame and every call counts.
TEST(CommonFilesGameRun, TwoHundredFilesByAFewSpellingsEachPlayOn) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    constexpr int kFiles = 200;
    std::vector<EventCommand> loader;
    for (int i = 0; i < kFiles; ++i) {
        std::vector<CommonEventData> events{Counter("counter" + std::to_string(i))};
        events[0].commands.push_back(Writer_MakeCommand({0}));
        const bool system = i % 50 == 49;
        const int fillers = system ? 99 : (i % 4) * 5;
        for (int f = 0; f < fillers; ++f) {
            CommonEventData filler;
            filler.name = "filler" + std::to_string(i) + "_" + std::to_string(f);
            filler.commands = Lines(system ? 100 : 20 + 30 * (i % 7));
            events.push_back(filler);
        }
        const std::string n = std::to_string(i);
        ASSERT_TRUE(Writer_WriteFile(root + "Common/f" + n + ".common", Writer_CommonExtraFile(events)));
        for (const std::string& name : {"Common/f" + n + ".common", "COMMON/f" + n + ".common",
                                        "Common/F" + n + ".common", "Common/f" + n + ".common"})
            loader.push_back(Load(name));
        if (i % 5 == 4) loader.push_back(Writer_MakeCommand({180, 1}));
    }
    loader.push_back(Writer_MakeCommand({121, kShown, kCalls, 700, 0x1000}));
    loader.push_back(GameRun_ShowPicture(1, kShown, 200, "Picture/blue.png"));
    loader.push_back(Writer_MakeCommand({180, 100000}));
    loader.push_back(Writer_MakeCommand({0}));
    WriteLoaderGame(root, loader);

    ASSERT_EQ(GameRun_Play(dir, root, 90, "85"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 85));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_EQ(BlueFrom(s, 205), 800 - 700);  // 4 calls of each of the 200 files
}

// One file of one event of 200 lines, named in all 4,096 letter-case
// spellings of its name one after the other at the game's start: each
// spelling loads a copy of its own and calls it. Each load links only the
// event it adds, so the game reaches its frames (when each load linked every
// event again, 4,096 loads took minutes).
TEST(CommonFilesGameRun, FourThousandSpellingsOfOneFileReachTheFirstFrames) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string letters = "abcdefghijkl";
    CommonEventData event = Counter("counted");
    std::vector<EventCommand> lines = Lines(200);
    event.commands.insert(event.commands.end(), lines.begin(), lines.end());
    ASSERT_TRUE(Writer_WriteFile(root + letters + ".common", Writer_CommonExtraFile({event})));
    std::vector<EventCommand> loader;
    for (unsigned k = 0; k < 4096; ++k) loader.push_back(Load(Spelling(letters, k) + ".common"));
    loader.push_back(Writer_MakeCommand({121, kShown, kCalls, 4000, 0x1000}));
    loader.push_back(GameRun_ShowPicture(1, kShown, 200, "Picture/blue.png"));
    loader.push_back(Writer_MakeCommand({180, 100000}));
    loader.push_back(Writer_MakeCommand({0}));
    WriteLoaderGame(root, loader);

    ASSERT_EQ(GameRun_Play(dir, root, 12, "1,10"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    EXPECT_EQ(GameRun_ReadFrame(GameRun_FramePath(dir, 1)).width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 10));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_EQ(BlueFrom(s, 205), 4096 - 4000);  // every spelling's copy called once
}

// A file of 8 MiB (one counter event carrying 8 MiB of extra data) named in
// 140 spellings: the copies add up against what all of the game's data may
// hold (1 GiB), which takes at most 127 of them beside the game's own small
// data. The first copy past it is refused with the report that it is too
// large, and only that one: the spellings after it are refused without
// another box. The game plays on: the refused calls call nothing, and the
// script goes on to show its picture at the number of calls made.
TEST(CommonFilesGameRun, CopiesPastWhatTheGameMayHoldAreRefusedWithOneReport) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string letters = "budgeted";
    CommonEventData event = Counter("heavy");
    event.commands.push_back(Writer_MakeCommand({0}));
    event.extraBytes.assign(size_t{8} << 20, 0x5A);
    event.extraText = "kept";
    ASSERT_TRUE(Writer_WriteFile(root + letters + ".common", Writer_CommonExtraFile({event})));
    std::vector<EventCommand> loader;
    for (unsigned k = 0; k < 140; ++k) {
        loader.push_back(Load(Spelling(letters, k) + ".common"));
        // A frame's wait after every third (each read draws 5 units for
        // every 2 bytes of the frame's 200,000,000): a script reading this
        // much without a wait is held by the frame's work meter frame after
        // frame and taken for an endless loop.
        if (k % 3 == 2) loader.push_back(Writer_MakeCommand({180, 1}));
    }
    loader.push_back(GameRun_ShowPicture(1, kCalls, 200, "Picture/blue.png"));
    loader.push_back(Writer_MakeCommand({180, 100000}));
    loader.push_back(Writer_MakeCommand({0}));
    WriteLoaderGame(root, loader);

    // Building 1 GiB of copies takes the sanitizer build about a minute:
    // three files a frame, all 140 by frame 55.
    const std::string transcript = dir.Path() + "/transcript.txt";
    ASSERT_EQ(GameRun_Play(dir, root, 75, "70", "VORN_TRANSCRIPT='" + transcript + "'", {}, 300), 0)
        << TempDir::Read(dir.Path() + "/out.txt");
    const std::string said = TempDir::Read(transcript);
    EXPECT_EQ(BoxesShown(said), 1u) << said;
    EXPECT_NE(said.find(".common"), std::string::npos) << said;
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 70));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    const int calls = BlueFrom(s, 205);
    EXPECT_GE(calls, 120);
    EXPECT_LE(calls, 127);
}

// A game holds at most 100,000 common events. Beside a CommonEvent.dat of
// 99,999, the one event of Tips.common loads and shows its picture; beside one
// of 100,000 it would pass the bound: the file is refused with one box that
// names the file, the bound and both counts (not memory, which is not what the
// maker must change), the call calls nothing, and the game plays on.
TEST(CommonFilesGameRun, AFilePastTheBoundOfCommonEventsIsRefusedNamingTheBound) {
    struct Case {
        int events;  // in CommonEvent.dat
        bool loads;
    } const cases[] = {{99999, true}, {100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        WriteLoaderGame(root, {Load("Tips.common"), Writer_MakeCommand({180, 100000}), Writer_MakeCommand({0})});
        // A game whose messages are in English, as the maker who met this saw it.
        GameDatFields english = Writer_DefaultGameDat();
        english.options[OPT_ENGLISH_MESSAGES] = 1;
        ASSERT_TRUE(Writer_WriteFile(root + "Data/BasicData/Game.dat", Writer_BuildGameDat(english)));
        ASSERT_TRUE(Writer_WriteFile(root + "Data/BasicData/CommonEvent.dat",
                                     Writer_CommonEventFileWithCopies({}, CommonEventData(), c.events)));
        CommonEventData tip;
        tip.name = "tip";
        tip.commands = {GameRun_ShowPicture(1, 100, 100, "Picture/blue.png"), Writer_MakeCommand({0})};
        ASSERT_TRUE(Writer_WriteFile(root + "Tips.common", Writer_CommonExtraFile({tip})));

        const std::string transcript = dir.Path() + "/transcript.txt";
        ASSERT_EQ(GameRun_Play(dir, root, 20, "15", "VORN_TRANSCRIPT='" + transcript + "'", {}, 300), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        const std::string said = TempDir::Read(transcript);
        EXPECT_EQ(BoxesShown(said), c.loads ? 0u : 1u) << said;
        if (!c.loads) {
            EXPECT_NE(said.find("The data file Tips.common is too large to load."), std::string::npos) << said;
            EXPECT_NE(said.find("A game holds at most 100000 common events (it holds 100000 and this file 1 more)."),
                      std::string::npos)
                << said;
            EXPECT_EQ(said.find("memory"), std::string::npos) << said;
        }
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 15));
        ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_EQ(GameRun_Count(s, kBlue), c.loads ? 20 * 20 : 0);
    }
}

// Where a called ".common" file is found: its name is read as given from the
// game's root. A file kept in the data folder, loose or packed in Data.vorn,
// is found by the name with its folder; by its bare name it is not, and the
// call then calls nothing and says nothing, as for any missing file.
TEST(CommonFilesGameRun, ANameIsReadAsGivenFromTheRoot) {
    struct Case {
        const char* what;
        bool inDataFolder;  // else in the root
        bool packed;        // the data folder packed into Data.vorn
        const char* name;
        bool found;
    } const cases[] = {
        {"in the root, by its name", false, false, "Tips.common", true},
        {"in Data/, by its bare name", true, false, "Tips.common", false},
        {"in Data/, by the name with its folder", true, false, "Data/Tips.common", true},
        {"packed in Data.vorn, by the name with its folder", true, true, "Data/Tips.common", true},
        {"packed in Data.vorn, by its bare name", true, true, "Tips.common", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.Path() + "/game/";
        WriteLoaderGame(root, {Load(c.name), Writer_MakeCommand({180, 100000}), Writer_MakeCommand({0})});
        ASSERT_TRUE(Writer_WriteFile((c.inDataFolder ? root + "Data/" : root) + "Tips.common", CommonFile(1)));
        if (c.packed) {
            PlainPack_Folder(root + "Data", root + "Data.vorn");
            std::filesystem::remove_all(root + "Data");
        }
        const std::string transcript = dir.Path() + "/transcript.txt";
        ASSERT_EQ(GameRun_Play(dir, root, 30, "25", "VORN_TRANSCRIPT='" + transcript + "'"), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
            << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const std::string out = TempDir::Read(dir.Path() + "/out.txt");
        const std::string said = TempDir::Read(transcript);
        EXPECT_EQ(said.find("messagebox"), std::string::npos) << said;
        const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 25));
        ASSERT_EQ(s.width, 640) << out;
        // Called once, the file's counter shows its picture from x 1.
        EXPECT_EQ(GameRun_Count(s, kBlue), c.found ? 20 * 20 : 0);
        if (c.found) {
            EXPECT_EQ(BlueFrom(s, 105), 1);
        }
    }
}

}  // namespace
