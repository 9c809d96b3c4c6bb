// The screen state's save section. Every save writes every field; a reader
// takes the later fields only from files whose version holds them and leaves
// the fresh screen state's values for the rest.
#include <string>

#include "catalog/MessageCatalog.h"
#include "gamedata/Database.h"
#include "picture/GameScreen.h"
#include "picture/SaveFields.h"
#include "platform/Format.h"
#include "platform/KitSys.h"
#include "platform/graphics/KitGraph.h"
#include "save/SaveStream.h"
#include "shell/ErrorReporter.h"
#include "shell/ShellGlobals.h"
#include "text/EncodedText.h"

namespace {

using save_fields::Reader;
using save_fields::Writer;

// Panorama, fog and reserved texts read from files older than version 125 pass through
// Text_UpgradeLegacyCodes.
constexpr int kLegacyCodesBelow = 125;

// Music numbers among the last ten entries of a list are the temporary
// entries of music played by file name; such music is kept as -3 with its
// file name.
int32_t SavedMusicNumber(int32_t number, int type) {
    // With 50 entries of the type, numbers up to 39 are kept and 40 or more are written as -3.
    const int n = g_SystemDB.DB_GetDataCount(type);
    return number < n - 10 ? number : -3;
}

template <class IO>
void LegacyText(IO& io, std::string& text, int since) {
    io.Text(text, 2, since);
    // Only on reading, and only when the text was actually taken from the file, so a field missing
    // from an older file is not upgraded.
    if constexpr (IO::kReading) {
        if (io.ok && io.Has(since) && g_SaveVersion < kLegacyCodesBelow) text = Text_UpgradeLegacyCodes(std::move(text));
    }
}

template <class IO>
void MoveScreen(Game_Screen& s, IO& io) {
    io.Byte(s.reservedBytes[0]);
    io.Byte(s.reservedBytes[1]);
    io.Int(s.playSeconds);
    io.Int(s.reservedInt);
    // The writer turns temporary music numbers into -3 before storing them, and the reader takes
    // the stored numbers as they are; the frame-skip factor and level are read into locals and
    // dropped.
    if constexpr (IO::kReading) {
        io.Int(s.bgmNumber);
        io.Int(s.bgsNumber);
        // The frame-skip setting stays the player's own.
        float factor = 0;
        int32_t level = 0;
        io.Float(factor);
        io.Int(level);
    } else {
        int32_t bgm = SavedMusicNumber(s.bgmNumber, 1), bgs = SavedMusicNumber(s.bgsNumber, 2);
        io.Int(bgm);
        io.Int(bgs);
        io.Float(s.frameSkipFactor);
        io.Int(s.frameSkip);
    }
    for (int32_t* v : {&s.atLineNumber, &s.messageX, &s.messageY, &s.choiceX, &s.choiceY, &s.choiceDecideSound,
                       &s.choiceCursorSound, &s.choiceCancelSound, &s.choiceInitialCursor})
        io.Int(*v);
    for (int16_t* v : {&s.tone[0], &s.tone[1], &s.tone[2], &s.toneTarget[0], &s.toneTarget[1], &s.toneTarget[2],
                       &s.toneStart[0], &s.toneStart[1], &s.toneStart[2], &s.toneFramesLeft, &s.toneFrames,
                       &s.flashColor[0], &s.flashColor[1], &s.flashColor[2], &s.flashFramesLeft, &s.flashFrames})
        io.Short(*v);
    io.Int(s.defaultFontSize);
    for (int32_t* v : {&s.panoramaIndex, &s.panoramaScrollX, &s.panoramaScrollY, &s.fogIndex, &s.fogScrollX,
                       &s.fogScrollY, &s.fogBlend, &s.fogOpacity})
        io.Int(*v);
    io.Byte(s.moveDuringEvents);
    io.Short(s.heroShadow);
    io.Int(s.keyRepeatDelay);
    io.Int(s.keyRepeatInterval);
    for (int16_t* v : {&s.waitCursorX, &s.waitCursorOffsetY, &s.textEntryX, &s.textEntryY}) io.Short(*v);
    io.Int(s.messageSpeed);
    io.Int(s.textSpeed);
    io.Int(s.openDelay);
    io.Byte(s.choiceSkinMode);
    if constexpr (IO::kReading) {
        // Files up to version 96 hold one more int32 here.
        if (g_SaveVersion <= 96) {
            // Read into a local and discarded so that cameraHold lines up; the writer never stores
            // it.
            int32_t skipped = 0;
            io.Int(skipped);
        }
    }
    io.Int(s.cameraHold);
    // From here on a field is read only when the file's version reaches its number; a file of
    // version 97 takes no field past this point, and those fields keep their current values.
    io.Int(s.textShadow, 98);
    io.Int(s.mouseConfirm, 98);
    io.Int(s.transitionImage, 100);
    io.Int(s.transitionFrames, 100);
    io.Byte(s.transitionHold, 100);
    // List counts are checked against the bytes left and the memory budget before any list is
    // resized.
    io.TextList(s.savedPartyGraphics, 100);
    io.IntList(s.followerShadows, 100);
    for (int32_t* v : {&s.choiceCursorBlend, &s.panoramaParallax, &s.fogParallax, &s.confirmRepeat, &s.cancelRepeat})
        io.Int(*v, 100);
    for (int k = 0; k < 3; ++k) {
        io.Int(s.keyConfigKeyboard[k], 101);
        io.Int(s.keyConfigPad[k], 101);
    }
    io.Short(s.followerSpacing, 102);
    io.Text(s.messagePrefix, 2, 103);
    io.Text(s.messageSuffix, 2, 103);
    io.Int(s.frameCount, 104);
    io.Int(s.bgmVolumeCorrection, 106);
    io.Int(s.bgsVolumeCorrection, 106);
    io.Int(s.seVolumeCorrection, 106);
    io.Text(s.bgmFile, 2, 108);
    for (int32_t* v : {&s.bgmVolume, &s.bgmPitch, &s.bgmLoop}) io.Int(*v, 108);
    io.Text(s.bgsFile, 2, 108);
    for (int32_t* v : {&s.bgsVolume, &s.bgsPitch, &s.bgsLoop}) io.Int(*v, 108);
    LegacyText(io, s.panoramaFile, 109);
    LegacyText(io, s.fogFile, 109);
    io.Byte(s.showMouseCursor, 109);
    if constexpr (IO::kReading) {
        if (io.ok && io.Has(109)) KitWindow_SetMouseVisible(s.showMouseCursor);
    }
    io.Byte(s.followersFollow, 110);
    // Kept in the order first, third, second.
    LegacyText(io, s.reservedTexts[0], 119);
    LegacyText(io, s.reservedTexts[2], 119);
    LegacyText(io, s.reservedTexts[1], 119);
    io.Int(s.characterYOffset, 121);
    io.Int(s.textEntryStyle, 122);
    io.Int(s.routeNoWait, 124);
    io.Int(s.rubySize, 126);
    io.Int(s.mapExpansionOnZoomOut, 128);
    io.Int(s.nextPictureNearest, 129);
    io.Int(s.textThickness, 129);
    io.Int(s.smoothMap, 130);
    io.Int(s.skipMapLayersInSave, 131);
    for (int32_t* v : {&s.diagonalPercentX, &s.diagonalPercentY, &s.heroCenterX, &s.heroCenterY}) io.Int(*v, 132);
    io.Byte(s.padHatDirections, 134);
    io.Byte(s.padStickDirections, 136);
    // filterA and filterB are stored in two passes: first their current values and counters, then
    // their start values and lengths.
    for (int32_t* v : {&s.extendedWindow, &s.filtersOn, &s.filterA.hsbMode, &s.filterB.hsbMode}) io.Int(*v, 137);
    for (ScreenFilterSet* f : {&s.filterA, &s.filterB})
        for (int32_t* v : {&f->hue, &f->saturation, &f->brightness, &f->blurLevel, &f->hsbFramesLeft,
                           &f->blurFramesLeft})
            io.Int(*v, 137);
    for (ScreenFilterSet* f : {&s.filterA, &s.filterB})
        for (int32_t* v : {&f->hueStart, &f->saturationStart, &f->brightnessStart, &f->blurLevelStart, &f->hsbFrames,
                           &f->blurFrames})
            io.Int(*v, 137);
    if constexpr (IO::kReading) {
        // Filters in force draw through the work screen from the first frame.
        if (io.ok && io.Has(137) && s.filtersOn != 0 && s.workScreen == -1)
            s.workScreen = KitGraph_CreateScreen(g_ScreenWidth, g_ScreenHeight, 0);
    }
    io.Int(s.mapMask, 138);
    io.Int(s.choiceMargin, 138);
    io.Int(s.choiceTextOffset, 138);
    io.Int(s.uiLanguage, 138);
    if constexpr (IO::kReading) {
        // -1 leaves the current interface language alone; a positive value selects English, and
        // zero or another negative value selects the other language.
        if (io.ok && io.Has(138) && s.uiLanguage != -1) g_EnglishUi = s.uiLanguage > 0 ? 1 : 0;
    }
    // This text has a four-byte length, so unlike the width-2 texts it is never counted as cut.
    io.Text(s.reservedText, 4, 138);
    io.TextList(s.fontSlotNames, 138);
}

}  // namespace

// Always returns true; the writer counts width-2 texts longer than 32766 bytes, and they are
// reported once per call unless only measuring.
bool Game_Screen::WriteSave() {
    Writer io;
    MoveScreen(*this, io);
    if (io.textsCut > 0 && !g_SaveMeasureOnly)
        Err_Report(false,
                   Fmt_Format(Msg_Translate("[Save] A text of %s is longer than 32766 bytes; the save keeps its first "
                                            "32766 bytes."),
                              "the screen state"),
                   "", "");
    return true;
}

bool Game_Screen::ReadSave() {
    Reader io;
    // Returns false once any field overran the image or a count was refused; fields read before
    // that keep their new values, and the rest keep what they held.
    MoveScreen(*this, io);
    return io.ok;
}
