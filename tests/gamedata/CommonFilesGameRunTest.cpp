// ".common" files loaded by a game's script in the running player: several
// files of real size load and run; a file named again as before is read once
// (its event keeps one set of self variables), and one named in another
// spelling is read again as a file of its own. A name through a link out of
// the game looks at nothing there.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/CommonEventData.h"
#include "support/GameRun.h"
#include "writer/CommonEventWriter.h"
#include "writer/EventWriter.h"

namespace {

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

}  // namespace
