// A loop of loads (220) and slot reads (221) of a large save writes
// nothing: a load only reads. A game saves 32 MiB of texts into slot 1;
// another game reads the slot's texts and loads it again and again (each
// load starts its autorun over), while the save folder is watched for any
// file made, written, renamed or removed.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/GameRun.h"
#include "support/ScriptCommands.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;

TEST(LoadWritesNothingGameRun, ALoopOfLoadsAndSlotReadsOfALargeSaveWritesNoFile) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(data, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
    // Four texts of 8 MiB, saved into slot 1.
    MapEventData ev = GameRun_Event("big", 1);
    std::vector<EventCommand> saver = {Cmd({122, 3000001, 0, 0}, 0, {"x"})};
    for (int k = 0; k < 23; ++k) saver.push_back(Cmd({122, 3000001, 1 | (1 << 8), 3000001}, 0, {""}));
    for (int k = 2; k <= 4; ++k) saver.push_back(Cmd({122, 3000000 + k, 1, 3000001}, 0, {""}));
    saver.push_back(Cmd({220, 0, 1}));
    saver.push_back(Cmd({180, 100000}));
    saver.push_back(Cmd({0}));
    ev.pages[0].commands = saver;
    ASSERT_TRUE(GameRun_WriteMap(data, plan, {ev}));
    ASSERT_EQ(GameRun_Play(dir, root, 3, "3"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    const std::string save = dir.Path() + "/Save/SaveData01.sav";
    ASSERT_TRUE(std::filesystem::exists(save)) << TempDir::Read(dir.Path() + "/out.txt");
    ASSERT_GT(std::filesystem::file_size(save), uint64_t{32} << 20);

    // Three reads of the slot's texts, then the load, which starts it over.
    ev.pages[0].commands = {Cmd({221, 3000010, 1, 3000002, 0}), Cmd({221, 3000011, 1, 3000003, 0}),
                            Cmd({221, 3000012, 1, 3000004, 0}), Cmd({220, 1, 1}), Cmd({0})};
    ASSERT_TRUE(GameRun_WriteMap(data, plan, {ev}));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const uint32_t changes = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE |
                             IN_ATTRIB;
    ASSERT_GE(inotify_add_watch(watch, (dir.Path() + "/Save").c_str(), changes), 0);
    const int status = GameRun_Play(dir, root, 8, "8");
    alignas(inotify_event) char events[4096];
    const ssize_t seen = read(watch, events, sizeof events);
    close(watch);
    ASSERT_EQ(status, 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_LE(seen, 0) << "a file of the save folder was written, made, moved or removed: "
                       << (seen > 0 ? std::string(reinterpret_cast<inotify_event*>(events)->name) : "");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Game_ErrorLog.txt"))
        << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
}

}  // namespace
