// The screen section against images built field by field from its layout
// table, at every version that added fields: the writer must lay the fields
// down in that order and the reader must take each from the versions that
// hold it, so two fields swapped or a version mistaken fails here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "picture/GameScreen.h"
#include "platform/graphics/KitGraph.h"
#include "save/SaveStream.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "support/HandSection.h"

namespace {

// Each row below names the Game_Screen member it fills, through HAND_FIELD, so the table reads as
// one field per line.
#define FIELD(member) HAND_FIELD(member)
using HandScreen = HandSection<Game_Screen>;

// The layout table of the screen section, field by field.
void Layout(HandScreen& h, int version) {
    // The first argument is the version from which a field is present; 0 marks the fields that
    // every tested version holds, down to 96.
    h.U8(0, FIELD(reservedBytes[0]));
    h.U8(0, FIELD(reservedBytes[1]));
    h.I32(0, FIELD(playSeconds));
    h.I32(0, FIELD(reservedInt));
    h.I32(0, FIELD(bgmNumber));
    h.I32(0, FIELD(bgsNumber));
    // Fields 6 and 7, the frame-skip factor and level, are written but never
    // read back (see the tests).
    h.image.I32(0x3F000000);  // 0.5f
    // Fields 6 and 7 go into the image as bare words with no check of their own: 0x3F000000
    // matches frameSkipFactor = 0.5f and 1 matches frameSkip in the writer test. The reader test
    // checks instead that both stay as they were.
    h.image.I32(1);
    // The unary plus turns each captureless lambda into a plain function pointer, so the braced
    // list has one element type and the loop registers the nine int32 fields in file order.
    for (auto f : {+[](Game_Screen& x) -> int32_t& { return x.atLineNumber; },
                   +[](Game_Screen& x) -> int32_t& { return x.messageX; },
                   +[](Game_Screen& x) -> int32_t& { return x.messageY; },
                   +[](Game_Screen& x) -> int32_t& { return x.choiceX; },
                   +[](Game_Screen& x) -> int32_t& { return x.choiceY; },
                   +[](Game_Screen& x) -> int32_t& { return x.choiceDecideSound; },
                   +[](Game_Screen& x) -> int32_t& { return x.choiceCursorSound; },
                   +[](Game_Screen& x) -> int32_t& { return x.choiceCancelSound; },
                   +[](Game_Screen& x) -> int32_t& { return x.choiceInitialCursor; }})
        h.I32(0, f);
    h.I16(0, FIELD(tone[0]));
    h.I16(0, FIELD(tone[1]));
    h.I16(0, FIELD(tone[2]));
    h.I16(0, FIELD(toneTarget[0]));
    h.I16(0, FIELD(toneTarget[1]));
    h.I16(0, FIELD(toneTarget[2]));
    h.I16(0, FIELD(toneStart[0]));
    h.I16(0, FIELD(toneStart[1]));
    h.I16(0, FIELD(toneStart[2]));
    h.I16(0, FIELD(toneFramesLeft));
    h.I16(0, FIELD(toneFrames));
    h.I16(0, FIELD(flashColor[0]));
    h.I16(0, FIELD(flashColor[1]));
    h.I16(0, FIELD(flashColor[2]));
    h.I16(0, FIELD(flashFramesLeft));
    h.I16(0, FIELD(flashFrames));
    h.I32(0, FIELD(defaultFontSize));
    h.I32(0, FIELD(panoramaIndex));
    h.I32(0, FIELD(panoramaScrollX));
    h.I32(0, FIELD(panoramaScrollY));
    h.I32(0, FIELD(fogIndex));
    h.I32(0, FIELD(fogScrollX));
    h.I32(0, FIELD(fogScrollY));
    h.I32(0, FIELD(fogBlend));
    h.I32(0, FIELD(fogOpacity));
    h.U8(0, FIELD(moveDuringEvents));
    h.I16(0, FIELD(heroShadow));
    h.I32(0, FIELD(keyRepeatDelay));
    h.I32(0, FIELD(keyRepeatInterval));
    h.I16(0, FIELD(waitCursorX));
    h.I16(0, FIELD(waitCursorOffsetY));
    h.I16(0, FIELD(textEntryX));
    h.I16(0, FIELD(textEntryY));
    h.I32(0, FIELD(messageSpeed));
    h.I32(0, FIELD(textSpeed));
    h.I32(0, FIELD(openDelay));
    h.U8(0, FIELD(choiceSkinMode));
    // Files of version 96 and older carry one extra int32 here that matches no member. It is
    // written bare, so the reader must skip it for those versions, or every later field shifts by
    // four bytes.
    if (version <= 96) h.image.I32(77777);  // the int32 only those files hold
    h.I32(0, FIELD(cameraHold));
    // From here on a row only appears in images of its version or later. For an older version the
    // reader must leave that member at its fresh value.
    h.I32(98, FIELD(textShadow));
    h.I32(98, FIELD(mouseConfirm));
    h.I32(100, FIELD(transitionImage));
    h.I32(100, FIELD(transitionFrames));
    h.U8(100, FIELD(transitionHold));
    // List and text rows carry their own lengths, so a miscounted element shifts every later field
    // and ends in an overrun or leftover bytes.
    h.TextList(100, FIELD(savedPartyGraphics));
    h.IntList(100, FIELD(followerShadows));
    h.I32(100, FIELD(choiceCursorBlend));
    h.I32(100, FIELD(panoramaParallax));
    h.I32(100, FIELD(fogParallax));
    h.I32(100, FIELD(confirmRepeat));  // the key-input command's mouse options
    h.I32(100, FIELD(cancelRepeat));
    // Keyboard and pad entries alternate: kb0, pad0, kb1, pad1, kb2, pad2. Writing all keyboard
    // entries first would misplace four of the six.
    for (int k = 0; k < 3; ++k) {
        h.I32(101, [k](Game_Screen& x) -> int32_t& { return x.keyConfigKeyboard[k]; });
        h.I32(101, [k](Game_Screen& x) -> int32_t& { return x.keyConfigPad[k]; });
    }
    h.I16(102, FIELD(followerSpacing));
    h.Text(103, FIELD(messagePrefix), false);
    h.Text(103, FIELD(messageSuffix), false);
    h.I32(104, FIELD(frameCount));
    h.I32(106, FIELD(bgmVolumeCorrection));
    h.I32(106, FIELD(bgsVolumeCorrection));
    h.I32(106, FIELD(seVolumeCorrection));
    h.Text(108, FIELD(bgmFile), false);
    h.I32(108, FIELD(bgmVolume));
    h.I32(108, FIELD(bgmPitch));
    h.I32(108, FIELD(bgmLoop));
    h.Text(108, FIELD(bgsFile), false);
    h.I32(108, FIELD(bgsVolume));
    h.I32(108, FIELD(bgsPitch));
    h.I32(108, FIELD(bgsLoop));
    h.Text(109, FIELD(panoramaFile), false);
    h.Text(109, FIELD(fogFile), false);
    h.U8(109, FIELD(showMouseCursor));
    h.U8(110, FIELD(followersFollow));
    // The file order is 0, 2, 1, not array order. Reading them by index would swap the last two
    // and fail the reader test.
    h.Text(119, FIELD(reservedTexts[0]), false);
    h.Text(119, FIELD(reservedTexts[2]), false);
    h.Text(119, FIELD(reservedTexts[1]), false);
    h.I32(121, FIELD(characterYOffset));
    h.I32(122, FIELD(textEntryStyle));
    h.I32(124, FIELD(routeNoWait));
    h.I32(126, FIELD(rubySize));
    h.I32(128, FIELD(mapExpansionOnZoomOut));  // the chip-image mode
    h.I32(129, FIELD(nextPictureNearest));
    h.I32(129, FIELD(textThickness));
    h.I32(130, FIELD(smoothMap));
    h.I32(131, FIELD(skipMapLayersInSave));
    h.I32(132, FIELD(diagonalPercentX));
    h.I32(132, FIELD(diagonalPercentY));
    h.I32(132, FIELD(heroCenterX));
    h.I32(132, FIELD(heroCenterY));
    h.U8(134, FIELD(padHatDirections));
    h.U8(136, FIELD(padStickDirections));
    h.I32(137, FIELD(extendedWindow));
    h.I32(137, FIELD(filtersOn));
    h.I32(137, FIELD(filterA.hsbMode));
    h.I32(137, FIELD(filterB.hsbMode));
    h.I32(137, FIELD(filterA.hue));
    h.I32(137, FIELD(filterA.saturation));
    h.I32(137, FIELD(filterA.brightness));
    h.I32(137, FIELD(filterA.blurLevel));
    h.I32(137, FIELD(filterA.hsbFramesLeft));
    h.I32(137, FIELD(filterA.blurFramesLeft));
    h.I32(137, FIELD(filterB.hue));
    h.I32(137, FIELD(filterB.saturation));
    h.I32(137, FIELD(filterB.brightness));
    h.I32(137, FIELD(filterB.blurLevel));
    h.I32(137, FIELD(filterB.hsbFramesLeft));
    h.I32(137, FIELD(filterB.blurFramesLeft));
    h.I32(137, FIELD(filterA.hueStart));
    h.I32(137, FIELD(filterA.saturationStart));
    h.I32(137, FIELD(filterA.brightnessStart));
    h.I32(137, FIELD(filterA.blurLevelStart));
    h.I32(137, FIELD(filterA.hsbFrames));
    h.I32(137, FIELD(filterA.blurFrames));
    h.I32(137, FIELD(filterB.hueStart));
    h.I32(137, FIELD(filterB.saturationStart));
    h.I32(137, FIELD(filterB.brightnessStart));
    h.I32(137, FIELD(filterB.blurLevelStart));
    h.I32(137, FIELD(filterB.hsbFrames));
    h.I32(137, FIELD(filterB.blurFrames));
    h.I32(138, FIELD(mapMask));
    h.I32(138, FIELD(choiceMargin));
    h.I32(138, FIELD(choiceTextOffset));
    h.I32(138, FIELD(uiLanguage));
    h.Text(138, FIELD(reservedText), true);
    h.TextList(138, FIELD(fontSlotNames));
}

// The versions at which the section gained fields, with their neighbours.
const int kVersions[] = {96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 118, 119,
                         120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136,
                         137, 138, 140};

// Each case runs against a fresh Game_System, a 64 x 48 screen and a small system database. The
// globals it changes are restored afterwards.
class ScreenSaveLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_System = Game_System();
        savedEnglish_ = g_EnglishUi;
        savedWidth_ = g_ScreenWidth;
        savedHeight_ = g_ScreenHeight;
        g_ScreenWidth = 64;
        g_ScreenHeight = 48;
        // Music lists of 40 rows: numbers below 30 are entries of the list.
        g_SystemDB = DataBase();
        g_SystemDB.tables.resize(3);
        g_SystemDB.types.resize(3);
        // Types 1 and 2 get 40 rows each, so the bgm and bgs numbers below 30 fall inside the
        // lists.
        for (int t = 1; t <= 2; ++t) g_SystemDB.tables[t].rows.resize(40);
        g_SaveStringsUtf8 = 1;
    }
    void TearDown() override {
        g_EnglishUi = savedEnglish_;
        g_ScreenWidth = savedWidth_;
        g_ScreenHeight = savedHeight_;
        g_SystemDB = DataBase();
        // The loop below reads images as older versions, so the save version is put back to the
        // current format for the tests that follow.
        g_SaveVersion = SAVE_FORMAT_VERSION;
    }
    // A default-geometry screen serves as the source of expected values and as the untouched
    // baseline that each check compares against.
    static Game_Screen Fresh() { return Game_Screen(ScreenGeometry()); }
    int32_t savedEnglish_ = 0;
    int savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(ScreenSaveLayoutTest, TheWriterLaysTheFieldsDownInTheTablesOrder) {
    Game_Screen s = Fresh();
    // Version 140 is past every gated row, so the image holds every field the writer lays down.
    HandScreen h(140, s);
    Layout(h, 140);
    s.bgmNumber = 5;  // list entries, written as they are
    s.bgsNumber = 6;
    // Layout has already copied s into the image, so these two values, set afterwards, are patched
    // in at their offsets. The two bytes and two int32s before them put bgmNumber at bytes 10..13
    // and bgsNumber at 14..17.
    std::memcpy(&h.image.bytes[10], &s.bgmNumber, 4);
    std::memcpy(&h.image.bytes[14], &s.bgsNumber, 4);
    // These match the bare words written at fields 6 and 7, so a byte-for-byte match is possible.
    s.frameSkipFactor = 0.5f;
    s.frameSkip = 1;
    const std::vector<uint8_t> written = SaveSection([&] { s.WriteSave(); });
    ASSERT_EQ(written.size(), h.image.bytes.size());
    // Only the first mismatch is reported. The sizes are already known to agree, so its offset
    // locates the misplaced field.
    for (size_t i = 0; i < written.size(); ++i)
        if (written[i] != h.image.bytes[i]) {
            ADD_FAILURE() << "first difference at byte " << i;
            break;
        }
}

// Every version in kVersions is read from a hand-built image, including neighbours of the versions
// that added fields, so a version bound off by one fails.
TEST_F(ScreenSaveLayoutTest, TheReaderTakesEachFieldFromTheVersionsThatHoldIt) {
    for (int version : kVersions) {
        SCOPED_TRACE(version);
        Game_Screen want = Fresh();
        HandScreen h(version, want);
        Layout(h, version);
        // Set before each read, so every version starts from the same language setting.
        g_EnglishUi = 0;
        Game_Screen read = Fresh();
        Game_Screen fresh = Fresh();
        // Taken before the read, so the check after it proves the image's frame-skip level was
        // ignored.
        const int32_t frameSkip = read.frameSkip;
        ReadAs(h.image.bytes, version);
        ASSERT_TRUE(read.ReadSave());
        // No overrun and no bytes left mean the reader took exactly the fields this version holds,
        // the pre-97 extra int32 included.
        EXPECT_EQ(g_SaveOverrun, 0);
        EXPECT_EQ(Save_BytesLeft(), 0);
        // Each check gets both read and fresh, so it can compare a field present in this version
        // against want and one it lacks against the default.
        for (auto& check : h.checks) check(read, fresh);
        // The frame-skip fields stay the player's.
        EXPECT_EQ(read.frameSkip, frameSkip);
        EXPECT_EQ(read.frameSkipFactor, fresh.frameSkipFactor);
        // The read may create a work screen. It is freed so that handles do not pile up across the
        // versions of the loop.
        if (read.workScreen != -1) KitHandle_Delete(read.workScreen, 0);
    }
}

}  // namespace
