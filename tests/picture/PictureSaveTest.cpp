/*
 * Tests the picture list's save section: the byte layout the writer produces, the round trip of
 * every kept field into a separate list, the dropping of pictures that cannot be shown again, and
 * the refusal of truncated, hostile and randomly damaged images. Older records are read at
 * versions 114, 124 and 125, and reading into the live list with rebuild on loads images again.
 * Limits on the int16 picture count and text length are checked, each with its report. SavedInts
 * and SavedWholes list the kept members so Filled can give each a distinct value and tests can
 * compare them member by member. Images come from WrittenList and are read after Save_BeginRead;
 * g_SaveOverrun, g_SavePos and Save_BytesLeft tell whether the reader stayed within the bytes it
 * was given.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "gamedata/DataFolders.h"
#include "picture/GamePicture.h"
#include "picture/GameScreen.h"
#include "platform/PngWrite.h"
#include "platform/graphics/KitGraph.h"
#include "save/SaveStream.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "support/SaveImage.h"

namespace fs = std::filesystem;

namespace {

// Every int32 member the record keeps, in no particular order.
std::vector<int32_t*> SavedInts(Game_Picture& p) {
    // Both sides of a comparison come from this same function, so entry k names the same member in
    // each; the order need not match the record's.
    std::vector<int32_t*> v = {
        &p.number, &p.columns, &p.rows, &p.targetPattern, &p.targetOpacity, &p.targetBlend, &p.framesLeft,
        &p.framesTotal, &p.targetAngle, &p.fx1TargetColour, &p.fx1StartColour, &p.fx1FramesLeft, &p.fx1FramesTotal,
        &p.fx2TargetA, &p.fx2TargetB, &p.fx2StartA, &p.fx2StartB, &p.fx2FramesLeft, &p.fx2FramesTotal, &p.fx4TargetA,
        &p.fx4StartA, &p.fx4TargetB, &p.fx4StartB, &p.fx4FramesLeft, &p.fx4FramesTotal, &p.fx4TargetC, &p.fx4StartC,
        &p.fx5Colour, &p.fx5Frames, &p.fx5Phase, &p.fx5Variant, &p.fx7A, &p.fx7B, &p.fx7Period, &p.fx7Frames,
        &p.fx7C, &p.fx8A, &p.fx8B, &p.fx8FramesLeft, &p.fx8FramesTotal, &p.fx8Variant, &p.fx8Cell, &p.shape,
        &p.shapeParam, &p.shapeFilled, &p.fx11TargetA, &p.fx11StartA, &p.fx11TargetB, &p.fx11StartB,
        &p.fx11FramesTotal, &p.fx11FramesLeft, &p.fx12TargetA, &p.fx12StartA, &p.fx12TargetB, &p.fx12StartB,
        &p.fx12FramesTotal, &p.fx12FramesLeft, &p.fx13Target, &p.fx13Start, &p.fx13FramesTotal, &p.fx13FramesLeft,
        &p.nearestSampling, &p.fx14Target, &p.fx14Start, &p.fx14FramesTotal, &p.fx14FramesLeft, &p.moviePosition,
        &p.moviePlaying, &p.movieLoop, &p.movieVolume, &p.movieRate, &p.maskMode, &p.cutX, &p.cutWidth, &p.cutY,
        &p.cutHeight};
    for (int c = 0; c < 3; ++c) v.push_back(&p.targetTone[c]);
    for (int c = 0; c < 3; ++c) v.push_back(&p.startTone[c]);
    // Origins start at index 1: index 0 is not saved, and the version-114 test expects it to stay
    // -1.
    for (int i = 1; i < 4; ++i) v.push_back(&p.showOrigin[i]);
    for (int i = 1; i < 4; ++i) v.push_back(&p.moveOrigin[i]);
    return v;
}
// Members held as doubles but saved as int32s, truncated toward zero, which is why the round trip
// compares them through std::trunc.
std::vector<double*> SavedWholes(Game_Picture& p) {
    std::vector<double*> v = {&p.targetX, &p.targetY, &p.targetZoomX, &p.targetZoomY};
    for (int i = 0; i < 4; ++i) v.push_back(&p.targetCornerX[i]);
    for (int i = 0; i < 4; ++i) v.push_back(&p.targetCornerY[i]);
    return v;
}

// A picture with a distinct value in every kept member; it stays in the list
// on reading (not removed, a source, no capture).
Game_Picture Filled(int32_t number, int seed) {
    Game_Picture p;
    // Distinct values: for seed 1 the ints run 1001, 1002, … and the doubles 1501, 1502, …, so a
    // member read into another's slot shows a wrong number; the doubles are whole, so truncation
    // loses nothing.
    int32_t k = seed * 1000;
    for (int32_t* v : SavedInts(p)) *v = ++k;
    double d = seed * 1000 + 500;
    for (double* v : SavedWholes(p)) *v = ++d;
    // Set after the loop, which also gave number a counter value.
    p.number = number;
    p.erasing = 1;
    // removed 0, a non-empty source and captureKind -1 are what let the reader keep the picture;
    // the drop test breaks one of them per picture.
    p.removed = 0;
    p.targetAnchor = static_cast<int16_t>(seed + 3);
    p.isText = 0;
    p.isWindow = 1;
    p.followsMap = 1;
    p.windowPieceMode = 1;
    p.freeTransform = 1;
    p.source = "frame-" + std::to_string(seed) + ".png";
    // The empty middle entry checks that an entry with no values survives the round trip.
    p.filters = {{5, 1, 2, 3}, {}, {9}};
    p.captureKind = -1;
    p.cutOn = 0;
    return p;
}

std::vector<uint8_t> WrittenList(Game_PictureList& list) {
    return SaveSection([&] { list.WriteSave(); });
}

using Image = SaveBytes;

class PictureSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process id, into which WriteImage puts the files that pictures load.
        root_ = fs::temp_directory_path() / ("vorn_picsave_" + std::to_string(::getpid()));
        fs::create_directories(root_);
        savedRoot_ = g_DataRoot;
        g_DataRoot = root_.string() + "/";
        g_System = Game_System();
        g_System.sceneState = SCENE_RUNNING;
        g_FramesPerUpdate = 1;
        // Clear(true) also deletes the cached images, so no handle from an earlier test is shared.
        g_Pictures.Clear(true);
        g_ReleasedImages.clear();
        g_SaveVersion = SAVE_FORMAT_VERSION;
        g_SaveStringsUtf8 = 1;
        savedEnglish_ = g_EnglishUi;
    }
    void TearDown() override {
        g_EnglishUi = savedEnglish_;
        g_Pictures.Clear(true);
        g_DataRoot = savedRoot_;
        g_SaveVersion = SAVE_FORMAT_VERSION;
        g_SaveStringsUtf8 = 1;
        fs::remove_all(root_);
    }
    // Pixel (x, y) holds x + 256 y, opaque, so a pixel's value tells where it came from.
    void WriteImage(const std::string& name, int w, int h) {
        Surface s(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s.Set(x, y, 0xFF000000u | static_cast<uint32_t>(x + 256 * y));
        ASSERT_TRUE(Plat_WritePng(s, (root_ / name).string()));
    }
    fs::path root_;
    std::string savedRoot_;
    int32_t savedEnglish_ = 0;
};

// number 0x01020304 is laid down as 4, 3, 2, 1, so fields are little-endian; anchor -2 is FE FF;
// the text length 6 counts a.png and its terminating zero.
TEST_F(PictureSaveTest, RecordLayoutOfTheCurrentVersion) {
    Game_PictureList list;
    list.pictures.push_back(Game_Picture());
    Game_Picture& p = list.pictures.back();
    p.number = 0x01020304;
    p.erasing = 1;
    p.targetAnchor = -2;
    p.source = "a.png";
    p.targetX = -7.9;  // truncated toward zero
    p.targetY = 1e12;  // beyond int32: held at its largest value
    p.filters = {{1, 2}};
    const auto image = WrittenList(list);
    // count, then number, erasing, removed, anchor, isText, isWindow, L, text
    const std::vector<uint8_t> head = {1, 0, 4, 3, 2, 1, 1, 0, 0xFE, 0xFF, 0, 0, 6, 0, 'a', '.', 'p', 'n', 'g', 0};
    // Room for the two int32 coordinates after the head before memcpy reads them.
    ASSERT_GE(image.size(), head.size() + 8);
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + head.size()), head);
    int32_t x = 0, y = 0;
    std::memcpy(&x, &image[head.size()], 4);
    std::memcpy(&y, &image[head.size() + 4], 4);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, INT32_MAX);
    // 423 bytes of fixed fields, the text, and one filter of two values.
    EXPECT_EQ(image.size(), 2u + 423u + 6u + 4u + 8u);
    // An empty list is the count alone.
    Game_PictureList empty;
    // The count is an int16, so an empty list is two zero bytes.
    EXPECT_EQ(WrittenList(empty), (std::vector<uint8_t>{0, 0}));
}

// The second picture becomes a text picture with no source and control bytes in its text, which
// must come back unchanged.
TEST_F(PictureSaveTest, EveryKeptFieldRoundTripsIntoASnapshot) {
    Game_PictureList list;
    list.pictures = {Filled(-5, 1), Filled(40, 2)};
    list.pictures[1].isText = 1;
    list.pictures[1].isWindow = 0;
    list.pictures[1].source.clear();
    list.pictures[1].text.sourceText = std::string("hi\x01\x03\x10\x02 there", 11);
    // Reading into another list must leave the live g_Pictures untouched.
    g_Pictures.pictures.push_back(Filled(7, 9));  // the live list stays as it is
    const auto image = WrittenList(list);

    Game_PictureList read;
    // Five pictures before reading and two after: the read sizes the list to the saved count
    // instead of adding to it.
    read.pictures.resize(5);  // surplus pictures go
    Save_BeginRead(image);
    ASSERT_TRUE(read.ReadSave(false));
    EXPECT_EQ(g_SaveOverrun, 0);
    EXPECT_EQ(Save_BytesLeft(), 0);
    ASSERT_EQ(read.pictures.size(), 2u);
    EXPECT_EQ(read.count, 2);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Game_Picture& a = list.pictures[i];
        Game_Picture& b = read.pictures[i];
        const auto ai = SavedInts(a), bi = SavedInts(b);
        for (size_t k = 0; k < ai.size(); ++k) EXPECT_EQ(*ai[k], *bi[k]) << "int field " << k;
        const auto ad = SavedWholes(a), bd = SavedWholes(b);
        // Whole fields read back as the truncated value.
        for (size_t k = 0; k < ad.size(); ++k) EXPECT_EQ(std::trunc(*ad[k]), *bd[k]) << "whole field " << k;
        EXPECT_EQ(a.erasing, b.erasing);
        EXPECT_EQ(a.removed, b.removed);
        EXPECT_EQ(a.targetAnchor, b.targetAnchor);
        // startAnchor is set from the saved anchor when the record is read.
        EXPECT_EQ(b.startAnchor, a.targetAnchor);
        EXPECT_EQ(a.isText, b.isText);
        EXPECT_EQ(a.isWindow, b.isWindow);
        EXPECT_EQ(a.followsMap, b.followsMap);
        EXPECT_EQ(a.windowPieceMode, b.windowPieceMode);
        EXPECT_EQ(a.freeTransform, b.freeTransform);
        EXPECT_EQ(a.source, b.source);
        EXPECT_EQ(a.text.sourceText, b.text.sourceText);
        EXPECT_EQ(a.filters, b.filters);
        EXPECT_EQ(a.captureKind, b.captureKind);
        // Reading at the current version marks the movie settings to be applied; at version 114
        // this stays 0.
        EXPECT_EQ(b.movieApplyPending, 1);
        EXPECT_EQ(b.graphic, 0);  // a snapshot loads nothing
    }
    // The live list still holds only picture 7, and no image was released.
    ASSERT_EQ(g_Pictures.pictures.size(), 1u);
    EXPECT_EQ(g_Pictures.pictures[0].number, 7);
    EXPECT_TRUE(g_ReleasedImages.empty());
}

TEST_F(PictureSaveTest, DropsCapturesSourcelessAndRemovedPictures) {
    Game_PictureList list;
    list.pictures = {Filled(1, 1), Filled(2, 2), Filled(3, 3), Filled(4, 4), Filled(5, 5)};
    list.pictures[0].captureKind = 2;   // "<SCREENSHOT>": no save holds its image
    list.pictures[1].source.clear();    // nothing to show
    list.pictures[2].removed = 1;       // saved while gone
    list.pictures[4].captureKind = 1;   // "<MAP_SCREENSHOT>"
    const auto image = WrittenList(list);
    // A snapshot read and a live rebuild drop the same four pictures, leaving number 4 alone.
    for (bool rebuild : {false, true}) {
        SCOPED_TRACE(rebuild);
        Game_PictureList read;
        Save_BeginRead(image);
        ASSERT_TRUE(read.ReadSave(rebuild));
        ASSERT_EQ(read.pictures.size(), 1u);
        EXPECT_EQ(read.pictures[0].number, 4);
    }
}

TEST_F(PictureSaveTest, TruncationAtEveryOffsetIsRefusedAndLeavesTheLiveListAlone) {
    Game_PictureList list;
    list.pictures = {Filled(1, 1), Filled(2, 2)};
    const auto image = WrittenList(list);
    g_Pictures.pictures.push_back(Filled(77, 7));
    // Every strict prefix, from empty to one byte short, must be refused.
    for (size_t cut = 0; cut < image.size(); ++cut) {
        SCOPED_TRACE(cut);
        Game_PictureList read;
        Save_BeginRead(std::vector<uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut)));
        // The result is not checked; the overrun flag is, and the read position must not pass the
        // bytes given.
        read.ReadSave(false);
        EXPECT_EQ(g_SaveOverrun, 1);
        EXPECT_LE(g_SavePos, static_cast<int64_t>(cut));
    }
    // g_Pictures was never read into, so it keeps picture 77 through all the failed reads.
    ASSERT_EQ(g_Pictures.pictures.size(), 1u);
    EXPECT_EQ(g_Pictures.pictures[0].number, 77);
    EXPECT_TRUE(g_ReleasedImages.empty());
}

TEST_F(PictureSaveTest, HostileCountsAreRefusedBeforeAnythingIsSized) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    Game_PictureList one;
    one.pictures = {Filled(1, 1)};
    one.pictures[0].filters.clear();
    auto record = WrittenList(one);
    // The filter count is the int32 right after the movie fields, 32 bytes
    // from the end (count, then the seven mask, capture and cut values).
    auto hugeFilters = record;
    // The filters were cleared, so the count's four bytes are 0, and only its high byte, at
    // filterAt + 3 in little-endian order, is set below.
    const size_t filterAt = hugeFilters.size() - 32;
    // High byte 0x7F: the count becomes 0x7F000000, far past the bytes left.
    hugeFilters[filterAt + 3] = 0x7F;
    auto negativeFilters = record;
    // High byte 0x80: the count becomes negative.
    negativeFilters[filterAt + 3] = 0x80;
    auto negativeText = record;
    // Bytes 12 and 13, after the two count bytes and ten header bytes, hold the int16 text length;
    // 00 80 makes it -32768.
    negativeText[2 + 10] = 0x00;
    negativeText[2 + 11] = 0x80;
    // FF FF is a count of -1; FF 7F is 32767 with only four bytes behind it.
    const Case cases[] = {
        {"negative picture count", {0xFF, 0xFF, 1, 2, 3}},
        {"count beyond the bytes left", {0xFF, 0x7F, 0, 0, 0, 0}},
        {"filter count beyond the bytes left", hugeFilters},
        {"negative filter count", negativeFilters},
        {"negative text length", negativeText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game_PictureList read;
        // A picture already in the list: afterwards at most it remains, with no more than Filled's
        // three filter entries, so nothing was sized from a hostile count.
        read.pictures.push_back(Filled(9, 9));
        Save_BeginRead(c.bytes);
        read.ReadSave(false);
        EXPECT_EQ(g_SaveOverrun, 1);
        EXPECT_TRUE(read.pictures.size() <= 1u);
        for (const Game_Picture& p : read.pictures) EXPECT_TRUE(p.filters.size() <= 3u);
    }
}

// Built by hand at version 114: Ints(n, v) writes n int32s counting up from v, so rows, the fourth
// of the first run, reads 103.
TEST_F(PictureSaveTest, Version114RecordHasTheOriginsRightAfterTheCorners) {
    Image im;
    im.I16(1);
    im.I32(12);  // number
    im.U8(0);
    im.U8(0);
    im.I16(1);  // anchor
    im.U8(0);
    im.U8(0);
    im.Text("old.png");
    im.Ints(4, 100);   // x, y, columns, rows
    im.Ints(14, 200);  // pattern .. start tone
    im.Ints(18, 300);  // effects 1, 2 and 4 (105)
    im.U8(1);          // follows the map (107)
    im.U8(1);          // window piece mode (114)
    im.U8(0);          // free transform
    im.Ints(8, 400);   // corners
    im.Ints(6, 500);   // the origins
    Game_PictureList read;
    // The reader takes the version from the global, so it is set before reading; TearDown puts it
    // back.
    g_SaveVersion = 114;
    Save_BeginRead(im.bytes);
    ASSERT_TRUE(read.ReadSave(false));
    EXPECT_EQ(g_SaveOverrun, 0);
    EXPECT_EQ(Save_BytesLeft(), 0);
    ASSERT_EQ(read.pictures.size(), 1u);
    const Game_Picture& p = read.pictures[0];
    EXPECT_EQ(p.source, "old.png");
    EXPECT_EQ(p.rows, 103);
    // The last of the fourteen: 200 + 13.
    EXPECT_EQ(p.startTone[2], 213);
    EXPECT_EQ(p.fx4StartC, 317);
    EXPECT_EQ(p.targetCornerY[3], 407);
    EXPECT_EQ(p.showOrigin[1], 500);
    EXPECT_EQ(p.moveOrigin[3], 505);
    EXPECT_EQ(p.showOrigin[0], -1);  // the map id is never kept
    // Later fields keep the fresh picture's values.
    EXPECT_EQ(p.fx5Colour, 0);
    EXPECT_EQ(p.shape, -1);
    EXPECT_EQ(p.fx12TargetA, 100);
    EXPECT_EQ(p.movieVolume, 100);
    // The record has no movie fields, so nothing is marked to apply.
    EXPECT_EQ(p.movieApplyPending, 0);
    EXPECT_EQ(p.captureKind, 0);
    EXPECT_EQ(p.startAnchor, 0);  // set from the anchor only from version 137
}

TEST_F(PictureSaveTest, StringPictureCodesAreUpgradedBelowVersion125Only) {
    // One legacy run "01 05" (a command without parameters): the upgrade adds
    // its length byte, giving "01 02 05".
    const std::string legacy("a\x01\x05" "b", 4);
    // 124 is read with the upgrade; 125 reads the text as stored.
    for (int version : {124, 125}) {
        SCOPED_TRACE(version);
        Image im;
        im.I16(1);
        im.I32(3);
        im.U8(0);
        im.U8(0);
        im.I16(0);
        im.U8(1);  // a string picture
        im.U8(0);
        im.Text(legacy);
        // x to rows, pattern to start tone, and the version-105 effects, as in the version-114
        // record.
        im.Ints(4 + 14 + 18, 1);
        // followsMap, windowPieceMode and freeTransform.
        im.U8(0);
        im.U8(0);
        im.U8(0);
        im.Ints(8 + 4 + 5 + 6 + 6 + 3, 1);  // corners, 115, 116, 117, origins, 118
        g_SaveVersion = static_cast<int16_t>(version);
        Game_PictureList read;
        Save_BeginRead(im.bytes);
        ASSERT_TRUE(read.ReadSave(false));
        EXPECT_EQ(Save_BytesLeft(), 0);
        ASSERT_EQ(read.pictures.size(), 1u);
        EXPECT_EQ(read.pictures[0].text.sourceText, version == 124 ? std::string("a\x01\x02\x05" "b", 5) : legacy);
    }
}

TEST_F(PictureSaveTest, LoadingIntoTheLiveGameShowsTheImagesAgain) {
    // 40 × 20 split 4 × 2 gives eight cells of 10 × 10.
    WriteImage("sheet.png", 40, 20);
    Game_PictureList list;
    Game_Picture file = Filled(1, 1);
    file.isWindow = 0;
    file.source = "sheet.png";
    file.columns = 4;
    file.rows = 2;
    file.cutOn = 1;
    file.cutX = 1;
    file.cutWidth = 3;
    file.cutY = 0;
    file.cutHeight = 50;
    file.filters.clear();
    Game_Picture shape = Filled(2, 2);
    shape.source = "<CIRCLE>";
    shape.columns = 64;
    shape.rows = 32;
    shape.filters.clear();
    shape.cutOn = 0;
    list.pictures = {file, shape};
    const auto image = WrittenList(list);

    Save_BeginRead(image);
    // Read into the live list with rebuild on, so images are loaded again, unlike a snapshot.
    ASSERT_TRUE(g_Pictures.ReadSave(true));
    EXPECT_EQ(g_SaveOverrun, 0);
    ASSERT_EQ(g_Pictures.pictures.size(), 2u);
    const Game_Picture& f = g_Pictures.pictures[0];
    EXPECT_NE(f.graphic, 0);
    EXPECT_EQ(f.blank, 0);
    EXPECT_EQ(f.cells.size(), 8u);
    // Cells of 10 x 10, cut to 3 across; the cut's height is above the cell.
    EXPECT_EQ(f.cellWidth, 3);
    EXPECT_EQ(f.previousCellWidth, 3);
    EXPECT_EQ(f.cellHeight, 10);
    const Game_Picture& s = g_Pictures.pictures[1];
    // The circle is drawn, not loaded: no graphic, yet not blank, and its columns and rows stay
    // its size in pixels.
    EXPECT_EQ(s.graphic, 0);
    EXPECT_EQ(s.blank, 0);
    EXPECT_EQ(s.columns, 64);
    EXPECT_EQ(s.rows, 32);
    EXPECT_EQ(g_Pictures.count, 2);
}

TEST_F(PictureSaveTest, AListBeyondTheInt16CountKeepsItsFirstPicturesWithAReport) {
    Game_PictureList list;
    // One more picture than an int16 count can hold.
    list.pictures.resize(32768);
    for (size_t i = 0; i < list.pictures.size(); ++i) {
        list.pictures[i].number = static_cast<int32_t>(i);
        list.pictures[i].source = "x";
    }
    const auto image = WrittenList(list);
    // The writer reports the limit and writes the count 32767, bytes FF 7F.
    EXPECT_NE(g_System.errorText.find("32767"), std::string::npos) << g_System.errorText;
    ASSERT_GE(image.size(), 2u);
    EXPECT_EQ(image[0], 0xFF);
    EXPECT_EQ(image[1], 0x7F);
    Game_PictureList read;
    Save_BeginRead(image);
    ASSERT_TRUE(read.ReadSave(false));
    EXPECT_EQ(g_SaveOverrun, 0);
    EXPECT_EQ(Save_BytesLeft(), 0);
    ASSERT_EQ(read.pictures.size(), 32767u);
    // Only the 32768th picture, number 32767, is lost.
    EXPECT_EQ(read.pictures.back().number, 32766);
}

TEST_F(PictureSaveTest, AnOverlongTextIsShortenedWithAReportAndTheRecordStaysWhole) {
    Game_PictureList list;
    list.pictures.resize(2);
    list.pictures[0].number = 1;
    list.pictures[0].isText = 1;
    // 40,000 bytes cannot fit an int16 length that also counts the terminating zero.
    list.pictures[0].text.sourceText = std::string(40000, 'w');
    list.pictures[1].number = 2;
    list.pictures[1].source = "after.png";
    const auto image = WrittenList(list);
    EXPECT_NE(g_System.errorText.find("picture 1"), std::string::npos) << g_System.errorText;
    // The stored length is the int16 maximum: 32,766 bytes and the zero.
    EXPECT_EQ(image[2 + 10], 0xFF);
    EXPECT_EQ(image[2 + 11], 0x7F);
    Game_PictureList read;
    Save_BeginRead(image);
    ASSERT_TRUE(read.ReadSave(false));
    EXPECT_EQ(g_SaveOverrun, 0);
    ASSERT_EQ(read.pictures.size(), 2u);
    EXPECT_EQ(read.pictures[0].text.sourceText, std::string(32766, 'w'));
    // The record after the shortened one still reads whole.
    EXPECT_EQ(read.pictures[1].source, "after.png");
}

TEST_F(PictureSaveTest, DamagedImagesAreReadWithinTheirBytes) {
    // Bytes changed at random in valid images of both sections: whatever they
    // now say, the readers stay inside the image and size nothing beyond it.
    Game_PictureList list;
    list.pictures = {Filled(1, 1), Filled(2, 2)};
    list.pictures[1].isText = 1;
    list.pictures[1].text.sourceText = "words";
    const auto pictures = WrittenList(list);
    Game_Screen screen{ScreenGeometry()};
    screen.savedPartyGraphics = {"a", "b"};
    screen.messagePrefix = "pre";
    // The screen section is written into the save buffer directly and copied before later writes
    // reuse it.
    Save_BeginWrite(false);
    screen.WriteSave();
    const auto screenImage = g_SaveBuffer;
    // A fixed linear congruential sequence, so every run damages the same bytes; the low eight
    // bits are dropped.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // 400 rounds, each changing three bytes in each image.
    for (int round = 0; round < 400; ++round) {
        auto a = pictures;
        auto b = screenImage;
        for (int k = 0; k < 3; ++k) {
            a[next() % a.size()] = static_cast<uint8_t>(next());
            b[next() % b.size()] = static_cast<uint8_t>(next());
        }
        Game_PictureList read;
        Save_BeginRead(a);
        read.ReadSave(false);
        EXPECT_LE(g_SavePos, static_cast<int64_t>(a.size()));
        // A picture record takes over 400 bytes, so more than one picture per 100 bytes would mean
        // a list sized beyond the image.
        EXPECT_LE(read.pictures.size(), a.size() / 100);
        Game_Screen r{ScreenGeometry()};
        Save_BeginRead(b);
        r.ReadSave();
        EXPECT_LE(g_SavePos, static_cast<int64_t>(b.size()));
        EXPECT_LE(r.savedPartyGraphics.size(), b.size() / 4);
        // A work screen made by the reader is deleted so that 400 rounds do not pile up graph
        // handles.
        if (r.workScreen != -1) KitHandle_Delete(r.workScreen, 0);
    }
}

}  // namespace
