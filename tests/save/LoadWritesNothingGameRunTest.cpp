// A loop of slot reads (221) and loads (220) of large saves writes nothing: a
// load only reads. A game saves 88 MiB of texts into slot 1; the same save
// stands in slot 2 and, shipped by the game, in slot 3 of its root. Another
// game reads a text of each slot and of slot 1 again (the three do not fit
// the slot cache together, so each read drops the slot read longest ago and
// the next read of it reads its file again), then loads slot 1 into the
// running game, which starts it over, frame after frame. Every folder of the
// write folder and of the game's root is watched for a file made, written,
// moved or removed, and what the player's run wrote to any disk (its block
// output, from the kernel's count of the pages it dirtied) is held to what
// the same game writes when it only waits: its settings at the end.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/BuildPaths.h"
#include "support/GameRun.h"
#include "support/ScriptCommands.h"
#include "writer/EventWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kChanges = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE |
                              IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// Every folder below the given ones (themselves included), watched for
// changes and for opens, so that a test sees both what was written and that
// the saves were read.
class TreeWatch {
public:
    TreeWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    void Watch(const std::vector<std::string>& tops) {
        for (const std::string& top : tops) {
            Add(top);
            for (const auto& e : fs::recursive_directory_iterator(top))
                if (e.is_directory() && !e.is_symlink()) Add(e.path().string());
        }
    }
    ~TreeWatch() {
        if (fd_ >= 0) close(fd_);
    }
    TreeWatch(const TreeWatch&) = delete;
    TreeWatch& operator=(const TreeWatch&) = delete;

    bool Ok() const { return fd_ >= 0 && ok_; }
    // The changed paths, in the order the kernel told them.
    std::vector<std::string> Changed() {
        Drain();
        return changed_;
    }
    // How often the file was opened, and how often a file was moved into
    // its name (a slot is written to a temporary file renamed over it).
    int Opened(const std::string& path) {
        Drain();
        return opened_[path];
    }
    int MovedTo(const std::string& path) {
        Drain();
        return movedTo_[path];
    }

private:
    void Add(const std::string& folder) {
        const int wd = fd_ >= 0 ? inotify_add_watch(fd_, folder.c_str(), kChanges | IN_OPEN) : -1;
        ok_ = ok_ && wd >= 0;
        if (wd >= 0) folders_[wd] = folder;
    }
    void Drain() {
        alignas(inotify_event) char buf[64 * 1024];
        for (;;) {
            const ssize_t got = read(fd_, buf, sizeof buf);
            if (got <= 0) return;
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                const std::string path = folders_[e->wd] + "/" + (e->len > 0 ? e->name : "");
                if (e->mask & IN_Q_OVERFLOW) changed_.push_back("(events lost)");
                if (e->mask & kChanges) changed_.push_back(path);
                if (e->mask & IN_OPEN) ++opened_[path];
                if (e->mask & IN_MOVED_TO) ++movedTo_[path];
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

    int fd_ = -1;
    bool ok_ = true;
    std::map<int, std::string> folders_;
    std::vector<std::string> changed_;
    std::map<std::string, int> opened_, movedTo_;
};

struct PlayerRun {
    int status = -1;
    int64_t blocksWritten = -1;  // 512-byte blocks, the player and its shell together
};

// Plays `root` headless for `frames` frames with `write` as its write folder,
// from `dir` (where what it prints goes, outside both folders), dumping no
// frame. A page reading texts of 8 MiB out of a slot fills a frame with
// copies of them, which the sanitizers' allocator maps anew each: a run may
// take minutes there.
PlayerRun Play(const std::string& dir, const std::string& root, const std::string& write, int frames) {
    const std::string command = "cd '" + dir + "' && VORN_HEADLESS=1 VORN_FRAMES=" + std::to_string(frames) +
                                " VORN_WRITE_DIR='" + write + "' SDL_AUDIODRIVER=dummy timeout 600 '" +
                                std::string(VORN_PLAYER_PATH) + "' -f '" + root + "' > '" + dir + "/out.txt' 2>&1";
    PlayerRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.blocksWritten = usage.ru_oublock;
    return run;
}

// Slot `slot`'s first text, read into string variable `into`.
EventCommand ReadText(int slot, int into, int indent = 0) {
    return Cmd({221, 3000000 + into, slot, 3000001, 0}, indent);
}

// A game in dir/game whose write folder is dir/w, with 88 MiB of texts (eleven
// of 8 MiB) saved into slot 1 by the game itself. The map's page is the
// caller's to write afterwards.
struct LargeSaveGame {
    std::string root, write, data, slot1;
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData ev = GameRun_Event("big", 1);
};

void MakeLargeSave(const TempDir& dir, LargeSaveGame& g) {
    g.root = dir.Path() + "/game";
    g.write = dir.Path() + "/w";
    g.data = g.root + "/Data/";
    g.slot1 = g.write + "/Save/SaveData01.sav";
    fs::create_directories(g.write);
    ASSERT_TRUE(Writer_WriteGameFolder(g.data, g.plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(g.data, kGrass));
    std::vector<EventCommand> saver = {Cmd({122, 3000001, 0, 0}, 0, {"x"})};
    for (int k = 0; k < 23; ++k) saver.push_back(Cmd({122, 3000001, 1 | (1 << 8), 3000001}, 0, {""}));
    for (int k = 2; k <= 11; ++k) saver.push_back(Cmd({122, 3000000 + k, 1, 3000001}, 0, {""}));
    saver.push_back(Cmd({220, 0, 1}));
    saver.push_back(Cmd({180, 100000}));
    saver.push_back(Cmd({0}));
    g.ev.pages[0].commands = saver;
    ASSERT_TRUE(GameRun_WriteMap(g.data, g.plan, {g.ev}));
    ASSERT_EQ(Play(dir.Path(), g.root, g.write, 3).status, 0) << TempDir::Read(dir.Path() + "/out.txt");
    ASSERT_TRUE(fs::exists(g.slot1)) << TempDir::Read(dir.Path() + "/out.txt");
    ASSERT_GT(fs::file_size(g.slot1), uint64_t{88} << 20);
}

// Plays the game with `page` for `frames` frames: the status and the blocks
// written, as the run of the same game with `baseline` gives them (waiting,
// unless the caller gives another page) and as the page's.
void PlayBaselineThenPage(const TempDir& dir, LargeSaveGame& g, std::vector<EventCommand> page, int frames,
                          PlayerRun* base, PlayerRun* run, TreeWatch* watch,
                          std::vector<EventCommand> baseline = {Cmd({180, 100000})}) {
    baseline.push_back(Cmd({0}));
    g.ev.pages[0].commands = std::move(baseline);
    ASSERT_TRUE(GameRun_WriteMap(g.data, g.plan, {g.ev}));
    *base = Play(dir.Path(), g.root, g.write, frames);
    ASSERT_EQ(base->status, 0) << TempDir::Read(dir.Path() + "/out.txt");
    ASSERT_FALSE(fs::exists(g.write + "/Game_ErrorLog.txt")) << TempDir::Read(g.write + "/Game_ErrorLog.txt");
    page.push_back(Cmd({0}));
    g.ev.pages[0].commands = std::move(page);
    ASSERT_TRUE(GameRun_WriteMap(g.data, g.plan, {g.ev}));
    watch->Watch({g.write, g.root});
    ASSERT_TRUE(watch->Ok());
    *run = Play(dir.Path(), g.root, g.write, frames);
    ASSERT_EQ(run->status, 0) << TempDir::Read(dir.Path() + "/out.txt");
}

TEST(LoadWritesNothingGameRun, LoopsOfSlotReadsAndLoadsOfLargeSavesWriteNothing) {
    TempDir dir;
    LargeSaveGame g;
    ASSERT_NO_FATAL_FAILURE(MakeLargeSave(dir, g));
    const std::string slot1 = g.slot1, slot2 = g.write + "/Save/SaveData02.sav";
    const std::string slot3 = g.root + "/Save/SaveData03.sav";
    fs::create_directories(g.root + "/Save");
    fs::copy_file(slot1, slot2);
    fs::copy_file(slot1, slot3);

    // Reads of slots 2, 3 and 1 (which drops slot 2 from the cache) and of
    // slot 2 again (which drops slot 3), then the load of slot 1, which
    // starts the page over; against the same game waiting. The frame's work
    // meter reads no clock, so the page runs as far in every run.
    PlayerRun idle, loop;
    TreeWatch watch;
    ASSERT_NO_FATAL_FAILURE(PlayBaselineThenPage(
        dir, g, {ReadText(2, 20), ReadText(3, 21), ReadText(1, 22), ReadText(2, 23), Cmd({220, 1, 1})}, 10, &idle,
        &loop, &watch));
    const std::string write = g.write;
    // The settings are the only file the game writes.
    std::vector<std::string> changed;
    for (const std::string& path : watch.Changed())
        if (path.rfind(write + "/Game.ini", 0) != 0 && path.rfind(write + "/.vorn-", 0) != 0) changed.push_back(path);
    EXPECT_TRUE(changed.empty()) << "first file written, made, moved or removed: " << changed.front();
    // Each pass reads slot 2 twice (its file again once slot 1 took its
    // place in the cache) and slot 3 once; with two passes or more slot 2
    // was opened at least twice more than slot 3, where a cache that kept
    // every slot would open it at most once more. Slot 1 was read and loaded.
    EXPECT_GE(watch.Opened(slot3), 2);
    EXPECT_GE(watch.Opened(slot2), watch.Opened(slot3) + 2);
    EXPECT_GE(watch.Opened(slot1), 2);
    // No more written anywhere than by the waiting game, give or take a few
    // pages (its own writes vary by some from run to run; a save of a slot
    // is 88 MiB).
    EXPECT_LE(loop.blocksWritten, idle.blocksWritten + 512) << "idle: " << idle.blocksWritten;
    EXPECT_FALSE(fs::exists(write + "/Game_ErrorLog.txt")) << TempDir::Read(write + "/Game_ErrorLog.txt");
}

// Reads of the large slot mixed with writes (222) into another slot, new and
// small: each frame's end writes that slot once, and nothing else; the read
// slot is never written, and a read makes no slot wait to be written.
TEST(LoadWritesNothingGameRun, SlotWritesBesideReadsWriteOnlyTheSlotWrittenOnceAFrame) {
    TempDir dir;
    LargeSaveGame g;
    ASSERT_NO_FATAL_FAILURE(MakeLargeSave(dir, g));
    const std::string slot7 = g.write + "/Save/SaveData07.sav";
    constexpr int kFrames = 10;
    // Held to the same game writing another slot once a frame, a wait in
    // place of the read: a slot replaced and made durable at a frame's end
    // also writes the file system's own records of it (the new file's inode,
    // the folder's entry, the maps of what is in use), which a file system
    // with no journal counts as the player's output, several times the
    // slot's own pages, and again at each frame, the last one's end having
    // made them durable.
    const std::vector<EventCommand> mixedPage = {Cmd({122, 3000013, 0, 0}, 0, {"abc"}), Cmd({170}),
                                                 ReadText(1, 20, 1), Cmd({222, 3000013, 7, 3000013, 0}, 1),
                                                 Cmd({498})};
    std::vector<EventCommand> writes = mixedPage;
    writes[2] = Cmd({180, 1}, 1);
    writes[3] = Cmd({222, 3000013, 8, 3000013, 0}, 1);
    PlayerRun writesOnly, mixed;
    TreeWatch watch;
    ASSERT_NO_FATAL_FAILURE(PlayBaselineThenPage(dir, g, mixedPage, kFrames, &writesOnly, &mixed, &watch, writes));
    for (const std::string& path : watch.Changed()) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(path.rfind(g.write + "/Game.ini", 0) == 0 || path.rfind(g.write + "/.vorn-", 0) == 0 ||
                    path.rfind(g.write + "/Save/SaveData07.sav", 0) == 0 ||
                    path.rfind(g.write + "/Save/.vorn-", 0) == 0 || path == g.write + "/Save/");
    }
    // Made at the first frame's end, then written at the end of each frame
    // that wrote it (and at the end of the run), never more.
    ASSERT_TRUE(fs::exists(slot7));
    EXPECT_GE(watch.MovedTo(slot7), 2);
    EXPECT_LE(watch.MovedTo(slot7), kFrames + 2);
    EXPECT_GE(watch.Opened(g.slot1), 1);
    // No more written than by the writes alone, give or take a few pages.
    EXPECT_LE(mixed.blocksWritten, writesOnly.blocksWritten + 512) << "writes only: " << writesOnly.blocksWritten;
    EXPECT_FALSE(fs::exists(g.write + "/Game_ErrorLog.txt")) << TempDir::Read(g.write + "/Game_ErrorLog.txt");
}

}  // namespace
