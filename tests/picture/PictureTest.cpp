#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalog/MessageCatalog.h"
#include "gamedata/DataFolders.h"
#include "interpreter/CmdMessage.h"
#include "interpreter/Dispatch.h"
#include "interpreter/GameInterpreter.h"
#include "interpreter/ScriptPosition.h"
#include "map/GameMap.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "picture/PictureCommand.h"
#include "picture/PictureEffects.h"
#include "interpreter/GameVariables.h"
#include "interpreter/VarServices.h"
#include "support/PeakMemory.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitDraw.h"
#include "platform/graphics/KitGraph.h"
#include "shell/DebugText.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "platform/KitTime.h"
#include "platform/audio/KitMovie.h"
#include "platform/audio/MovieInternal.h"
#include "platform/graphics/GraphStore.h"
#include "platform/graphics/ImageCodec.h"
#include "support/PeakMemory.h"
#include "writer/SoundWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t K = PICTURE_KEEP;
constexpr int32_t kNeutralTone = 0x646464;

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("vorn_picture_" + std::to_string(::getpid()));
        fs::create_directories(root_);
        savedRoot_ = g_DataRoot;
        g_DataRoot = root_.string() + "/";
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        savedEnglish_ = g_EnglishUi;
        g_EnglishUi = 1;
        g_FramesPerUpdate = 1;
        g_ScreenScale = 1;
        g_TestPlay = 0;
        g_Map.displayX = g_Map.displayY = 0;
        g_Pictures.Clear(true);
        g_ReleasedImages.clear();
        g_ReleasedImageOwners.clear();
    }
    void TearDown() override {
        g_Pictures.Clear(true);
        g_DataRoot = savedRoot_;
        g_EnglishUi = savedEnglish_;
        fs::remove_all(root_);
    }
    // An image whose pixel at (x, y) is x + 256 y, opaque.
    void WriteImage(const std::string& name, int w, int h) {
        Surface s(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s.Set(x, y, 0xFF000000u | static_cast<uint32_t>(x + 256 * y));
        ASSERT_TRUE(Plat_WritePng(s, (root_ / name).string()));
    }
    static std::string TakeReport() {
        std::string text = g_System.errorText;
        g_System.errorText.clear();
        return text;
    }
    // Shows a file on one number at once with plain settings.
    static void ShowFile(int32_t number, const std::string& name, int32_t columns = 1, int32_t rows = 1,
                         int32_t pattern = 1, int32_t frames = 0, int32_t anchor = 0, int32_t x = 0, int32_t y = 0) {
        Picture_ShowRange(number, number, name, columns, rows, x, y, pattern, 255, 0, frames, 100, 100, 0, anchor,
                          kNeutralTone, 0, false, false);
    }
    static std::vector<int32_t> Numbers() {
        std::vector<int32_t> out;
        for (const Game_Picture& p : g_Pictures.pictures) out.push_back(p.number);
        return out;
    }
    fs::path root_;
    std::string savedRoot_;
    int32_t savedEnglish_ = 0;
};

TEST_F(PictureTest, FreshRecordAndLookup) {
    const Game_Picture fresh;
    EXPECT_EQ(fresh.number, -1);
    EXPECT_EQ(fresh.targetZoomX, 100.0);
    EXPECT_EQ(fresh.targetZoomY, 100.0);
    EXPECT_EQ(fresh.targetPattern, 1);
    EXPECT_EQ(fresh.columns, 1);
    EXPECT_EQ(fresh.rows, 1);
    EXPECT_EQ(fresh.blank, 1);

    int32_t at = -5;
    Picture_FindIndex(7, at);
    EXPECT_EQ(at, 0);  // an empty list
    // 100 pictures numbered 0, 3, 6, ...: lookups inside, at the edges of the
    // sample stretches, and outside.
    for (int i = 0; i < 100; ++i) {
        g_Pictures.pictures.emplace_back();
        g_Pictures.pictures.back().number = 3 * i;
    }
    g_Pictures.RebuildIndex();
    EXPECT_EQ(g_Pictures.count, 100);
    EXPECT_EQ(g_Pictures.index[0], 3 * (100 / 32));
    const struct {
        int32_t n, at;
    } cases[] = {{-10, 0}, {0, 0}, {1, 1}, {9, 3}, {10, 4}, {18, 6}, {297, 99}, {298, 100}, {INT32_MAX, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        Picture_FindIndex(c.n, at);
        EXPECT_EQ(at, c.at);
    }
    EXPECT_EQ(Picture_Find(9)->number, 9);
    EXPECT_EQ(Picture_Find(10), nullptr);
}

TEST_F(PictureTest, RangesInsertMissingNumbersInOrder) {
    WriteImage("a.png", 8, 8);
    Picture_ShowRange(5, 7, "a.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 0, false, false);
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{5, 6, 7}));
    g_Pictures.pictures[1].targetX = 77;  // picture 6 is reused, not replaced
    Picture_ShowRange(6, 9, "a.png", 1, 1, 1, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 0, true, false);
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{5, 6, 7, 8, 9}));
    EXPECT_EQ(g_Pictures.pictures[1].targetX, 78);
    g_Pictures.Clear(false);
    ShowFile(1, "a.png");
    ShowFile(5, "a.png");
    ShowFile(3, "a.png");
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 3, 5}));
    // Either end first in the range functions means nothing is shown.
    Picture_ShowRange(20, 19, "a.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 0, false, false);
    EXPECT_EQ(g_Pictures.pictures.size(), 3u);
    EXPECT_EQ(TakeReport(), "");
}

TEST_F(PictureTest, LargeRangesAreWarnedAboutAndHugeOnesRefused) {
    const std::string warning = "PictureControl error: Picture range is exceeded 10,000.";
    Picture_ShowTextRange(0, 9999, "", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 0, false);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(g_Pictures.pictures.size(), 10000u);
    g_Pictures.Clear(false);
    Picture_ShowTextRange(0, 10000, "", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 0, false);
    EXPECT_EQ(TakeReport().rfind(warning + "\n0 - 10000\n", 0), 0u);
    EXPECT_EQ(g_Pictures.pictures.size(), 10001u);
    g_Pictures.Clear(false);
    // Past 100,000 numbers, and two billion (a span past int32): the warning
    // (the game run sees both), then the report that nothing was shown.
    const std::string refused =
        "PictureControl error: a range of more than 100,000 pictures cannot be shown; no picture was shown.";
    for (const int32_t last : {100000, 2000000000}) {
        const int32_t first = last == 100000 ? 0 : -2000000000;
        const std::string range = std::to_string(first) + " - " + std::to_string(last);
        SCOPED_TRACE(range);
        Picture_ShowTextRange(first, last, "", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 0, false);
        const std::string report = TakeReport();
        EXPECT_EQ(report.rfind(refused + "\n" + range + "\n", 0), 0u) << report;
        EXPECT_TRUE(g_Pictures.pictures.empty());
    }
    // 100,000 numbers are warned about and shown.
    Picture_ShowTextRange(1, 100000, "", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 0, false);
    EXPECT_EQ(TakeReport().find(refused), std::string::npos);
    EXPECT_EQ(g_Pictures.pictures.size(), 100000u);
}

// One picture's queue takes any number of delayed commands; they run in the
// order they were queued, those due together in one update in queue order.
// Only the total over all pictures bounds them: past it a command is not
// queued, and the operation says so once for all it refused.
TEST_F(PictureTest, DelayedCommandsStopAtTheQueueBound) {
    Picture_ShowTextRange(1, 2, "x", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 5, false);
    // 300 moves with delays 1, 2, 1, 2, ... to x = 1..300: the odd ones run
    // in the second update, the even ones in the third, each group in order.
    for (int i = 1; i <= 300; ++i)
        Picture_Find(1)->Move(i, 0, K, K, 15, 0, K, K, K, kNeutralTone, 1 + (i % 2 == 0), false);
    EXPECT_EQ(Picture_Find(1)->queuedArgs.size(), 301u);
    EXPECT_EQ(Picture_Find(1)->queuedTexts.size(), 301u);
    Picture_ReportQueueFull(1, 1);
    EXPECT_EQ(TakeReport(), "");
    Picture_UpdateAll();
    EXPECT_EQ(g_Pictures.queued, 302);
    Picture_UpdateAll();
    EXPECT_EQ(Picture_Find(1)->targetX, 299.0);
    EXPECT_EQ(Picture_Find(1)->queuedArgs.size(), 151u);
    Picture_UpdateAll();
    EXPECT_EQ(Picture_Find(1)->targetX, 300.0);
    ASSERT_EQ(Picture_Find(1)->queuedArgs.size(), 1u);
    EXPECT_EQ(Picture_Find(1)->queuedArgs[0][1], PICTURE_KIND_TEXT);
    EXPECT_EQ(Picture_Find(1)->queuedTexts.size(), 1u);
    EXPECT_EQ(g_Pictures.queued, 2);

    // The other pictures hold all but one of the total: a show over both
    // numbers queues on picture 1 only, and says so once.
    g_Pictures.queued = PICTURE_QUEUED_TOTAL_CAP - 1;
    Picture_ShowTextRange(1, 2, "y", 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 5, false);
    EXPECT_EQ(Picture_Find(1)->queuedArgs.size(), 2u);
    EXPECT_EQ(Picture_Find(2)->queuedArgs.size(), 1u);
    EXPECT_EQ(TakeReport().rfind("Picture: too many delayed commands wait; this one is not queued (at most 1000000 in "
                                 "all pictures).\n1 - 2\n",
                                 0),
              0u);
    Picture_ReportQueueFull(1, 2);
    EXPECT_EQ(TakeReport(), "");
    // Counted again each frame: room again, and the shows run in turn.
    Picture_UpdateAll();
    EXPECT_EQ(g_Pictures.queued, 3);
    for (int i = 0; i < 2; ++i) Picture_UpdateAll();
    EXPECT_EQ(Picture_Find(1)->text.sourceText, "x");
    for (int i = 0; i < 3; ++i) Picture_UpdateAll();
    EXPECT_EQ(Picture_Find(1)->text.sourceText, "y");
    EXPECT_EQ(g_Pictures.queued, 0);
}

// The texts of pictures count with the strings: 8 MiB shown with a delay on
// 40 pictures would queue 320 MiB and is refused whole with the total's
// report; 30 such pictures fit (240 MiB), three more do not. A text shown at
// once counts three times (the engine's copies), and a copy counts its
// source's texts for every number.
TEST_F(PictureTest, PictureTextsCountWithTheStrings) {
    g_VarServices.pictureTextBytes = Picture_TextBytes;
    g_Variables.stringBytes = -1;
    const int64_t others = g_Variables.CountStringBytes(nullptr);
    ASSERT_LT(others, int64_t{8} << 20);
    const std::string total = "(all strings together hold at most 268435456 bytes)";
    const std::string text(size_t{8} << 20, 'a');
    PeakMemory_Start();
    Picture_ShowTextRange(1, 40, text, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 100000, false);
    const int64_t peak = PeakMemory_Stop();
    const std::string report = TakeReport();
    EXPECT_NE(report.find(total), std::string::npos) << report;
    EXPECT_NE(report.find("1 - 40\n"), std::string::npos) << report;
    EXPECT_TRUE(g_Pictures.pictures.empty());
    if (PeakMemory_Counted()) {
        EXPECT_LT(peak, int64_t{16} << 20);
    }

    Picture_ShowTextRange(1, 30, text, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 100000, false);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(g_Pictures.pictures.size(), 30u);
    Picture_ShowTextRange(31, 33, text, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 100000, false);
    EXPECT_NE(TakeReport().find(total), std::string::npos);
    EXPECT_EQ(g_Pictures.pictures.size(), 30u);
    EXPECT_EQ(g_Variables.CountStringBytes(nullptr), others + 30 * (int64_t{8} << 20));
    // A string variable now finds the room taken.
    EXPECT_FALSE(g_Variables.HasRoomForBytes(int64_t{17} << 20));
    g_Pictures.Clear(false);

    // 1 MiB shown at once on 100 pictures: 300 MiB in the engines.
    const std::string mebibyte(size_t{1} << 20, 'c');
    Picture_ShowTextRange(1, 100, mebibyte, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 0, false);
    EXPECT_NE(TakeReport().find(total), std::string::npos);
    EXPECT_TRUE(g_Pictures.pictures.empty());
    // A copy of a picture waiting with 8 MiB, onto 40 numbers.
    Picture_ShowTextRange(1, 1, text, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 100000, false);
    Picture_CopyRange(2, 41, 1, false);
    EXPECT_NE(TakeReport().find(total), std::string::npos);
    EXPECT_EQ(g_Pictures.pictures.size(), 1u);
    g_Pictures.Clear(false);

    // A delayed text fits while it waits (once) but not once shown (three
    // times): when its delay runs out it is dropped with the report.
    const std::vector<std::string> savedStrings = g_Variables.strings;
    g_Variables.strings.assign(32, std::string());
    for (int i = 1; i < 32; ++i) g_Variables.strings[static_cast<size_t>(i)].assign(size_t{8} << 20, 's');
    g_Variables.stringBytes = -1;
    Picture_ShowTextRange(1, 1, std::string(size_t{3} << 20, 't'), 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone,
                          1, false);
    EXPECT_EQ(TakeReport(), "");
    Picture_UpdateAll();
    Picture_UpdateAll();
    EXPECT_NE(TakeReport().find(total), std::string::npos);
    const Game_Picture* dropped = Picture_Find(1);
    EXPECT_TRUE(dropped == nullptr || (dropped->isText == 0 && dropped->queuedArgs.empty()));
    g_Variables.strings = savedStrings;
    g_VarServices.pictureTextBytes = nullptr;
    g_Variables.stringBytes = -1;
}

TEST_F(PictureTest, SourcesShareCachedImagesByNameAndDivision) {
    WriteImage("b.png", 100, 50);
    ShowFile(1, "b.png");
    ShowFile(2, "b.png");
    ShowFile(3, "b.png", 3, 1);
    ASSERT_EQ(g_PictureImageNames.size(), 2u);
    EXPECT_EQ(g_Pictures.pictures[0].graphic, g_Pictures.pictures[1].graphic);
    const Game_Picture& divided = g_Pictures.pictures[2];
    EXPECT_NE(divided.graphic, g_Pictures.pictures[0].graphic);
    ASSERT_EQ(divided.cells.size(), 3u);
    EXPECT_EQ(divided.cellWidth, 33);
    EXPECT_EQ(divided.cellHeight, 50);
    for (int c = 0; c < 3; ++c) {
        Surface px;
        ASSERT_TRUE(Gfx_CopyGraphPixels(divided.cells[static_cast<size_t>(c)], px));
        EXPECT_EQ(px.width, 33);
        EXPECT_EQ(px.At(0, 0) & 0xFFFFFFu, static_cast<uint32_t>(33 * c));
    }
    // More divisions than pixels: reported, one cell, the entry keyed as asked.
    ShowFile(4, "b.png", 200, 1);
    EXPECT_NE(TakeReport().find("Vertical split is larger than disply size! W200 split H1 split Size X=100 Y=50"),
              std::string::npos);
    EXPECT_EQ(g_PictureImageColumns.back(), 200);
    EXPECT_EQ(Picture_Find(4)->cells.size(), 1u);
    EXPECT_EQ(Picture_Find(4)->cellWidth, 100);

    // Clearing without images leaves the cache; with images it deletes them.
    const int handle = g_PictureImageHandles[0];
    g_Pictures.Clear(false);
    EXPECT_EQ(g_PictureImageNames.size(), 3u);
    int w = 0, h = 0;
    EXPECT_EQ(KitGraph_GetSize(handle, &w, &h), 0);
    g_Pictures.Clear(true);
    EXPECT_TRUE(g_PictureImageNames.empty());
    EXPECT_EQ(KitGraph_GetSize(handle, &w, &h), -1);
}

TEST_F(PictureTest, MissingUnsafeAndMovieSourcesFailAsNotLoaded) {
    fs::create_directories(root_ / "Movie");
    {
        std::ofstream(root_ / "Movie" / "intro.ogv") << "not a movie the kit can play yet";
    }
    const struct {
        const char* name;
        const char* report;  // empty: silent
    } cases[] = {
        {"none.png", "[Picture display] File Read Error\nCannot find  "},
        {"../outside.png", "[Picture display] File Read Error\nCannot find  "},
        {"<<ERROR>>", ""},
        {"Movie/intro.ogv", "intro.ogv: it is damaged, or is not a movie this player can play."},
    };
    int32_t number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFile(number, c.name);
        Game_Picture* p = Picture_Find(number);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->removed, 1);
        EXPECT_EQ(p->graphic, 0);
        const std::string report = TakeReport();
        if (*c.report == 0) EXPECT_EQ(report, "");
        else EXPECT_NE(report.find(c.report), std::string::npos) << report;
        ++number;
    }
    EXPECT_TRUE(g_PictureImageNames.empty());
    // The failed pictures leave the list at the next update.
    Picture_UpdateAll();
    EXPECT_TRUE(g_Pictures.pictures.empty());
}

// A movie is read from its file as it plays: showing a long one and playing
// it to its end and back holds a small part of the file at most. Most of the
// file is a second stream that the player has no decoder for, which the
// picture stream is found among; it lies after the picture's last page, far
// from the end of the file, where the frame count is still found at open.
TEST_F(PictureTest, AMovieIsReadFromItsFileAsItPlays) {
    if (!PeakMemory_Counted()) GTEST_SKIP() << "memory is counted in sanitizer builds";
    constexpr uint32_t kBlue = 0x2040E0u, kRed = 0xE02020u;
    const std::vector<uint8_t> clip = MovieWriter_Theora(
        64, 48, 40, 10, 1, [](int f) { return f < 20 ? kBlue : kRed; }, MovieWriter_DataStream(size_t{24} << 20));
    ASSERT_GT(clip.size(), size_t{24} << 20);
    fs::create_directories(root_ / "Movie");
    {
        std::ofstream out(root_ / "Movie" / "long.ogv", std::ios::binary);
        out.write(reinterpret_cast<const char*>(clip.data()), static_cast<std::streamsize>(clip.size()));
    }
    const auto centre = [](int graph) {
        Surface px;
        return Gfx_CopyGraphPixels(graph, px) ? px.Row(px.height / 2)[px.width / 2] & 0xFFFFFFu : 0u;
    };
    const auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 40) return false;
        return true;
    };
    Plat_UseVirtualClock(true);
    PeakMemory_Start();
    ShowFile(1, "Movie/long.ogv");
    Game_Picture* p = Picture_Find(1);
    ASSERT_NE(p, nullptr);
    const int graph = p->graphic;
    const uint32_t first = centre(graph);
    Plat_AdvanceVirtualClockUs(3'500'000);
    // Frames 1 to 35 are 35 pictures to decode, past a frame's 32: the movie
    // catches up with the clock, frame 35, by the second frame.
    Plat_MovieAdvanceAll();
    Plat_MovieAdvanceAll();
    const uint32_t late = centre(graph);
    Plat_AdvanceVirtualClockUs(1'000'000);
    const int ended = KitMovie_GetState(graph);
    const int endedAt = KitMovie_Tell(graph);
    const int frames = KitMovie_GetTotalFrames(graph);
    KitMovie_Seek(graph, 500);  // back: read again from the top
    Plat_MovieAdvanceAll();      // by the next frame at the latest
    const uint32_t back = centre(graph);
    const int64_t peak = PeakMemory_Stop();
    Plat_UseVirtualClock(false);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(endedAt, 4000);
    EXPECT_EQ(frames, 40);
    EXPECT_TRUE(near(first, kBlue)) << std::hex << first;
    EXPECT_TRUE(near(late, kRed)) << std::hex << late;
    EXPECT_TRUE(near(back, kBlue)) << std::hex << back;
    EXPECT_LT(peak, int64_t{2} << 20) << "of a file of " << clip.size() << " bytes";
}

namespace {

void PutBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The colour at the middle of a graph.
uint32_t Centre(int graph) {
    Surface px;
    return Gfx_CopyGraphPixels(graph, px) ? px.Row(px.height / 2)[px.width / 2] & 0xFFFFFFu : 0u;
}

bool NearColour(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 40) return false;
    return true;
}

constexpr uint32_t kMovieBlue = 0x2040E0u, kMovieRed = 0xE02020u;

// Four seconds at 10 frames a second, blue for two then red, followed by
// 24 MiB of a stream the player has no decoder for: a file a switch that
// read it whole would show in its memory.
std::vector<uint8_t> LongClip() {
    return MovieWriter_Theora(
        64, 48, 40, 10, 1, [](int f) { return f < 20 ? kMovieBlue : kMovieRed; },
        MovieWriter_DataStream(size_t{24} << 20));
}

// One frame of the game: the pump moves the movies on after the update read
// their places.
void OneFrame() {
    Plat_AdvanceVirtualClockUs(16'667);
    Plat_MovieAdvanceAll();
}

}  // namespace

// A lost device (0) and a display-mode change (1) leave every movie picture
// playing where it was: the same graph, the same place, still playing, and
// the next update does not put it back to the place it read before the
// switch. None of a movie's file is read again: a 24 MiB movie shown in two
// divisions (two movies), and one past the largest image file (a hole after
// its pictures), which a read whole could not hold. A still image beside
// them is read again (a new graph after a mode change, with its pixels).
TEST_F(PictureTest, ADisplaySwitchLeavesEveryMoviePlayingWhereItWas) {
    if (!PeakMemory_Counted()) GTEST_SKIP() << "memory is counted in sanitizer builds";
    const std::vector<uint8_t> clip = LongClip();
    ASSERT_GT(clip.size(), size_t{24} << 20);
    PutBytes(root_ / "Movie" / "long.ogv", clip);
    PutBytes(root_ / "Movie" / "huge.ogv", MovieWriter_Theora(64, 48, 40, 10, 1, [](int f) {
                 return f < 20 ? kMovieBlue : kMovieRed;
             }));
    fs::resize_file(root_ / "Movie" / "huge.ogv", GFX_MAX_IMAGE_FILE_BYTES + (1u << 20));
    WriteImage("still.png", 8, 8);
    Plat_UseVirtualClock(true);
    ShowFile(1, "Movie/long.ogv");
    ShowFile(2, "Movie/long.ogv", 2, 1);
    ShowFile(3, "Movie/huge.ogv");
    ShowFile(4, "still.png");
    ASSERT_EQ(TakeReport(), "");
    Plat_AdvanceVirtualClockUs(1'000'000);
    Plat_MovieAdvanceAll();
    Picture_UpdateAll();
    OneFrame();
    const int32_t movies[] = {1, 2, 3};
    std::vector<int> graphs;
    for (int32_t n : movies) {
        const int graph = Picture_Find(n)->graphic;
        ASSERT_EQ(KitMovie_GetState(graph), 1) << n;
        graphs.push_back(graph);
    }
    ASSERT_NE(graphs[0], graphs[1]);
    ASSERT_GT(KitMovie_Tell(graphs[0]), Picture_Find(1)->moviePosition);
    for (int mode : {0, 1, 0}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        std::vector<int> places;
        for (int graph : graphs) places.push_back(KitMovie_Tell(graph));
        const int still = Picture_Find(4)->graphic;
        PeakMemory_Start();
        Picture_ReloadAll(mode);
        const int64_t peak = PeakMemory_Stop();
        EXPECT_LT(peak, int64_t{1} << 20);
        Picture_UpdateAll();
        for (size_t i = 0; i < graphs.size(); ++i) {
            SCOPED_TRACE("picture " + std::to_string(movies[i]));
            const Game_Picture* p = Picture_Find(movies[i]);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->graphic, graphs[i]);
            EXPECT_EQ(p->isMovie, 1);
            EXPECT_EQ(KitMovie_Tell(graphs[i]), places[i]);
            EXPECT_EQ(p->moviePosition, places[i]);
            EXPECT_EQ(KitMovie_GetState(graphs[i]), 1);
        }
        const Game_Picture* image = Picture_Find(4);
        if (mode == 0) EXPECT_EQ(image->graphic, still);
        else EXPECT_NE(image->graphic, still);
        Surface px;
        ASSERT_TRUE(Gfx_CopyGraphPixels(image->graphic, px));
        EXPECT_EQ(px.At(5, 3) & 0xFFFFFFu, 5u + 256u * 3u);
        OneFrame();
    }
    // Played on past the switches, each shows its red half.
    for (int frame = 0; frame < 90; ++frame) OneFrame();
    for (int graph : graphs) EXPECT_TRUE(NearColour(Centre(graph), kMovieRed)) << std::hex << Centre(graph);
    Plat_UseVirtualClock(false);
    EXPECT_EQ(TakeReport(), "");
}

// A game may write over the files its pictures show. A still image whose file
// has since become a movie is neither read whole by a switch nor made a movie
// from memory: a lost device leaves the image, a mode change leaves the
// picture without one, as for any file that is no longer an image. A movie
// whose file has since become an image plays on from its own file.
TEST_F(PictureTest, ADisplaySwitchOverFilesTheGameWroteOverReadsNoMovieWhole) {
    if (!PeakMemory_Counted()) GTEST_SKIP() << "memory is counted in sanitizer builds";
    const std::vector<uint8_t> clip = LongClip();
    for (int mode : {0, 1}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        g_Pictures.Clear(true);
        WriteImage("swap.png", 8, 8);
        PutBytes(root_ / "Movie" / "swap.ogv", clip);
        Plat_UseVirtualClock(true);
        ShowFile(1, "swap.png");
        ShowFile(2, "Movie/swap.ogv");
        ASSERT_EQ(TakeReport(), "");
        OneFrame();
        const int still = Picture_Find(1)->graphic, movie = Picture_Find(2)->graphic;
        const int place = KitMovie_Tell(movie);
        PutBytes(root_ / "swap.png", clip);
        fs::remove(root_ / "Movie" / "swap.ogv");
        WriteImage("Movie/swap.ogv", 8, 8);
        PeakMemory_Start();
        Picture_ReloadAll(mode);
        const int64_t peak = PeakMemory_Stop();
        EXPECT_LT(peak, int64_t{1} << 20);
        const Game_Picture* image = Picture_Find(1);
        EXPECT_EQ(KitMovie_GetState(image->graphic), -1);
        if (mode == 0) {
            EXPECT_EQ(image->graphic, still);
            Surface px;
            ASSERT_TRUE(Gfx_CopyGraphPixels(still, px));
            EXPECT_EQ(px.At(5, 3) & 0xFFFFFFu, 5u + 256u * 3u);
        } else {
            EXPECT_EQ(image->graphic, -1);
        }
        EXPECT_EQ(Picture_Find(2)->graphic, movie);
        EXPECT_EQ(KitMovie_Tell(movie), place);
        EXPECT_EQ(KitMovie_GetState(movie), 1);
        Plat_UseVirtualClock(false);
        EXPECT_EQ(TakeReport(), "");
    }
}

TEST_F(PictureTest, DivisionAndHandleLimits) {
    WriteImage("big.png", 200, 200);
    ShowFile(1, "big.png", 100, 100);
    EXPECT_NE(TakeReport().find("Number of divisions of the pictures"), std::string::npos);
    EXPECT_EQ(Picture_Find(1)->removed, 1);
    EXPECT_TRUE(g_PictureImageNames.empty());  // refused before anything loads
    ShowFile(2, "big.png", 99, 101);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(Picture_Find(2)->cells.size(), 9999u);
    // A window's size in pixels is no division.
    Picture_ShowRange(3, 3, "big.png", 640, 480, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 0, false, true);
    EXPECT_EQ(TakeReport(), "");
    EXPECT_EQ(Picture_Find(3)->removed, 0);
    EXPECT_EQ(Picture_Find(3)->columns, 640);

    // Close to 32,000 handles, a show that would pass them is refused.
    std::vector<int> extra;
    const int image = KitGraph_CreateScreen(4, 4, 0);
    while (KitGraph_GetHandleCount() < 31990) extra.push_back(KitGraph_Derive(0, 0, 1, 1, image));
    ShowFile(4, "big.png", 5, 2);
    EXPECT_NE(TakeReport().find("Number of sprites is greater than 32000"), std::string::npos);
    EXPECT_EQ(Picture_Find(4)->removed, 1);
    for (int h : extra) KitHandle_Delete(h);
    KitHandle_Delete(image);
}

TEST_F(PictureTest, NewPicturesFadeInAndShownOnesKeepTheirPlaceOnAnAnchorChange) {
    WriteImage("c.png", 40, 20);
    ShowFile(1, "c.png", 1, 1, 1, 30, 0, 100, 50);
    Game_Picture* p = Picture_Find(1);
    EXPECT_EQ(p->startOpacity, 0);
    EXPECT_EQ(p->targetOpacity, 255);
    EXPECT_EQ(p->framesLeft, 30);
    ShowFile(2, "c.png");
    EXPECT_EQ(Picture_Find(2)->ShownOpacity(), 255);  // no frames: at once

    // Shown again at the same place with anchor 1 (centre) at zoom 50: it
    // starts where it was and moves half a scaled cell.
    p = Picture_Find(2);
    p->targetZoomX = p->startZoomX = 50;
    p->targetZoomY = p->startZoomY = 50;
    Picture_ShowRange(2, 2, "c.png", 1, 1, 0, 0, 1, 255, 0, 30, 50, 50, 0, 1, kNeutralTone, 0, false, false);
    p = Picture_Find(2);
    EXPECT_EQ(p->startX, 10.0);  // (0 - 20) * 0.5 taken off
    EXPECT_EQ(p->startY, 5.0);
    EXPECT_EQ(p->targetX, 0.0);
    EXPECT_EQ(p->targetAnchor, 1);
}

TEST_F(PictureTest, ShapeNames) {
    const struct {
        const char* name;
        int32_t shape, param, filled;
        const char* report;
        bool removed;
    } cases[] = {
        {"<SQUARE>", 0, -1, 1, "", false},
        {"<SQUARE>FRAME", 0, -1, 0, "", false},
        {"<LINE>FRAME", 1, -1, 1, "", false},
        {"<CIRCLE>", 2, -1, 1, "", false},
        {"<TRI-UP>", 3, 4, 1, "", false},
        {"<TRI-LEFT>FRAME", 3, 2, 0, "", false},
        {"<TRI-UP", 3, -1, 1, "Is DOWN, LEFT, RIGHT, UP only", false},
        {"<GRADX-999-000>", 4, 999000, 1, "", false},
        {"<GRADY-911-119>", 5, 911119, 1, "", false},
        {"<GRADX-999-00>", -1, -1, 1, "no corresponding mode shapes >FileName", true},
        {"<STAR>", -1, -1, 1, "no corresponding mode shapes >FileName", true},
    };
    int32_t number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture_ShowRange(number, number, c.name, 64, 32, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 0,
                          false, true);
        const Game_Picture* p = Picture_Find(number);
        EXPECT_EQ(p->isWindow, 1);
        EXPECT_EQ(p->removed, c.removed ? 1 : 0);
        if (!c.removed) {
            EXPECT_EQ(p->shape, c.shape);
            EXPECT_EQ(p->shapeParam, c.param);
            EXPECT_EQ(p->shapeFilled, c.filled);
        }
        const std::string report = TakeReport();
        if (*c.report == 0) EXPECT_EQ(report, "");
        else EXPECT_NE(report.find(c.report), std::string::npos) << report;
        ++number;
    }
    EXPECT_TRUE(g_PictureImageNames.empty());  // shapes load nothing
}

TEST_F(PictureTest, CutRectanglesStayInsideTheCell) {
    WriteImage("d.png", 60, 30);
    const struct {
        const char* name;
        int32_t x, y, w, h;
    } cases[] = {
        {"<CUT/X10-50/Y0-20>d.png", 10, 0, 40, 20},
        {"<CUT/X-5-3/Y-9-2>d.png", 0, 0, 3, 2},      // negative corners come in
        {"<CUT/X50-10/Y40-80>d.png", 50, 29, 1, 1},  // inverted and outside: one pixel
        {"<CUT/X0-500/Y0-500>d.png", 0, 0, 60, 30},
    };
    int32_t number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFile(number, c.name);
        const Game_Picture* p = Picture_Find(number++);
        EXPECT_EQ(p->removed, 0);
        EXPECT_EQ(p->source, "d.png");
        EXPECT_EQ(p->cutOn, 1);
        EXPECT_EQ(p->cutX, c.x);
        EXPECT_EQ(p->cutY, c.y);
        EXPECT_EQ(p->cutWidth, c.w);
        EXPECT_EQ(p->cutHeight, c.h);
        EXPECT_EQ(p->cellWidth, c.w);
        EXPECT_EQ(p->cellHeight, c.h);
    }
    EXPECT_EQ(TakeReport(), "");
}

TEST_F(PictureTest, PatternBeyondTheCellsIsReportedAndDrawsNothing) {
    WriteImage("e.png", 8, 4);
    ShowFile(1, "e.png", 2, 1, 1, 0);
    ShowFile(1, "e.png", 2, 1, 3, 40);
    EXPECT_NE(TakeReport().find("Pattern number is too large! > ID1 Pattern 3(Max2)"), std::string::npos);
    Game_Picture* p = Picture_Find(1);
    EXPECT_EQ(p->targetPattern, 3);
    EXPECT_EQ(p->framesTotal, 0);  // the transition of the failed show never started

    // Drawn into a screen of its own: pattern 2 shows the right cell; pattern 3
    // draws nothing, also when a save or script put it there.
    const int screen = KitGraph_CreateScreen(16, 16, 0);
    KitScreen_SetDrawTarget(screen);
    p->targetPattern = 2;
    p->Draw(1);
    Surface px;
    ASSERT_TRUE(Gfx_CopyGraphPixels(screen, px));
    EXPECT_EQ(px.At(0, 0), 0xFF000004u);
    KitScreen_ClearDrawTarget();
    p->targetPattern = 3;
    p->Draw(1);
    p->targetPattern = 0;
    p->Draw(1);
    ASSERT_TRUE(Gfx_CopyGraphPixels(screen, px));
    EXPECT_EQ(px.At(0, 0), 0xFF000000u);
    KitScreen_SetDrawTarget(-2);
    KitHandle_Delete(screen);
}

TEST_F(PictureTest, DelayedShowsRunInALaterUpdateAndKeepErasedPictures) {
    WriteImage("f.png", 4, 4);
    Picture_ShowRange(1, 1, "f.png", 1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 1, false, false);
    Game_Picture* p = Picture_Find(1);
    EXPECT_EQ(p->blank, 1);
    EXPECT_EQ(p->queuedArgs.size(), 1u);
    EXPECT_EQ(p->showOrigin[3], g_RunningLine);  // recorded for queued shows too
    Picture_UpdateAll();  // the frame it was queued in
    EXPECT_EQ(Picture_Find(1)->blank, 1);
    Picture_UpdateAll();
    p = Picture_Find(1);
    EXPECT_EQ(p->blank, 0);
    EXPECT_EQ(p->graphic, g_PictureImageHandles[0]);
    EXPECT_TRUE(p->queuedArgs.empty());

    // Erased at once: gone after the frame's update, and its image purged...
    p->Erase(0, 0, kNeutralTone);
    Picture_UpdateAll();
    EXPECT_TRUE(g_Pictures.pictures.empty());
    EXPECT_TRUE(g_PictureImageNames.empty());
    // ...unless a delayed command still waits for it.
    ShowFile(2, "f.png");
    ShowFile(3, "f.png");
    p = Picture_Find(2);
    p->Erase(0, 0, kNeutralTone);
    p->Show(1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 3, false, PICTURE_KIND_FILE, "f.png");
    Picture_UpdateAll();
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(g_PictureImageNames.size(), 1u);  // picture 3 still shows it
    // An erase over 3 frames ends the picture in the third update.
    Picture_Find(3)->Erase(3, 0, kNeutralTone);
    Picture_UpdateAll();
    Picture_UpdateAll();
    EXPECT_NE(Picture_Find(3), nullptr);
    Picture_UpdateAll();
    EXPECT_EQ(Picture_Find(3), nullptr);
}

TEST_F(PictureTest, ScreenshotSourcesShowTheCaptureTheScreenStateKeeps) {
    const int savedW = g_ScreenWidth, savedH = g_ScreenHeight;
    g_ScreenWidth = 64;
    g_ScreenHeight = 48;
    g_Screen = Game_Screen();
    const int screen = KitGraph_CreateScreen(64, 48, 0);
    KitScreen_SetDrawTarget(screen);
    KitDraw_SetBlendMode(0, 255);
    KitDraw_Box(0, 0, 64, 48, KitDraw_MakeColor(200, 10, 10), 1);
    ShowFile(1, "<SCREENSHOT>", 2, 1, 2);
    KitScreen_SetDrawTarget(-2);
    const Game_Picture* p = Picture_Find(1);
    EXPECT_EQ(p->removed, 0);
    EXPECT_EQ(p->captureKind, 2);
    EXPECT_EQ(p->graphic, g_Screen.screenCaptureGraph);
    ASSERT_EQ(p->cells.size(), 2u);
    EXPECT_EQ(p->cellWidth, 32);
    Surface px;
    ASSERT_TRUE(Gfx_CopyGraphPixels(p->cells[1], px));
    EXPECT_EQ(px.At(0, 0), 0xFFC80A0Au);
    // Letting the picture go and emptying the cache leave the capture alive.
    Picture_Find(1)->Erase(0, 0, kNeutralTone);
    Picture_UpdateAll();
    EXPECT_TRUE(g_PictureImageNames.empty());
    int w = 0, h = 0;
    EXPECT_EQ(KitGraph_GetSize(g_Screen.screenCaptureGraph, &w, &h), 0);
    ShowFile(2, "<SCREENSHOT>");
    g_Pictures.Clear(true);
    EXPECT_EQ(KitGraph_GetSize(g_Screen.screenCaptureGraph, &w, &h), 0);
    EXPECT_EQ(TakeReport(), "");
    KitHandle_Delete(screen);
    g_ScreenWidth = savedW;
    g_ScreenHeight = savedH;
}

TEST_F(PictureTest, NumberClasses) {
    const struct {
        int32_t number;
        int cls;
    } cases[] = {{INT32_MIN, -2}, {-100000, -2}, {-99999, -1}, {-1, -1}, {0, 0},
                 {99999, 0},      {100000, 1},   {INT32_MAX, 1}};
    for (const auto& c : cases) EXPECT_EQ(Picture_NumberClass(c.number), c.cls) << c.number;
}

TEST_F(PictureTest, ToneDecoding) {
    int32_t tone[3];
    Picture_DecodeTone(0x0064C8, tone);  // red 0, green 100, blue 200
    EXPECT_EQ(tone[0], -255);
    EXPECT_EQ(tone[1], 0);
    EXPECT_EQ(tone[2], 255);
    Picture_DecodeTone(0x325A96, tone);  // 50, 90, 150
    EXPECT_EQ(tone[0], -127);
    EXPECT_EQ(tone[1], -25);
    EXPECT_EQ(tone[2], 127);
}

// The event command: flags word, variable arguments, ranges and erase.
TEST_F(PictureTest, EventCommandShowsRangesAndErases) {
    WriteImage("g.png", 20, 10);
    Picture_RegisterCommands();
    const InterpCommandEntry entry = Interp_GetCommand(150);
    ASSERT_NE(entry.fn, nullptr);
    Game_Interpreter in;
    auto run = [&](std::vector<int32_t> args, std::vector<std::string> strings) {
        EventCommand cmd;
        cmd.intArgs = std::move(args);
        cmd.stringArgs = std::move(strings);
        in.currentCommand = &cmd;
        entry.fn(in);
        in.currentCommand = nullptr;
    };
    // Show, file, blend 1, anchor 1, range bit: numbers 12 down to 10 given
    // backwards; zoom mode 2 (X only); tone red 200.
    const int32_t flags = 0 | (0 << 4) | (1 << 8) | (1 << 12) | (2 << 20) | 0x1000000;
    run({150, flags, 12, 0, 2, 1, 1, 200, 30, 40, 150, 0, 0, 0xC86464, 0, 10}, {"g.png"});
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{10, 11, 12}));
    const Game_Picture* p = Picture_Find(11);
    EXPECT_EQ(p->targetBlend, 1);
    EXPECT_EQ(p->targetAnchor, 1);
    EXPECT_EQ(p->targetX, 30.0);
    EXPECT_EQ(p->targetOpacity, 200);
    EXPECT_EQ(p->targetZoomX, 150.0);
    EXPECT_EQ(p->targetZoomY, 100.0);
    EXPECT_EQ(p->cellWidth, 10);
    EXPECT_EQ(p->targetTone[0], 255);
    // A text picture without the optional arguments (no tone, delay or range).
    run({150, 2 << 4, 5, 0, 1, 1, 1, 255, 0, 0, 100, 0}, {""});
    EXPECT_EQ(Picture_Find(5)->isText, 1);
    EXPECT_EQ(Picture_Find(5)->targetTone[0], 0);
    // Erase 11..10 at once (the range end is argument 6): both go at the next
    // update, 12 stays.
    run({150, 2 | 0x1000000, 11, 0, 0, 0, 10}, {});
    Picture_UpdateAll();
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{5, 12}));
    EXPECT_EQ(TakeReport(), "");
}

TEST_F(PictureTest, EventCommandErasesWithDelayCancelsByRangeAndTracesWatches) {
    WriteImage("g.png", 20, 10);
    Picture_RegisterCommands();
    const InterpCommandEntry entry = Interp_GetCommand(150);
    Game_Interpreter in;
    auto run = [&](std::vector<int32_t> args, std::vector<std::string> strings = {}) {
        EventCommand cmd;
        cmd.intArgs = std::move(args);
        cmd.stringArgs = std::move(strings);
        in.currentCommand = &cmd;
        entry.fn(in);
        in.currentCommand = nullptr;
    };
    g_DebugWindowOpen = 1;
    g_PictureWatchList = {{3, 1}};
    g_DebugText.clear();
    run({150, 0x1000000, 1, 0, 1, 1, 1, 255, 0, 0, 100, 0, 0, kNeutralTone, 0, 4}, {"g.png"});
    // Erase 1..4 after a delay of 5 updates (argument 4), then cancel the
    // delayed commands of 3..4 only (the range end of a cancel is argument 3).
    run({150, 2 | 0x1000000, 1, 0, 5, 0, 4});
    run({150, 3 | 0x1000000, 4, 3});
    for (int k = 0; k < 8; ++k) Picture_UpdateAll();
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{3, 4}));
    const std::string text = g_DebugText;
    EXPECT_NE(text.find("# PictureWatch=> 3 <New>"), std::string::npos) << text;
    EXPECT_NE(text.find("# PictureWatch=> 3 <Delete(D5)>"), std::string::npos) << text;
    EXPECT_NE(text.find("# PictureWatch=> 3 <Reset Delay>"), std::string::npos) << text;
    g_PictureWatchList.clear();
    g_DebugWindowOpen = 0;
    g_DebugText.clear();
}

TEST_F(PictureTest, DelayedCommandsWriteTheirWatchLinesWhenTheyRun) {
    WriteImage("g.png", 20, 10);
    g_TestPlay = 1;
    g_DebugWindowOpen = 1;
    g_PictureWatchList = {{3, 1}};
    g_DebugText.clear();
    ShowFile(3, "g.png");
    ShowFile(4, "g.png");
    // Queued from map event 7, line 12: a move of 3 after 2 updates, an
    // erase of 4 (not watched) after 1.
    g_RunningEventId = 7;
    g_RunningCommonEventId = -1;
    g_RunningLine = 12;
    Picture_Find(3)->Move(5, 5, K, K, 15, 0, K, K, K, 0x1000000, 2, false);
    Picture_Find(4)->Erase(0, 1, kNeutralTone);
    g_RunningEventId = -1;
    g_RunningCommonEventId = 30;
    g_RunningLine = 99;
    Picture_UpdateAll();
    EXPECT_EQ(g_DebugText, "");  // nothing is written while the commands wait
    Picture_UpdateAll();
    EXPECT_EQ(g_DebugText, "");
    g_DebugTextChanged = 0;
    Picture_UpdateAll();  // the move runs; the place is where it was queued
    EXPECT_EQ(g_DebugText, "# PictureWatch=> 3 <Move/D>\r\n     -->[MapEv7/12line]\r\n");
    EXPECT_EQ(g_DebugTextChanged, 1);
    EXPECT_EQ(Picture_Find(3)->targetX, 5.0);

    // A show queued by a common event, run after the debug window closed:
    // no line. Queued while the window was closed: no line either.
    g_DebugText.clear();
    g_RunningEventId = -1;
    g_RunningCommonEventId = 4;
    g_RunningLine = 0;
    Picture_Find(3)->Show(1, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, kNeutralTone, 1, false, PICTURE_KIND_FILE,
                          "g.png");
    ASSERT_EQ(Picture_Find(3)->queuedTexts.back().size(), 2u);
    EXPECT_EQ(Picture_Find(3)->queuedTexts.back()[1], "# PictureWatch=> 3 <New/D>\r\n     -->[Common4/0line]");
    g_DebugWindowOpen = 0;
    Picture_UpdateAll();
    Picture_UpdateAll();
    EXPECT_TRUE(Picture_Find(3)->queuedArgs.empty());
    Picture_Find(3)->Erase(0, 1, kNeutralTone);
    g_DebugWindowOpen = 1;
    Picture_UpdateAll();
    Picture_UpdateAll();
    EXPECT_EQ(g_DebugText, "");

    // Outside test play the window's lines stay out as well.
    g_TestPlay = 0;
    ShowFile(3, "g.png");
    Picture_Find(3)->Erase(0, 1, kNeutralTone);
    Picture_UpdateAll();
    Picture_UpdateAll();
    EXPECT_EQ(g_DebugText, "");
    g_RunningCommonEventId = -1;
    g_PictureWatchList.clear();
    g_DebugWindowOpen = 0;
}

}  // namespace
