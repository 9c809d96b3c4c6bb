// Which frame a step of file work ends in, in the running player, is the
// same however busy the machine and its disk are and whether every frame is
// dumped or none: the meter charges fixed units, and the frames the engine
// pumps inside a command (a report box waiting for its answer) are no
// script's work. An autorun page waits a frame, reads the frame count
// (system variable 28), does its step, reads the count again and writes
// both into "frames.txt".
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/GameRun.h"
#include "support/ScriptCommands.h"
#include "writer/EventWriter.h"

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr int kFrames = 40;

EventCommand SetString(int n, const std::string& text) { return Cmd({122, 3000000 + n, 0, 0}, 0, {text}); }
EventCommand WriteString(int n, const std::string& file) { return Cmd({122, 3000000 + n, 6 << 8, 0}, 0, {file}); }

// The page: a frame's wait, the count into its self variable 0, the step,
// the count into self variable 1, both written out.
std::vector<EventCommand> Page(const std::vector<EventCommand>& step) {
    std::vector<EventCommand> page{Cmd({180, 1}), Cmd({121, 1100000, 9000028, 0, Opt(0, 0)})};
    page.insert(page.end(), step.begin(), step.end());
    page.push_back(Cmd({121, 1100001, 9000028, 0, Opt(0, 0)}));
    page.push_back(SetString(9, "\\self[0] \\self[1]"));
    page.push_back(WriteString(9, "frames.txt"));
    page.push_back(Cmd({180, 100000}));
    page.push_back(Writer_MakeCommand({0}));
    return page;
}

// A settings file of 2,000 bytes written `n` times, each to a file of its own.
std::vector<EventCommand> SmallWrites(int n) {
    std::vector<EventCommand> step{SetString(1, std::string(2000, 's'))};
    for (int i = 0; i < n; ++i) step.push_back(WriteString(1, "set" + std::to_string(i) + ".txt"));
    return step;
}

// Every core spun, and the disk kept busy by a writer that flushes 8 MiB at
// a time, for the life of the object.
class BusyMachine {
public:
    explicit BusyMachine(const std::string& folder) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i)
            threads_.emplace_back([this] {
                volatile uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed)) x = x + 1;
            });
        threads_.emplace_back([this, folder] {
            const std::string block(size_t{8} << 20, 'd');
            const std::string path = folder + "/busy-disk.bin";
            while (!stop_.load()) {
                std::FILE* f = std::fopen(path.c_str(), "wb");
                if (f == nullptr) return;
                std::fwrite(block.data(), 1, block.size(), f);
                std::fflush(f);
                ::fsync(::fileno(f));
                std::fclose(f);
            }
        });
    }
    ~BusyMachine() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

enum class Load { Quiet, DumpEveryFrame, Busy };

struct Played {
    std::string frames;  // what "frames.txt" holds
    std::string log;     // the error log
};

// Plays the page's game under the load.
Played PlayStep(const std::vector<EventCommand>& step, Load load) {
    TempDir dir;
    const std::string root = dir.Path() + "/game/";
    const std::string data = root + "Data/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData ev = GameRun_Event("step", 1);
    ev.pages[0].commands = Page(step);
    EXPECT_TRUE(Writer_WriteGameFolder(data, plan));
    EXPECT_TRUE(GameRun_WriteOneColourTiles(data, kGrass));
    EXPECT_TRUE(GameRun_WriteMap(data, plan, {ev}));
    if (const char* keep = std::getenv("VORN_KEEP_GAME"))  // for playing it by hand
        std::filesystem::copy(root, keep, std::filesystem::copy_options::recursive);
    // A report box inside the step waits for a fresh Return, long after it opened.
    dir.Write("input.txt", "@20 key Return down\n@22 key Return up\n@30 key Return down\n@32 key Return up\n");
    std::string env = "VORN_INPUT='" + (dir / "input.txt") + "'";
    if (load != Load::DumpEveryFrame) env += " VORN_DUMP=";
    int status = 0;
    {
        const std::string busyFolder = dir.Path() + "/busy";
        std::filesystem::create_directories(busyFolder);
        std::unique_ptr<BusyMachine> busy;
        if (load == Load::Busy) busy = std::make_unique<BusyMachine>(busyFolder);
        status = GameRun_Play(dir, root, kFrames, load == Load::DumpEveryFrame ? "all" : "", env, {}, 300);
    }
    EXPECT_EQ(status, 0) << TempDir::Read(dir.Path() + "/out.txt");
    if (load == Load::DumpEveryFrame)
        EXPECT_TRUE(std::filesystem::exists(GameRun_FramePath(dir, kFrames)));
    else
        EXPECT_FALSE(std::filesystem::exists(GameRun_FramePath(dir, 1)));
    return {TempDir::Read(dir.Path() + "/frames.txt"), TempDir::Read(dir.Path() + "/Game_ErrorLog.txt")};
}

// The frame count before and after, as the page wrote them.
std::pair<int, int> Counts(const std::string& text) {
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) return {-1, -1};
    return {std::stoi(text.substr(0, blank)), std::stoi(text.substr(blank + 1))};
}

}  // namespace

// Save-your-settings steps of 50 and of 200 small writes draw 50 or 200 x
// (3,000 for the walks of its 2,000 bytes, 200 for the bytes written and
// 36,000 for the write's open and rename) = 1,960,000 and 7,840,000 units, far under a frame's meter: each ends in the
// frame it began, on a quiet machine and beside busy loops and a busy disk
// alike.
TEST(MeterClockGameRun, StepsOfSmallWritesEndInTheirFrameUnderAnyLoad) {
    for (const int writes : {50, 200})
        for (Load load : {Load::Quiet, Load::Busy}) {
            SCOPED_TRACE(std::to_string(writes) + (load == Load::Busy ? " writes, busy" : " writes, quiet"));
            const Played played = PlayStep(SmallWrites(writes), load);
            const auto [before, after] = Counts(played.frames);
            ASSERT_GE(before, 1) << played.frames;
            EXPECT_EQ(after, before) << played.frames;
            EXPECT_EQ(played.log, "");
        }
}

// A heavy step: 200 small writes, 40 captures of the screen, then a picture
// that is not there, whose report box waits inside the command for a Return
// about 17 frames later. With every frame dumped the box's frames are each
// a PNG encoded and written (36,864,000 units at 120 a pixel) and beside
// busy loops every flush takes far longer: neither moves the frame the step
// ends in.
TEST(MeterClockGameRun, AHeavyStepEndsInTheSameFrameWithDumpsAndUnderLoad) {
    std::vector<EventCommand> step = SmallWrites(200);
    for (int i = 0; i < 40; ++i) step.push_back(Cmd({10001, 17}, 0, {"shot" + std::to_string(i) + ".jpg"}));
    step.push_back(GameRun_ShowPicture(1, 0, 0, "Picture/NoSuch.png"));
    const Played quiet = PlayStep(step, Load::Quiet);
    const auto [before, after] = Counts(quiet.frames);
    ASSERT_GE(before, 1) << quiet.frames;
    EXPECT_GE(after, before) << quiet.frames;
    EXPECT_NE(quiet.log.find("NoSuch.png"), std::string::npos) << quiet.log;
    for (Load load : {Load::DumpEveryFrame, Load::Busy}) {
        SCOPED_TRACE(load == Load::Busy ? "busy" : "every frame dumped");
        const Played played = PlayStep(step, load);
        EXPECT_EQ(played.frames, quiet.frames);
        EXPECT_EQ(played.log, quiet.log);
    }
    std::printf("the heavy step's frames: %s\n", quiet.frames.c_str());
}
