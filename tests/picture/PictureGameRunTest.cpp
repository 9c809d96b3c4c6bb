#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/Database.h"
#include "support/GameRun.h"
#include "support/PlainPack.h"
#include "writer/DatabaseWriter.h"
#include "writer/EventWriter.h"
#include "writer/SoundWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kGrass = 0xFF3C9A3Cu;
constexpr uint32_t kRed = 0xFFE02020u;
constexpr uint32_t kYellow = 0xFFF0E020u;
constexpr uint32_t kGreen = 0xFF20C040u;
constexpr uint32_t kBlue = 0xFF2040E0u;

// The show operation of the picture command: flags, number, frames, columns,
// rows, pattern, opacity, x, y, zoom, angle, string variable, tone, delay.
EventCommand ShowPicture(int32_t flags, int32_t number, int32_t columns, int32_t rows, int32_t pattern, int32_t x,
                         int32_t y, int32_t zoom, const std::string& source) {
    return Writer_MakeCommand({150, flags, number, 0, columns, rows, pattern, 255, x, y, zoom, 0, 0, 0x646464, 0},
                              {source});
}

// A game made by the writer whose map event shows pictures as it starts; the
// headless player's dumped frame has them where the commands put them.
TEST(PictureGameRun, DumpedFrameShowsThePictures) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/red.png", 40, 30, [](int, int) { return kRed; }));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/yellow.png", 64, 64, [](int, int) { return kYellow; }));
    ASSERT_TRUE(
        GameRun_WriteImage(game + "Picture/pair.png", 20, 10, [](int x, int) { return x < 10 ? kGreen : kBlue; }));

    MapEventData ev;
    ev.id = 0;
    ev.name = "title";
    ev.x = 19;
    ev.y = 14;
    ev.pages[0].startKind = 1;  // starts by itself
    const int32_t centre = 1 << 12;
    ev.pages[0].commands = {
        ShowPicture(0, -5, 1, 1, 1, 0, 0, 100, "Picture/yellow.png"),       // under the characters
        ShowPicture(centre, 1, 1, 1, 1, 200, 200, 200, "Picture/red.png"),  // centred, doubled
        ShowPicture(0, 2, 2, 1, 2, 300, 100, 100, "Picture/pair.png"),      // the second cell
        Writer_MakeCommand({180, 1000}),                                     // then rests
        Writer_MakeCommand({0}),
    };
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));

    ASSERT_EQ(GameRun_Play(dir, game, 5, "5"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 5));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    GameRun_KeepFrame(GameRun_FramePath(dir, 5));

    // Picture -5 at the top left, over the ground.
    EXPECT_EQ(s.At(1, 1), kYellow);
    EXPECT_EQ(s.At(63, 63), kYellow);
    EXPECT_EQ(s.At(64, 64), kGrass);
    // Picture 1: 80 x 60 around (200, 200).
    EXPECT_EQ(s.At(160, 170), kRed);
    EXPECT_EQ(s.At(239, 229), kRed);
    EXPECT_EQ(s.At(159, 200), kGrass);
    EXPECT_EQ(s.At(200, 230), kGrass);
    // Picture 2: its second cell, blue, 10 x 10 at (300, 100).
    EXPECT_EQ(s.At(300, 100), kBlue);
    EXPECT_EQ(s.At(309, 109), kBlue);
    EXPECT_EQ(s.At(310, 100), kGrass);
}

// Colour of a dumped frame's pixel, without its alpha.
uint32_t FramePixel(const std::string& frame, int x, int y) {
    const Surface s = GameRun_ReadFrame(frame);
    return s.width > x && s.height > y ? s.At(x, y) & 0xFFFFFFu : 0;
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 40) return false;
    return true;
}

// A movie picture that has played to its end starts again from its first
// frame when the script shows it again.
TEST(PictureGameRun, MovieShownAgainStartsFromItsFirstFrame) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    // Two seconds: the first frame blue, the three after it red.
    const std::vector<uint8_t> clip =
        MovieWriter_Theora(64, 64, 4, 2, 1, [](int f) { return (f == 0 ? kBlue : kRed) & 0xFFFFFFu; });
    ASSERT_FALSE(clip.empty());
    fs::create_directories(game + "Movie");
    {
        std::ofstream out(game + "Movie/clip.ogv", std::ios::binary);
        out.write(reinterpret_cast<const char*>(clip.data()), static_cast<std::streamsize>(clip.size()));
    }

    MapEventData ev = GameRun_Event("movie", 1);
    ev.pages[0].commands = {
        ShowPicture(0, 1, 1, 1, 1, 100, 100, 100, "Movie/clip.ogv"),
        Writer_MakeCommand({180, 150}),  // two and a half seconds: the clip has ended on red
        ShowPicture(0, 1, 1, 1, 1, 100, 100, 100, "Movie/clip.ogv"),
        Writer_MakeCommand({180, 1000}),
        Writer_MakeCommand({0}),
    };
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));

    ASSERT_EQ(GameRun_Play(dir, game, 170, "20,140,165"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    GameRun_KeepFrame(GameRun_FramePath(dir, 165));
    const uint32_t blue = kBlue & 0xFFFFFFu, red = kRed & 0xFFFFFFu;
    const uint32_t first = FramePixel(GameRun_FramePath(dir, 20), 132, 132);
    const uint32_t ended = FramePixel(GameRun_FramePath(dir, 140), 132, 132);
    const uint32_t again = FramePixel(GameRun_FramePath(dir, 165), 132, 132);
    EXPECT_TRUE(Near(first, blue)) << std::hex << first;
    EXPECT_TRUE(Near(ended, red)) << std::hex << ended;
    EXPECT_TRUE(Near(again, blue)) << std::hex << again;
    EXPECT_EQ(FramePixel(GameRun_FramePath(dir, 165), 50, 50), kGrass & 0xFFFFFFu);
}

// `bytes` as the file at `path`, its folders made.
void PutFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Movie.vorn beside the game's Movie folder, holding `clip` as clip.ogv.
void PackMovie(const std::string& game, const std::vector<uint8_t>& clip,
               PackCompression compression = PackCompression::Auto) {
    PackOptions options = PlainPack_Options();
    options.compression = compression;
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(Pack_BuildArchive({PackMember{"clip.ogv", clip}}, options, archive, &error)) << error;
    ASSERT_TRUE(Pack_WriteFile(game + "Movie.vorn", archive, &error)) << error;
}

// A game on grass whose map event shows "Movie/clip.ogv" as picture 1 at
// (100, 100) as it starts, then rests; where the movie comes from is the
// caller's.
bool WriteMovieGame(const std::string& game) {
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    MapEventData ev = GameRun_Event("movie", 1);
    ev.pages[0].commands = {
        ShowPicture(0, 1, 1, 1, 1, 100, 100, 100, "Movie/clip.ogv"),
        Writer_MakeCommand({180, 1000}),
        Writer_MakeCommand({0}),
    };
    return Writer_WriteGameFolder(game, plan) && GameRun_WriteOneColourTiles(game, kGrass) &&
           GameRun_WriteMap(game, plan, {ev});
}

// A movie plays from its file as it goes, in each form a game ships it:
// loose, or in the archive that stands for its folder, stored as it is or
// compressed. Loose or stored, the file is larger than the whole memory for
// sounds and movies (VORN_SOUND_MEMORY_MB), of which such a movie takes only
// its decoder's buffers; a compressed member is decoded whole when opened,
// so it plays within that memory (here the default). Packed without a
// coding named, a movie is stored as it is.
TEST(PictureGameRun, AMovieLargerThanTheSoundMemoryPlaysInEachForm) {
    const uint32_t blue = kBlue & 0xFFFFFFu, red = kRed & 0xFFFFFFu;
    // Two seconds: the first frame blue, the three after it red; and three MiB
    // of a stream the player has no decoder for.
    const std::vector<uint8_t> clip = MovieWriter_Theora(
        64, 64, 4, 2, 1, [=](int f) { return f == 0 ? blue : red; }, MovieWriter_DataStream(size_t{3} << 20));
    ASSERT_GT(clip.size(), size_t{3} << 20);
    struct Case {
        const char* form;
        bool packed;
        PackCompression compression;
        const char* env;
    } cases[] = {
        {"loose", false, PackCompression::Raw, "VORN_SOUND_MEMORY_MB=2"},
        {"archive member stored as it is", true, PackCompression::Raw, "VORN_SOUND_MEMORY_MB=2"},
        {"archive member compressed", true, PackCompression::Lz, ""},
        {"archive packed the default way", true, PackCompression::Auto, "VORN_SOUND_MEMORY_MB=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_TRUE(WriteMovieGame(game));
        if (c.packed) {
            ASSERT_NO_FATAL_FAILURE(PackMovie(game, clip, c.compression));
        } else {
            PutFile(game + "Movie/clip.ogv", clip);
        }

        ASSERT_EQ(GameRun_Play(dir, game, 100, "10,100", c.env), 0)
            << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const uint32_t first = FramePixel(GameRun_FramePath(dir, 10), 132, 132);
        const uint32_t later = FramePixel(GameRun_FramePath(dir, 100), 132, 132);
        EXPECT_TRUE(Near(first, blue)) << std::hex << first;
        EXPECT_TRUE(Near(later, red)) << std::hex << later;
    }
}

// Which copy of a movie plays when a game holds it in more than one place:
// a member of the archive that stands for its folder before the game's own
// copy in the write folder, and that copy before the loose file.
TEST(PictureGameRun, AMovieIsTakenFromTheArchiveThenTheWriteFolderThenTheLooseFile) {
    const uint32_t blue = kBlue & 0xFFFFFFu, red = kRed & 0xFFFFFFu, yellow = kYellow & 0xFFFFFFu;
    const auto clipOf = [](uint32_t colour) {
        return MovieWriter_Theora(64, 64, 4, 2, 1, [=](int) { return colour; });
    };
    struct Case {
        const char* where;
        bool archive, written, loose;
        uint32_t shown;
    } cases[] = {
        {"all three", true, true, true, blue},
        {"write folder and loose", false, true, true, red},
        {"loose alone", false, false, true, yellow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TempDir dir;
        const std::string game = dir.Path() + "/game/";
        ASSERT_TRUE(WriteMovieGame(game));
        if (c.archive) {
            ASSERT_NO_FATAL_FAILURE(PackMovie(game, clipOf(blue)));
        }
        // The write folder of a run is the test's folder, apart from the game.
        if (c.written) PutFile(dir.Path() + "/Movie/clip.ogv", clipOf(red));
        if (c.loose) PutFile(game + "Movie/clip.ogv", clipOf(yellow));
        ASSERT_EQ(GameRun_Play(dir, game, 10, "10"), 0) << TempDir::Read(dir.Path() + "/out.txt");
        EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
        const uint32_t shown = FramePixel(GameRun_FramePath(dir, 10), 132, 132);
        EXPECT_TRUE(Near(shown, c.shown)) << std::hex << shown;
    }
}

// The picture effect command (290) on pictures first..last.
EventCommand PictureEffect(int kind, int32_t first, int32_t last, int32_t v1 = 0, int32_t v2 = 0, int32_t v3 = 0) {
    return Writer_MakeCommand({290, kind << 4, 0, first, last, v1, v2, v3});
}

// A game that inverts a window picture and a cut picture, then takes the
// filter off again: both keep their size and their part of the image.
TEST(PictureGameRun, FilteredWindowAndCutPicturesKeepTheirShape) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    // A 48 x 48 skin: the corner pieces red, the edges yellow, the centre blue.
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/skin.png", 48, 48, [](int x, int y) {
        const bool edgeX = x < 16 || x >= 32, edgeY = y < 16 || y >= 32;
        return edgeX && edgeY ? kRed : edgeX || edgeY ? kYellow : kBlue;
    }));
    // 60 x 40: columns 10..29 of rows 0..19 yellow, the rest green.
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/cut.png", 60, 40, [](int x, int y) {
        return x >= 10 && x < 30 && y < 20 ? kYellow : kGreen;
    }));

    MapEventData ev = GameRun_Event("filters", 1);
    const int32_t window = 3 << 4;
    ev.pages[0].commands = {
        ShowPicture(window, 1, 200, 120, 1, 100, 100, 100, "Picture/skin.png"),  // 200 x 120 at (100, 100)
        ShowPicture(0, 2, 1, 1, 1, 400, 100, 100, "<CUT/X10-30/Y0-20>Picture/cut.png"),
        Writer_MakeCommand({180, 10}),
        PictureEffect(24, 1, 2),  // invert
        Writer_MakeCommand({180, 10}),
        PictureEffect(27, 1, 2),  // filters off
        Writer_MakeCommand({180, 1000}),
        Writer_MakeCommand({0}),
    };
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));

    ASSERT_EQ(GameRun_Play(dir, game, 34, "5,17,32"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    const uint32_t grass = kGrass & 0xFFFFFFu;
    auto inverse = [](uint32_t c) { return ~c & 0xFFFFFFu; };
    const struct {
        int frame;
        bool inverted;
    } frames[] = {{5, false}, {17, true}, {32, false}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        const std::string path = GameRun_FramePath(dir, f.frame);
        if (f.inverted) GameRun_KeepFrame(path);
        auto colour = [&](uint32_t c) { return f.inverted ? inverse(c & 0xFFFFFFu) : c & 0xFFFFFFu; };
        // The window: corners 16 x 16, edges and centre stretched to 200 x 120.
        EXPECT_EQ(FramePixel(path, 104, 104), colour(kRed));
        EXPECT_EQ(FramePixel(path, 295, 215), colour(kRed));
        EXPECT_EQ(FramePixel(path, 200, 106), colour(kYellow));
        EXPECT_EQ(FramePixel(path, 106, 160), colour(kYellow));
        EXPECT_EQ(FramePixel(path, 200, 160), colour(kBlue));
        EXPECT_EQ(FramePixel(path, 95, 160), grass);
        EXPECT_EQ(FramePixel(path, 305, 160), grass);
        EXPECT_EQ(FramePixel(path, 200, 225), grass);
        // The cut: its 20 x 20 yellow part at (400, 100), nothing beside it.
        EXPECT_EQ(FramePixel(path, 402, 102), colour(kYellow));
        EXPECT_EQ(FramePixel(path, 417, 117), colour(kYellow));
        EXPECT_EQ(FramePixel(path, 425, 110), grass);
        EXPECT_EQ(FramePixel(path, 410, 125), grass);
    }
}

// The writer's system database with the window skins' type (10): three rows
// without images, which a graphics reload reads again.
bool WriteSystemDatabaseWithSkins(const std::string& game, const GameFolderPlan& plan) {
    DataBase system = Writer_EmptyDatabase(DB_KIND_SYSTEM);
    Writer_AddType(system, "Maps", "SN", 1);
    Writer_AddType(system, "BGM", "SNNN", 3);
    Writer_AddType(system, "BGS", "SNNN", 2);
    Writer_AddType(system, "SE", "SNNN", 4);
    for (int t = 4; t < 7; ++t) Writer_AddType(system, "Type" + std::to_string(t), "N", 1);
    Writer_AddType(system, "Start", "NNN", 1);
    for (int t = 8; t < 10; ++t) Writer_AddType(system, "Type" + std::to_string(t), "N", 1);
    Writer_AddType(system, "Skins", "SN", 3);
    for (int row = 0; row < 3; ++row) {
        system.DB_WriteString(10, row, 0, "");
        system.DB_WriteInt(10, row, 1, 1);
    }
    system.DB_WriteString(0, 0, 0, plan.mapName);
    system.DB_WriteInt(0, 0, 1, -1);
    system.DB_WriteInt(7, 0, 0, 0);
    system.DB_WriteInt(7, 0, 1, plan.startX);
    system.DB_WriteInt(7, 0, 2, plan.startY);
    return Writer_WriteDatabase(game + "BasicData/", "SysDataBase", system);
}

// Pictures that must come through a filter and a display-mode reload
// (system variable 138 = 2): a cut of the second cell of a divided image keeps
// its cell when inverted; a cut screenshot keeps its part of the capture; an
// image the game keeps in its write folder, apart from the game, is read
// again from there.
TEST(PictureGameRun, CutPicturesAndWriteFolderImagesSurviveFiltersAndAReload) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    const std::string write = dir.Path() + "/write/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(WriteSystemDatabaseWithSkins(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/marker.png", 100, 100, [](int, int) { return kRed; }));
    // 60 x 20 in two cells of 30: the part x 5..14, y 0..9 of each cell is
    // yellow in the first and blue in the second; the rest green and red.
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/pair.png", 60, 20, [](int x, int y) {
        const bool part = x % 30 >= 5 && x % 30 < 15 && y < 10;
        return x < 30 ? (part ? kYellow : kGreen) : (part ? kBlue : kRed);
    }));
    ASSERT_TRUE(GameRun_WriteImage(write + "Picture/w.png", 20, 20, [](int, int) { return kYellow; }));

    MapEventData ev = GameRun_Event("reload", 1);
    ev.pages[0].commands = {
        ShowPicture(0, 1, 1, 1, 1, 0, 80, 100, "Picture/marker.png"),  // red at (0..99, 80..179)
        Writer_MakeCommand({180, 3}),
        ShowPicture(0, 2, 2, 1, 2, 100, 300, 100, "<CUT/X5-15/Y0-10>Picture/pair.png"),
        ShowPicture(0, 3, 1, 1, 1, 450, 50, 100, "<CUT/X16-56/Y100-130><SCREENSHOT>"),
        ShowPicture(0, 4, 1, 1, 1, 300, 300, 100, "Picture/w.png"),
        Writer_MakeCommand({180, 3}),
        PictureEffect(24, 2, 2),  // invert the cut of the second cell
        Writer_MakeCommand({180, 10}),
        Writer_MakeCommand({121, 9000000 + 138, 2, 0, 0x4}),  // a display-mode change
        Writer_MakeCommand({180, 1000}),
        Writer_MakeCommand({0}),
    };
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));

    const std::string transcript = dir.Path() + "/transcript.txt";
    ASSERT_EQ(GameRun_Play(dir, game, 42, "14,40",
                           "VORN_WRITE_DIR='" + write + "' VORN_TRANSCRIPT='" + transcript + "'"),
              0)
        << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(fs::exists(write + "Game_ErrorLog.txt")) << TempDir::Read(write + "Game_ErrorLog.txt");
    EXPECT_NE(TempDir::Read(transcript).find("mode 640x480 fullscreen"), std::string::npos) << TempDir::Read(transcript);
    const uint32_t grass = kGrass & 0xFFFFFFu;
    for (int frame : {14, 40}) {
        SCOPED_TRACE(frame);
        const std::string path = GameRun_FramePath(dir, frame);
        GameRun_KeepFrame(path);
        // The cut of the second cell, inverted: 10 x 10 at (100, 300).
        EXPECT_EQ(FramePixel(path, 101, 301), ~kBlue & 0xFFFFFFu);
        EXPECT_EQ(FramePixel(path, 108, 308), ~kBlue & 0xFFFFFFu);
        EXPECT_EQ(FramePixel(path, 111, 305), grass);
        // The cut of the capture: the marker's red, 40 x 30 at (450, 50).
        EXPECT_EQ(FramePixel(path, 451, 51), kRed & 0xFFFFFFu);
        EXPECT_EQ(FramePixel(path, 488, 78), kRed & 0xFFFFFFu);
        EXPECT_EQ(FramePixel(path, 491, 60), grass);
        // The write folder's image at (300, 300).
        EXPECT_EQ(FramePixel(path, 301, 301), kYellow & 0xFFFFFFu);
        EXPECT_EQ(FramePixel(path, 318, 318), kYellow & 0xFFFFFFu);
    }
}

// A picture that the mask hides, drawn last, leaves the mask off for the
// message window drawn after it: the message shows.
TEST(PictureGameRun, MaskedPictureLeavesTheMessageVisible) {
    TempDir dir;
    const std::string game = dir.Path() + "/game/";
    GameFolderPlan plan = Writer_DefaultGameFolder(60);
    ASSERT_TRUE(Writer_WriteGameFolder(game, plan));
    ASSERT_TRUE(GameRun_WriteOneColourTiles(game, kGrass));
    ASSERT_TRUE(GameRun_WriteImage(game + "Picture/red.png", 40, 30, [](int, int) { return kRed; }));

    MapEventData ev = GameRun_Event("mask", 1);
    ev.pages[0].commands = {
        Writer_MakeCommand({290, 3 | (4 << 4), 0, 0, 0}),        // mask: every pixel blocked
        ShowPicture(0, 1, 1, 1, 1, 500, 50, 100, "Picture/red.png"),
        Writer_MakeCommand({290, 3 | (1 << 4), 0, 1, 1}),        // picture 1 drawn through the mask
        Writer_MakeCommand({101}, {"MMMMMMMMMM MMMMMMMMMM"}),
        Writer_MakeCommand({0}),
    };
    ASSERT_TRUE(GameRun_WriteMap(game, plan, {ev}));

    ASSERT_EQ(GameRun_Play(dir, game, 12, "10"), 0) << TempDir::Read(dir.Path() + "/out.txt");
    EXPECT_FALSE(fs::exists(dir.Path() + "/Game_ErrorLog.txt")) << TempDir::Read(dir.Path() + "/Game_ErrorLog.txt");
    const Surface s = GameRun_ReadFrame(GameRun_FramePath(dir, 10));
    ASSERT_EQ(s.width, 640) << TempDir::Read(dir.Path() + "/out.txt");
    GameRun_KeepFrame(GameRun_FramePath(dir, 10));
    EXPECT_EQ(s.At(510, 60), kGrass) << "the masked picture is hidden";
    // The message's text at its default place (16, 304): some pixels are not grass.
    int drawn = 0;
    for (int y = 300; y < 340; ++y)
        for (int x = 16; x < 320; ++x) drawn += s.At(x, y) != kGrass ? 1 : 0;
    EXPECT_GT(drawn, 100);
}

}  // namespace
